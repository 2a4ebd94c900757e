// The words of the tools on a stored crawl (libzelto_crawltools.so):
//   linkscore get|make RUN        the internal link score of each URL
//   source-search RUN --spec S    search or extraction over the stored HTML
//   extract get|put|run RUN       a site's saved extractions (put: the list
//                                 on stdin), run on the crawl
//   graph get|make RUN            the crawl map's URLs (stdin: {limit,
//                                 resources}); make is get with a fresh read
//   compare2 diff|redirects RUN   two crawls compared (stdin: {"other",
//                                 "verify"})
//   external get RUN              the links to other sites and their results
//                                 (stdin {"csv": 1}: a CSV file instead)
//   linkops get RUN               places in the pages' main text that mention
//                                 another page's topic without linking to it
//   history get HOST              robots.txt versions, sitemap results and
//                                 page changes across the site's crawls
//   robots get|put|delete RUN     the robots.txt tester's draft of the run's
//                                 site (put: the draft on stdin, tested)
//   sitemap get|make RUN          the XML sitemap of the crawl's indexable
//                                 pages (stdin {max_depth, lastmod, to}):
//                                 get counts them, make writes the files into
//                                 "<run> sitemap" in the folder of "to" (""
//                                 the downloads folder) and sends them on
//                                 for "server" or "gdrive:ACCOUNT"
#include "core/errors.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "folders/paths/paths.h"
#include "folders/runs/made_files.h"
#include "frame/engine_folders.h"
#include "frame/requests.h"
#include "outputs/crawl_tools/crawl_tools.h"

namespace zelto::bridge {

namespace {

std::filesystem::path run_dir_of(const Words& args, std::size_t at, const char* request) {
  if (args.size() <= at || args[at].empty()) {
    throw UsageError("The " + std::string(request) + " request needs the run folder name.",
                     "usage: bridge " + std::string(request) + " RUN");
  }
  return paths::run_folder(engine_folders().runs, args[at]);
}

Json input_json(const std::string& input, const char* what) {
  if (input.find_first_not_of(" \t\r\n") == std::string::npos) return Json::object();
  Json parsed = try_parse_json(input);
  if (parsed.is_discarded()) {
    throw Error(std::string("The ") + what + " is not JSON; send a JSON object.");
  }
  return parsed;
}

}  // namespace

std::string answer_linkscore(const Words& args, const std::string&) {
  std::string action = action_of("linkscore", args, {"get", "make"});
  auto dir = run_dir_of(args, 1, "linkscore");
  return action == "make" ? crawltools::link_score_make(dir) : crawltools::link_score_get(dir);
}

std::string answer_source_search(const Words& args, const std::string&) {
  auto dir = run_dir_of(args, 0, "source-search");
  std::string spec;
  for (std::size_t i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == "--spec") spec = args[i + 1];
  }
  for (const std::string& a : args)
    if (a.starts_with("--spec=")) spec = a.substr(7);
  if (spec.empty()) {
    throw UsageError("The source-search request needs --spec with the search as JSON.",
                     "usage: bridge source-search RUN --spec JSON");
  }
  return dumps(crawltools::source_search(dir, input_json(spec, "search")));
}

std::string answer_extract(const Words& args, const std::string& input) {
  std::string action = action_of("extract", args, {"get", "put", "run"});
  auto dir = run_dir_of(args, 1, "extract");
  auto data = engine_folders().data;
  if (action == "put") return dumps(crawltools::extract_put(data, dir, input));
  if (action == "run") return dumps(crawltools::extract_run(data, dir));
  return dumps(crawltools::extract_get(data, dir));
}

std::string answer_graph(const Words& args, const std::string& input) {
  action_of("graph", args, {"get", "make"});
  auto dir = run_dir_of(args, 1, "graph");
  return dumps(crawltools::graph(dir, input_json(input, "map request")));
}

std::string answer_sitemap(const Words& args, const std::string& input) {
  std::string action = action_of("sitemap", args, {"get", "make"});
  auto dir = run_dir_of(args, 1, "sitemap");
  Json in = input_json(input, "sitemap request");
  if (!in.is_object()) in = Json::object();
  if (action == "get") return dumps(crawltools::sitemap_count(dir, in));
  const std::string to = in.value("to", "");
  const bool sent = to == "server" || to.starts_with("gdrive:");
  if (!sent && !to.empty() && !std::filesystem::path(to).is_absolute()) {
    throw Error("The export folder \"" + to +
                "\" is not a full path; choose the folder again in Save To.");
  }
  const std::filesystem::path base = to.empty() || sent ? paths::downloads_dir() : to;
  Json made = crawltools::sitemap_make(dir, in, base / (dir.filename().string() + " sitemap"));
  made["to"] = to;
  if (sent) {
    Json delivered = loads(deliver_made(made["folder"].get<std::string>(), to));
    for (const auto& [k, v] : delivered.items()) made[k] = v;
  }
  runs::note_made(dir, "sitemap", made);
  return dumps(made);
}

std::string answer_robots(const Words& args, const std::string& input) {
  std::string action = action_of("robots", args, {"get", "put", "delete"});
  auto dir = run_dir_of(args, 1, "robots");
  auto data = engine_folders().data;
  if (action == "put") return dumps(crawltools::robots_put(data, dir, input));
  if (action == "delete") return dumps(crawltools::robots_delete(data, dir));
  return dumps(crawltools::robots_get(data, dir));
}

std::string answer_compare2(const Words& args, const std::string& input) {
  std::string action = action_of("compare2", args, {"diff", "redirects"});
  if (args.size() < 2 || args[1].empty()) {
    throw UsageError("The compare2 request needs the first crawl's run folder name.",
                     "usage: bridge compare2 diff|redirects RUN");
  }
  Json in = input_json(input, "comparison request");
  if (!in.is_object()) in = Json::object();
  auto runs = engine_folders().runs;
  return dumps(action == "redirects" ? crawltools::compare_redirects(runs, args[1], in)
                                     : crawltools::compare_diff(runs, args[1], in));
}

std::string answer_history(const Words& args, const std::string&) {
  action_of("history", args, {"get"});
  if (args.size() < 2 || args[1].empty()) {
    throw UsageError("The history request needs the site's host.",
                     "usage: bridge history get HOST");
  }
  return dumps(crawltools::history(engine_folders().runs, args[1]));
}

std::string answer_external(const Words& args, const std::string& input) {
  action_of("external", args, {"get"});
  auto dir = run_dir_of(args, 1, "external");
  return dumps(crawltools::external_links(dir, input_json(input, "external links request")));
}

std::string answer_linkops(const Words& args, const std::string&) {
  action_of("linkops", args, {"get"});
  return dumps(crawltools::link_opportunities(run_dir_of(args, 1, "linkops")));
}

}  // namespace zelto::bridge
