// "sitescompare get RUNS": stored crawls of a property and its competitors
// set side by side, RUNS their run folder names joined by ",". Each entry
// holds the crawl's size, its flagged checks (check id to "fix" or
// "review") and the checks that ran, the HTML pages with Must Fix flags,
// the URLs per status class, the median response time and the HTML pages
// without a title, a description or an H1, or that need JavaScript. A run
// that cannot be read is {"run", "missing": true, "error"}.
#include <algorithm>
#include <set>
#include <sstream>

#include "core/errors.h"
#include "core/json.h"
#include "folders/runs/runs.h"
#include "frame/engine_folders.h"
#include "frame/requests.h"

namespace zelto::bridge {

namespace {

constexpr std::size_t RUNS_MAX = 12;
// Checks in these states did not run on the crawl.
const std::set<std::string> NOT_RUN = {"cant", "na", "skipped"};

std::vector<std::string> runs_of(const Words& args) {
  if (args.size() < 2 || args[1].empty()) {
    throw Error("The sitescompare get request needs the crawls to compare, joined by \",\".");
  }
  std::vector<std::string> out;
  std::stringstream in(args[1]);
  for (std::string run; std::getline(in, run, ',');) {
    if (!run.empty() && std::find(out.begin(), out.end(), run) == out.end()) out.push_back(run);
  }
  if (out.size() > RUNS_MAX) throw Error("At most 12 crawls are compared at once.");
  return out;
}

bool is_html(const Json& p) {
  return p.value("status", 0) == 200 &&
         p.value("content_type", std::string()).find("text/html") != std::string::npos;
}

bool empty_text(const Json& p, const char* key) {
  return !p.contains(key) || !p[key].is_string() || p[key].get<std::string>().empty();
}

Json entry_of(const std::string& run, const Json& data) {
  Json e = {{"run", run}, {"host", data.value("site", std::string())}};
  long long html = 0, no_title = 0, no_desc = 0, no_h1 = 0, js = 0;
  long long codes[6] = {0, 0, 0, 0, 0, 0};
  std::vector<double> ms;
  std::set<std::string> html_urls;
  for (const Json& p : data.value("pages", Json::array())) {
    int status = p.value("status", 0);
    if (status >= 100 && status < 600) ++codes[status / 100];
    if (!is_html(p)) continue;
    ++html;
    html_urls.insert(p.value("url", std::string()));
    no_title += empty_text(p, "title");
    no_desc += empty_text(p, "description");
    no_h1 += empty_text(p, "h1");
    js += p.value("render_need", std::string()) == "javascript";
    if (p.contains("ms") && p["ms"].is_number()) ms.push_back(p["ms"].get<double>());
  }
  const Json counted = data.value("counted", Json::object());
  Json flagged = Json::object();
  std::set<std::string> failing_pages;
  for (const Json& f : data.value("findings", Json::array())) {
    std::string id = f.value("check_id", std::string());
    bool fail = f.value("severity", std::string()) == "fail";
    std::string said = counted.is_object() ? counted.value(id, std::string()) : "";
    std::string kind = said == "must_fix" || (said.empty() && fail) ? "fix" : "review";
    if (!flagged.contains(id) || kind == "fix") flagged[id] = kind;
    if (fail && html_urls.count(f.value("url", std::string()))) failing_pages.insert(f["url"]);
  }
  long long fix = 0, review = 0;
  for (const auto& [id, kind] : flagged.items()) (kind == "fix" ? fix : review) += 1;
  Json ran = Json::array();
  for (const Json& c : data.value("checks", Json::array())) {
    if (!NOT_RUN.count(c.value("state", std::string()))) ran.push_back(c.value("check_id", ""));
  }
  std::sort(ms.begin(), ms.end());
  e["urls"] = data.value("pages", Json::array()).size();
  e["html"] = html;
  e["fix"] = fix;
  e["review"] = review;
  e["pages_fail"] = failing_pages.size();
  for (int c = 2; c <= 5; ++c) e["c" + std::to_string(c)] = codes[c];
  e["ms_median"] = ms.empty() ? Json(nullptr) : Json(ms[ms.size() / 2]);
  e["no_title"] = no_title;
  e["no_desc"] = no_desc;
  e["no_h1"] = no_h1;
  e["js_pages"] = js;
  e["flagged"] = flagged;
  e["ran"] = ran;
  return e;
}

}  // namespace

std::string answer_sitescompare(const Words& args, const std::string&) {
  action_of("sitescompare", args, {"get"});
  EngineFolders folders = engine_folders();
  Json sites = Json::array();
  for (const std::string& run : runs_of(args)) {
    try {
      Json data =
          Json::parse(runs::crawl_data(folders.runs, run, folders.data / "cache" / "link-counts"));
      sites.push_back(entry_of(run, data));
    } catch (const std::exception& e) {
      sites.push_back({{"run", run}, {"missing", true}, {"error", e.what()}});
    }
  }
  return dumps({{"sites", sites}});
}

}  // namespace zelto::bridge
