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
#include "folders/check_library/check_library.h"
#include "folders/runs/run_files.h"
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

// The columns of each page row the entry reads (one row a stored response,
// as the window's page rows are).
constexpr const char* PAGE_FACTS =
    "SELECT status, content_type, title, description, h1, render_need, ms FROM responses";
// The HTML pages with a Must Fix finding.
constexpr const char* FAILING_PAGES =
    "SELECT count(DISTINCT f.url) FROM findings f JOIN responses r ON r.url = f.url "
    "WHERE f.severity = 'fail' AND r.status = 200 AND instr(r.content_type, 'text/html') > 0";
// Each flagged check, and whether one of its findings is a Must Fix.
constexpr const char* FLAGGED_CHECKS =
    "SELECT check_id, max(severity = 'fail') FROM findings WHERE check_id IS NOT NULL "
    "GROUP BY check_id";
constexpr const char* RAN_CHECKS =
    "SELECT check_id, state FROM checks_run WHERE check_id IS NOT NULL ORDER BY check_id";

std::string text_or_none(const sql::Value& v) {
  return v.is_text() ? v.as_text() : "";
}

// A whole-number status (0 for none).
std::int64_t status_of(const sql::Value& v) {
  if (v.is_int()) return v.as_int();
  return v.is_real() ? static_cast<std::int64_t>(v.as_real()) : 0;
}

// The page side of an entry: the URLs per status class, the HTML pages
// (answered 200 with an HTML content type) and their gaps, the median
// response time of those that kept one.
struct PageSums {
  long long urls = 0, html = 0, no_title = 0, no_desc = 0, no_h1 = 0, js = 0;
  long long codes[6] = {0, 0, 0, 0, 0, 0};
  Json ms_median;
};

PageSums page_sums(sql::Db& db) {
  PageSums s;
  std::vector<double> ms;
  db.each(PAGE_FACTS, {}, [&](const sql::Row& p) {
    ++s.urls;
    const std::int64_t status = status_of(p[0]);
    if (status >= 100 && status < 600) ++s.codes[status / 100];
    if (status != 200 || text_or_none(p[1]).find("text/html") == std::string::npos) return true;
    ++s.html;
    s.no_title += text_or_none(p[2]).empty();
    s.no_desc += text_or_none(p[3]).empty();
    s.no_h1 += text_or_none(p[4]).empty();
    s.js += text_or_none(p[5]) == "javascript";
    if (p[6].is_int() || p[6].is_real()) ms.push_back(p[6].as_real());
    return true;
  });
  std::sort(ms.begin(), ms.end());
  s.ms_median = ms.empty() ? Json(nullptr) : Json(ms[ms.size() / 2]);
  return s;
}

// The flagged checks, each "fix" when the library counts it as Must Fix
// (or, for a check it does not count, when a finding is a Must Fix) and
// "review" otherwise; the HTML pages with a Must Fix finding.
struct FlagSums {
  Json flagged = Json::object();
  long long fix = 0, review = 0, pages_fail = 0;
};

FlagSums flag_sums(sql::Db& db) {
  FlagSums s;
  if (!db.has_table("findings")) return s;
  const Json counted = library::counted_checks(db);
  db.each(FLAGGED_CHECKS, {}, [&](const sql::Row& r) {
    const std::string id = r[0].as_text();
    const auto said = counted.is_object() ? counted.find(id) : counted.end();
    const std::string word =
        said != counted.end() && said->is_string() ? said->get<std::string>() : "";
    const bool fails = r[1].is_int() && r[1].as_int() == 1;
    const bool must_fix = word == "must_fix" || (word.empty() && fails);
    s.flagged[id] = must_fix ? "fix" : "review";
    (must_fix ? s.fix : s.review) += 1;
    return true;
  });
  s.pages_fail = db.scalar(FAILING_PAGES).as_int();
  return s;
}

// The checks that ran on the crawl.
Json ran_checks(sql::Db& db) {
  Json ran = Json::array();
  if (!db.has_table("checks_run")) return ran;
  db.each(RAN_CHECKS, {}, [&](const sql::Row& r) {
    if (!NOT_RUN.count(text_or_none(r[1]))) ran.push_back(r[0].as_text());
    return true;
  });
  return ran;
}

// One crawl's entry, read from its database in sums and counts, so a crawl
// of any size is compared in the same small memory.
Json entry_of(const std::filesystem::path& runs_dir, const std::string& run) {
  const std::filesystem::path dir = runs::crawl_folder(runs_dir, run);
  const runs::CrawlFacts facts = runs::read_facts(dir);
  sql::Db db = runs::open_crawl_db(dir);
  const PageSums pages = page_sums(db);
  FlagSums flags = flag_sums(db);
  Json e = {{"run", run}, {"host", facts.host}};
  e["urls"] = pages.urls;
  e["html"] = pages.html;
  e["fix"] = flags.fix;
  e["review"] = flags.review;
  e["pages_fail"] = flags.pages_fail;
  for (int c = 2; c <= 5; ++c) e["c" + std::to_string(c)] = pages.codes[c];
  e["ms_median"] = pages.ms_median;
  e["no_title"] = pages.no_title;
  e["no_desc"] = pages.no_desc;
  e["no_h1"] = pages.no_h1;
  e["js_pages"] = pages.js;
  e["flagged"] = std::move(flags.flagged);
  e["ran"] = ran_checks(db);
  return e;
}

}  // namespace

std::string answer_sitescompare(const Words& args, const std::string&) {
  action_of("sitescompare", args, {"get"});
  EngineFolders folders = engine_folders();
  Json sites = Json::array();
  for (const std::string& run : runs_of(args)) {
    try {
      sites.push_back(entry_of(folders.runs, run));
    } catch (const std::exception& e) {
      sites.push_back({{"run", run}, {"missing", true}, {"error", e.what()}});
    }
  }
  return dumps({{"sites", sites}});
}

}  // namespace zelto::bridge
