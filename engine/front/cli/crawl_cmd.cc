// `zelto crawl URL`: the engine's crawl job (fetch, checks, tickets) with
// its progress on standard error, then a short summary on standard output
// (or the result record as JSON), or, with --baseline, the summary on
// standard error and the SEO gate's report on standard output.
//
// Words after "--" are further crawl options of the engine host (such as
// --extra-requests), passed to the job as they stand.
#include <cctype>

#include "cli.h"
#include "core/errors.h"

namespace zelto::cli {

namespace {

constexpr const char* BAD_START = "the start URL must begin with http:// or https://";

bool good_start(const std::string& url) {
  std::size_t after = url.starts_with("http://") ? 7 : url.starts_with("https://") ? 8 : 0;
  if (after == 0 || after >= url.size()) return false;
  unsigned char c = static_cast<unsigned char>(url[after]);
  return c != '/' && !std::isspace(c);
}

}  // namespace

Json crawl_result(const Json& job) {
  const std::string run = job.value("run", std::string());
  if (run.empty()) die("the crawl job did not name its run folder; run the crawl again");
  Json crawl = nullptr;
  for (const Json& c : all_crawls()) {
    if (c.value("run", std::string()) == run) crawl = c;
  }
  if (crawl.is_null()) {
    die("the crawl " + run + " is not among the crawls the engine lists; see `zelto sites`");
  }
  Json r = Json::object();
  r["run"] = run;
  for (const char* key : {"label", "host", "html200", "urls", "findings", "checks", "open",
                          "tickets", "grade", "completeness"}) {
    r[key] = crawl.value(key, Json(nullptr));
  }
  r["fetched"] = job.value("fetched", Json(nullptr));
  r["stopped"] = job.value("stopped", Json(nullptr));
  Json steps = Json::object();
  for (const auto& [key, value] : job.items()) {
    if (key != "run" && key != "fetched" && key != "stopped" && key != "ok") steps[key] = value;
  }
  r["steps"] = steps;
  return r;
}

std::string summary(const Json& r, double sec, bool stopped) {
  auto at = [&](const char* key) { return r.value(key, Json(nullptr)); };
  for (const char* key :
       {"label", "run", "html200", "urls", "findings", "checks", "open", "tickets"}) {
    if (!r.contains(key)) die(std::string("the job's result has no \"") + key + "\"; update Zelto");
  }
  std::string text = "Done in " + fixed(sec, 0) + " seconds" + (stopped ? ", stopped by you" : "") +
                     ": " + n(at("label")) + " (" + n(at("run")) + "), " + n(at("html200")) +
                     " HTML pages of " + n(at("urls")) + " URLs, " + n(at("findings")) +
                     " findings from " + n(at("checks")) + " checks, " + n(at("open")) +
                     " open tickets of " + n(at("tickets"));
  Json grade = at("grade");
  if (!grade.is_null() && !grade.empty()) {
    if (!grade.is_array()) die("the job's grade is not a list of texts; update Zelto");
    std::string joined;
    for (const Json& g : grade) joined += (joined.empty() ? "" : "; ") + n(g);
    text += "\nGrade: " + joined;
  }
  text += "\nSee it: zelto pages " + n(at("run")) + "   or open it in the Zelto app";
  return text;
}

void cmd_crawl(const Args& a) {
  const std::string url = a["url"].get<std::string>();
  if (!good_start(url)) die(BAD_START, EXIT_USAGE);
  Json baseline = nullptr;
  const std::string base_ref = a.value("baseline", Json(nullptr)).is_string()
                                   ? a["baseline"].get<std::string>()
                                   : std::string();
  if (!base_ref.empty()) baseline = resolve(base_ref);
  std::vector<std::string> words = {
      "crawl", url, "--rps", number_text(a["rps"]), "--max", number_text(a["max"])};
  for (const Json& w : a.value("engine_options", Json::array())) words.push_back(w);
  JobOutcome job = run_job(words, a, true);
  Json r = crawl_result(job.result);
  if (baseline.is_null()) {
    if (a.value("json", false)) {
      out() << dumps(r, {.indent = 1}) << '\n';
    } else {
      out() << summary(r, job.seconds, job.stopped) << '\n';
    }
    return;
  }
  err_line(summary(r, job.seconds, job.stopped));
  gate(r["run"].get<std::string>(), baseline["run"].get<std::string>(), a);
}

}  // namespace zelto::cli
