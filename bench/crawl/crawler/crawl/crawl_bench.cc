// Whole crawls of generated sites on loopback, at a rate high enough not to
// limit: pages per second and the crawl process's peak resident memory.
// The two sizes show whether memory stays flat as the queue grows.
//
//   build/bench/crawl_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/run_child.h"
#include "core/sqlite.h"
#include "fixture_server.h"

namespace {

namespace fs = std::filesystem;

using zelto::bench::run_child;

fs::path site_of(long pages) {
  fs::path dir = fs::temp_directory_path() / ("zelto-crawl-bench-site-" + std::to_string(pages));
  if (!fs::exists(dir / "index.html")) {
    fs::remove_all(dir);
    run_child({ZELTO_GENSITE, "--pages", std::to_string(pages), "--out", dir.string()});
  }
  return dir;
}

void BM_CrawlGeneratedSite(benchmark::State& state) {
  const long pages = state.range(0);
  // Enough threads that kept-alive connections never wait for one.
  zelto::testkit::ServerOptions options;
  options.threads = 64;
  zelto::testkit::FixtureServer server(options);
  server.serve_folder(site_of(pages));
  fs::path out =
      fs::temp_directory_path() / ("zelto-crawl-bench-run-" + std::to_string(::getpid()));
  double fetched = 0, seconds = 0, peak_kb = 0, cpu = 0;
  for (auto _ : state) {
    fs::remove_all(out);
    const zelto::bench::Ran ran =
        run_child({(fs::path(ZELTO_ENGINE_DIR) / "app" / "bridge").string(), "-m", "zelto_crawl",
                   server.url("/"), out.string(), "--rps", "100000"});
    seconds = ran.seconds;
    if (ran.status != 0) {
      state.SkipWithError("the crawl failed");
      return;
    }
    zelto::sql::Db db(out / "crawl.sqlite");
    fetched = static_cast<double>(
        db.scalar("SELECT count(*) FROM urls WHERE kind='html' AND state='fetched'").as_int());
    peak_kb = static_cast<double>(ran.peak_kb);
    cpu = ran.cpu_seconds;
  }
  fs::remove_all(out);
  state.counters["pages"] = fetched;
  state.counters["pages_per_s"] = fetched / seconds;
  // Pages per second of the crawl's own processor time: what the crawler
  // could do were no answer ever waited for.
  state.counters["pages_per_cpu_s"] = fetched / cpu;
  state.counters["peak_rss_MB"] = peak_kb / 1024.0;
}

BENCHMARK(BM_CrawlGeneratedSite)
    ->Arg(2500)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
