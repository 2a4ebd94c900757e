#include "resume_scope.h"

#include <array>
#include <functional>
#include <string_view>

#include "address/scope.h"
#include "common/crawl_options.h"
#include "core/clock.h"

namespace zelto::crawl {

namespace {

// The reasons a URL is set aside for its scope, by the scope test, a live
// control or an earlier resume; only these come back when the scope lets
// them in.
constexpr std::array<std::string_view, 8> SCOPE_REASONS = {
    "url length", "query", "depth", "not included", "excluded", "skip", "parameters", "rewritten"};

// The reason of a queued page set aside because only nofollow links reach it.
constexpr std::string_view NOFOLLOW_REASON = "nofollow";

// Rows read at a time from the links and resources tables.
constexpr long long BATCH = 5000;

bool scope_reason(std::string_view why) {
  for (std::string_view r : SCOPE_REASONS)
    if (r == why) return true;
  return false;
}

struct Queued {
  std::string url, kind, src;
  long long depth;
};

// Queued URLs the scope now refuses, or now shapes otherwise (a query
// dropped, a rewrite): set aside, the reshaped address offered instead.
long long set_aside(Store& st, const AddFn& add) {
  std::vector<std::pair<Queued, std::string>> out;
  st.db.each(
      "SELECT url, kind, depth, coalesce(discovered_from,'') FROM urls WHERE "
      "state IN ('queued','held') AND depth > 0",
      {}, [&](const sql::Row& r) {
        Queued q{r[0].as_text(), r[1].as_text(), r[3].as_text(), r[2].as_int()};
        const std::string address = scoped_address(q.url, q.kind);
        std::string why(scope_refusal(address, q.kind, q.depth));
        if (why.empty() && address != q.url)
          why = address + "?" == q.url.substr(0, address.size() + 1) ? "parameters" : "rewritten";
        if (!why.empty()) out.emplace_back(std::move(q), std::move(why));
        return true;
      });
  for (const auto& [q, why] : out)
    st.db.execute("UPDATE urls SET state='skipped', reason=? WHERE url=?", {why, q.url});
  for (const auto& [q, why] : out)
    if (why == "parameters" || why == "rewritten") add(q.url, q.kind, q.depth, q.src);
  return static_cast<long long>(out.size());
}

// With nofollow links no longer followed: queued pages that only nofollow
// links reach. The links of every fetched page are stored with their rel,
// so a page is set aside when the page that found it links it nofollow and
// no stored link to it is followed (one found in a sitemap stays).
long long set_aside_nofollow(Store& st) {
  if (OPTS.follow_nofollow) return 0;
  return st.db.execute(
      "UPDATE urls SET state='skipped', reason=? WHERE state IN ('queued','held') AND "
      "kind='html' AND depth > 0 AND EXISTS (SELECT 1 FROM links l WHERE l.dst = urls.url AND "
      "l.src = urls.discovered_from AND coalesce(l.rel,'') = 'nofollow') AND NOT EXISTS "
      "(SELECT 1 FROM links l WHERE l.dst = urls.url AND coalesce(l.rel,'') <> 'nofollow')",
      {std::string(NOFOLLOW_REASON)});
}

// URLs set aside for their scope that the scope now takes as they are.
long long take_back(Store& st) {
  std::vector<std::string> back;
  st.db.each(
      "SELECT url, kind, depth, reason FROM urls WHERE state='skipped'", {},
      [&](const sql::Row& r) {
        const std::string url = r[0].as_text(), kind = r[1].as_text();
        // Pages set aside for their nofollow links come back once those are followed.
        if (r[3].as_text() == NOFOLLOW_REASON) {
          if (OPTS.follow_nofollow) back.push_back(url);
          return true;
        }
        if (!scope_reason(r[3].as_text())) return true;
        if (scoped_address(url, kind) == url && scope_refusal(url, kind, r[2].as_int()).empty())
          back.push_back(url);
        return true;
      });
  for (const auto& url : back)
    st.db.execute("UPDATE urls SET state='queued', reason=NULL WHERE url=?", {url});
  return static_cast<long long>(back.size());
}

// Every row of a table joined to its fetched page, in batches by rowid, so
// that the offers made on the way (which write to urls) never disturb the
// reading.
void each_batch(Store& st, std::string_view sql, const std::function<void(const sql::Row&)>& fn) {
  long long after = 0;
  while (true) {
    std::vector<sql::Row> rows = st.db.query(sql, {after, BATCH});
    if (rows.empty()) return;
    for (const auto& r : rows) fn(r);
    after = rows.back()[0].as_int();
  }
}

// The links and files of the pages fetched so far, offered to the queue
// again under the options now in force.
void offer_again(Store& st, const AddFn& add) {
  each_batch(st,
             "SELECT l.rowid, l.src, l.dst, coalesce(l.rel,''), coalesce(l.pos,''), u.depth "
             "FROM links l JOIN urls u ON u.url = l.src WHERE l.rowid > ? AND "
             "u.state = 'fetched' ORDER BY l.rowid LIMIT ?",
             [&](const sql::Row& r) {
               if (r[3].as_text() == "nofollow" && !OPTS.follow_nofollow) return;
               if (OPTS.skip_positions.count(r[4].as_text())) return;
               add(r[2].as_text(), "html", r[5].as_int() + 1, r[1].as_text());
             });
  each_batch(st,
             "SELECT r.rowid, r.page, r.url, u.depth FROM resources r JOIN urls u ON "
             "u.url = r.page WHERE r.rowid > ? AND u.state = 'fetched' ORDER BY r.rowid LIMIT ?",
             [&](const sql::Row& r) {
               // The image sample decided about these when their page was fetched.
               if (OPTS.sample_images > 0 && IMG_RX.search(r[2].as_text())) return;
               add(r[2].as_text(), "resource", r[3].as_int() + 1, r[1].as_text());
             });
}

long long url_rows(Store& st) {
  return st.db.scalar("SELECT count(*) FROM urls").as_int();
}

}  // namespace

Rescoped rescope_queue(Store& st, const AddFn& add) {
  Rescoped out;
  const long long before = url_rows(st);
  out.aside = set_aside(st, add) + set_aside_nofollow(st);
  out.back = take_back(st);
  offer_again(st, add);
  out.found = url_rows(st) - before;
  st.db.execute("INSERT INTO ledger_events VALUES(?,?,?,?)",
                {now(), "", "skipped",
                 "changed on resume: " + std::to_string(out.aside) + " queued URLs set aside, " +
                     std::to_string(out.back) + " queued again, " + std::to_string(out.found) +
                     " found in the pages fetched"});
  return out;
}

}  // namespace zelto::crawl
