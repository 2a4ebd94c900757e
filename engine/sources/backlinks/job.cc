// The backlinks job over one crawl: the provider's key, the URLs picked by
// link score (a fifth of the limit kept for redirects and errors, whose
// backlinks are the ones to reclaim), one batch after another with a commit
// and a progress line each, and the run record at the end.
#include <algorithm>
#include <cmath>

#include "backlinks.h"
#include "core/clock.h"
#include "core/files.h"
#include "core/numbers.h"
#include "core/sqlite.h"
#include "core/text.h"
#include "sources/client/source_store.h"

namespace zelto::backlinks {

namespace {

namespace fs = std::filesystem;

// The trailing % also takes types with parameters, such as "text/html; charset=utf-8".
constexpr const char* HTML_PAGES =
    "SELECT url FROM responses WHERE status=200 AND content_type LIKE 'text/html%'";
// The order matters: pick_urls takes from the front, so a limit cuts the same URLs each time.
constexpr const char* OTHERS = "SELECT url FROM responses WHERE status >= 300 ORDER BY url";

// A page's link score: 0 for the empty values, 1 for true, else its number.
double score_of(const Json& v) {
  if (!sources::is_set(v)) return 0;
  if (v.is_boolean()) return 1;
  if (v.is_number()) return v.get<double>();
  // Only the first 60 code points of the value are quoted, so a nested object cannot flood the
  // one-line error.
  throw JobEnd("link_score.json gives a page the score " + first_code_points(dumps(v), 60) +
               ", which is not a number; make the link scores again.");
}

// A missing file is no failure: the empty object makes each page score 0, and pick_urls then falls
// back to URL order. A file that is there but cannot be read or parsed ends the job.
Json link_scores(const fs::path& run) {
  fs::path file = run / "link_score.json";
  if (!fs::exists(file)) return Json::object();
  try {
    return loads(read_file(file));
  } catch (const Error& e) {
    throw JobEnd("link_score.json of this crawl cannot be read (" + std::string(e.what()) +
                 "); make the link scores again.");
  }
}

// Must run before job() deletes or inserts, since a crawl no source has written to may lack both
// tables.
void ensure_tables(sql::Db& db) {
  db.script(
      // clang-format off
      "CREATE TABLE IF NOT EXISTS source_rows(source TEXT, kind TEXT, key TEXT, data TEXT, fetched_at REAL);\nCREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY, value TEXT);");
  // clang-format on
}

std::optional<Json> record_for(const Metrics& m, const std::string& u) {
  auto find = [&](const std::string& k) -> std::optional<Json> {
    for (auto it = m.rbegin(); it != m.rend(); ++it)  // a later entry replaces an earlier one
      if (it->first == k) return it->second;
    return std::nullopt;
  };
  if (auto r = find(u)) return r;
  std::string bare = u;
  while (!bare.empty() && bare.back() == '/') bare.pop_back();
  if (auto r = find(bare)) return r;
  return find(u + "/");
}

}  // namespace

// Ranks the HTML pages by link score, appends redirects and errors, and applies the limit to both
// groups. The second value counts the candidates before the limit, so the summary can say how many
// of them were asked about.
std::pair<std::vector<std::string>, long long> pick_urls(const std::string& run, long long limit) {
  fs::path dir(run);
  sql::Db db(dir / "crawl.sqlite", {.read_only = true, .create = false});
  Json scores = link_scores(dir);
  std::vector<std::string> html;
  for (const auto& row : db.query(HTML_PAGES)) html.push_back(row[0].as_text());
  if (!html.empty() && !scores.is_object())
    throw JobEnd("link_score.json of this crawl is not a JSON object; make the link scores again.");
  std::vector<std::pair<double, std::string>> scored;
  for (const auto& u : html) {
    auto s = scores.find(u);
    scored.push_back({s == scores.end() ? 0.0 : score_of(*s), u});
  }
  // Highest score first; equal scores go by code point order of the URL, which keeps the choice
  // repeatable.
  std::stable_sort(scored.begin(), scored.end(), [](const auto& l, const auto& r) {
    if (l.first != r.first) return l.first > r.first;
    return code_points(l.second) < code_points(r.second);
  });
  std::vector<std::string> others;
  for (const auto& row : db.query(OTHERS)) others.push_back(row[0].as_text());
  long long of = static_cast<long long>(html.size() + others.size());
  std::vector<std::string> out;
  long long html_take = static_cast<long long>(scored.size());
  long long other_take = static_cast<long long>(others.size());
  // A limit of 0 or below skips this block and takes everything.
  if (limit > 0) {
    // Limit 500 with 1,000 pages and 30 others: the reserve is min(100, 30) = 30, so 470 pages and
    // 30 others. With 200 pages and 400 others the reserve is 100, the pages fill only 200 of
    // their 400 places, and the others get the remaining 300. A limit under 5 reserves nothing.
    long long reserve = std::min<long long>(limit / 5, static_cast<long long>(others.size()));
    html_take = std::min<long long>(limit - reserve, static_cast<long long>(scored.size()));
    other_take = std::min<long long>(limit - html_take, static_cast<long long>(others.size()));
  }
  for (long long i = 0; i < html_take; ++i) out.push_back(scored[i].second);
  for (long long i = 0; i < other_take; ++i) out.push_back(others[i]);
  return {out, of};
}

Json job(const std::string& run, const std::string& id, long long limit,
         const std::function<void(const std::string&)>& line) {
  const Provider* p = provider_named(id);
  if (!p) throw Error("The provider \"" + id + "\" is not one of ahrefs, majestic, moz, semrush.");
  // Stripping makes a stored value of blanks count as no key.
  std::string key = strip(sources::keychain(p->item).value_or(""));
  if (key.empty())
    throw JobEnd("no " + std::string(p->name) + " key: add it in Settings, Connections");
  // The key and the URLs are settled before anything is deleted, so a failure up to here leaves
  // the earlier rows in place.
  auto [urls, of] = pick_urls(run, limit);
  if (urls.empty()) throw JobEnd("this crawl has no URL with a response");
  sql::Db db(fs::path(run) / "crawl.sqlite", {.create = false});
  ensure_tables(db);
  // Clears the rows of whichever provider ran before: the source name is shared and only the kind
  // holds the provider's id.
  db.execute("DELETE FROM source_rows WHERE source='backlinks'");
  db.commit();
  // This is the loop's step, so it must be at least 1.
  const std::size_t n = static_cast<std::size_t>(batch_of(id));
  long long found = 0;
  double started = now();
  const std::string total = std::to_string(urls.size());
  line("@BL\t0\t" + total);
  Adapter fetch = fetch_of(id);
  for (std::size_t start = 0; start < urls.size(); start += n) {
    std::vector<std::string> batch(urls.begin() + start,
                                   urls.begin() + std::min(urls.size(), start + n));
    // A JobEnd from the adapter ends the job here; the batches committed before it stay stored.
    Metrics m = fetch(key, batch);
    for (const auto& u : batch) {
      // A URL the provider gave nothing for gets no row, so found can be lower than the number
      // asked.
      if (auto r = record_for(m, u)) {
        db.execute("INSERT INTO source_rows VALUES('backlinks', ?, ?, ?, ?)",
                   {std::string(p->id), u, dumps(*r), now()});
        ++found;
      }
    }
    // Committing before the progress line means a reported count is already in the database.
    db.commit();
    // The last batch may be short: 230 URLs in batches of 100 report 100, 200 and 230.
    line("@BL\t" + std::to_string(std::min(urls.size(), start + n)) + "\t" + total);
  }
  Json record{{"provider", p->id},   {"name", p->name},
              {"rating", p->rating}, {"urls", static_cast<long long>(urls.size())},
              {"found", found},      {"of", of},
              {"on", now()}};
  // Reached only after the last batch, so a job that failed midway writes no run record.
  db.execute("INSERT OR REPLACE INTO settings VALUES('backlinks', ?)", {dumps(record)});
  db.commit();
  Json summary{
      {"provider", p->id}, {"name", p->name}, {"urls", static_cast<long long>(urls.size())},
      {"found", found},    {"of", of},        {"seconds", round_to_int(now() - started)}};
  line(dumps(summary));
  return summary;
}

}  // namespace zelto::backlinks
