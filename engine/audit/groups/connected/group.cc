// The group's tables and its run: the source state of Search Console, the
// rows it stored read once into maps keyed by the crawl's URL form, then
// the checks in their order.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <queue>
#include <string_view>

#include "connected.h"
#include "core/numbers.h"
#include "core/text.h"

namespace zelto::checks::connected {

// Runs the checks that depend on Search Console, Analytics and Bing, one source after another,
// over a single Frame that carries the rows, failure notes and results. For each source, run asks
// for its status and then either calls its section or stores an unjudged result for every id in
// that source's list. The Search Console section sorts failed reports into kept and missing and
// loads its rows before any of its checks, which look pages up in those maps. The remaining
// functions read settings and table values in one way for the checks of the whole group.
const Table EXPECT = {{"OR-001", "AMP URL is Invalid"},
                      {"OR-003", "Canonicalized URL"},
                      {"OR-004", "Disallowed URL"},
                      {"OR-005", "Forbidden"},
                      {"OR-007", "Not Indexed"},
                      {"OR-008", "Noindex URL"},
                      {"OR-009", "Not Found"},
                      {"OR-012", "Orphan URL"},
                      {"OR-014", "Redirect"},
                      {"OR-015", "Rich Result"},
                      {"OR-016", "Not on Google"},
                      {"OR-017", "But Has Issues"},
                      {"OR-018", "desktop"},
                      {"OR-010", "mobile"},
                      {"OR-022", "no organic search traffic"},
                      {"OR-025", "User-Declared Canonical"},
                      {"TE-031", "SERP features"},
                      {"TE-014", "indexes AI answers"},
                      {"OR-002", "engagement time"},
                      {"OR-006", "bounce rate"},
                      {"OR-024", "key events"},
                      {"OR-026", "drop well below"},
                      {"TE-004", "AI-referred visits"},
                      {"TE-027", "Scroll Depth"},
                      {"TE-028", "engage less"},
                      {"CO-002", "AI citations and impressions"},
                      {"CO-028", "rarely or never cite"},
                      {"CO-034", "Topic coverage"},
                      {"TE-006", "grounding queries"},
                      {"TE-017", "citation share"}};

// Every Analytics and Bing id is here, but only four of the Search Console ones. TE-014 has no
// entry because ai_indexes sets "review" on individual findings instead.
const Table SEVERITY = {
    {"OR-018", "review"}, {"OR-010", "review"}, {"OR-022", "review"}, {"TE-031", "review"},
    {"OR-002", "review"}, {"OR-006", "review"}, {"OR-024", "review"}, {"OR-026", "review"},
    {"TE-004", "review"}, {"TE-027", "review"}, {"TE-028", "review"}, {"CO-002", "review"},
    {"CO-028", "review"}, {"CO-034", "review"}, {"TE-006", "review"}, {"TE-017", "review"}};

// These three lists drive not_checkable, so an id a section stores must also be in its source's
// list, or it gets no result when that source is unavailable. Together they hold each id of EXPECT
// once.
const std::vector<std::string> GSC = {"OR-001", "OR-003", "OR-004", "OR-005", "OR-007", "OR-008",
                                      "OR-009", "OR-012", "OR-014", "OR-015", "OR-016", "OR-017",
                                      "OR-018", "OR-010", "OR-022", "OR-025", "TE-031", "TE-014"};
const std::vector<std::string> GA4 = {"OR-002", "OR-006", "OR-024", "OR-026",
                                      "TE-004", "TE-027", "TE-028"};
const std::vector<std::string> BING = {"CO-002", "CO-028", "CO-034", "TE-006", "TE-017"};

namespace {

// Defined below the two tables because objects in one file are initialized in order of definition,
// and this one is built from them.
const Group kGroup{EXPECT, SEVERITY, run};

void read_rows(Frame& f) {
  for (auto& [key, row] : f.c.source("gsc", "page")) f.pages[normal(key)] = row;
  for (auto& [key, row] : f.c.source("gsc", "page_device")) {
    // Splits at the last bar, since an address may contain one itself: "/a|b|mobile" gives page
    // "/a|b" and device "MOBILE". A key without a bar is taken as a device with an empty page.
    auto bar = key.rfind('|');
    std::string page = bar == std::string::npos ? "" : key.substr(0, bar);
    std::string device = bar == std::string::npos ? key : key.substr(bar + 1);
    f.dev[normal(page)][upper(device)] = row;
  }
  for (auto& [key, row] : f.c.source("gsc", "inspection")) f.insp[normal(key)] = row;
  // Has to follow the loading of f.pages, which clicks reads. The count is rounded first, so a
  // value of 0.4 does not qualify.
  for (const auto& [u, row] : f.pages) {
    if (f.clicks(u) > 0) f.with_clicks.push_back(u);
  }
}

// The KEY_PAGES pages with the most inlinks, ties in address order: only
// the best so far are held while the pages go by, never every address.
std::vector<std::string> key_pages(Crawl& c) {
  using Ranked = std::pair<std::pair<std::int64_t, std::size_t>, const std::string*>;
  // Smaller pairs rank better: inlinks are negated, so 12 of them (-12) come before 3 (-3), and
  // the running position settles ties for the page seen first. With this ordering the queue's top
  // is the worst page held, the one to drop when a better one arrives.
  auto worse = [](const Ranked& a, const Ranked& b) { return a.first < b.first; };
  std::priority_queue<Ranked, std::vector<Ranked>, decltype(worse)> best(worse);
  std::size_t at = 0;
  for (const std::string& u : c.indexable()) {
    const Ranked r{{-c.inlinks_of(u), at++}, &u};
    if (best.size() < KEY_PAGES) {
      best.push(r);
    } else if (r.first < best.top().first) {
      best.pop();
      best.push(r);
    }
  }
  std::vector<std::string> out(best.size());
  // The queue gives up its worst page first, so the result is filled from the back and ends with
  // the best page at index 0.
  for (std::size_t i = best.size(); i-- > 0; best.pop()) out[i] = *best.top().second;
  return out;
}

// Expects f.why to hold the reason already. Any kind other than "gsc" and "ga4" gets the Bing
// list. The unjudged count is the number of HTML pages, or 1 for Bing and for a crawl without any.
void not_checkable(Frame& f, const std::string& kind) {
  const std::vector<std::string>& ids = kind == "gsc" ? GSC : kind == "ga4" ? GA4 : BING;
  std::int64_t n =
      f.c.html().empty() || kind == "bing" ? 1 : static_cast<std::int64_t>(f.c.html().size());
  for (const std::string& id : ids) store(f.R, id, Final{{}, 0, n, f.why});
}

void search_console(Frame& f) {
  // A report whose read failed beside the earlier read's rows is judged on
  // those rows; only one with nothing of it kept is missing.
  for (const std::string& name : listed(f.c, "source_gsc_failed")) {
    const std::string kept = part_failure(f.c, "gsc", name, true);
    // A reason that appears only when kept outcomes are asked for means the outcome was "kept", so
    // the report is judged with a note. A "failed" outcome answers both calls, and a part with no
    // record answers neither; both go to gfailed.
    if (!kept.empty() && part_failure(f.c, "gsc", name, false).empty())
      f.gkept[name] = kept;
    else
      f.gfailed.insert(name);
  }
  f.grefused = missing_because(f.c, "gsc", "Search Console refused the query");
  read_rows(f);
  clicks_against_crawl(f);
  device_split(f);
  inspection(f);
  appearances(f);
}

}  // namespace

// Splits a comma-separated setting into distinct names. Empty pieces are dropped, so "a,,b" gives
// a and b, but spaces are not trimmed.
std::set<std::string> listed(const Crawl& c, const std::string& key) {
  std::set<std::string> out;
  const std::string text = c.setting(key);
  // The views point into text, so it has to stay a named local for the whole loop.
  std::string_view rest = text;
  while (!rest.empty()) {
    auto comma = rest.find(',');
    std::string_view name = rest.substr(0, comma);
    if (!name.empty()) out.emplace(name);
    rest = comma == std::string_view::npos ? "" : rest.substr(comma + 1);
  }
  return out;
}

// Chooses between three reasons: no imported file gives the caller's wording, a file with no
// failed read means the file lacks the data, and a file beside a failed read names both.
std::string missing_because(const Crawl& c, const std::string& source, const std::string& refused) {
  if (c.setting("source_" + source + "_file").empty()) return refused;
  return c.setting("source_" + source + "_read_failed").empty()
             ? "not in the imported file"
             : "not read: the read failed, and the imported file does not hold it";
}

// Returns the reason a part of a source's read failed, or "" when the setting is empty or damaged,
// or records no failure for the part. With kept_too, a part whose earlier rows were kept counts as
// failed too. A failure without a recorded reason still gives non-empty text, because callers test
// for emptiness.
std::string part_failure(const Crawl& c, const std::string& source, const std::string& part,
                         bool kept_too) {
  const std::string text = c.setting("source_" + source + "_parts");
  if (text.empty()) return "";
  Json parts;
  try {
    parts = loads(text);
  } catch (const std::exception&) {
    return "";  // a damaged setting says no outcome
  }
  const Json record = parts.is_object() ? parts.value(part, Json::object()) : Json();
  const std::string outcome = record.is_object() ? record.value("outcome", std::string()) : "";
  if (outcome != "failed" && !(kept_too && outcome == "kept")) return "";
  return record.value("reason", std::string("it failed"));
}

std::string kept_note(const Frame& f, const std::string& report, const std::string& words) {
  auto it = f.gkept.find(report);
  return it == f.gkept.end() ? ""
                             : "; " + words + " of the earlier read, as the last read of them " +
                                   "failed (" + it->second + ")";
}

// Falls back to the address as given when normalize yields nothing, so such addresses keep
// separate keys instead of all sharing the empty one.
std::string normal(const std::string& u) {
  std::string n = normalize(u);
  return n.empty() ? u : n;
}

// Accepts a JSON number or a string that is a number in full. A missing member, another type,
// "12%", "nan" or an empty string all give 0, so callers cannot tell a missing value from a real
// zero.
double number_of(const Json& row, const char* member) {
  if (!row.is_object() || !row.contains(member)) return 0;
  const Json& v = row[member];
  if (v.is_number()) return v.get<double>();
  if (!v.is_string()) return 0;
  std::string text = strip(v.get<std::string>());
  char* end = nullptr;
  double n = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it cannot use, so the end pointer must have reached the
  // end of the text; " 12.5 " passes because it was stripped.
  return !text.empty() && end == text.c_str() + text.size() && std::isfinite(n) ? n : 0;
}

// Rounds to the nearest whole number, halves away from zero: 2.5 becomes 3.
std::int64_t count_of(const Json& row, const char* member) {
  return std::llround(number_of(row, member));
}

// Expects an address already passed through normal, as the keys of pages are. A page without a row
// has 0 clicks.
std::int64_t Frame::clicks(const std::string& u) const {
  auto it = pages.find(u);
  return it == pages.end() ? 0 : count_of(it->second, "clicks");
}

Results run(Crawl& c) {
  Frame f{c};
  // The home address and key pages are set before any section runs, because checks in the sections
  // read them from the frame.
  f.home = normal(c.start());
  f.key_pages = key_pages(c);
  const std::pair<std::string, void (*)(Frame&)> sections[] = {
      {"gsc", search_console}, {"ga4", analytics}, {"bing", bing}};
  for (const auto& [kind, judge] : sections) {
    auto [ok, why] = c.source_status(kind);
    // Set before either branch and replaced for each source. not_checkable reports it as the
    // reason, and the Analytics section reads the end of its date range out of it.
    f.why = why;
    if (ok) {
      judge(f);
    } else {
      not_checkable(f, kind);
    }
  }
  return f.R;
}

}  // namespace zelto::checks::connected

ZELTO_CHECK_GROUP(zelto::checks::connected::kGroup)
