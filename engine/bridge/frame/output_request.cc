#include "frame/output_request.h"

#include "core/errors.h"
#include "core/json.h"
#include "folders/paths/paths.h"
#include "frame/engine_folders.h"

namespace zelto::bridge {

namespace fs = std::filesystem;

fs::path stored_run_of(const Words& args, std::string_view word, std::string_view usage,
                       std::string_view made) {
  if (args.size() < 2) {
    throw UsageError(
        "The " + std::string(word) + " request needs the run folder name after its action.",
        std::string(usage));
  }
  const std::string& run = args[1];
  fs::path dir = paths::run_folder(engine_folders().runs, run);
  if (run.empty() || run.starts_with(".") || !fs::is_regular_file(dir / "crawl.sqlite")) {
    throw Error("There is no crawl \"" + run + "\" to make " + std::string(made) +
                " of; open a stored crawl.");
  }
  return dir;
}

std::string to_member(const std::string& input, std::string_view word) {
  if (input.find_first_not_of(" \t\r\n") == std::string::npos) return "";
  const std::string request = "The " + std::string(word) + " request's ";
  Json in;
  try {
    in = loads(input);
  } catch (const std::exception&) {
    throw Error(request + "input is not JSON; send a map such as {\"to\": \"\"}.");
  }
  if (!in.is_object()) {
    throw Error(request + "input is not a map; send a map such as {\"to\": \"\"}.");
  }
  auto to = in.find("to");
  if (to == in.end() || to->is_null()) return "";
  if (!to->is_string()) throw Error(request + "\"to\" is not a text.");
  return to->get<std::string>();
}

}  // namespace zelto::bridge
