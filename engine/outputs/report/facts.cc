// The report issues of a run pack and the counts the report prints.
#include "facts.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "core/errors.h"
#include "core/name_hash.h"
#include "core/regex.h"
#include "core/text.h"
#include "folders/check_library/check_library.h"
#include "folders/runs/runs.h"
#include "outputs/pack/pack.h"
#include "rendering.h"
#include "report.h"

namespace zelto::report {

namespace {

// A missing or unset key gives one shared empty array, so callers can loop over the result without
// a test. A caller that expects an object, a boolean or a number must check the type, as the
// fallback is an array. Otherwise the reference points into d.
const Json& member(const Json& d, const char* key) {
  static const Json empty_list = Json::array();
  auto it = d.find(key);
  return it == d.end() || !is_set(&*it) ? empty_list : *it;
}

// The lenient reader: a missing or unset value is an empty text, and a value of another type is
// taken in its text form. Use required_text where the report cannot do without the value.
std::string text_of(const Json& v, const char* key) {
  auto it = v.find(key);
  return it == v.end() || !is_set(&*it) ? "" : text_form(*it);
}

// Only a JSON string passes; a number under the key is refused as a missing key is. what names the
// kind of record in the message, such as "a check".
std::string required_text(const Json& v, const char* key, const char* what) {
  auto it = v.find(key);
  if (it == v.end() || !it->is_string()) {
    throw Error(std::string("The run pack has ") + what + " without its \"" + key +
                "\" text, so no report can be made; pack the run again.");
  }
  return it->get<std::string>();
}

// A text value of a record's key, as required_text reads it from the record.
const std::string& text_in(const Json& v, const char* key, const char* what) {
  // Takes the value itself, as a finding's row hands over values and not a record. The result
  // refers into v and is good only as long as v is.
  if (!v.is_string()) {
    throw Error(std::string("The run pack has ") + what + " without its \"" + key +
                "\" text, so no report can be made; pack the run again.");
  }
  return v.get_ref<const std::string&>();
}

std::string accent(const Json& spec) {
  // "#2F6FEB" passes; "#26F", "red" or a value that is not a string gives the default colour
  // without an error. head writes the result straight into the stylesheet, so this pattern must
  // stay strict.
  static const Regex HEX(R"(^#[0-9a-fA-F]{6}$)");
  auto it = spec.find("color");
  if (it == spec.end() || !is_set(&*it) || !it->is_string()) return std::string(DEFAULT_COLOR);
  // Python's "$" also matches before one final line break.
  return HEX.test(it->get<std::string>()) ? it->get<std::string>() : std::string(DEFAULT_COLOR);
}

// The site without a leading "http(s)://" (and "www." after it) and
// without slashes at either end; the site itself when nothing is left.
std::string site_without_scheme(const std::string& site) {
  static const Regex SCHEME(R"(^https?://(www\.)?)");
  std::string h = strip_chars(SCHEME.sub("", site, 1), "/");
  return h.empty() ? site : h;
}

// Gives the index in SAME of the group that holds the id, or -1 for a check in no group. The
// search does not stop at a hit, so the last group holding the id wins.
int family_of(const std::string& id) {
  int found = -1;
  for (std::size_t f = 0; f < SAME.size(); ++f) {
    for (auto member_id : SAME[f]) {
      if (member_id == id) found = static_cast<int>(f);
    }
  }
  return found;
}

// Whether every address of a is one of b's (both number Facts::addresses).
bool subset(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  // Marks all of b once and then looks up each address of a, so the work grows with the sum of the
  // two sizes, not their product.
  AddressMarks in_b;
  for (std::uint32_t u : b) in_b.mark(u);
  return std::all_of(a.begin(), a.end(), [&](std::uint32_t u) { return in_b.marked(u); });
}

// One issue per check with findings, in the checks' order, each with its
// distinct addresses in the findings' order, read one finding at a time.
std::vector<Issue> make_issues(const Json& d, const std::filesystem::path& run, Facts& f) {
  struct Found {
    bool fix = false;
    std::vector<std::uint32_t> urls;
  };
  // Gathers the findings by check first; the issues are built afterwards from the record's list of
  // checks, which sets their order and gives their texts.
  NameMap<Found> by_check;
  std::string last_id;
  Found* current = nullptr;
  AddressMarks seen;  // the current check's addresses
  pack::each_finding(d, run, false, [&](const pack::FindingRow& r) {
    std::string id = text_in(r.check_id, "check_id", "a finding");
    if (!current || id != last_id) {
      // The findings come check by check: a finished check's list is final.
      if (current) {
        // Must run before current moves on: it takes back the marks of the finished check, so that
        // an address flagged by two checks is listed under both.
        seen.clear(current->urls);
        current->urls.shrink_to_fit();
      }
      // Adding an entry may move the others in some maps, so the old pointer is used for the last
      // time above and is replaced here.
      current = &by_check[id];
      last_id = id;
      // If a check comes back after another one, as in A, B, A, its earlier addresses are marked
      // again and a repeated one is not listed twice.
      for (std::uint32_t u : current->urls) seen.mark(u);
    }
    // Counts findings, not addresses: three findings on two URLs add 3 here and 2 to the list.
    // build.cc hands these tallies to the AI visibility summary.
    ++f.found[id];
    // One finding with severity "fail" makes the whole check a Must Fix, and no later finding
    // takes that back.
    if (text_in(r.severity, "severity", "a finding") == "fail") current->fix = true;
    // Gives the address its number in f.addresses. read_pages looks the pages up under the same
    // numbers, so it has to run after this.
    std::uint32_t url = f.addresses.add(text_in(r.url, "url", "a finding"));
    if (seen.mark(url)) current->urls.push_back(url);
  });
  // The loop trims a list only when the next check begins, so the last one is trimmed here.
  if (current) current->urls.shrink_to_fit();
  std::vector<Issue> issues;
  for (const auto& c : member(d, "checks")) {
    std::string id = required_text(c, "check_id", "a check");
    auto it = by_check.find(id);
    // A check without findings makes no issue. The other way round, findings of a check missing
    // from the record's list make none either, though f.found still counts them.
    if (it == by_check.end() || it->second.urls.empty()) continue;
    Issue x;
    x.id = id;
    x.title = without_note(required_text(c, "title", "a check"));
    x.fix = it->second.fix;
    x.urls = std::move(it->second.urls);
    auto judged = c.find("pages_judged");
    x.judged = judged != c.end() && is_set(&*judged) ? *judged : Json(0);
    x.cat = library::category(c);
    x.rule = text_of(c, "acceptance");
    const Json& entry = library::shared().entry(id);
    // The check library's wording goes first and the record's own text fills in where the library
    // has none, so an empty library text never hides one the record has.
    auto from_library = [&](const char* key) {
      std::string v = text_of(entry, key);
      return v.empty() ? text_of(c, key) : v;
    };
    x.means = from_library("means");
    x.how = from_library("fix");
    x.source = text_of(c, "source");
    issues.push_back(std::move(x));
  }
  return issues;
}

// Must Fix goes first, then more clicks, then more URLs; missing clicks count as 0. Of two Must
// Fix issues with equal clicks, one on 40 URLs precedes one on 12. The sort is stable, so full
// ties keep the order of the checks.
void sort_issues(std::vector<Issue>& issues) {
  std::stable_sort(issues.begin(), issues.end(), [](const Issue& a, const Issue& b) {
    if (a.fix != b.fix) return a.fix;
    std::int64_t ca = a.clicks.value_or(0), cb = b.clicks.value_or(0);
    if (ca != cb) return ca > cb;
    return a.urls.size() > b.urls.size();
  });
}

void fold(Facts& f) {
  // Holds the positions of issues that stand for themselves. Positions in f.issues are stored
  // here, in dup, also, main, fixes and reviews, so the issues must be sorted before and not
  // reordered after.
  std::vector<std::size_t> reps;
  for (std::size_t i = 0; i < f.issues.size(); ++i) {
    Issue& x = f.issues[i];
    int fam = family_of(x.id);
    if (fam >= 0) {
      for (std::size_t r : reps) {
        const Issue& y = f.issues[r];
        // Folds x only into an issue of the same group and severity that covers all its URLs: 12
        // URLs that are all among another's 40 fold, but one URL outside them keeps x apart.
        // Severities are never mixed, so no Must Fix hides under a Review.
        if (family_of(y.id) == fam && y.fix == x.fix && subset(x.urls, y.urls)) {
          // r is always an issue that is not itself folded, so dup leads to its final issue in one
          // step.
          x.dup = r;
          break;
        }
      }
    }
    if (x.dup) {
      f.issues[*x.dup].also.push_back(i);
    } else {
      reps.push_back(i);
    }
  }
  // The loop keeps the sorted order, so main, fixes and reviews each list their issues by the same
  // ranking.
  for (std::size_t i = 0; i < f.issues.size(); ++i) {
    if (f.issues[i].dup) continue;
    f.main.push_back(i);
    (f.issues[i].fix ? f.fixes : f.reviews).push_back(i);
  }
  f.folded = f.issues.size() - f.main.size();
}

// What the report takes from the pages, in one pass after the issues are
// made: the counts, the flagged addresses that were crawled and their
// clicks, the statuses and the rendering block.
void read_pages(const PageSource& pages, Facts& f) {
  AddressMarks crawled;
  std::unordered_map<std::uint32_t, std::int64_t> clicks;
  // All four keys are set even if no page has such a status, because status_cards reads them with
  // at(), which throws on a missing key.
  for (const char* k : {"2", "3", "4", "5"}) f.status[k] = 0;
  std::int64_t counted = 0;
  RenderTally rendering;
  pages([&](const PageRow& p) {
    ++f.pages;
    std::string status = p.status && is_set(p.status) ? text_form(*p.status) : "";
    std::string type = p.content_type && is_set(p.content_type) ? text_form(*p.content_type) : "";
    // Compares only the beginning of the type, so "text/html; charset=utf-8" counts as well.
    if (type.rfind("text/html", 0) == 0 && status == "200") ++f.html_pages;
    // The first character is the class: "301" adds to "3". A page without a status, or with one
    // outside the four classes, is not counted here and ends up in f.other.
    auto it = status.empty() ? f.status.end() : f.status.find(status.substr(0, 1));
    if (it != f.status.end()) {
      ++it->second;
      ++counted;
    }
    rendering.add(p);
    // Only looks the address up, as f.addresses should hold just the flagged ones; a page without
    // flags gets no number.
    auto known = f.addresses.find(p.url.get_ref<const std::string&>());
    // Set before the return for unflagged pages: a clicks field on any page shows that click data
    // exist, and the issues then get a sum, even if it is 0.
    if (p.clicks) f.clicks = true;
    if (!known) return;
    crawled.mark(*known);
    if (p.clicks) clicks[*known] = p.clicks->is_number() ? p.clicks->get<std::int64_t>() : 0;
  });
  f.other = f.pages - counted;
  f.rendering = rendering.take();
  for (auto& x : f.issues) {
    // Without click data each issue's clicks stay empty, which keeps "not known" apart from a sum
    // of 0.
    if (!f.clicks) break;
    std::int64_t sum = 0;
    for (std::uint32_t u : x.urls) {
      auto c = clicks.find(u);
      sum += c == clicks.end() ? 0 : c->second;
    }
    x.clicks = sum;
  }
  AddressMarks flagged;
  for (const auto& x : f.issues) {
    for (std::uint32_t u : x.urls) {
      // mark is true only the first time, so a URL flagged by five issues counts once. Whether the
      // crawl had a page for it decides between flagged and flagged_out.
      if (flagged.mark(u)) (crawled.marked(u) ? f.flagged : f.flagged_out) += 1;
    }
  }
}

bool outside_group(const Json& c) {
  std::string g = text_of(c, "grp");
  return std::find(std::begin(OUTSIDE_GROUPS), std::end(OUTSIDE_GROUPS), g) !=
         std::end(OUTSIDE_GROUPS);
}

// The check record of each counted check (an alias's record stands for
// its primary when the primary has none of its own), for its category.
std::map<std::string, const Json*> counted_records(const Json& checks, const Json& counted) {
  // A check's own record is assigned and overwrites; an alias's record is only emplaced and gives
  // way to what is there. The result is thus the same whichever comes first in the list. The
  // pointers lead into checks, which must outlive the map.
  const library::Library& lib = library::shared();
  std::map<std::string, const Json*> out;
  for (const auto& c : checks) {
    const std::string id = text_of(c, "check_id");
    if (counted.contains(id)) {
      out[id] = &c;
    } else if (const std::string p = lib.primary(id); counted.contains(p)) {
      out.emplace(p, &c);
    }
  }
  return out;
}

// One row per category: the counted checks filed under it (as the crawl's
// counts count them: "counted" of the record), of them the Must Fix and
// the Review checks, and the URLs its report issues flagged. A record
// without "counted" counts its own checks and issues.
void category_rows(const Json& d, Facts& f) {
  const Json& checks = member(d, "checks");
  const Json& counted = member(d, "counted");
  // Without "counted", member gives an empty array, so this is false and the rows are counted from
  // the checks and the issues instead.
  const bool by_counts = counted.is_object();
  const auto records =
      by_counts ? counted_records(checks, counted) : std::map<std::string, const Json*>{};
  std::vector<std::string> names;
  for (const auto& n : library::category_order()) names.push_back(library::category_name(n));
  for (const auto& name : names) {
    CategoryRow row{name};
    if (by_counts) {
      for (const auto& [id, record] : records) {
        if (library::category(*record) != name) continue;
        ++row.checks;
        const std::string count = counted[id].get<std::string>();
        row.fix += count == "must_fix" ? 1 : 0;
        row.review += count == "review" ? 1 : 0;
        row.not_run += count == "not_run" ? 1 : 0;
        // Everything except "not_run" and "not_applicable" counts as run, so a check that ran and
        // flagged nothing is included.
        row.ran += count == "not_run" || count == "not_applicable" ? 0 : 1;
      }
    } else {
      for (const auto& c : checks) {
        if (!outside_group(c) && library::category(c) == name) ++row.checks;
      }
      row.ran = row.checks;
    }
    AddressMarks urls;
    bool any = false;
    for (std::size_t i : f.main) {
      // Walks only the main issues, so a folded one does not add its check a second time. Its URLs
      // are all in the issue that stands for it, so none are lost.
      const Issue& x = f.issues[i];
      if (x.cat != name) continue;
      any = true;
      // With "counted" the two numbers were already taken from the record above; adding the issues
      // would count them twice.
      if (!by_counts) ++(x.fix ? row.fix : row.review);
      // A URL counts once per category but again in each other category that flags it, so the
      // column does not add up to f.flagged. Addresses the crawl did not fetch are included.
      for (std::uint32_t u : x.urls) row.urls += urls.mark(u) ? 1 : 0;
    }
    // A category without counted checks still gets its row when an issue is filed under it.
    if (row.checks == 0 && !any) continue;
    f.cats.push_back(row);
  }
}

void take_counts(const Json& d, Facts& f) {
  auto size = [](const auto& list) { return static_cast<std::int64_t>(list.size()); };
  // Fills every count from what was derived here, so it needs fold and the tally of f.ran done
  // first. Each integer in the record's "counts" then replaces its own value alone.
  f.counts = {f.html_pages, size(f.fixes), size(f.reviews), f.ran, size(member(d, "checks"))};
  auto it = d.find("counts");
  if (it == d.end() || !it->is_object()) return;
  auto take = [&](const char* key, std::int64_t& into) {
    auto n = it->find(key);
    if (n != it->end() && n->is_number_integer()) into = n->get<std::int64_t>();
  };
  take("html_pages", f.counts.html_pages);
  take("must_fix", f.counts.must_fix);
  take("review", f.counts.review);
  take("ran", f.counts.ran);
  take("checks", f.counts.checks);
}

void take_partial(const Json& d, Facts& f) {
  const Json& cut = member(d, "partial");
  // A record without this object leaves the defaults of Facts in place.
  if (!cut.is_object()) return;
  f.partial = text_of(cut, "said");
  // Only the exact words "not run" turn the flag counts off; a missing text leaves the checks as
  // run.
  f.checked = text_of(cut, "checks") != "not run";
  const Json& imported = member(cut, "imported");
  f.imported = imported.is_boolean() && imported.get<bool>();
  f.pages_whole = text_of(cut, "pages") == "whole";
  f.pages_fetched = text_of(cut, "pages") == "fetched";
  if (const Json& urls = member(cut, "urls"); urls.is_number_integer())
    f.partial_urls = urls.get<std::int64_t>();
  f.missing = text_of(cut, "missing");
  if (f.missing.empty()) f.missing = "the server log analysis";
  if (const std::string verb = text_of(cut, "missing_verb"); !verb.empty()) f.missing_verb = verb;
  // Set only if the flags come from an earlier audit; cover tests this text before every other
  // partial case.
  if (text_of(cut, "checks") == "earlier") f.earlier_audit = text_of(cut, "audit");
}

void take_failed_sources(const Json& d, Facts& f) {
  const Json& failed = member(d, "sources_failed");
  if (!failed.is_array()) return;
  for (const Json& s : failed) {
    if (!s.is_object()) continue;
    f.failed_names.push_back(text_of(s, "name"));
    f.failed_sources.push_back(runs::failed_source_words(s));
    // Adds up the lists as they stand: 3 checks under one source and 2 under another give 5, and a
    // check listed under both counts twice, as it does in the Summary's list.
    const Json& left = member(s, "checks");
    if (left.is_array()) f.failed_left += static_cast<std::int64_t>(left.size());
  }
}

// A number outside the range is moved to its nearest end without a word: for "top", 200 becomes 50
// and 0 becomes 1. Only a value that is no whole number at all, such as "abc", stops the report.
int limit(const Json& spec, const char* key, int fallback, int low, int high) {
  auto it = spec.find(key);
  if (it == spec.end() || !is_set(&*it)) return fallback;
  auto n = whole_number(*it);
  if (!n) {
    throw Error("The report setting \"" + std::string(key) + "\" is " + dumps(*it) +
                ", which is not a whole number; give a whole number such as " +
                std::to_string(fallback) + ".");
  }
  return static_cast<int>(std::clamp<std::int64_t>(*n, low, high));
}

}  // namespace

// Reads a setting leniently: true is 1, 12.9 is cut to 12 and the text " 7 " is 7. The text "2.5"
// is refused, although the number 2.5 gives 2.
std::optional<std::int64_t> whole_number(const Json& v) {
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  if (v.is_number_integer()) return v.get<std::int64_t>();
  if (v.is_number_unsigned()) return static_cast<std::int64_t>(v.get<std::uint64_t>());
  if (v.is_number_float()) {
    double x = v.get<double>();
    if (!std::isfinite(x)) return std::nullopt;
    // The clamp comes before the cast because casting a double outside the range of the integer
    // type is undefined.
    return static_cast<std::int64_t>(std::trunc(std::clamp(x, -1e15, 1e15)));
  }
  if (!v.is_string()) return std::nullopt;
  // At most 15 digits are allowed, which always fit 64 bits, so the stoll below cannot overflow.
  static const Regex INT(R"(^\s*[+-]?[0-9]{1,15}\s*$)");
  std::string s = v.get<std::string>();
  if (!INT.test(s)) return std::nullopt;
  return std::stoll(strip(s));
}

std::string without_note(const std::string& title) {
  // Cuts one closing note in brackets: "Title too long (over 60)" becomes "Title too long".
  // Brackets in the middle stay, and so does a nested note such as "(a (b))", which the pattern
  // does not match.
  static const Regex NOTE(R"(\s*\([^()]*\)\s*$)");
  return NOTE.sub("", title, 1);
}

Facts derive(const Json& d, const Json& spec, const std::filesystem::path& run) {
  auto pages = d.find("pages");
  if (pages == d.end() || !pages->is_array()) {
    throw Error("The run pack has no page list, so no report can be made; pack the run again.");
  }
  // The source made here refers to the list inside d, which lives through the call.
  return derive(d, spec, run, pages_of_pack(*pages));
}

Facts derive(const Json& d, const Json& spec, const std::filesystem::path& run,
             const PageSource& pages) {
  Facts f;
  f.color = accent(spec);
  auto site = d.find("site");
  if (site == d.end() || !site->is_string()) {
    throw Error(
        "The run has no start address recorded, so its report has no site to name; the crawl "
        "settings of the run are incomplete.");
  }
  f.host = site_without_scheme(site->get<std::string>());
  // The order of the next four steps matters: the issues number the flagged addresses, the pages
  // give them their clicks, the sort ranks by those clicks, and fold stores positions in the
  // sorted list.
  f.issues = make_issues(d, run, f);
  read_pages(pages, f);
  sort_issues(f.issues);
  fold(f);
  for (const auto& c : member(d, "checks")) {
    std::string s = text_of(c, "state");
    // A check counts as run unless its state is "cant" or "na", so one without a state counts too.
    if (s != "cant" && s != "na") ++f.ran;
  }
  // Needs the main list that fold has made.
  category_rows(d, f);
  take_counts(d, f);
  take_partial(d, f);
  take_failed_sources(d, f);
  f.top = limit(spec, "top", 15, 1, 50);
  // Zero is allowed here, for a report without examples, while "top" is at least 1.
  f.ex = limit(spec, "examples", 3, 0, 10);
  return f;
}

PageSource pages_of_pack(const Json& pages) {
  // Captures the list by reference, so the JSON must stay alive and unchanged until the source has
  // been run.
  return [&pages](const PageVisitor& fn) {
    auto field = [](const Json& p, const char* key) -> const Json* {
      auto it = p.find(key);
      return it == p.end() ? nullptr : &*it;
    };
    for (const auto& p : pages) {
      // Called only for its check: it throws unless the url is a string, which read_pages relies
      // on when it takes the url as one.
      required_text(p, "url", "a page");
      const Json* group = field(p, "group");
      if (!is_set(group)) group = field(p, "template");
      // The optional fields point into p, and null stands for an absent key, so a visitor must
      // test them before use.
      fn(PageRow{p.at("url"), field(p, "status"), field(p, "content_type"), field(p, "render_need"),
                 field(p, "render_why"), group, field(p, "clicks")});
    }
  };
}

}  // namespace zelto::report
