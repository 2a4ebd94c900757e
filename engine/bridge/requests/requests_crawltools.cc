// The words of the tools on a stored crawl (libzelto_crawltools.so):
//   linkscore get|make RUN        the internal link score of each URL
#include "core/errors.h"
#include "core/json.h"
#include "folders/paths/zelto_paths.h"
#include "frame/engine_folders.h"
#include "frame/requests.h"
#include "outputs/crawl_tools/zelto_crawltools.h"

namespace zelto::bridge {

namespace {

std::filesystem::path run_dir_of(const Words& args, std::size_t at, const char* request) {
  if (args.size() <= at || args[at].empty()) {
    throw UsageError("The " + std::string(request) + " request needs the run folder name.",
                     "usage: bridge " + std::string(request) + " RUN");
  }
  return paths::run_folder(engine_folders().runs, args[at]);
}

}  // namespace

std::string answer_linkscore(const Words& args, const std::string&) {
  std::string action = action_of("linkscore", args, {"get", "make"});
  auto dir = run_dir_of(args, 1, "linkscore");
  return dumps(action == "make" ? crawltools::link_score_make(dir)
                                : crawltools::link_score_get(dir));
}

}  // namespace zelto::bridge
