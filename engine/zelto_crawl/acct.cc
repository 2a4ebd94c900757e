/*
 * Counts a crawl's addresses by bucket as they are discovered and again as they are fetched, and
 * turns the counts into JSON rows. Discovery goes through add and outcomes through fetched; both
 * use classify, so a caller must pass the same address and kind to both for the counts to meet in
 * one bucket. The tallies live in maps keyed by bucket name. Each report compares the totals with
 * those of the previous report and then moves that baseline. After a restart, rebuild replays the
 * stored rows through the same two methods.
 */
#include "acct.h"

#include <algorithm>

#include "core/clock.h"
#include "core/regex.h"
#include "core/sqlite.h"
#include "core/text.h"
#include "address/scope.h"
#include "address/url.h"

namespace zelto::crawl {

namespace {

struct BucketRule {
  const char* bucket;
  Regex pattern;
};

// File buckets by the end of the address path (images use the crawler's own pattern).
const std::vector<BucketRule>& file_rules() {
  // Built once, on first use. The patterns are anchored at the end and meant for a path without
  // its query; the first rule that matches gives the bucket.
  static const std::vector<BucketRule> rules = {
      {"files", Regex(R"(\.(css|m?js|woff2?|ttf|otf|eot|map)$)", Regex::IGNORECASE)},
      {"docs",
       Regex(R"(\.(pdf|docx?|xlsx?|pptx?|odt|ods|odp|rtf|csv|txt|epub)$)", Regex::IGNORECASE)},
      {"media", Regex(R"(\.(mp4|webm|mov|m4v|avi|mp3|m4a|wav|ogg|oga|flac)$)", Regex::IGNORECASE)},
  };
  return rules;
}

std::string path_of(std::string_view u) {
  try {
    return split_url(u).path;
  } catch (const UrlError&) {
    // An address that cannot be split is used whole, so it still gets a bucket instead of stopping
    // the count.
    return std::string(u);
  }
}

std::string extension(const std::string& path) {
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  // A dot before the last slash belongs to a folder: "/v1.2/list" has no extension, while
  // "/a/B.PDF" gives "pdf".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return ascii_lower(path.substr(dot + 1));
}

std::string folder(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? "/" : path.substr(0, slash + 1);
}

Json tally_json(const Tally& t) {
  Json o = Json::object();
  for (const auto& [k, v] : t.items()) o[k] = v;
  return o;
}

}  // namespace

// index_ maps a key to its position in items_. Entries are never removed or reordered, so the
// positions stay valid; a change that sorts or erases items_ in place would break every later
// lookup.
void Tally::add(const std::string& key, std::int64_t n) {
  auto it = index_.find(key);
  if (it == index_.end()) {
    index_.emplace(key, items_.size());
    items_.emplace_back(key, n);
  } else {
    items_[it->second].second += n;
  }
}

// A key not seen before is stored with v as it is, even 0. A tally filled this way holds maxima,
// as depth_ does, so its total() has no meaning.
void Tally::raise(const std::string& key, std::int64_t v) {
  auto it = index_.find(key);
  if (it == index_.end()) {
    add(key, v);
  } else if (items_[it->second].second < v) {
    items_[it->second].second = v;
  }
}

std::int64_t Tally::get(const std::string& key) const {
  auto it = index_.find(key);
  return it == index_.end() ? 0 : items_[it->second].second;
}

std::int64_t Tally::total() const {
  std::int64_t sum = 0;
  for (const auto& item : items_) sum += item.second;
  return sum;
}

std::vector<std::pair<std::string, std::int64_t>> Tally::most_common() const {
  // Sorts a copy, because index_ depends on the order of items_. The stable sort keeps equal
  // counts in the order first counted.
  auto sorted = items_;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  return sorted;
}

// Pages are split only by whether the address has a query, and their extension becomes the
// subkind: "/a.php" gives pages and "php". For other kinds the image pattern is tried first, on
// the whole address, then the file rules on the path alone.
std::pair<std::string, std::string> classify(std::string_view u, std::string_view kind, long long) {
  std::string path = path_of(u);
  std::string ext = extension(path);
  if (kind == "html") {
    if (u.find('?') != std::string_view::npos) return {"params", "query"};
    return {"pages", ext.empty() ? "page" : ext};
  }
  if (IMG_RX.search(u)) return {"images", ext.empty() ? "media handler" : ext};
  for (const auto& rule : file_rules())
    if (rule.pattern.search(path)) return {rule.bucket, ext};
  return {"other", ext.empty() ? "no extension" : ext};
}

// report walks this list, so a bucket that is not named here gets no row, though total still
// counts it.
const std::vector<std::string> Acct::ORDER = {"pages", "params", "broken", "trap", "images",
                                              "files", "docs",   "media",  "other"};

Acct::Acct(std::function<std::string(std::string_view)> group) : group_(std::move(group)) {}

// Fixed source names are answered here; the rest go to the function given to the constructor. If
// that throws, the source is shown as it stands, so one odd address cannot stop a report.
std::string Acct::group(std::string_view s) const {
  if (s == "sitemap") return "XML Sitemaps";
  if (s.empty()) return "start URL";
  if (s == "section" || s == "watch") return std::string(s);
  try {
    return group_(s);
  } catch (const std::exception&) {
    return std::string(s);
  }
}

// Does not check for repeats: each call counts once more, so the caller must add an address only
// when it is new. Returns the bucket it chose.
std::string Acct::add(std::string_view u, std::string_view kind, long long depth,
                      std::string_view src, double at) {
  auto [k, s] = classify(u, kind, depth);
  if (k == "images" || k == "docs" || k == "media") {
    s = folder(path_of(u)) + (s == "media handler" ? "* (media handler)" : "*." + s);
  }
  n_.add(k);
  sub_[k].add(s);
  // try_emplace keeps the first address seen as the example of its subkind.
  subex_.try_emplace({k, s}, std::string(u));
  Tally& sources = src_[k];
  std::string key(src);
  // Limits memory per bucket: once MAX_SOURCES different sources are held, known ones still count
  // up and new ones are left out.
  if (sources.has(key) || sources.size() < MAX_SOURCES) sources.add(key);
  auto& examples = ex_[k];
  if (examples.size() < 3) examples.emplace_back(u);
  depth_.raise(k, depth);
  // An at of 0 stands for the present time; only the bucket's first discovery is kept.
  first_.try_emplace(k, at != 0 ? at : now());
  return k;
}

void Acct::fetched(std::string_view u, std::string_view kind, long long depth,
                   std::optional<long long> status, std::string_view ctype) {
  std::string k = classify(u, kind, depth).first;
  // No status means no answer came: it counts as "none" and stays out of got_.
  if (!status) {
    out_[k].add("none");
    return;
  }
  got_.add(k);
  long long st = *status;
  if (st >= 300 && st <= 399) {
    out_[k].add("redirect");
  } else if (st >= 500) {
    out_[k].add("5xx");
  } else if (st >= 400) {
    // A page address that answered 200 with something other than HTML. An empty content type is
    // not counted, and ordinary successes add no outcome at all.
    out_[k].add("4xx");
  } else if (kind == "html" && st == 200 && !ctype.empty() && !ctype.starts_with("text/html") &&
             !ctype.starts_with("application/xhtml")) {
    out_[k].add("file");
  }
}

// Adds to whatever is already counted, so it belongs on a fresh Acct; run twice, it would double
// the numbers.
void Acct::rebuild(sql::Db& db) {
  db.each("SELECT url, kind, depth, discovered_from FROM urls", {}, [&](const sql::Row& r) {
    add(r[0].as_text(), r[1].as_text(), r[2].as_int(), r[3].as_text());
    return true;
  });
  db.each(
      "SELECT u.url, u.kind, u.depth, r.status, r.content_type FROM urls u JOIN responses r ON "
      "r.url=u.url WHERE u.state='fetched'",
      {}, [&](const sql::Row& r) {
        fetched(r[0].as_text(), r[1].as_text(), r[2].as_int(), r[3].as_int(), r[4].as_text());
        return true;
      });
  db.each("SELECT url, kind, depth FROM urls WHERE state='failed'", {}, [&](const sql::Row& r) {
    fetched(r[0].as_text(), r[1].as_text(), r[2].as_int());
    return true;
  });
  // Takes the restored counts as the baseline, so the first report after a resume does not show
  // old addresses as new.
  was_ = n_;
}

// Not a plain read: it moves the baseline for "new". With 40 addresses at the last report and 55
// now, "new" is 15, and a second call straight after gives 0.
Json Acct::report(const Tally& queued) {
  Json rows = Json::array();
  for (const auto& b : ORDER) {
    std::int64_t count = n_.get(b);
    if (count == 0) continue;
    Json row = Json::object();
    row["b"] = b;
    row["n"] = count;
    row["got"] = got_.get(b);
    row["q"] = queued.get(b);
    row["new"] = std::max<std::int64_t>(0, count - was_.get(b));
    Json subs = Json::array();
    auto common = sub_[b].most_common();
    // Shows the six largest subkinds, and "more" says how many were left out: 9 subkinds give 6
    // entries and a "more" of 3.
    for (std::size_t i = 0; i < common.size() && i < 6; ++i) {
      auto it = subex_.find({b, common[i].first});
      subs.push_back(
          {common[i].first, common[i].second, it == subex_.end() ? std::string() : it->second});
    }
    row["subs"] = subs;
    row["more"] = static_cast<std::int64_t>(common.size() > 6 ? common.size() - 6 : 0);
    Json src = Json::array();
    std::set<std::string> pages;
    for (const auto& [source, c] : src_[b].most_common()) {
      if (src.size() < 3) src.push_back({group(source), c});
      // "pages" counts the different sources apart from the three fixed markers, over the whole
      // list and not just the three shown.
      if (source != "sitemap" && source != "section" && source != "watch") pages.insert(source);
    }
    row["src"] = src;
    row["pages"] = static_cast<std::int64_t>(pages.size());
    row["ex"] = ex_[b];
    row["out"] = tally_json(out_[b]);
    row["depth"] = depth_.get(b);
    auto f = first_.find(b);
    row["first"] = f == first_.end() ? Json(0) : Json(f->second);
    row["rel"] = nullptr;
    rows.push_back(row);
  }
  Json report = Json::object();
  report["total"] = n_.total();
  report["at"] = now();
  report["rows"] = rows;
  was_ = n_;
  return report;
}

}  // namespace zelto::crawl
