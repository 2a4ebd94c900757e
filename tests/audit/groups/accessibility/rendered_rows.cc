/*
 * Adds rendered-page rows to a crawl database and builds the audit JSON such a row can carry. The
 * result of axe_audit goes into a RenderedRow's audit field, which add_rendered then stores as
 * JSON text.
 */
#include "rendered_rows.h"

#include "core/sqlite.h"

namespace zelto::testing {

void add_rendered(const std::filesystem::path& run, const std::vector<RenderedRow>& rows) {
  sql::Db db(run / "crawl.sqlite");
  // A second call on the same run adds to the existing table, but url is the primary key, so one
  // page cannot be inserted twice.
  db.script(
      "CREATE TABLE IF NOT EXISTS rendered(url TEXT PRIMARY KEY, state TEXT, wait_mode TEXT, ms "
      "INT, console_errors INT, same_host_requests INT, third_party_requests INT, "
      "blocked_requests INT, body_hash TEXT, body BLOB, rendered_at REAL, final_url TEXT, "
      "ext_resources TEXT, audit TEXT)");
  for (const auto& r : rows) {
    // An absent body or audit is bound as NULL, which keeps it distinct from an empty page or an
    // empty record.
    sql::Value body = r.body ? sql::Value(sql::Blob{*r.body}) : sql::Value(nullptr);
    sql::Value audit = r.audit ? sql::Value(dumps(*r.audit)) : sql::Value(nullptr);
    db.execute(
        "INSERT INTO rendered(url, state, wait_mode, ms, console_errors, same_host_requests, "
        "third_party_requests, blocked_requests, body_hash, body, rendered_at, final_url, "
        "ext_resources, audit) VALUES(?,?,'load',120,0,3,0,0,'',?,1766000000.0,?,'[]',?)",
        {r.url, r.state, body, r.final_url.empty() ? r.url : r.final_url, audit});
  }
  db.commit();
}

Json axe_audit(const std::vector<std::string>& ran,
               const std::vector<std::pair<std::string, int>>& violations) {
  Json axe = Json::object();
  for (const auto& [rule, n] : violations) {
    Json items = Json::array();
    // At most ten items are listed while n keeps the full count: 12 violations give n 12 and 10
    // items.
    for (int i = 0; i < n && i < 10; ++i) {
      items.push_back("main > div:nth-child(" + std::to_string(i + 1) +
                      "): Fix any of the following");
    }
    axe[rule] = Json{{"n", n}, {"items", items}};
  }
  return Json{{"v", 1}, {"axe", axe}, {"axe_version", "4.14.1"}, {"axe_rules", ran}};
}

}  // namespace zelto::testing
