/*
 * Builds the crawl's closing account, writes it as ledger.json and returns it for the printed
 * summary. write_ledger first fills a temporary table with the sitemaps' addresses, compares it
 * with the responses in both directions, then drops it and assembles the JSON from counts,
 * settings and the packing figures. The previous ledger.json is also an input: ledgered_bodies and
 * old_raw_bytes read it so that a resumed save continues its totals, and both must therefore run
 * before the new one replaces it.
 */
#include "store/ledger.h"

#include <algorithm>

#include "address/url.h"
#include "common/constants.h"
#include "core/files.h"
#include "core/numbers.h"
#include "sitemaps/sitemap_listed.h"

namespace zelto::crawl {

namespace {

constexpr std::size_t kMaxListed = 5000;

// Empty parts are kept, so an empty text gives one empty string rather than an empty list. As a
// prefix that would match every path, hence fill_listed splits only a setting that is not empty.
std::vector<std::string> split_commas(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    auto comma = text.find(',', start);
    out.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) return out;
    start = comma + 1;
  }
}

// The sitemaps' pages within the crawl's sections go into a temporary table
// of the connection (in the temporary file, not the crawl database), so the
// ledger compares them with the crawled pages in the database, in address
// order, and holds no list of a whole site.
void fill_listed(Store& st) {
  st.db.execute(
      "CREATE TEMP TABLE IF NOT EXISTS ledger_listed(url TEXT PRIMARY KEY) WITHOUT ROWID");
  // The table outlives a call that threw before its DROP, so rows left on this connection are
  // cleared first.
  st.db.execute("DELETE FROM temp.ledger_listed");
  std::string sections = st.setting("sections").value_or("");
  std::vector<std::string> prefixes;
  if (!sections.empty()) prefixes = split_commas(sections);
  each_sitemap_listed(st, [&](const std::string& url) {
    if (!prefixes.empty()) {
      std::string path = path_of(url);
      // A plain prefix test on the path: the section /news keeps /news/a and also /newsletter.
      bool keep = std::any_of(prefixes.begin(), prefixes.end(),
                              [&](const std::string& p) { return path.rfind(p, 0) == 0; });
      if (!keep) return;
    }
    // An address listed more than once is stored once, so the count of this table is a count of
    // distinct addresses.
    st.db.execute("INSERT OR IGNORE INTO temp.ledger_listed VALUES(?)", {url});
  });
}

// Listed but not crawled (no answer 200 with HTML): all of them counted,
// the first kMaxListed kept.
std::int64_t sitemap_only(Store& st, Json& first) {
  std::int64_t n = 0;
  st.db.each(
      "SELECT url FROM temp.ledger_listed l WHERE NOT EXISTS (SELECT 1 FROM responses r WHERE "
      "r.url=l.url AND r.status=200 AND r.content_type LIKE 'text/html%') ORDER BY url",
      {}, [&](const sql::Row& r) {
        // Rows past the limit still raise n: with 7000 such addresses, 5000 are kept and 7000 is
        // returned, the number the score needs.
        if (first.size() < kMaxListed) first.push_back(r[0].as_text());
        ++n;
        return true;
      });
  return n;
}

// Crawled but not listed: the first kMaxListed.
Json crawl_only(Store& st) {
  Json first = Json::array();
  // NOT IN would match nothing if the list held a NULL; the primary key of a WITHOUT ROWID table
  // admits none.
  st.db.each(
      "SELECT url FROM responses WHERE status=200 AND content_type LIKE 'text/html%' AND "
      "url NOT IN (SELECT url FROM temp.ledger_listed) ORDER BY url LIMIT ?",
      {static_cast<long long>(kMaxListed)}, [&](const sql::Row& r) {
        first.push_back(r[0].as_text());
        return true;
      });
  return first;
}

// The raw bytes earlier saves recorded. A ledger that is absent, unparsable or without a number
// here counts as 0, so it does not stop the save.
std::int64_t old_raw_bytes(const fs::path& out) {
  std::string text;
  if (!try_read_file(out / "ledger.json", text)) return 0;
  try {
    Json old = loads(text);
    if (!old.is_object() || !old.contains("bodies_raw_bytes")) return 0;
    const Json& v = old["bodies_raw_bytes"];
    return v.is_number() ? v.get<std::int64_t>() : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

// How many index entries the last ledger covers. pack_with treats the entries after that position
// as not yet counted: with 12 in the index and 10 here, the last two are added to the raw bytes
// when their rows are met. Unusable input gives 0, so all entries count as new, and a negative
// number is raised to 0 because the caller converts the result to an unsigned size.
std::int64_t ledgered_bodies(const fs::path& out) {
  std::string text;
  if (!try_read_file(out / "ledger.json", text)) return 0;
  try {
    Json old = loads(text);
    if (!old.is_object() || !old.contains("bodies")) return 0;
    const Json& v = old["bodies"];
    return v.is_number_integer() ? std::max<std::int64_t>(v.get<std::int64_t>(), 0) : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

namespace {

double to_double(const std::optional<std::string>& v, const char* key) {
  try {
    // An absent setting makes value() throw, so it ends in the same error as text that stod
    // rejects.
    return std::stod(v.value());
  } catch (const std::exception&) {
    throw Error(std::string("The crawl's ") + key +
                " setting is missing or not a number, so the ledger cannot be written.");
  }
}

}  // namespace

Json write_ledger(Store& st, const std::filesystem::path& out, const std::string& start,
                  const PackFigures& figures) {
  // figures.raw_bytes holds only what this save counted. On a resumed store with 5000 in the old
  // ledger and 700 counted now, the total is 5700; a fresh store ignores any old ledger.
  std::int64_t raw_bytes = figures.raw_bytes + (figures.resumed ? old_raw_bytes(out) : 0);
  std::int64_t zst_bytes = fs::exists(out / "bodies.zst")
                               ? static_cast<std::int64_t>(fs::file_size(out / "bodies.zst"))
                               : 0;
  fill_listed(st);
  const std::int64_t listed = st.db.scalar("SELECT count(*) FROM temp.ledger_listed").as_int();
  const std::int64_t html_200 =
      st.db
          .scalar(
              "SELECT count(*) FROM responses WHERE status=200 AND content_type LIKE 'text/html%'")
          .as_int();
  Json states = Json::object();
  st.db.each("SELECT state, count(*) FROM urls GROUP BY state", {}, [&](const sql::Row& r) {
    states[r[0].as_text()] = r[1].as_int();
    return true;
  });
  std::int64_t html_failed =
      st.db.scalar("SELECT count(*) FROM urls WHERE kind='html' AND state='failed'").as_int();
  std::string mode = st.setting("mode").value_or("");
  if (mode.empty()) mode = "full";
  // A watch, a sample or a list crawl compares nothing with the sitemaps.
  const bool compared = mode != "watch" && mode != "sample" && mode != "list";
  Json only_listed = Json::array(), only_crawled = Json::array();
  std::int64_t n_only_listed = 0;
  if (compared) {
    n_only_listed = sitemap_only(st, only_listed);
    // With nothing listed, every crawled page would count as missing from the sitemaps, so the
    // list stays empty.
    if (listed > 0) only_crawled = crawl_only(st);
  }
  st.db.execute("DROP TABLE temp.ledger_listed");
  std::string ua = st.setting("user_agent").value_or("");

  Json ledger = Json::object();
  ledger["start"] = start;
  ledger["user_agent"] = ua.empty() ? user_agent_text() : ua;
  ledger["mode"] = mode;
  ledger["states"] = states;
  ledger["html_200"] = html_200;
  ledger["html_failed"] = html_failed;
  ledger["sitemap_urls"] = listed;
  ledger["sitemap_only"] = only_listed;
  ledger["crawl_only"] = only_crawled;
  if (mode == "sample") {
    ledger["completeness_score"] = nullptr;
    std::string sample = st.setting("sample_result").value_or("");
    ledger["sample"] = sample.empty() ? Json::object() : loads(sample);
  } else {
    // The floor of 1 avoids dividing by zero when the crawl has no pages. With 90 pages answered,
    // 5 failed and 5 only in sitemaps, the score is 90 / 100 = 0.9. Modes that are not compared
    // add 0 for the sitemaps.
    double denominator =
        std::max<double>(1, static_cast<double>(html_200 + html_failed + n_only_listed));
    ledger["completeness_score"] = round_half_even(static_cast<double>(html_200) / denominator, 4);
  }
  ledger["bodies"] = figures.entries;
  ledger["bodies_raw_bytes"] = raw_bytes;
  ledger["bodies_zst_bytes"] = zst_bytes;
  ledger["dictionary"] = figures.dictionary;
  ledger["roundtrip_failures"] = figures.roundtrip_failures;
  std::string skipped = st.setting("resources_skipped").value_or("");
  if (!skipped.empty()) ledger["resources_skipped"] = std::stoll(skipped);
  double seconds = to_double(st.setting("finished_at"), "finished_at") -
                   to_double(st.setting("started_at"), "started_at");
  ledger["seconds"] = round_half_even(seconds, 1);

  DumpOptions layout;
  layout.indent = 1;
  // Runs only after all figures are gathered, so an error before this point leaves the previous
  // ledger in place.
  write_atomic(out / "ledger.json", dumps(ledger, layout));
  return ledger;
}

std::string ledger_summary(const Json& ledger) {
  // The two address lists are removed from a copy, since they can hold thousands of lines; the
  // caller's ledger keeps them.
  Json summary = ledger;
  summary.erase("sitemap_only");
  summary.erase("crawl_only");
  DumpOptions layout;
  layout.indent = 1;
  return dumps(summary, layout) + "\n";
}

}  // namespace zelto::crawl
