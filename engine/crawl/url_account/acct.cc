/*
 * Tallies each URL under the kind that classification gives it, then tallies how its fetch ended
 * under that same kind. add() does the discovery side, fetched() the outcome side, and requeued()
 * undoes one outcome. All three classify the address again instead of remembering it, so a caller
 * has to pass the same address and kind each time. rebuild() replays database rows through add()
 * and fetched(), which keeps a resumed run's tallies under the same rules as a live one.
 */
#include "acct.h"

#include "classify.h"
#include "core/clock.h"
#include "core/sqlite.h"
#include "core/url_split.h"

namespace zelto::acct {

namespace {

// Fixed source words get their names here and never reach the caller's function. The result sits
// behind the LRU cache, so a cached source is not named again.
std::function<std::string(std::string_view)> naming(
    std::function<std::string(std::string_view)> group) {
  return [group = std::move(group)](std::string_view s) -> std::string {
    if (s == "sitemap") return "XML Sitemaps";
    if (s.empty()) return "start URL";
    if (s == "section" || s == "watch") return std::string(s);
    return group(s);
  };
}

}  // namespace

Acct::Acct(std::function<std::string(std::string_view)> group)
    : group_(naming(std::move(group)), GROUP_CACHE) {}

std::string Acct::group(std::string_view s) {
  return group_(s);
}

std::optional<double> Acct::first(const std::string& kind) const {
  auto it = first_.find(kind);
  if (it == first_.end()) return std::nullopt;
  return it->second;
}

std::string Acct::add(std::string_view u, std::string_view kind, long long depth,
                      std::string_view src, double now) {
  const UrlSplit parts = url_split(u);
  return add(u, parts.path, parts.query, kind, depth, src, now);
}

std::string Acct::add(std::string_view u, std::string_view path, std::string_view query,
                      std::string_view kind, long long depth, std::string_view src, double now) {
  auto [k, s] = classify_parts(u, path, query, kind, depth);
  if (k == "images" || k == "docs" || k == "media")
    s = folder_of_path(path) + (s == "media handler" ? "* (media handler)" : "*." + s);
  if (kind != "html") {
    // Only an asset folder below the root counts. "/a/assets/x.js" and "/b/assets/x.js" add two to
    // relc_ but share the one tail "/assets/x.js" in relf_.
    if (auto m = ASSET_ROOT.search(path); m && m->start() > 0) {
      relc_.add(k);
      auto& tails = relf_[k];
      if (tails.size() < MAX_SUBKINDS) tails.emplace(path.substr(m->start()));
    }
  }
  n_.add(k);
  Counter& subs = sub_[k];
  // At the cap new subkinds are dropped, while those already held keep counting.
  if (subs.has(s) || subs.size() < MAX_SUBKINDS) {
    subs.add(s);
    subex_.try_emplace({k, s}, std::string(u));
  }
  Counter& sources = src_[k];
  std::string key(src);
  if (sources.has(key) || sources.size() < MAX_SOURCES) sources.add(key);
  auto& examples = ex_[k];
  if (examples.size() < 3) examples.emplace_back(u);
  depth_.raise(k, depth);
  // Only the first sighting of a kind sets its time.
  first_.try_emplace(k, now != 0 ? now : zelto::now());
  return k;
}

void Acct::fetched(std::string_view u, std::string_view kind, long long depth,
                   std::optional<long long> status, std::string_view ctype) {
  std::string k = classify(u, kind, depth).first;
  // No response counts as "none" and stays out of got_.
  if (!status) {
    out_[k].add("none");
    return;
  }
  got_.add(k);
  long long st = *status;
  if (st >= 300 && st <= 399)
    out_[k].add("redirect");
  else if (st >= 500)
    out_[k].add("5xx");
  else if (st >= 400)
    out_[k].add("4xx");
  else if (kind == "html" && st == 200 && !ctype.empty() && !ctype.starts_with("text/html") &&
           !ctype.starts_with("application/xhtml"))
    out_[k].add("file");
}

void Acct::requeued(std::string_view u, std::string_view kind, long long depth) {
  // Valid only after a fetched() call without a status for this URL, otherwise the count drops too
  // low.
  out_[classify(u, kind, depth).first].add("none", -1);
}

// Adds to whatever is already counted, so a second call would double the tallies.
void Acct::rebuild(sql::Db& db) {
  db.each("SELECT url, kind, depth, discovered_from FROM urls", {}, [&](const sql::Row& r) {
    add(r[0].as_text(), r[1].as_text(), r[2].is_null() ? 0 : r[2].as_int(), r[3].as_text(), 0);
    return true;
  });
  db.each(
      // clang-format off
      "SELECT u.url, u.kind, u.depth, r.status, r.content_type FROM urls u JOIN responses r ON r.url=u.url WHERE u.state='fetched'",
      // clang-format on
      {}, [&](const sql::Row& r) {
        // A status that is not a whole number counts in got only.
        if (!r[3].is_null() && !r[3].is_int()) {
          // Depth 0 will do, since depth affects only the subkind.
          got_.add(classify(r[0].as_text(), r[1].as_text(), 0).first);
          return true;
        }
        std::optional<long long> status;
        if (r[3].is_int()) status = r[3].as_int();
        fetched(r[0].as_text(), r[1].as_text(), r[2].is_null() ? 0 : r[2].as_int(), status,
                r[4].as_text());
        return true;
      });
  db.each("SELECT url, kind, depth FROM urls WHERE state='failed'", {}, [&](const sql::Row& r) {
    fetched(r[0].as_text(), r[1].as_text(), r[2].is_null() ? 0 : r[2].as_int());
    return true;
  });
  // Copied after the replay, so the stored URLs belong to the baseline and not to the new period.
  was_ = n_;
}

}  // namespace zelto::acct
