// "problem list|make": the problem report, made by its module
// (outputs/problem_report) as one ZIP file in the downloads folder.
//   list           -> {"crawls": [{run, host, started_at, state, files, log}]}
//   make <run|"">  -> {"name", "bytes", "path"}; input {"app", "lang", "online"}
#include "core/json.h"
#include "frame/engine_folders.h"
#include "frame/requests.h"
#include "outputs/problem_report/problem_report.h"

namespace zelto::bridge {

std::string answer_problem(const Words& args, const std::string& input) {
  const std::string action = action_of("problem", args, {"list", "make"});
  const EngineFolders& folders = engine_folders();
  if (action == "list") return dumps(problem_report::crawls(folders.runs));
  return dumps(
      problem_report::make(args.size() > 1 ? args[1] : "", input,
                           {.runs = folders.runs, .data = folders.data, .version = VERSION}));
}

}  // namespace zelto::bridge
