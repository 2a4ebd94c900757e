// 200 loopback pages rendered by the render job with --no-audit, against
// a plain playwright-core script doing the same loads and waits, in the
// same run, each a whole process that starts its own browser. The counter
// "ratio" is the job's time over the plain script's (held to at most 1.3).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "fixture_server.h"
#include "folders/paths/paths.h"

namespace {

namespace fs = std::filesystem;
using zelto::testkit::Answer;
using zelto::testkit::FixtureServer;

constexpr int kPages = 200;
// Passed to both commands, so the job and the plain script work with the same number of workers.
constexpr int kWorkers = 4;

// The links wrap round at the end: page 198 points to 199, 0, 1, 2 and 3, so no link leaves the
// served set. The data: icon spares a favicon request, while the stylesheet and script are fetched
// from the server.
std::string page(int i) {
  std::string links;
  for (int k = 1; k <= 5; ++k)
    links += "<a href=\"/p" + std::to_string((i + k) % kPages) + "\">next</a> ";
  return "<!doctype html><html lang=\"en\"><head><title>Page " + std::to_string(i) +
         "</title><link rel=icon href=\"data:,\"><link rel=stylesheet href=\"/site.css\"></head>"
         "<body><main><h1>Page " +
         std::to_string(i) + "</h1><p>Some text.</p>" + links +
         "<script src=\"/site.js\"></script></main></body></html>";
}

void exec(sqlite3* db, const std::string& sql) {
  sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

double run_ms(const std::string& cmd, std::string* out = nullptr) {
  auto t0 = std::chrono::steady_clock::now();
  // If popen gives null, the loop reads nothing, the text stays empty and pclose is not called.
  std::unique_ptr<FILE, int (*)(FILE*)> p(::popen(cmd.c_str(), "r"), ::pclose);
  std::string text;
  char buf[4096];
  while (p && std::fgets(buf, sizeof buf, p.get())) text += buf;
  if (out) *out = text;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Serves the pages and writes a small crawl folder once, then runs the two commands one after the
// other against the same live server. The server is a local, so it must outlive both runs.
void BM_RenderJobAgainstPlainPlaywright(benchmark::State& state) {
  FixtureServer server;
  for (int i = 0; i < kPages; ++i) server.answer("/p" + std::to_string(i), Answer::html(page(i)));
  Answer css = Answer::with_status(200, "main{color:#222}");
  // The pages have a doctype, and in standards mode a browser ignores a stylesheet sent under
  // another type.
  css.content_type = "text/css";
  server.answer("/site.css", css);
  // The script changes the title, so page 7 ends as "Page 7 ok" once it has run.
  Answer js = Answer::with_status(200, "document.title += ' ok';");
  js.content_type = "text/javascript";
  server.answer("/site.js", js);

  // The process id keeps two runs of this program at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("zelto-render-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir / "run");
  fs::path urls = dir / "urls.txt";
  {
    // The inner block closes the list before the commands start, so the plain script finds
    // urls.txt fully written.
    std::ofstream list(urls);
    sqlite3* db = nullptr;
    sqlite3_open((dir / "run" / "crawl.sqlite").c_str(), &db);
    exec(db,
         "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT);"
         "CREATE TABLE responses(url TEXT PRIMARY KEY, status INT, content_type TEXT);"
         "CREATE TABLE ledger_events(ts REAL, url TEXT, state TEXT, reason TEXT);");
    exec(db, "INSERT INTO settings VALUES('start', '" + server.url("/") + "')");
    for (int i = 0; i < kPages; ++i) {
      // The same address goes into the list for the plain script and into the crawl database for
      // the job.
      std::string u = server.url("/p" + std::to_string(i));
      list << u << "\n";
      exec(db, "INSERT INTO responses VALUES('" + u + "', 200, 'text/html')");
    }
    sqlite3_close(db);
  }
  const std::string bridge = std::string(ZELTO_ENGINE_DIR) + "/app/bridge";
  const std::string job = "ZELTO_DATA='" + (dir / "data").string() + "' ZELTO_SECRETS_FILE=1 '" +
                          bridge + "' -m zelto_render '" + (dir / "run").string() +
                          "' --rps 1000 --no-audit --workers " + std::to_string(kWorkers) +
                          " >/dev/null";
  // ZELTO_SOURCE_DIR is joined to its neighbours as a string literal, so it must be defined as
  // one. The single quotes keep a path with spaces as one shell argument.
  const std::string plain = "node '" ZELTO_SOURCE_DIR "/bench/crawl/render/plain_render.js' '" +
                            std::string(ZELTO_ENGINE_DIR) + "/app/browser/node_modules' '" +
                            urls.string() + "' " + std::to_string(kWorkers) + " '" +
                            zelto::paths::chrome_path().value_or("/usr/bin/chromium") + "'";
  double job_ms = 0, plain_ms = 0;
  for (auto _ : state) {
    sqlite3* db = nullptr;
    sqlite3_open((dir / "run" / "crawl.sqlite").c_str(), &db);
    // Clears what an earlier pass left; the setup above makes no such table, hence IF EXISTS.
    exec(db, "DROP TABLE IF EXISTS rendered");
    sqlite3_close(db);
    // Both whole processes, each starting its own browser.
    job_ms = run_ms(job);
    std::string said;
    plain_ms = run_ms(plain, &said);
    // Empty output is the sign of failure here, as the exit status is not looked at. The call
    // marks the run as failed but does not leave the loop body.
    if (said.empty()) state.SkipWithError("the plain playwright-core script did not run");
    state.SetIterationTime(job_ms / 1000);
  }
  state.counters["job_s"] = job_ms / 1000;
  state.counters["plain_s"] = plain_ms / 1000;
  // 26,000 ms against 20,000 ms gives 1.3; a zero divisor gives 0.
  state.counters["ratio"] = plain_ms > 0 ? job_ms / plain_ms : 0;
  fs::remove_all(dir);
}

// Manual time makes the library report the value set in the loop; otherwise the plain script's run
// would be counted too.
BENCHMARK(BM_RenderJobAgainstPlainPlaywright)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
