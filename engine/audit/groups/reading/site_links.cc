// The checks over the link graph: priority pages among the most linked
// (LI-018, a page not read ranked with the links a crawl last read on it),
// an About page linked sitewide (CO-040), and every indexable page reached
// from the start page, with folder pages linking to the pages below them
// (TE-007).
#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>

#include "core/name_hash.h"
#include "core/text.h"
#include "core/url_split.h"
#include "site.h"

namespace zelto::checks::reading {

namespace {

const Regex ABOUT(
    R"(/(about|about[-_]?us|about-[\w-]+|company|who-we-are|our-story|uber-uns|ueber-uns|über-uns|a-propos|a-propos-de-nous|qui-sommes-nous|chi-siamo|sobre-nosotros|sobre-nos|quienes-somos|over-ons|om-oss|om-os)(?:\.(?:html?|php|aspx?))?/?$)",
    Regex::IGNORECASE);
constexpr std::size_t kTenthFloor = 10;
constexpr std::size_t kHubChildren = 3;
constexpr std::size_t kChildUrl = 80;

int hex(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// Percent-decoded as UTF-8; a byte sequence that is no UTF-8 becomes U+FFFD.
std::string unquote(const std::string& s) {
  std::string out;
  for (std::size_t k = 0; k < s.size(); ++k) {
    if (s[k] == '%' && k + 2 < s.size() && hex(s[k + 1]) >= 0 && hex(s[k + 2]) >= 0) {
      out += static_cast<char>(hex(s[k + 1]) * 16 + hex(s[k + 2]));
      k += 2;
    } else {
      out += s[k];
    }
  }
  return repair_utf8(out);
}

// The folder page one level up ("https://h/blog/"), or "" for a page at
// the first level below the root.
std::string parent_of(const std::string& url) {
  const UrlSplit p = url_split(url);
  std::string path = p.path;
  while (!path.empty() && path.back() == '/') path.pop_back();
  if (strip_chars(path, "/").find('/') == std::string::npos) return "";
  return p.scheme + "://" + p.netloc + path.substr(0, path.rfind('/')) + "/";
}

// The HTML pages a crawl's own bounds left unfetched: left out of its
// sample, kept out by its depth limit, still queued at its URL limit or a
// stop, held when it moved on to the XML Sitemaps. Any of them may be the
// About page, or the one page that links to it.
constexpr const char* LEFT_PAGES =
    "SELECT count(*) FROM urls WHERE kind = 'html' AND (state IN ('queued', 'held') OR (state = "
    "'skipped' AND reason IN ('sample', 'depth')))";

// An About page the crawl found and did not fetch, whatever kept it out:
// "" when none.
std::string unfetched_about(Crawl& c) {
  std::string found;
  c.each_url_state([&](std::string_view u, std::string_view state, std::string_view) {
    if (!found.empty() || state == "fetched" || state == "failed") return;
    if (is_about(std::string(u))) found = u;
  });
  return found;
}

// Why a crawl without an About page among its pages cannot say the site
// has none: the About page it found and did not fetch, or the pages its
// bounds left; "" for a crawl that left no page that could answer.
std::string about_unknown(Crawl& c) {
  if (const std::string about = unfetched_about(c); !about.empty())
    return "the About page " + about + ", which the crawl found and did not fetch";
  const long long left = c.db.scalar(LEFT_PAGES).as_int();
  if (left <= 0) return "";
  return "the " + std::to_string(left) + (left == 1 ? " HTML page" : " HTML pages") +
         " the crawl found and did not fetch (left out of its sample or past its limits), any of "
         "which may be the About page or link to it";
}

// The pages not read (their fetch failed or they answered an error) as
// LI-018 ranks them: walked with the links a crawl last read on them, so
// a page not read moves no page in or out of the most linked tenth.
class LateLinks {
 public:
  explicit LateLinks(Crawl& c) : last_(c.last_links()) {
    for (const history::Link& l : last_.links)
      if (l.rel.empty() && !l.dst.empty() && l.src != l.dst) sources_[l.dst].insert(l.src);
    read_.insert(last_.read.begin(), last_.read.end());
  }
  // The pages not read linking to u when a crawl last read them.
  std::int64_t into(const std::string& u) const {
    auto it = sources_.find(u);
    return it == sources_.end() ? 0 : static_cast<std::int64_t>(it->second.size());
  }
  // The pages not read that an earlier crawl read, in URL order.
  const std::vector<std::string>& read() const { return last_.read; }
  bool read_before(const std::string& u) const { return read_.count(u) > 0; }

 private:
  const history::LastLinks& last_;
  std::map<std::string, std::set<std::string>> sources_;
  std::set<std::string> read_;
};

// The unique internal inlinks of a page the crawl did not read, counted as
// UniqueInlinks counts them.
std::int64_t unique_inlinks_of(Crawl& c, const std::string& u) {
  if (!c.has_links()) return 0;
  return c.db
      .scalar("SELECT count(DISTINCT src) FROM links WHERE rel='' AND src != dst AND dst = ?", {u})
      .as_int();
}

// Whether the crawl holds u as a page it did not read (its fetch failed or
// it answered an error).
bool not_read(Crawl& c, const std::string& u) {
  const Response* r = c.response(u);
  if (r) return r->status >= 400;
  return c.db.has_table("urls") &&
         c.db.query_one("SELECT 1 FROM urls WHERE url = ? AND state = 'failed'", {u}).has_value();
}

void li_018(Frame& f, const UniqueInlinks& unique, const Json& list) {
  Crawl& c = f.c;
  if (auto why = unread_links(c))
    return void(f.out["LI-018"] = Final{{}, 0, static_cast<std::int64_t>(list.size()), *why});
  const LateLinks late(c);
  std::vector<std::pair<std::int64_t, const std::string*>> ranked;
  ranked.reserve(f.V.order.size() + late.read().size());
  for (std::size_t k = 0; k < f.V.order.size(); ++k)
    ranked.emplace_back(-(unique.at(k) + late.into(*f.V.order[k])), f.V.order[k]);
  for (const std::string& u : late.read())
    if (!c.html().count(u)) ranked.emplace_back(-(unique_inlinks_of(c, u) + late.into(u)), &u);
  const std::size_t n = ranked.size();
  const std::size_t k = std::min(n, std::max(n / 10, kTenthFloor));
  std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(k), ranked.end(),
                    [](const auto& a, const auto& b) {
                      return a.first != b.first ? a.first < b.first : *a.second < *b.second;
                    });
  NameViewSet tenth;
  std::unordered_map<std::string_view, std::int64_t> linked;
  for (std::size_t i = 0; i < k; ++i) tenth.insert(*ranked[i].second);
  for (const auto& [minus, u] : ranked) linked.emplace(*u, -minus);
  // Each finding stands on its own page: the pages not read are ranked as
  // a crawl last read them.
  Final o{{},
          static_cast<std::int64_t>(list.size()),
          0,
          "unique internal inlinks + the priority pages (decisions.json)"};
  o.named = true;
  for (const auto& entry : list) {
    const std::string written = entry.get<std::string>();
    std::string u = normalize(written);
    if (u.empty()) u = written;
    const bool unread = not_read(c, u);
    // A page not read that no crawl read is not judged (it is kept as
    // read by no check); one a page not read linked to may be reached.
    if (unread && !late.read_before(u)) continue;
    if (!unread && !c.resp().count(u)) {
      if (late.into(u) > 0) {
        o.unread.push_back({u, Unread::EVIDENCE});
        continue;
      }
      o.findings.push_back({u,
                            "a priority page the crawl never reached (no internal link led to it)",
                            std::nullopt});
    } else if (!tenth.count(u)) {
      auto at = linked.find(u);
      o.findings.push_back({u,
                            "a priority HTML page linked from " +
                                std::to_string(at == linked.end() ? unique.of(u) : at->second) +
                                " HTML pages, outside the most linked tenth of the site (a "
                                "convention: the list's example rule)",
                            std::nullopt});
    }
  }
  f.out["LI-018"] = std::move(o);
}

}  // namespace

bool is_about(const std::string& url) {
  return ABOUT.test(unquote(url_split(url).path));
}

void li_018_co_040(Frame& f) {
  Crawl& c = f.c;
  const PageList& html = c.html();
  const UniqueInlinks unique(c, f.V.order);
  const std::size_t n = html.size();
  // LI-018
  const std::string key = "priority_pages";
  if (auto o = unread_decision(f, key, "the priority pages")) {
    f.out["LI-018"] = std::move(*o);
  } else if (const Json& list = f.d.at(key);
             !list.is_array() ||
             std::any_of(list.begin(), list.end(), [](const Json& x) { return !x.is_string(); })) {
    f.out["LI-018"] = bad_decision(f, key, "a list of page addresses (absolute URLs)");
  } else {
    li_018(f, unique, list);
  }
  // CO-040: a crawl that fetched no HTML page (stopped before its first
  // answer, say) has no About page to miss.
  if (html.empty()) {
    f.out["CO-040"] = Final{{}, 0, 1, "the crawl's HTML pages (it fetched none)"};
    return;
  }
  const std::string* about = nullptr;
  for (const auto& u : html)
    if (is_about(u)) {
      about = &u;
      break;
    }
  // A sample that left /about/ out, or the pages that link to it, would
  // judge the site by what it skipped.
  if (!about) {
    if (const std::string unknown = about_unknown(c); !unknown.empty()) {
      f.out["CO-040"] = Final{{}, 0, 1, unknown};
      return;
    }
    f.out["CO-040"] = Final{{{f.start,
                              "no About page found (a URL such as /about/, /ueber-uns/, "
                              "/qui-sommes-nous/ or /our-story/)",
                              std::nullopt}},
                            1,
                            0,
                            "the crawl's URLs"};
    return;
  }
  const std::int64_t m = unique.of(*about);
  const std::int64_t pages = std::max<std::int64_t>(1, static_cast<std::int64_t>(n));
  Final o{{},
          1,
          0,
          "the About page and the pages linking to it (whether it says who, what and where is "
          "checked by hand)"};
  if (2 * m < pages)
    o.findings.push_back({*about,
                          "linked from " + std::to_string(m) + " of " + std::to_string(n) +
                              " HTML pages, not sitewide (half the HTML pages or more)",
                          std::nullopt});
  f.out["CO-040"] = std::move(o);
}

void te_007(Frame& f) {
  Crawl& c = f.c;
  const PageList& idx = c.linked_indexable();
  if (!c.has_links() || c.sample())
    return void(f.out["TE-007"] =
                    Final{{}, 0, static_cast<std::int64_t>(idx.size()), "links of a full crawl"});
  if (auto why = unread_links(c))
    return void(f.out["TE-007"] = Final{{}, 0, static_cast<std::int64_t>(idx.size()), *why});
  // An unreached page's finding stands on its own page (a page not read is
  // walked with the links a crawl last read on it), a hub's on its pages.
  Final o{{}, static_cast<std::int64_t>(idx.size()), 0, "internal links and folders"};
  o.named = true;
  const PageList& reached = c.reached();
  for (const auto& u : idx)
    if (!reached.count(u) && u != f.start)
      o.findings.push_back({u,
                            "indexable, and no followed link from the pages the start page leads "
                            "to reaches it (directly or through a redirect)",
                            std::nullopt});
  // Folder page -> the indexable pages one level below it, as the crawl
  // context's own texts.
  std::map<std::string_view, std::vector<const std::string*>> children;
  for (const auto& u : idx) {
    const std::string parent = parent_of(u);
    if (parent.empty()) continue;
    if (const std::string* p = idx.find(parent)) children[*p].push_back(&u);
  }
  for (const auto& [hub_text, kids] : children) {
    if (kids.size() < kHubChildren) continue;
    const std::string hub(hub_text);
    std::vector<const std::string*> unlinked;
    for (const std::string* kid : kids) {
      bool linked = false;
      for (const auto& [src, rel] : c.inlink_sources(*kid)) {
        if (src == hub ||
            (page_number(src) && (src.rfind(hub, 0) == 0 || src.substr(0, src.find('?')) == hub))) {
          linked = true;
          break;
        }
      }
      if (!linked) unlinked.push_back(kid);
    }
    if (unlinked.empty()) continue;
    std::vector<std::string>& group = o.groups.emplace_back(1, hub);
    for (const std::string* kid : kids) group.push_back(*kid);
    o.findings.push_back({hub,
                          "a hub of " + std::to_string(kids.size()) + " HTML pages that links to " +
                              std::to_string(kids.size() - unlinked.size()) + " of them, not " +
                              cut(*unlinked.front(), kChildUrl),
                          std::nullopt});
  }
  f.out["TE-007"] = std::move(o);
}

}  // namespace zelto::checks::reading
