#include "store/ledger.h"

#include <algorithm>
#include <set>

#include "address/url.h"
#include "common/constants.h"
#include "core/files.h"
#include "core/numbers.h"
#include "sitemaps/sitemap_listed.h"

namespace zelto::crawl {

namespace {

constexpr std::size_t kMaxListed = 5000;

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

std::set<std::string> listed_urls(Store& st) {
  std::set<std::string> listed;
  std::string sections = st.setting("sections").value_or("");
  std::vector<std::string> prefixes;
  if (!sections.empty()) prefixes = split_commas(sections);
  for (auto& url : sitemap_listed(st)) {
    if (!prefixes.empty()) {
      std::string path = path_of(url);
      bool keep = std::any_of(prefixes.begin(), prefixes.end(),
                              [&](const std::string& p) { return path.rfind(p, 0) == 0; });
      if (!keep) continue;
    }
    listed.insert(std::move(url));
  }
  return listed;
}

Json sorted_first(const std::set<std::string>& urls) {
  Json arr = Json::array();
  for (const auto& u : urls) {
    if (arr.size() >= kMaxListed) break;
    arr.push_back(u);
  }
  return arr;
}

std::set<std::string> minus(const std::set<std::string>& a, const std::set<std::string>& b) {
  std::set<std::string> out;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
  return out;
}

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
    return std::stod(v.value());
  } catch (const std::exception&) {
    throw Error(std::string("The crawl's ") + key +
                " setting is missing or not a number, so the ledger cannot be written.");
  }
}

}  // namespace

Json write_ledger(Store& st, const std::filesystem::path& out, const std::string& start,
                  const PackFigures& figures) {
  std::int64_t raw_bytes = figures.raw_bytes + (figures.resumed ? old_raw_bytes(out) : 0);
  std::int64_t zst_bytes = fs::exists(out / "bodies.zst")
                               ? static_cast<std::int64_t>(fs::file_size(out / "bodies.zst"))
                               : 0;
  std::set<std::string> listed = listed_urls(st);
  std::set<std::string> crawled;
  st.db.each("SELECT url FROM responses WHERE status=200 AND content_type LIKE 'text/html%'", {},
             [&](const sql::Row& r) {
               crawled.insert(r[0].as_text());
               return true;
             });
  Json states = Json::object();
  st.db.each("SELECT state, count(*) FROM urls GROUP BY state", {}, [&](const sql::Row& r) {
    states[r[0].as_text()] = r[1].as_int();
    return true;
  });
  std::int64_t html_failed =
      st.db.scalar("SELECT count(*) FROM urls WHERE kind='html' AND state='failed'").as_int();
  std::set<std::string> sitemap_only = minus(listed, crawled);
  std::set<std::string> crawl_only;
  if (!listed.empty()) crawl_only = minus(crawled, listed);
  std::string mode = st.setting("mode").value_or("");
  if (mode.empty()) mode = "full";
  if (mode == "watch" || mode == "sample" || mode == "list") {
    sitemap_only.clear();
    crawl_only.clear();
  }
  const auto html_200 = static_cast<std::int64_t>(crawled.size());
  std::string ua = st.setting("user_agent").value_or("");

  Json ledger = Json::object();
  ledger["start"] = start;
  ledger["user_agent"] = ua.empty() ? user_agent_text() : ua;
  ledger["mode"] = mode;
  ledger["states"] = states;
  ledger["html_200"] = html_200;
  ledger["html_failed"] = html_failed;
  ledger["sitemap_urls"] = static_cast<std::int64_t>(listed.size());
  ledger["sitemap_only"] = sorted_first(sitemap_only);
  ledger["crawl_only"] = sorted_first(crawl_only);
  if (mode == "sample") {
    ledger["completeness_score"] = nullptr;
    std::string sample = st.setting("sample_result").value_or("");
    ledger["sample"] = sample.empty() ? Json::object() : loads(sample);
  } else {
    double denominator =
        std::max<double>(1, static_cast<double>(html_200 + html_failed +
                                                static_cast<std::int64_t>(sitemap_only.size())));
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
  write_atomic(out / "ledger.json", dumps(ledger, layout));
  return ledger;
}

std::string ledger_summary(const Json& ledger) {
  Json summary = ledger;
  summary.erase("sitemap_only");
  summary.erase("crawl_only");
  DumpOptions layout;
  layout.indent = 1;
  return dumps(summary, layout) + "\n";
}

}  // namespace zelto::crawl
