// The read tools findings, pages and page on a synthetic crawl of 1,000,000
// pages, 5,000,000 findings and 20,000,000 links, each against the same
// SELECTs run bare through SQLite in the same run (prepared once, rows read
// and dropped). The figure that matters is the counter "ratio" (tool time
// over bare time); it should stay within 1.5.
//
// The crawl is made once and kept in the temporary folder
// (zelto-mcp-bench-*), so later runs measure only the reading.
//
//   build/bench/zelto_mcp_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/sqlite.h"
#include "front/mcp/mcp.h"

namespace {

namespace fs = std::filesystem;

constexpr long PAGES = 1'000'000;
// Unlike PAGES, this number and the two below are not part of the folder's name, and runs() reuses
// any crawl it finds there. After changing one of them, or make_crawl itself, delete the folder or
// the old data is measured again.
constexpr long FINDINGS_PER_PAGE = 5;
constexpr long LINKS_PER_PAGE = 20;
constexpr int CHECKS = 40;

std::string url_of(long i) {
  return "https://big.test/p/" + std::to_string(i);
}
// Check ids repeat every CHECKS numbers: 7, 47 and 87 all give "BE-007".
std::string check_of(long i) {
  char id[16];
  std::snprintf(id, sizeof id, "BE-%03ld", i % CHECKS);
  return id;
}

fs::path bench_root() {
  return fs::temp_directory_path() / ("zelto-mcp-bench-" + std::to_string(PAGES));
}

// Builds the crawl under a ".part" name and renames it as the last step, so runs(), which looks
// just for the final name, can't take a half-written database for a finished one.
void make_crawl(const fs::path& file) {
  fs::create_directories(file.parent_path());
  fs::path part = file.string() + ".part";
  // A ".part" left by an interrupted build already has its tables, and the CREATE TABLE statements
  // would fail on it.
  fs::remove(part);
  zelto::sql::Db db(part);
  // Without a journal or syncs the bulk load is quicker but can't be rolled back; a broken build
  // is simply started again from an empty file.
  db.script(
      "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
      "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT);"
      "CREATE TABLE urls(url TEXT PRIMARY KEY, kind TEXT, depth INT, discovered_from TEXT, state "
      "TEXT, reason TEXT, tries INT DEFAULT 0);"
      "CREATE TABLE responses(url TEXT PRIMARY KEY, status INT, content_type TEXT, size INT, ms "
      "INT, redirect_to TEXT, body_hash TEXT, title TEXT, description TEXT, canonical TEXT, "
      "robots TEXT, h1 TEXT, fetched_at REAL);"
      "CREATE TABLE links(src TEXT, dst TEXT, anchor TEXT, rel TEXT);"
      "CREATE TABLE findings(check_id TEXT, url TEXT, evidence TEXT, severity TEXT);"
      "CREATE TABLE checks_run(check_id TEXT, title TEXT, acceptance TEXT, source TEXT, needs "
      "TEXT, pages_judged INT, pages_not_checkable INT, findings INT, ran_at REAL, grp TEXT, "
      "state TEXT);");
  db.execute("INSERT INTO settings VALUES('start','https://big.test/')");
  db.execute("INSERT INTO settings VALUES('started_at','1700000000')");
  for (int c = 0; c < CHECKS; ++c) {
    // The stored count is exact because the findings divide evenly among the checks: 1,000,000 * 5
    // / 40 = 125,000 each.
    db.execute(
        "INSERT INTO checks_run(check_id,title,acceptance,source,findings) VALUES(?,?,?,?,?)",
        {check_of(c), "Check " + check_of(c), "What passes and what fails.", "A source",
         PAGES * FINDINGS_PER_PAGE / CHECKS});
  }
  // The fixed seed gives the same link targets at every build, so figures from separately built
  // crawls stay comparable.
  std::mt19937_64 rng(7);
  for (long i = 0; i < PAGES; ++i) {
    std::string u = url_of(i);
    db.execute("INSERT INTO urls(url,kind,depth,state) VALUES(?,'html',?,'done')", {u, i % 7});
    db.execute(
        "INSERT INTO responses(url,status,content_type,size,ms,title,canonical,h1) "
        "VALUES(?,200,'text/html',?,?,?,?,?)",
        {u, 1000 + i % 5000, i % 300, "Page " + std::to_string(i), u, "Heading"});
    // Numbering the findings on from page to page spreads the checks evenly. Page 1 has numbers 5
    // to 9, so BE-005 to BE-009; BE-007 falls on every eighth page (1, 9, 17 and so on).
    for (long f = 0; f < FINDINGS_PER_PAGE; ++f) {
      db.execute("INSERT INTO findings VALUES(?,?,?,?)",
                 {check_of(i * FINDINGS_PER_PAGE + f), u, "evidence seen on the page", "fail"});
    }
    // Links 0 and 10 of each page are nofollow, which leaves 18 of its 20 with the empty rel that
    // the page and pages queries count.
    for (long l = 0; l < LINKS_PER_PAGE; ++l) {
      db.execute("INSERT INTO links VALUES(?,?,?,?)",
                 {u, url_of(static_cast<long>(rng() % PAGES)), "a link", l % 10 ? "" : "nofollow"});
    }
  }
  db.commit();
  // Built after the rows are in, since keeping the index up to date through 20,000,000 inserts in
  // random order would cost far more.
  db.script("CREATE INDEX links_dst ON links(dst);");
  // The connection has to be closed before the rename, so that the file is complete and no longer
  // open under its old name.
  db.close();
  fs::rename(part, file);
}

// The static is set on the first call, so the crawl is looked for, and made if needed, once per
// process; context() and Bare both get the path here.
fs::path runs() {
  static fs::path folder = [] {
    fs::path r = bench_root() / "runs";
    if (!fs::exists(r / "big" / "crawl.sqlite")) make_crawl(r / "big" / "crawl.sqlite");
    return r;
  }();
  return folder;
}

zelto::mcp::Context context() {
  zelto::mcp::Context ctx;
  ctx.here = ZELTO_ENGINE_DIR "/app";
  ctx.runs = runs();
  ctx.data = bench_root() / "data";
  return ctx;
}

// The same statements as the tool, prepared on a plain read-only connection.
struct Bare {
  sqlite3* db = nullptr;
  Bare() {
    sqlite3_open_v2((runs() / "big" / "crawl.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  }
  ~Bare() { sqlite3_close(db); }
  // Binds all texts first and then all integers, so a statement's text placeholders must come
  // before its integer ones, as in "check_id=? ... LIMIT ? OFFSET ?".
  void run(const std::string& sql, const std::vector<std::string>& texts,
           const std::vector<long> ints = {}) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    int n = 1;
    for (const std::string& t : texts) sqlite3_bind_text(st, n++, t.c_str(), -1, SQLITE_TRANSIENT);
    for (long i : ints) sqlite3_bind_int64(st, n++, i);
    while (sqlite3_step(st) == SQLITE_ROW) {
      // Reading each column makes SQLite fetch and convert the value, work that stepping over the
      // row alone could skip.
      for (int c = 0; c < sqlite3_column_count(st); ++c)
        benchmark::DoNotOptimize(sqlite3_column_text(st, c));
    }
    sqlite3_finalize(st);
  }
};

using Clock = std::chrono::steady_clock;

// Both once untimed (so neither pays for a cold page cache), then in turns,
// the one that goes first alternating.
template <typename Tool, typename Plain>
void compare(benchmark::State& state, Tool tool, Plain plain) {
  tool();
  plain();
  double tool_s = 0, bare_s = 0;
  bool tool_first = true;
  for (auto _ : state) {
    double t = 0, b = 0;
    for (int turn = 0; turn < 2; ++turn) {
      // With tool_first true, turn 0 runs the tool and turn 1 the bare statements; with it false,
      // turn 0 gives false == true for the tool's place, so the bare statements go first.
      bool run_tool = (turn == 0) == tool_first;
      auto t0 = Clock::now();
      run_tool ? tool() : plain();
      double took = std::chrono::duration<double>(Clock::now() - t0).count();
      (run_tool ? t : b) = took;
    }
    tool_first = !tool_first;
    tool_s += t;
    bare_s += b;
    // Only the tool's time is reported as the benchmark's own time; the bare time shows up in the
    // counters alone.
    state.SetIterationTime(t);
  }
  state.counters["bare_ms"] = 1000 * bare_s / static_cast<double>(state.iterations());
  state.counters["ratio"] = tool_s / bare_s;
}

void BM_findings(benchmark::State& state) {
  zelto::mcp::Context ctx = context();
  Bare bare;
  const std::string check = "BE-007";
  compare(
      state,
      [&] {
        // Offset 5000 lies well inside the check's 125,000 findings, so a full page of rows comes
        // back.
        benchmark::DoNotOptimize(zelto::mcp::call_tool(
            ctx, "findings", {{"crawl_id", "big"}, {"check_id", check}, {"offset", 5000}}));
      },
      [&] {
        bare.run("SELECT key, value FROM settings", {});
        bare.run("SELECT count(*) FROM findings f  WHERE f.check_id=?", {check});
        bare.run(
            "SELECT f.check_id, f.url, f.evidence, f.severity FROM findings f  WHERE "
            "f.check_id=? ORDER BY f.check_id, f.url LIMIT ? OFFSET ?",
            {check}, {50, 5000});
        bare.run("SELECT check_id, title, acceptance, source FROM checks_run", {});
        bare.run(
            "SELECT f.check_id, count(*) FROM findings f  WHERE f.check_id=? GROUP BY f.check_id",
            {check});
      });
}

void BM_pages(benchmark::State& state) {
  zelto::mcp::Context ctx = context();
  Bare bare;
  // Matches pages 12, 120-129, 1200-1299 and so on up to 120000-129999: 1 + 10 + 100 + 1,000 +
  // 10,000 = 11,111 pages, more than the limit of 500.
  const std::string prefix = "https://big.test/p/12";
  compare(
      state,
      [&] {
        benchmark::DoNotOptimize(zelto::mcp::call_tool(
            ctx, "pages", {{"crawl_id", "big"}, {"path_prefix", "/p/12"}, {"limit", 500}}));
      },
      [&] {
        bare.run("SELECT key, value FROM settings", {});
        // The prefix is bound twice, once for its length and once for the comparison. Because
        // substr wraps the column, the key on url can't narrow the search.
        const std::string where =
            " WHERE r.content_type LIKE 'text/html%' AND substr(r.url,1,length(?))=?";
        bare.run("SELECT count(*) FROM responses r " + where, {prefix, prefix});
        // The inner count runs per page listed and relies on the links_dst index; without it each
        // count would read the whole links table.
        bare.run(
            "SELECT r.url, r.status, r.title, r.canonical, r.robots, r.h1, r.size, (SELECT "
            "count(*) FROM links l WHERE l.dst=r.url AND l.rel='') FROM responses r " +
                where + " ORDER BY r.url LIMIT ? OFFSET ?",
            {prefix, prefix}, {500, 0});
      });
}

void BM_page(benchmark::State& state) {
  zelto::mcp::Context ctx = context();
  Bare bare;
  const std::string url = url_of(424242);
  compare(
      state,
      [&] {
        benchmark::DoNotOptimize(
            zelto::mcp::call_tool(ctx, "page", {{"crawl_id", "big"}, {"url", url}}));
      },
      [&] {
        bare.run(
            "SELECT url,status,content_type,size,ms,redirect_to,title,description,canonical,"
            "robots,h1 FROM responses WHERE url=?",
            {url});
        bare.run("SELECT kind, depth, state, reason FROM urls WHERE url=?", {url});
        bare.run("SELECT key, value FROM settings", {});
        bare.run("SELECT count(*) FROM links WHERE dst=? AND rel=''", {url});
        bare.run("SELECT src, anchor FROM links WHERE dst=? AND rel='' LIMIT 10", {url});
        // make_crawl puts no index on src, so this count reads through all the links, unlike the
        // two dst lookups above.
        bare.run("SELECT count(*) FROM links WHERE src=?", {url});
        bare.run("SELECT check_id, evidence, severity FROM findings WHERE url=?", {url});
      });
}

// UseManualTime is what makes the time set in compare() count. An even number of iterations lets
// each side go first equally often, here twice.
BENCHMARK(BM_findings)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_pages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_page)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace
