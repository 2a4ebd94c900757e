/*
 * Builds a crawl folder on disk without crawling: the crawler's own store creates the database,
 * then plain SQL fills in settings and pages. The store is closed before the same database is
 * opened a second time. ledger.json is written last, and only for a finished crawl.
 */
#include "link_home.h"

#include <fstream>

#include "core/sqlite.h"
#include "crawl/crawler/store/store.h"

namespace fs = std::filesystem;

void make_crawl(const std::string& name, const std::string& start, const std::string& started_at,
                const std::vector<PageRow>& pages, bool finished) {
  fs::path run = runs() / name;
  fs::create_directories(run);
  { zelto::crawl::Store st(run / "crawl.sqlite"); }
  zelto::sql::Db db(run / "crawl.sqlite");
  db.execute("INSERT OR REPLACE INTO settings(key, value) VALUES('start', ?)", {start});
  // Without a start time the key is left out, not stored as empty text.
  if (!started_at.empty())
    db.execute("INSERT OR REPLACE INTO settings(key, value) VALUES('started_at', ?)", {started_at});
  db.execute("INSERT OR REPLACE INTO settings(key, value) VALUES('rps', '4')");
  for (const PageRow& p : pages)
    db.execute("INSERT INTO responses(url, status, content_type, title) VALUES(?,?,?,?)",
               {p.url, p.status, p.type, "Title of " + p.url});
  db.commit();
  db.close();
  if (finished) write_text(run / "ledger.json", "{}");
}

void write_text(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}
