// The words the run-folder reader (libzelto_runs.so) answers:
//   sites                       every site and its crawls
//   site HOST                   one site
//   crawl-data RUN              one crawl's data
//   page RUN URL                one page of a crawl
//   leftovers stop              crawls cut off without an end: {"stopped": [...]}
//   prefs get|put|restore NAME  the page's preference snapshot and backups
#include "core/errors.h"
#include "core/json.h"
#include "engine_folders.h"
#include "requests.h"
#include "zelto_runs.h"

namespace zelto::bridge {

namespace {

const std::string& word_at(const Words& args, std::size_t i, const char* request,
                           const char* what) {
  if (args.size() <= i) {
    throw UsageError("The " + std::string(request) + " request needs " + what + ".",
                     "usage: bridge " + std::string(request) + " ...");
  }
  return args[i];
}

}  // namespace

std::string answer_sites(const Words&, const std::string&) {
  return dumps(runs::sites(engine_folders().runs));
}

std::string answer_site(const Words& args, const std::string&) {
  return dumps(runs::site(engine_folders().runs, word_at(args, 0, "site", "the site's host")));
}

std::string answer_crawl_data(const Words& args, const std::string&) {
  return runs::crawl_data(engine_folders().runs,
                          word_at(args, 0, "crawl-data", "the run folder name"));
}

std::string answer_page(const Words& args, const std::string&) {
  const std::string& run = word_at(args, 0, "page", "the run folder name and the URL");
  const std::string& url = word_at(args, 1, "page", "the run folder name and the URL");
  return dumps(runs::page(engine_folders().runs, run, url));
}

std::string answer_leftovers(const Words& args, const std::string&) {
  action_of("leftovers", args, {"stop"});
  return dumps(runs::stop_leftovers(engine_folders().runs));
}

std::string answer_prefs(const Words& args, const std::string& input) {
  std::string action = action_of("prefs", args, {"get", "put", "restore"});
  auto data = engine_folders().data;
  if (action == "get") return dumps(runs::prefs_get(data));
  if (action == "put") return dumps(runs::prefs_put(data, input));
  return dumps(runs::prefs_restore(data, word_at(args, 1, "prefs restore", "a backup's name")));
}

}  // namespace zelto::bridge
