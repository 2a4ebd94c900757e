// Preparing a run for the audit workbook, and the page and template facts
// its tabs show.
#include "data.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "core/name_hash.h"
#include "core/regex.h"
#include "core/text.h"
#include "crawl/settings/settings.h"
#include "folders/check_library/check_library.h"
#include "folders/paths/paths.h"
#include "kit.h"
#include "outputs/pack/pack.h"

namespace zelto::sheet {

namespace {

// Static, so the reference that member() hands out for a missing key stays valid for the whole
// program.
const Json& null_json() {
  static const Json n;
  return n;
}

const Json& empty_object() {
  static const Json o = Json::object();
  return o;
}

// Inner slashes stay: "//a/b/" gives "a/b", and text made of slashes alone gives "".
std::string strip_slashes(const std::string& s) {
  auto a = s.find_first_not_of('/');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of('/') - a + 1);
}

std::string rstrip_slashes(std::string s) {
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

std::string trim_space(const std::string& s) {
  auto a = s.find_first_not_of(" \t\r\n\f\v");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t\r\n\f\v") - a + 1);
}

// The list member of the pack, or an empty list.
const Json& list_of(const Json& d, std::string_view key) {
  static const Json empty = Json::array();
  const Json& v = member(d, key);
  return v.is_array() ? v : empty;
}

}  // namespace

// Since a miss yields null and null is no object, calls can be nested without checks between them.
// The result refers into `rec`, which must outlive it.
const Json& member(const Json& rec, std::string_view key) {
  if (!rec.is_object()) return null_json();
  auto it = rec.find(key);
  return it == rec.end() ? null_json() : *it;
}

bool truthy(const Json& v) {
  if (v.is_null()) return false;
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() != 0;
  if (v.is_string()) return !v.get_ref<const std::string&>().empty();
  return !v.empty();
}

std::string text(const Json& rec, std::string_view key) {
  const Json& v = member(rec, key);
  return v.is_string() ? v.get<std::string>() : "";
}

// The test is on the stored type, not the value: 200 passes, 200.0 does not.
bool is_int(const Json& v) {
  return v.is_number_integer();
}

bool is_number(const Json& v) {
  return v.is_number();
}

std::int64_t int_or(const Json& rec, std::string_view key, std::int64_t fallback) {
  const Json& v = member(rec, key);
  return is_int(v) ? v.get<std::int64_t>() : fallback;
}

int rank_of(const Json& severity) {
  return severity.is_string() ? sev(severity.get_ref<const std::string&>()).rank : 1;
}

// The tests run in order and the first that matches gives the reason, so a 301 page that also has
// a noindex reads "Redirect (301)". A page without a whole-number status, or with status 0, counts
// as unanswered.
std::pair<std::string, std::string> indexability(const Json& p) {
  const Json& st = member(p, "status");
  if (!is_int(st) || st.get<std::int64_t>() == 0) return {"Not Indexable", "No response"};
  std::int64_t s = st.get<std::int64_t>();
  if (s >= 300 && s < 400) return {"Not Indexable", "Redirect (" + std::to_string(s) + ")"};
  if (s >= 400) return {"Not Indexable", "Error (" + std::to_string(s) + ")"};
  if (text(p, "content_type").find("html") == std::string::npos)
    return {"Not Indexable", "Not HTML"};
  if (pack::noindex(p)) {
    return {"Not Indexable", "Noindex"};
  }
  std::string canonical = trim_space(text(p, "canonical"));
  // Slashes at the end are ignored on both sides, so a page at /x whose canonical is the same
  // address with /x/ still points to itself.
  if (!canonical.empty() &&
      rstrip_slashes(canonical) != rstrip_slashes(p.at("url").get<std::string>())) {
    return {"Not Indexable", "Canonicalized"};
  }
  return {"Indexable", ""};
}

// The code is optional: settings that cannot be read give "" like an unknown host, and the
// workbook is built without it.
std::string prop_code(const std::string& host) {
  try {
    const char* env = std::getenv("ZELTO_DATA");
    std::string data = env && *env ? env : paths::default_folders().data;
    Json st = settings::load(data);
    const Json& props = member(st, "properties");
    const Json& entry = member(props, host);
    if (!truthy(entry)) return "";
    return text(entry, "code");
  } catch (const std::exception&) {
    return "";
  }
}

std::string group_label(const Json& t) {
  std::string name = text(t, "name");
  // Matches names that look generated, such as "t-3fa9c1". Those tell a reader nothing, so a label
  // is made from the example address instead.
  static const Regex HASH("(t-)?[0-9a-f]{6,}");
  if (!name.empty() && !HASH.fullmatch(name)) return name;
  static const Regex PATH("https?://[^/]+(/[^?#]*)");
  std::string example = text(t, "example");
  if (auto m = PATH.match(example)) {
    std::vector<std::string> pieces;
    std::string path = m->group(1);
    // A missing slash is clamped to the path's length, which makes the next start pass the end and
    // stops the loop. Empty pieces are skipped, so "/blog//x/" gives "blog" and "x".
    for (std::size_t at = 0; at <= path.size();) {
      std::size_t slash = std::min(path.find('/', at), path.size());
      if (slash > at) pieces.push_back(path.substr(at, slash - at));
      at = slash + 1;
    }
    // The last piece belongs to the example page, not the group, so it is replaced by an ellipsis:
    // /blog/2024/post becomes "/blog/2024/…". A single piece is shown whole, as "/about".
    if (pieces.size() >= 2) {
      std::string out;
      for (std::size_t i = 0; i + 1 < pieces.size(); ++i) out += "/" + pieces[i];
      return out + "/\xe2\x80\xa6";
    }
    if (pieces.size() == 1) return "/" + pieces[0];
    return "/";
  }
  // Reached when the example has no path to read; a generated name is then still better than none.
  return name.empty() ? "Other Pages" : name;
}

// An unreadable library gives an empty map, and title_of() and cat() then fall back on the run's
// check records and the id.
Json library() {
  try {
    const Json& lib = library::shared().lib();
    const Json& checks = member(lib, "checks");
    return checks.is_object() ? checks : Json::object();
  } catch (const std::exception&) {
    return Json::object();
  }
}

std::string Data::G(const Json& page) const {
  std::string group = text(page, "group");
  if (group.empty()) return "Other Pages";
  auto it = gname.find(group);
  return it == gname.end() ? "Other Pages" : it->second;
}

// Unlike G(), an unknown name is returned as it is, so the reader still sees which group was
// meant.
std::string Data::group_of_name(const std::string& name) const {
  auto it = gname.find(name);
  if (it != gname.end()) return it->second;
  return name.empty() ? "Other Pages" : name;
}

const Json& Data::entry(const std::string& id) const {
  const Json& e = member(L, id);
  return e.is_object() ? e : empty_object();
}

const Json& Data::check_rec(const std::string& id) const {
  auto it = checks.find(id);
  return it == checks.end() || !it->second->is_object() ? empty_object() : *it->second;
}

// The library's category goes before the run's. Failing both, the id up to its first dash serves,
// so "title-missing" gives "title"; an id without a dash is used whole.
std::string Data::cat(const std::string& id) const {
  std::string c = text(entry(id), "category");
  if (c.empty()) c = text(check_rec(id), "category");
  if (c.empty()) c = id.substr(0, id.find('-'));
  return c;
}

// Here the run's own record goes first and the library second, the reverse of cat().
std::string Data::title_of(const std::string& id) const {
  std::string t = text(check_rec(id), "title");
  if (t.empty()) t = text(entry(id), "title");
  return t.empty() ? id : t;
}

// `at` must be a place in `pages`; it is not checked.
const std::string& Data::url_of(std::uint32_t at) const {
  return pages[at]->at("url").get_ref<const std::string&>();
}

std::int64_t Data::per(const std::string& url) const {
  auto it = per_url.find(url);
  return it == per_url.end() ? 0 : it->second;
}

std::int64_t Data::mf(const std::string& url) const {
  auto it = mf_url.find(url);
  return it == mf_url.end() ? 0 : it->second;
}

namespace {

// What the findings add up to, read from the store one at a time: the
// checks in the order of their first finding, each one's worst level and
// the URLs it flagged (counted by a 64-bit hash of each URL, so no finding's
// text is held), the findings and Must Fix findings by URL, and the first
// URL of each page group that each check flagged.
void count_findings(Data& x) {
  NameMap<std::uint32_t> number;                                 // check id -> place in fby_order
  std::vector<std::pair<std::uint32_t, std::uint64_t>> flagged;  // (check, URL hash)
  x.each_finding([&](const pack::FindingRow& f) {
    ++x.n_findings;
    const std::string id = f.check_id.get<std::string>();
    auto [at, fresh] = number.try_emplace(id, static_cast<std::uint32_t>(x.fby_order.size()));
    if (fresh) {
      x.fby_order.push_back(id);
      // A starting value for the minimum below, where a lower rank is the worse one.
      x.worst[id] = 9;
    }
    int& worst = x.worst[id];
    worst = std::min(worst, rank_of(f.severity));
    const std::string& url = f.url.get_ref<const std::string&>();
    flagged.emplace_back(at->second, NameHash{}(url));
    x.per_url[url] += 1;
    if (f.severity.is_string() && f.severity.get_ref<const std::string&>() == "fail") {
      x.mf_url[url] += 1;
    }
    // A finding on an address outside the page list has been counted by now, but it has no page to
    // take a group from and so gives no example.
    auto page = x.by_url.find(url);
    if (page == x.by_url.end()) return;
    std::string group = text(*page->second, "group");
    // try_emplace leaves an existing entry alone, which is what keeps the first URL of the group.
    if (!group.empty()) x.examples.try_emplace({id, std::move(group)}, url);
  });
  // Sorting brings equal pairs together so that unique can drop them, and a URL counts once per
  // check. A check that flags /a twice and /b once has three findings but 2 in urls_of, while
  // per_url holds 2 for /a.
  std::sort(flagged.begin(), flagged.end());
  flagged.erase(std::unique(flagged.begin(), flagged.end()), flagged.end());
  for (const auto& [check, hash] : flagged) x.urls_of[x.fby_order[check]] += 1;
}

}  // namespace

void Data::each_finding(const pack::FindingVisitor& fn) const {
  pack::each_finding(d, run, true, fn);
}

void Data::each_page(const PageVisitor& fn) const {
  std::uint32_t at = 0;
  // The place is a running count of the visits, so it fits `pages` and `facts` as long as the
  // visit follows the order of the page list.
  pack::each_page(d, run, true, [&](const Json& page) { fn(at++, page); });
}

namespace {

PageFacts facts_of(const Json& p) {
  PageFacts f;
  const Json& st = member(p, "status");
  f.whole_status = is_int(st);
  if (f.whole_status) f.status = st.get<std::int64_t>();
  f.inlinks = int_or(p, "inlinks");
  const Json& depth = member(p, "depth");
  f.has_depth = is_int(depth);
  if (f.has_depth) f.depth = depth.get<double>();
  const Json& ms = member(p, "ms");
  f.has_ms = is_number(ms);
  if (f.has_ms) f.ms = ms.get<double>();
  // Stricter than indexability(), which lets an HTML page with status 203 through; such a page can
  // be indexable here without being `html`.
  f.html = text(p, "content_type").find("html") != std::string::npos && f.whole_status &&
           f.status == 200;
  f.indexable = indexability(p).first == "Indexable";
  f.js = text(p, "render_need") == "javascript";
  return f;
}

// The facts of every page, the HTML pages and how many of them are indexable.
void read_facts(Data& x) {
  x.facts.reserve(x.pages.size());
  x.each_page([&](std::uint32_t at, const Json& page) {
    // Pushed before the HTML test, so other pages get their facts too and facts[at] stays the page
    // at that place.
    x.facts.push_back(facts_of(page));
    if (!x.facts.back().html) return;
    x.html.push_back(at);
    // Counted past the HTML test, so the number is a part of `html` and cannot exceed its size.
    if (x.facts.back().indexable) ++x.indexable;
  });
}

}  // namespace

// The order matters: the pack is loaded before pointers into it are taken, the pages are indexed
// before count_findings() looks up their groups, and the worst ranks are known before they are
// turned into severities.
std::unique_ptr<Data> prepare(const std::filesystem::path& run) {
  auto out = std::make_unique<Data>();
  Data& x = *out;
  x.run = run;
  x.d = pack::record(run, {.findings = false, .page_columns = false});
  x.L = library();
  for (const Json& p : list_of(x.d, "pages")) {
    x.pages.push_back(&p);
    // If an address is listed twice, the later entry wins here, while `pages` keeps both.
    x.by_url[p.at("url").get<std::string>()] = &p;
  }
  std::string site = text(x.d, "site");
  if (site.starts_with("http://")) {
    site = site.substr(7);
  } else if (site.starts_with("https://")) {
    site = site.substr(8);
  }
  x.site = strip_slashes(site);
  x.host = x.site.substr(0, x.site.find('/'));
  if (x.host.starts_with("www.")) x.host = x.host.substr(4);
  x.code = prop_code(x.host);
  for (const Json& t : list_of(x.d, "templates")) {
    std::string name = t.at("name").get<std::string>();
    // Tested before the assignment below, so a repeated name keeps its first place in t_names
    // while T takes the later record.
    if (!x.T.contains(name)) x.t_names.push_back(name);
    x.T[name] = &t;
  }
  // Labels are made after the loop, so each comes from the record that T finally kept.
  for (const auto& [name, t] : x.T) x.gname[name] = group_label(*t);
  for (const Json& c : list_of(x.d, "checks")) x.checks[c.at("check_id").get<std::string>()] = &c;
  count_findings(x);
  for (const std::string& id : x.fby_order) {
    const int w = x.worst[id];
    // Turns the worst rank back into a severity word, the first in SEV with that rank. A rank not
    // found there leaves the check without an entry.
    for (const Sev& s : SEV) {
      if (s.rank == w) {
        x.sev_of[id] = std::string(s.key);
        break;
      }
    }
  }
  read_facts(x);
  for (const Json& t : list_of(x.d, "tickets")) {
    const Json& st = member(t, "state");
    if (st.is_string() && st.get_ref<const std::string&>() == "open") x.tk.push_back(&t);
  }
  // Lowest rank first, then the most URLs (hence the minus), then the check id. A rank 0 ticket
  // with 5 URLs goes before a rank 1 ticket with 900; full ties keep the pack's order.
  std::stable_sort(x.tk.begin(), x.tk.end(), [](const Json* a, const Json* b) {
    auto key = [](const Json* t) {
      return std::make_tuple(rank_of(member(*t, "severity")), -int_or(*t, "urls"),
                             t->at("check_id").get<std::string>());
    };
    return key(a) < key(b);
  });
  // Handing over the unique_ptr moves the pointer and not the Data, so the addresses taken into
  // x.d stay good.
  return out;
}

}  // namespace zelto::sheet
