// A log analysis of a site whose verified bots asked for N of its crawled
// pages, at N = 10,000 and 100,000: the record's figures of each URL
// ("per_url", one member a URL) grow with the URLs, so 10 times the URLs
// should cost about 10 times the time (a record that looks each URL up from
// its first member costs 100 times). In the same run, BM_BareLines reads the
// same log line by line (the floor of any reader) and BM_ReadRecord reads
// back the logs.json the analysis wrote, as the log checks and the window do.
// Figures before and after: record_bench.md.
//
//   build/bench/zelto_logs_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../../../tests/kit/bot_lists.h"
#include "core/files.h"
#include "core/json.h"
#include "core/sqlite.h"
#include "sources/logs/logs.h"

namespace {

namespace fs = std::filesystem;

// The bench's folder, with the bots' published lists the analysis reads.
fs::path made_root() {
  fs::path p = fs::temp_directory_path() / ("zelto-logs-bench-" + std::to_string(::getpid()));
  fs::create_directories(p);
  zelto::testkit::write_bot_lists(p / "lists");
  ::setenv("ZELTO_RANGES_DIR", (p / "lists").c_str(), 1);
  return p;
}

const fs::path kRoot = made_root();

// Removes the folder when the benchmark ends (made after kRoot, so gone
// before it).
struct Removed {
  ~Removed() {
    std::error_code ec;
    fs::remove_all(kRoot, ec);
  }
} removed;

std::string page(long i) {
  return "/page-" + std::to_string(i);
}

// A crawl of n HTML pages and a log of Googlebot asking for each (from an
// address on its published list), then Bingbot for every other; made once
// per size.
fs::path crawl_and_log(long n) {
  const fs::path dir = kRoot / std::to_string(n);
  if (fs::exists(dir / "access.log")) return dir;
  fs::create_directories(dir / "run");
  {
    zelto::sql::Db db(dir / "run" / "crawl.sqlite");
    db.script(
        "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT);"
        "CREATE TABLE responses(url TEXT, status INTEGER, content_type TEXT);"
        "CREATE TABLE links(src TEXT, dst TEXT);"
        "INSERT INTO settings VALUES('start', 'https://www.example.com/')");
    for (long i = 0; i < n; ++i) {
      db.execute("INSERT INTO responses VALUES(?, 200, 'text/html')",
                 {"https://www.example.com" + page(i)});
    }
    db.commit();
  }
  std::ofstream log(dir / "access.log", std::ios::binary);
  auto line = [&](const char* ip, long i, const char* ua) {
    log << ip << " - - [04/Mar/2025:0" << (i % 10) << ":00:00 +0000] \"GET " << page(i)
        << " HTTP/1.1\" 200 512 \"-\" \"" << ua << "\"\n";
  };
  for (long i = 0; i < n; ++i) line("66.249.66.1", i, "Mozilla/5.0 (compatible; Googlebot/2.1)");
  for (long i = 0; i < n; i += 2) line("157.55.39.1", i, "Mozilla/5.0 (compatible; bingbot/2.0)");
  return dir;
}

void BM_Analyse(benchmark::State& state) {
  const fs::path dir = crawl_and_log(state.range(0));
  for (auto _ : state) {
    zelto::Json summary =
        zelto::logs::analyse(dir / "run", dir / "access.log", {.say = [](const std::string&) {}});
    benchmark::DoNotOptimize(summary);
  }
  state.counters["urls"] = static_cast<double>(state.range(0));
  state.SetComplexityN(state.range(0));
}

void BM_BareLines(benchmark::State& state) {
  const fs::path dir = crawl_and_log(state.range(0));
  for (auto _ : state) {
    std::ifstream in(dir / "access.log", std::ios::binary);
    std::string line;
    long lines = 0;
    while (std::getline(in, line)) ++lines;
    benchmark::DoNotOptimize(lines);
  }
  state.SetComplexityN(state.range(0));
}

void BM_ReadRecord(benchmark::State& state) {
  const fs::path dir = crawl_and_log(state.range(0));
  if (!fs::exists(dir / "run" / "logs.json")) {
    zelto::logs::analyse(dir / "run", dir / "access.log", {.say = [](const std::string&) {}});
  }
  const std::string text = zelto::read_file(dir / "run" / "logs.json");
  for (auto _ : state) benchmark::DoNotOptimize(zelto::loads(text));
  state.counters["bytes"] = static_cast<double>(text.size());
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_Analyse)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_BareLines)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ReadRecord)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
