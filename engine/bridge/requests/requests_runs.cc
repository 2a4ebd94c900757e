// The words the run-folder reader (libzelto_runs.so) answers:
//   sites                       every site and its crawls
//   site HOST                   one site
//   crawl-data RUN              one crawl's data
//   page RUN URL                one page of a crawl
//   leftovers stop              crawls cut off without an end: {"stopped": [...]}
//   prefs get|put|restore NAME  the page's preference snapshot and backups
//   variants ADDRESS            how each address form of the site answers
//   icon HOST                   {"icon": raster data address or ""}
//   issuediff get "RUN\tEARLIER" the flags of a crawl against an earlier one
//   crawldelete delete RUN      a crawl to the Trash (refused while it runs)
//   crawldelete property HOST   every crawl of a property to the Trash
//   csvfile put NAME            stdin to NAME in the downloads folder
#include "core/errors.h"
#include "core/json.h"
#include "folders/runs/runs.h"
#include "frame/engine_folders.h"
#include "frame/requests.h"
#include "frame/words.h"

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

void write_crawl_data(const Words& args, const std::string&, const AnswerOut& out) {
  EngineFolders folders = engine_folders();
  runs::write_crawl_data(folders.runs, word_at(args, 0, "crawl-data", "the run folder name"), out,
                         folders.data / "cache" / "link-counts");
}

void write_crawl_lines(const Words& args, const std::string&, const AnswerOut& out) {
  EngineFolders folders = engine_folders();
  runs::write_crawl_lines(folders.runs, word_at(args, 0, "crawl-lines", "the run folder name"), out,
                          folders.data / "cache" / "link-counts");
}

std::string answer_page(const Words& args, const std::string&) {
  const std::string& run = word_at(args, 0, "page", "the run folder name and the URL");
  const std::string& url = word_at(args, 1, "page", "the run folder name and the URL");
  return dumps(runs::page(engine_folders().runs, run, url));
}

std::string answer_leftovers(const Words& args, const std::string&) {
  action_of("leftovers", args, {"stop"});
  return dumps(runs::stop_leftovers(engine_folders().runs, VERSION));
}

std::string answer_prefs(const Words& args, const std::string& input) {
  std::string action = action_of("prefs", args, {"get", "put", "restore"});
  auto data = engine_folders().data;
  if (action == "get") return dumps(runs::prefs_get(data));
  if (action == "put") return dumps(runs::prefs_put(data, input));
  return dumps(runs::prefs_restore(data, word_at(args, 1, "prefs restore", "a backup's name")));
}

std::string answer_variants(const Words& args, const std::string&) {
  return dumps(runs::variants(word_at(args, 0, "variants", "the site's address")));
}

std::string answer_icon(const Words& args, const std::string&) {
  return dumps(runs::icon(engine_folders().runs, word_at(args, 0, "icon", "the site's host")));
}

std::string answer_issuediff(const Words& args, const std::string&) {
  action_of("issuediff", args, {"get"});
  return dumps(runs::issue_diff(engine_folders().runs,
                                word_at(args, 1, "issuediff get", "the two run folder names")));
}

std::string answer_crawldelete(const Words& args, const std::string&) {
  std::string action = action_of("crawldelete", args, {"delete", "property"});
  const std::string& what =
      word_at(args, 1, "crawldelete", action == "delete" ? "the run folder name" : "the host");
  auto runs = engine_folders().runs;
  return dumps(action == "delete" ? runs::delete_crawl(runs, what)
                                  : runs::delete_property(runs, what));
}

std::string answer_csvfile(const Words& args, const std::string& input) {
  action_of("csvfile", args, {"put"});
  return dumps(runs::save_download(word_at(args, 1, "csvfile put", "the file name"), input));
}

}  // namespace zelto::bridge
