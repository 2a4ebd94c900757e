/*
 * Turns a Site described in a test into a stored crawl on disk and runs the indexation checks over
 * it. The writer fills a new SQLite store and hands back its folder, which the audit step then
 * opens to collect results by check id; two small readers pick evidence or URLs out of a result.
 * Links, sitemap entries and ledger rows are stored as given and not derived from the markup.
 */
#include "site.h"

#include <atomic>

#include "audit/driver/driver.h"
#include "core/digest.h"
#include "core/json.h"
#include "crawl/crawler/crawler.h"
#include "crawl/crawler/store/store.h"
#include "scratch_folder.h"

namespace zelto::checks::indexation::testing {

fs::path write_site(const std::string& name, const Site& site) {
  static std::atomic<int> n{0};
  fs::path run = testkit::scratch_folder("zelto-indexation", name + "-" + std::to_string(n++));
  crawl::Store st(run / "crawl.sqlite");
  // The first page is the start URL, so a site needs at least one page.
  st.setting("start", site.pages.front().url);
  std::map<std::string, std::optional<std::string>> settings = {
      {"robots_txt", "User-agent: *\nAllow: /\n"}, {"robots_status", "200"}};
  for (const auto& [k, v] : site.settings) settings[k] = v;
  for (const auto& [k, v] : settings) {
    // A null value is not written, which is how a test takes away a default.
    if (v) st.setting(k, *v);
  }
  bool ledger_given = !site.ledger.empty();
  for (const auto& p : site.pages) {
    std::optional<std::string> hash;
    std::string robots, canonical;
    // A page with empty html still gets its response row, but with a null body hash and no stored
    // body.
    if (!p.html.empty()) {
      hash = sha1_hex(p.html);
      auto d = crawl::parse_decoded_html(p.html);
      auto r = robots_metas(d);
      robots = r.empty() ? "" : r.front();
      // The canonical as the crawl records it: the crawler's own reading.
      canonical =
          crawl::extract(p.url, p.html, "text/html", "text/html; charset=utf-8", {}).canonical;
      // Bodies are keyed by their hash, so pages with identical html share one row and the second
      // insert is ignored.
      st.db.execute("INSERT OR IGNORE INTO bodies_raw VALUES(?,?)", {*hash, sql::Blob{p.html}});
    }
    st.db.execute(
        "INSERT INTO responses(url, status, content_type, size, body_hash, robots, canonical, "
        "redirect_to) VALUES(?,?,?,?,?,?,?,?)",
        {p.url, p.status, p.ctype, p.size.value_or(static_cast<std::int64_t>(p.html.size())),
         hash ? sql::Value(*hash) : sql::Value(), robots, canonical, p.redirect_to});
    if (!p.headers.empty()) {
      Json h = Json::array();
      for (const auto& [k, v] : p.headers) h.push_back(Json::array({k, v}));
      st.db.execute("INSERT INTO headers VALUES(?,?)", {p.url, dumps(h)});
    }
    // Without a ledger, each page is entered as fetched. A given ledger replaces these entries
    // altogether.
    if (!ledger_given) {
      st.add_url(p.url, "html", 0, "");
      st.set_state(p.url, "fetched");
    }
  }
  for (const auto& [url, state, reason] : site.ledger) {
    st.db.execute("INSERT OR REPLACE INTO urls(url, kind, depth, state, reason) VALUES(?,?,?,?,?)",
                  {url, "html", 0, state, reason});
  }
  for (const auto& [src, dst, rel] : site.links) {
    st.db.execute("INSERT INTO links(src, dst, anchor, rel) VALUES(?,?,?,?)", {src, dst, "", rel});
  }
  for (const auto& [url, map] : site.sitemap) {
    st.db.execute("INSERT INTO sitemap_entries(sitemap, url) VALUES(?,?)", {map, url});
  }
  // The audit opens the store anew, so the rows have to be committed before the folder is
  // returned.
  st.db.commit();
  return run;
}

std::map<std::string, Final> audit(const fs::path& run) {
  Crawl c(run);
  RunOptions o;
  o.folder = fs::path(ZELTO_ENGINE_DIR) / "app";
  o.only = {"indexation"};
  std::map<std::string, Final> out;
  for (auto& [id, f] : run_checks(c, o).results) out[id] = f;
  return out;
}

std::string evidence_of(const Final& f, const std::string& url) {
  for (const auto& x : f.findings) {
    if (x.url == url) return x.evidence;
  }
  return "";
}

std::vector<std::string> urls(const Final& f) {
  std::vector<std::string> out;
  for (const auto& x : f.findings) out.push_back(x.url);
  return out;
}

}  // namespace zelto::checks::indexation::testing
