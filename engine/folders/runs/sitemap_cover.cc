// The share of the XML Sitemaps' URLs a crawl fetched as HTML pages.
#include "core/json.h"
#include "runs.h"

namespace zelto::runs {

namespace {

// The crawl's setting, or `fallback` when it has none.
std::string setting(sql::Db& db, const char* key, const std::string& fallback) {
  if (!db.has_table("settings")) return fallback;
  auto row = db.query_one("SELECT value FROM settings WHERE key=?", {std::string(key)});
  return row && !(*row)[0].is_null() ? (*row)[0].as_text() : fallback;
}

}  // namespace

Json sitemap_cover(sql::Db& db, const Json& ledger) {
  const Json* read =
      ledger.is_object() && ledger.contains("sitemap_urls") ? &ledger["sitemap_urls"] : nullptr;
  if (!truthy(read) || !db.has_table("sitemap_entries") || !db.has_table("responses")) {
    return nullptr;
  }
  // Only a crawl of the whole site that ran to its end says how much of
  // the sitemaps it reached.
  if (setting(db, "mode", "full") != "full") return nullptr;
  if (setting(db, "stopped", "").find("by the user") != std::string::npos) return nullptr;
  const long long listed = db.scalar("SELECT count(DISTINCT url) FROM sitemap_entries").as_int();
  if (listed == 0) return nullptr;
  const long long fetched = db.scalar(
                                  "SELECT count(*) FROM responses WHERE status = 200 AND "
                                  "substr(content_type, 1, 9) = 'text/html' AND "
                                  "url IN (SELECT url FROM sitemap_entries)")
                                .as_int();
  return Json{{"listed", listed}, {"fetched", fetched}};
}

}  // namespace zelto::runs
