// "aiprompts get|models|put RUN": the AI Prompts view's saved prompts of the
// run's site, kept in <data>/prompts.json under the site key of host_of_run.
//   get     {"prompts": the site's records in saved order}
//   models  the same with "models": each provider's model list or why not
//   put     input the site's whole new list; answers {"prompts": as saved}
// Records are checked before anything is written; keys never leave the
// secret store.
#include "core/errors.h"
#include "core/json.h"
#include "folders/paths/paths.h"
#include "folders/runs/runs.h"
#include "frame/engine_folders.h"
#include "frame/requests.h"
#include "sources/prompts/prompts.h"

namespace zelto::bridge {

namespace fs = std::filesystem;

std::string answer_aiprompts(const Words& args, const std::string& input) {
  std::string action = action_of("aiprompts", args, {"get", "models", "put"});
  EngineFolders folders = engine_folders();
  if (args.size() < 2 || args[1].empty()) {
    throw UsageError("The aiprompts request needs the run folder name.",
                     "usage: bridge aiprompts get|models|put RUN");
  }
  const std::string& run = args[1];
  fs::path dir = paths::run_folder(folders.runs, run);
  if (!fs::is_regular_file(dir / "crawl.sqlite")) {
    throw Error("There is no crawl \"" + run +
                "\" whose site's prompts to read; open a stored crawl.");
  }
  const std::string site = runs::host_of_run(dir);
  if (action == "put") {
    Json list;
    try {
      list = loads(input);
    } catch (const Error&) {
      throw Error("The prompts to save are not JSON; send the whole list of records again.");
    }
    return dumps(Json{{"prompts", prompts::save_prompts(folders.data, site, list)}});
  }
  Json out = {{"prompts", prompts::saved_prompts(folders.data, site)}};
  if (action == "models") out["models"] = prompts::models();
  return dumps(out);
}

}  // namespace zelto::bridge
