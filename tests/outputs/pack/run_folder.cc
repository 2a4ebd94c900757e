/*
 * Builds a throwaway folder in the system's temporary directory, holding the crawl.sqlite that
 * code under test reads through `run`. The constructor has fresh make the folder and database,
 * then opens db on that file and adds two tables. Each row helper commits before it returns, so
 * another connection can see its rows while db stays open. The destructor closes db and deletes
 * the whole tree.
 */
#include "run_folder.h"

#include <unistd.h>

#include <atomic>
#include <fstream>

#include "core/files.h"
#include "core/gzip.h"
#include "crawl/crawler/store/store.h"

namespace zelto::pack::testing {

namespace fs = std::filesystem;

// The process id and a counter keep folders apart, even two of the same name in one process. The
// Store lives only inside its braces, so it is destroyed before the constructor opens the file.
fs::path RunFolder::fresh(const std::string& name) {
  static std::atomic<int> n{0};
  fs::path base = fs::temp_directory_path() /
                  ("zelto-pack-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
  // An earlier process may have had the same id and left its folder.
  fs::remove_all(base);
  fs::create_directories(base / name);
  { crawl::Store st(base / name / "crawl.sqlite"); }
  return base / name;
}

// db is built from run, so run must stay declared before it in the class.
RunFolder::RunFolder(const std::string& name) : run(fresh(name)), db(run / "crawl.sqlite") {
  db.script(
      "CREATE TABLE IF NOT EXISTS findings(check_id TEXT, url TEXT, evidence TEXT, severity TEXT);"
      "CREATE TABLE IF NOT EXISTS checks_run(check_id TEXT, title TEXT, acceptance TEXT, "
      "source TEXT, needs TEXT, pages_judged INT, pages_not_checkable INT, findings INT, "
      "ran_at REAL, grp TEXT, state TEXT);");
  // A crawl that wrote its end: one without it reads as cut off.
  setting("finished_at", "1700000000");
}

RunFolder::~RunFolder() {
  db.close();
  std::error_code ec;
  // run is base / name, so its parent has to go; the error_code form keeps a failed removal from
  // throwing out of the destructor.
  fs::remove_all(run.parent_path(), ec);
}

void RunFolder::setting(const std::string& k, const sql::Value& v) {
  db.execute("INSERT OR REPLACE INTO settings(key, value) VALUES(?,?)", {k, v});
  db.commit();
}

void RunFolder::page(const std::string& url, const sql::Value& status,
                     const sql::Value& content_type, const std::string& title) {
  db.execute("INSERT INTO responses(url, status, content_type, title) VALUES(?,?,?,?)",
             {url, status, content_type, title});
  db.execute("INSERT OR IGNORE INTO urls(url, state) VALUES(?, 'fetched')", {url});
  db.commit();
}

void RunFolder::link(const std::string& src, const std::string& dst, const sql::Value& rel) {
  db.execute("INSERT INTO links(src, dst, anchor, rel) VALUES(?,?,'',?)", {src, dst, rel});
  db.commit();
}

void RunFolder::listed(const std::string& url) {
  db.execute("INSERT INTO sitemap_entries(sitemap, url) VALUES('https://shop.test/sitemap.xml',?)",
             {url});
  db.commit();
}

void RunFolder::source_row(const std::string& source, const std::string& kind,
                           const std::string& key, const std::string& data) {
  db.script("CREATE TABLE IF NOT EXISTS source_rows(source TEXT, kind TEXT, key TEXT, data TEXT)");
  db.execute("INSERT INTO source_rows VALUES(?,?,?,?)", {source, kind, key, data});
  db.commit();
}

void RunFolder::check(const std::string& id, int findings, int judged, int not_checkable,
                      const std::string& state, const std::string& needs) {
  // The count is stored as given and adds no findings rows. The bound order differs from the
  // parameters: check("a", 2, 10, 1) stores 10 judged, 1 not checkable, 2 findings.
  db.execute(
      "INSERT INTO checks_run(check_id, title, acceptance, source, needs, pages_judged, "
      "pages_not_checkable, findings, ran_at, grp, state) VALUES(?,?,?,?,?,?,?,?,0,'',?)",
      {id, "title of " + id, "", "", needs, judged, not_checkable, findings, state});
  db.commit();
}

void RunFolder::finding(const std::string& id, const std::string& url,
                        const std::string& severity) {
  db.execute("INSERT INTO findings VALUES(?,?,?,?)", {id, url, "evidence of " + id, severity});
  db.commit();
}

void RunFolder::file(const std::string& relative, const std::string& text) {
  fs::create_directories((run / relative).parent_path());
  // The temporary stream closes at the end of the statement, so the text is written out before
  // file returns.
  std::ofstream(run / relative, std::ios::binary) << text;
}

void RunFolder::sql(const std::string& statement, const sql::Params& params) {
  db.execute(statement, params);
  db.commit();
}

std::string gunzipped(const std::string& gz) {
  return gunzip(gz).data;
}

}  // namespace zelto::pack::testing
