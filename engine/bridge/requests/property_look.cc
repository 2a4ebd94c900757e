// How each property is now, from the files kept here (see property_look.h).
#include "property_look.h"

#include <algorithm>
#include <map>
#include <set>

#include "core/errors.h"
#include "core/files.h"
#include "core/json_parse.h"
#include "core/safe_name.h"
#include "core/text.h"
#include "core/url_split.h"
#include "folders/runs/runs.h"
#include "frame/engine_folders.h"
#include "sources/archive/archive.h"
#include "sources/archive/tracked.h"

namespace zelto::bridge::look {

namespace {

namespace fs = std::filesystem;

// The folders of the data folder whose file names are properties.
constexpr const char* CWV_FOLDER = "cwv";
constexpr const char* TRACKED_FOLDER = "tracked";

// Null stands for a missing file as well as for text that does not parse, so the caller needs one
// check of the type.
Json read_json(const fs::path& file) {
  std::string text;
  if (!try_read_file(file, text)) return nullptr;
  Json j = try_parse_json(text);
  return j.is_discarded() ? Json(nullptr) : j;
}

// The stems of the ".json" files of a folder of the data folder.
void add_stems(const char* folder, std::set<std::string>& out) {
  std::error_code ec;
  // Errors go to ec instead of being thrown: a folder that does not exist yet adds nothing, and a
  // failure midway ends the walk with the names found so far.
  for (auto it = fs::directory_iterator(engine_folders().data / folder, ec);
       !ec && it != fs::end(it); it.increment(ec)) {
    const fs::path& p = it->path();
    if (p.extension() == ".json" && is_safe_component(p.stem().string()))
      out.insert(site_of(p.stem().string()));
  }
}

// The crawls of the site, newest first, however its host was spelled.
std::vector<Json> crawls_of(const Json& sites, const std::string& site) {
  std::vector<Json> out;
  for (const Json& s : sites) {
    if (site_of(s.value("host", "")) != site) continue;
    for (const Json& c : s["crawls"]) out.push_back(c);
  }
  std::stable_sort(out.begin(), out.end(), [](const Json& a, const Json& b) {
    return a.value("started_at", 0.0) > b.value("started_at", 0.0);
  });
  return out;
}

// A crawl of part of the site (a sample, some sections, a list of pages, a
// watch), or one cut short (stopped, cut off, ended by its URL limit,
// empty, its checks not run), says nothing of the whole site's flags: the
// look passes over it, so the next whole crawl is compared with the last
// whole one. An import that ran to its end counts.
bool ended_with_checks(const Json& c) {
  const std::string kind = c.value("kind", "");
  return c.value("checks_ran", false) &&
         (runs::ended_whole(c) || (kind == "import" && runs::ran_to_end(c)));
}

// Takes the newest crawl that passes ended_with_checks for the figures and the next older one that
// passes for the comparison. If the newest of three crawls was cut short, the second is shown and
// compared with the third.
Json crawl_look(const Json& sites, const std::string& site) {
  std::vector<Json> crawls = crawls_of(sites, site);
  // These point into crawls, which must not change while they are in use.
  std::vector<const Json*> ended;
  for (const Json& c : crawls)
    if (ended_with_checks(c)) ended.push_back(&c);
  if (ended.empty()) return nullptr;
  const Json& c = *ended[0];
  Json out{{"run", c["run"]},
           {"at", c.value("finished_at", 0.0)},
           {"urls", c.value("urls", Json(0))},
           {"flags", c.value("findings", Json(0))},
           {"new", Json::array()},
           {"fixed", Json::array()}};
  // With a single whole crawl there is nothing to compare, so "new" and "fixed" stay empty.
  if (ended.size() < 2) return out;
  try {
    // The two run names go in one text parted by a tab, newest first. When the answer is not
    // "known", both lists stay empty.
    Json diff = runs::issue_diff(engine_folders().runs, c["run"].get<std::string>() + "\t" +
                                                            (*ended[1])["run"].get<std::string>());
    if (diff.value("known", false)) {
      out["new"] = diff["new"];
      out["fixed"] = diff["fixed"];
    }
  } catch (const Error&) {
    // a crawl being written or damaged says nothing new
  }
  return out;
}

Json number_or_null(const Json& metrics, const char* name) {
  Json v = metrics.is_object() ? metrics.value(name, Json(nullptr)) : Json(nullptr);
  return v.is_number() ? v : Json(nullptr);
}

Json cwv_look(const std::string& site) {
  Json kept = read_json(engine_folders().data / CWV_FOLDER / (site + ".json"));
  if (!kept.is_object() || !kept.value("snapshots", Json()).is_array()) return nullptr;
  const Json* newest = nullptr;
  for (const Json& s : kept["snapshots"]) {
    if (!s.is_object() || !s.value("at", Json()).is_number()) continue;
    // Snapshots need not be in time order; of two with the same time, the later in the file wins.
    if (!newest || s["at"].get<double>() >= (*newest)["at"].get<double>()) newest = &s;
  }
  if (!newest) return nullptr;
  for (const Json& row : newest->value("rows", Json::array())) {
    // Only the first row for the whole origin with state "ok" is used; rows of another kind are
    // passed over.
    if (row.value("kind", "") != "origin" || row.value("state", "") != "ok") continue;
    const Json m = row.value("metrics", Json::object());
    Json lcp = number_or_null(m, "largest_contentful_paint");
    Json inp = number_or_null(m, "interaction_to_next_paint");
    Json cls = number_or_null(m, "cumulative_layout_shift");
    // Only the figures present are graded. LCP 2600, INP 180 and CLS 0.05 give "ni", "good" and
    // "good", so the whole grade is "ni"; with no figure at all the look is null.
    std::vector<std::string> grades;
    if (lcp.is_number()) grades.push_back(grade_of(lcp.get<double>(), LCP_GOOD, LCP_POOR));
    if (inp.is_number()) grades.push_back(grade_of(inp.get<double>(), INP_GOOD, INP_POOR));
    if (cls.is_number()) grades.push_back(grade_of(cls.get<double>(), CLS_GOOD, CLS_POOR));
    if (grades.empty()) return nullptr;
    return Json{{"at", (*newest)["at"]},
                {"grade", worst(grades)},
                {"lcp", lcp},
                {"inp", inp},
                {"cls", cls}};
  }
  return nullptr;
}

Json gsc_look(const std::string& site) {
  Json kept;
  try {
    kept = archive::get(archive::Kind::gsc, site);
  } catch (const Error&) {
    return nullptr;
  }
  std::vector<Json> days;
  // Columns are date, clicks and impressions. A day without a text date or numeric clicks is
  // dropped here, which makes the reads in the sort and in sum safe to do without checks.
  for (const Json& d : kept.value("days", Json::array()))
    if (d.is_array() && d.size() >= 3 && d[0].is_string() && d[1].is_number()) days.push_back(d);
  std::sort(days.begin(), days.end(), [](const Json& a, const Json& b) {
    return a[0].get<std::string>() < b[0].get<std::string>();
  });
  // Both weeks must be full: 13 usable days give null, since a short earlier week would look like
  // growth.
  if (days.size() < static_cast<std::size_t>(2 * GSC_WEEK)) return nullptr;
  // Adds column at over the days from (included) to to (left out); a value that is not a number
  // adds nothing.
  auto sum = [&](std::size_t from, std::size_t to, std::size_t at) {
    double total = 0;
    for (std::size_t i = from; i < to; ++i)
      if (days[i][at].is_number()) total += days[i][at].get<double>();
    return total;
  };
  // With 20 days, the last week is indexes 13 to 19 and the one before it 6 to 12. These are kept
  // days, not calendar days, so a gap in the archive makes a week reach further back.
  const std::size_t n = days.size(), week = GSC_WEEK;
  return Json{{"to", days.back()[0]},
              {"clicks", sum(n - week, n, 1)},
              {"impressions", sum(n - week, n, 2)},
              {"prev_clicks", sum(n - 2 * week, n - week, 1)},
              {"prev_impressions", sum(n - 2 * week, n - week, 2)}};
}

Json tracked_look(const std::string& site) {
  Json out = Json::array();
  Json kept;
  try {
    kept = archive::tracked_get(site);
  } catch (const Error&) {
    return out;
  }
  // The newest day of each search: [date, search, clicks, impressions, position].
  std::map<std::string, Json> newest;
  for (const Json& d : kept.value("days", Json::array())) {
    if (!d.is_array() || d.size() < 5 || !d[0].is_string() || !d[1].is_string() ||
        !d[4].is_number())
      continue;
    auto it = newest.find(d[1].get<std::string>());
    // Dates are compared as text, and of two rows with the same date the first one stays.
    if (it == newest.end() || it->second[0].get<std::string>() < d[0].get<std::string>())
      newest[d[1].get<std::string>()] = d;
  }
  // The list of queries decides what is shown and in which order: a search with kept days that is
  // no longer listed is left out, and so is a listed one without a usable day.
  for (const Json& q : kept.value("queries", Json::array())) {
    if (!q.is_string()) continue;
    auto it = newest.find(q.get<std::string>());
    if (it == newest.end()) continue;
    const Json& d = it->second;
    out.push_back(Json{{"search", q},
                       {"position", d[4]},
                       {"clicks", d[2].is_number() ? d[2] : Json(0)},
                       {"impressions", d[3].is_number() ? d[3] : Json(0)},
                       {"day", d[0]}});
  }
  return out;
}

// The property as the window names it: the host (with its port) of its
// newest crawl's start address, without "www.", else its kept name.
std::string name_of(const Json& sites, const std::string& site) {
  std::vector<Json> crawls = crawls_of(sites, site);
  if (crawls.empty()) return site;
  try {
    std::string netloc = lower(url_split(crawls[0].value("start", "")).netloc);
    netloc = netloc.substr(netloc.rfind('@') + 1);
    if (netloc.starts_with("www.")) netloc.erase(0, 4);
    return netloc.empty() ? site : netloc;
  } catch (const Error&) {
    return site;
  }
}

}  // namespace

std::string grade_of(double value, double good, double poor) {
  // Both limits belong to the better grade: an LCP of 2500 is "good", 4000 is "ni" and 4001 is
  // "poor".
  return value <= good ? "good" : value <= poor ? "ni" : "poor";
}

std::string worst(const std::vector<std::string>& grades) {
  std::string out;
  auto rank = [](const std::string& g) {
    return g == "poor" ? 3 : g == "ni" ? 2 : g == "good" ? 1 : 0;
  };
  // Only a higher rank replaces the result, so an unknown grade, ranked 0, never gets in.
  for (const std::string& g : grades)
    if (rank(g) > rank(out)) out = g;
  return out;
}

std::string grade_words(std::string_view grade) {
  // Any grade other than "good" and "ni" reads as "Poor", an empty one included, so callers need a
  // real grade.
  return grade == "good" ? "Good" : grade == "ni" ? "Needs Improvement" : "Poor";
}

std::string site_of(const std::string& host) {
  std::string h = lower(host);
  // The prefix test is case-sensitive, so it must follow the lowering.
  if (h.starts_with("www.")) h.erase(0, 4);
  return h;
}

Json every() {
  const Json sites = runs::sites(engine_folders().runs);
  // The set merges a site known from several sources into one entry and gives the name order.
  std::set<std::string> names;
  for (const Json& s : sites) {
    std::string site = site_of(s.value("host", ""));
    // The name becomes part of a file path in cwv_look, so one that is not a safe path component
    // is left out.
    if (!site.empty() && is_safe_component(site)) names.insert(site);
  }
  add_stems(CWV_FOLDER, names);
  add_stems(TRACKED_FOLDER, names);
  Json out = Json::array();
  for (const std::string& site : names) out.push_back(property(sites, site));
  return out;
}

Json property(const Json& sites, const std::string& site) {
  return Json{
      {"host", site},          {"name", name_of(sites, site)}, {"crawl", crawl_look(sites, site)},
      {"cwv", cwv_look(site)}, {"gsc", gsc_look(site)},        {"tracked", tracked_look(site)}};
}

}  // namespace zelto::bridge::look
