/*
 * Builds the small crawl database a render job starts from, runs the job on it and reads back what
 * it stored. A test calls make_run first, passes the folder to render, then looks at the result
 * through rows and setting, which each open the database anew. The database file is the only state
 * these steps share. For made-up hosts, the folder from mapped_chromium goes through path_with
 * into the job's PATH.
 */
#include "render_site.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "core/sqlite.h"

namespace rendertest {

fs::path make_run(const std::string& name, const std::string& start,
                  const std::vector<std::string>& pages) {
  // The run folder sits one level below the scratch folder, so tests can put data folders and
  // temporary files beside it through parent_path().
  fs::path run = chrometest::scratch("render-" + name) / "run";
  fs::create_directories(run);
  zelto::sql::Db db(run / "crawl.sqlite");
  // The tables are created without IF NOT EXISTS, so this fails if the folder already holds such a
  // database. The rendered table is left out on purpose of the tests that check whether a job
  // created it.
  db.script(
      "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT);"
      "CREATE TABLE responses(url TEXT PRIMARY KEY, status INT, content_type TEXT, size INT, ms "
      "INT, redirect_to TEXT, body_hash TEXT, title TEXT, description TEXT, canonical TEXT, robots "
      "TEXT, h1 TEXT, fetched_at REAL);"
      "CREATE TABLE ledger_events(ts REAL, url TEXT, state TEXT, reason TEXT);");
  db.execute("INSERT INTO settings VALUES('start', ?)", {start});
  for (const auto& u : pages)
    db.execute("INSERT INTO responses(url, status, content_type) VALUES(?, 200, 'text/html')", {u});
  db.commit();
  return run;
}

// Fields are read by position, so the SELECT list and the indexes below must change together. The
// query fails if no job has created the rendered table yet.
std::map<std::string, Row> rows(const fs::path& run) {
  zelto::sql::Db db(run / "crawl.sqlite");
  std::map<std::string, Row> out;
  for (const auto& r :
       db.query("SELECT url, state, wait_mode, ms, console_errors, same_host_requests, "
                "third_party_requests, blocked_requests, body_hash, body, final_url, asks, "
                "cookie_hosts, audit, ext_resources FROM rendered")) {
    Row w;
    w.url = r[0].as_text();
    w.state = r[1].as_text();
    w.wait_mode = r[2].as_text();
    w.ms = r[3].as_int();
    w.console_errors = r[4].as_int();
    w.same = r[5].as_int();
    w.third = r[6].as_int();
    w.blocked = r[7].as_int();
    w.body_hash = r[8].as_text();
    // NULL stays an empty optional, which lets tests tell a missing body from one of zero length.
    if (!r[9].is_null()) w.body = r[9].as_text();
    w.final_url = r[10].as_text();
    w.asks = r[11].as_text();
    w.cookie_hosts = r[12].as_text();
    if (!r[13].is_null()) w.audit = r[13].as_text();
    w.ext_resources = r[14].as_text();
    out[w.url] = w;
  }
  return out;
}

// A missing key and an empty value both come back as "".
std::string setting(const fs::path& run, const std::string& key) {
  zelto::sql::Db db(run / "crawl.sqlite");
  auto r = db.query_one("SELECT value FROM settings WHERE key=?", {key});
  return r ? (*r)[0].as_text() : "";
}

chrometest::Ran render(const fs::path& run, std::vector<std::string> args,
                       std::map<std::string, std::string> env,
                       std::function<void(const std::string&, pid_t)> on_line) {
  chrometest::JobOptions o;
  o.args = {"-m", "zelto_render", run.string()};
  o.args.insert(o.args.end(), args.begin(), args.end());
  // Defaults are filled in only where the test gave no value, so a test can point the job at a
  // data folder with its own secrets.json.
  if (!env.count("ZELTO_DATA")) env["ZELTO_DATA"] = (run.parent_path() / "data").string();
  if (!env.count("ZELTO_SECRETS_FILE")) env["ZELTO_SECRETS_FILE"] = "1";
  o.env = env;
  o.on_line = on_line;
  return chrometest::run_job(o);
}

fs::path mapped_chromium(const std::string& name) {
  fs::path bin = chrometest::scratch("render-" + name + "-chromium") / "bin";
  fs::create_directories(bin);
  fs::path script = bin / "chromium";
  // The full path keeps the script from finding itself through PATH. exec lets the browser take
  // over the shell's process, and "$@" passes each argument on unsplit.
  std::ofstream(script) << "#!/bin/sh\nexec /usr/bin/chromium "
                           "--host-resolver-rules='MAP *.test 127.0.0.1' \"$@\"\n";
  fs::permissions(script, fs::perms::owner_all);
  return bin;
}

std::string path_with(const fs::path& bin) {
  const char* p = std::getenv("PATH");
  return bin.string() + ":" + (p ? p : "/usr/bin:/bin");
}

// Only standard output is returned. A command that fails or cannot start shows up as short or
// empty text, since the exit status is dropped.
std::string shell(const std::string& command) {
  std::string out;
  FILE* f = ::popen(command.c_str(), "r");
  if (!f) return out;
  std::array<char, 4096> buf{};
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) out.append(buf.data(), n);
  ::pclose(f);
  return out;
}

}  // namespace rendertest
