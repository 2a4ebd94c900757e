/*
 * Builds throwaway run folders on disk, with real SQLite databases in them. The constructor makes
 * the folder tree, crawl() puts a database with the base tables into one run, and open() gives
 * later connections to it, which a test can fill with rows or pass to the add_ functions for
 * further tables. The destructor deletes the whole tree, so the object has to outlive whatever
 * still reads from it.
 */
#include "runs_fixture.h"

#include <fstream>

#include "scratch_folder.h"

namespace zelto::mcp_test {

RunsFolder::RunsFolder(const std::string& name) : root(testkit::scratch_folder("mcp", name)) {
  fs::create_directories(runs());
  fs::create_directories(data());
}

RunsFolder::~RunsFolder() {
  std::error_code ec;
  // The error_code overload reports a failed removal instead of throwing, since an exception
  // leaving a destructor would end the test program.
  fs::remove_all(root, ec);
}

// Lays out one run and returns its folder. The CREATE statements have no IF NOT EXISTS, so each id
// can be laid out only once per RunsFolder.
fs::path RunsFolder::crawl(const std::string& id, const std::string& start, const std::string& mode,
                           const std::string& started_at) {
  fs::path dir = runs() / id;
  fs::create_directories(dir);
  sql::Db db(dir / "crawl.sqlite");
  db.script(
      "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT);"
      "CREATE TABLE urls(url TEXT PRIMARY KEY, kind TEXT, depth INT, discovered_from TEXT, "
      "state TEXT, reason TEXT, tries INT DEFAULT 0);"
      "CREATE TABLE responses(url TEXT PRIMARY KEY, status INT, content_type TEXT, size INT, ms "
      "INT, redirect_to TEXT, body_hash TEXT, title TEXT, description TEXT, canonical TEXT, "
      "robots TEXT, h1 TEXT, fetched_at REAL);"
      "CREATE TABLE links(src TEXT, dst TEXT, anchor TEXT, rel TEXT);"
      "CREATE INDEX links_dst ON links(dst);");
  // An empty argument leaves its row out altogether, so a reader meets a missing key, not a blank
  // value.
  if (!start.empty()) db.execute("INSERT INTO settings VALUES('start', ?)", {start});
  if (!mode.empty()) db.execute("INSERT INTO settings VALUES('mode', ?)", {mode});
  if (!started_at.empty()) db.execute("INSERT INTO settings VALUES('started_at', ?)", {started_at});
  db.commit();
  return dir;
}

// Needs crawl() with the same id first, because SQLite does not create missing folders.
sql::Db RunsFolder::open(const std::string& id) const {
  return sql::Db(runs() / id / "crawl.sqlite");
}

void RunsFolder::write(const std::string& id, const std::string& rel,
                       const std::string& text) const {
  fs::path file = runs() / id / rel;
  fs::create_directories(file.parent_path());
  // Opening truncates, so a second write replaces the file, and the temporary stream closes at the
  // end of the statement, which flushes the text.
  std::ofstream(file, std::ios::binary) << text;
}

void add_check_tables(sql::Db& db) {
  db.script(
      "CREATE TABLE findings(check_id TEXT, url TEXT, evidence TEXT, severity TEXT);"
      "CREATE TABLE checks_run(check_id TEXT, title TEXT, acceptance TEXT, source TEXT, needs "
      "TEXT, pages_judged INT, pages_not_checkable INT, findings INT, ran_at REAL, grp TEXT, "
      "state TEXT);");
}

void add_ticket_tables(sql::Db& db) {
  db.script(
      "CREATE TABLE tickets(key TEXT PRIMARY KEY, check_id TEXT, template TEXT, severity TEXT, "
      "urls INT, state TEXT, first_seen REAL, last_seen REAL);"
      "CREATE TABLE templates(name TEXT PRIMARY KEY, skeleton_hash TEXT, pages INT, example "
      "TEXT);"
      "CREATE TABLE url_templates(url TEXT PRIMARY KEY, template TEXT, skeleton_hash TEXT);");
}

void add_render_table(sql::Db& db) {
  db.script(
      "CREATE TABLE rendered(url TEXT PRIMARY KEY, state TEXT, wait_mode TEXT, ms INT, "
      "console_errors INT, same_host_requests INT, third_party_requests INT, blocked_requests "
      "INT, body_hash TEXT, body BLOB, rendered_at REAL, final_url TEXT);");
}

// Unlike tickets or rendered, this table has no primary key, so identical alert rows can be
// inserted repeatedly.
void add_alert_table(sql::Db& db) {
  db.script(
      "CREATE TABLE alerts(crawl_id TEXT, rule TEXT, url TEXT, before TEXT, after TEXT, "
      "evidence TEXT, severity TEXT, ts REAL);");
}

}  // namespace zelto::mcp_test
