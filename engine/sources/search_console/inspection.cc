// URL Inspection of key pages: the pages with the most Search Console
// clicks, then the crawl's indexable pages with the most internal links, at
// most --inspect of them, one request each, within the step budget.
#include <algorithm>
#include <cstdio>
#include <set>

#include "core/endpoints.h"
#include "core/numbers.h"
#include "crawl/stored_crawl/stored_crawl.h"
#include "search_console.h"
#include "sources/client/source_names.h"
#include "sources/client/source_store.h"

namespace zelto::gsc {

namespace {

constexpr int QUIET_LIMIT = 3;     // unanswered requests in a row that end the step
constexpr std::size_t EVERY = 25;  // pages between progress lines

void say(const std::string& text) {
  std::printf("Google Search Console: %s\n", text.c_str());
  std::fflush(stdout);
}

bool unanswered(const std::optional<Json>& res) {
  if (!res || !res->is_object() || res->empty()) return false;
  auto e = res->find("error");
  if (e == res->end() || !e->is_object() || e->empty()) return false;
  Json code = e->value("code", Json());
  return code == "no answer" || code == "time limit";
}

}  // namespace

std::vector<std::string> key_pages(checks::Crawl& c) {
  std::vector<std::string> want(c.indexable().begin(), c.indexable().end());
  const auto& links = c.inlinks();
  auto count = [&](const std::string& u) { return links.of(u); };
  std::stable_sort(want.begin(), want.end(), [&](const std::string& a, const std::string& b) {
    auto x = count(a), y = count(b);
    return x != y ? x > y : a < b;
  });
  return want;
}

std::string stored_number(const char* field) {
  std::string path = std::string("'$.") + field + "'";
  return "CASE WHEN json_type(data, " + path + ") IN ('integer', 'real') THEN json_extract(data, " +
         path + ") ELSE 0 END";
}

std::size_t inspect_pages(sql::Db& db, checks::Crawl* c, long long cap, const Context& ctx,
                          const std::string& property, std::vector<std::string>& failed) {
  std::vector<std::string> list;
  std::set<std::string> seen;
  auto add = [&](const std::string& u) {
    if (static_cast<long long>(list.size()) >= cap) return false;
    if (seen.insert(u).second) list.push_back(u);
    return true;
  };
  if (c && cap > 0) {
    // Most clicks first; equal clicks in the order the report gave them.
    db.each("SELECT key FROM source_rows WHERE source='gsc' AND kind='page' ORDER BY " +
                stored_number("clicks") + " DESC, rowid",
            {}, [&](const sql::Row& r) { return add(r[0].as_text()); });
    for (const auto& u : key_pages(*c)) {
      if (!add(u)) break;
    }
  }
  std::string count = format_thousands(static_cast<std::int64_t>(list.size()));
  if (!list.empty()) say("URL Inspection of " + count + " pages");
  std::string url = endpoint("GOOGLE_URL_INSPECTION") + "/v1/urlInspection/index:inspect";
  std::vector<std::pair<std::string, Json>> got;
  int quiet = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (ctx.calls->out_of_time() || quiet >= QUIET_LIMIT) {
      failed.push_back("inspection");
      say("URL Inspection stopped after " + format_thousands(static_cast<std::int64_t>(i)) +
          " of " + count + " pages: " +
          (quiet < QUIET_LIMIT ? "the step's time was up"
                               : "Google did not answer 3 times in a row"));
      break;
    }
    if (i != 0 && i % EVERY == 0) {
      say("URL Inspection, " + format_thousands(static_cast<std::int64_t>(i)) + " of " + count +
          " pages");
    }
    const std::string& u = list[i];
    auto res = ctx.calls->json("gsc-inspect-" + sources::page_name(u), url,
                               Json{{"inspectionUrl", u}, {"siteUrl", property}}, ctx.hdr);
    quiet = unanswered(res) ? quiet + 1 : 0;
    if (res && res->is_object() && !res->empty() && !res->contains("error")) {
      got.emplace_back(u, res->value("inspectionResult", Json::object()));
    }
  }
  bool cut = std::find(failed.begin(), failed.end(), "inspection") != failed.end();
  // Inspections that all failed leave the earlier pull's in place.
  if (!got.empty() || !cut)
    db.execute("DELETE FROM source_rows WHERE source='gsc' AND kind='inspection'");
  for (const auto& [u, result] : got) sources::put(db, "gsc", "inspection", u, result);
  if (cut) sources::setting(db, "source_gsc_failed", sources::join(failed, ","));
  db.commit();
  return got.size();
}

}  // namespace zelto::gsc
