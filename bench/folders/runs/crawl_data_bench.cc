// crawl-data of a crawled 100,000-page generated site, as the window asks
// it (one engine host process writing the whole answer), against the
// sqlite3 shell writing the same rows as JSON ("sqlite3 -json") in the same
// run: once with the same link counts computed in SQL (ratio), once as the
// bare stored rows without any counting (ratio_plain, the floor). The
// figures that matter are the ratios; they should stay within 2.
//
// The site and its crawl are made once and kept in the temporary folder
// (zelto-runs-bench-*), so later runs measure only the reading.
//
//   build/bench/zelto_runs_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/run_child.h"
#include "core/sqlite.h"
#include "fixture_server.h"
#include "folders/runs/runs.h"

namespace {

namespace fs = std::filesystem;

constexpr long PAGES = 100000;

// The program's run time; its exit status in `status`.
double seconds_running(std::vector<std::string> words, const std::vector<std::string>& env,
                       int* status) {
  zelto::bench::Ran r = zelto::bench::run_child(std::move(words), env);
  *status = r.status;
  return r.seconds;
}

fs::path bench_root() {
  return fs::temp_directory_path() / ("zelto-runs-bench-" + std::to_string(PAGES));
}

// The runs folder holding the crawl "site", crawled on first use.
fs::path crawled_runs() {
  fs::path root = bench_root(), site = root / "site", runs = root / "runs";
  if (fs::exists(runs / "site" / "checks_progress.json")) return runs;
  fs::remove_all(root);
  fs::create_directories(runs);
  zelto::bench::run_child(
      {ZELTO_GENSITE, "--pages", std::to_string(PAGES), "--out", site.string()});
  zelto::testkit::ServerOptions options;
  options.threads = 64;
  options.record = false;
  zelto::testkit::FixtureServer server(options);
  server.serve_folder(site);
  const std::string bridge = (fs::path(ZELTO_ENGINE_DIR) / "app" / "bridge").string();
  zelto::bench::run_child(
      {bridge, "-m", "zelto_crawl", server.url("/"), (runs / "site").string(), "--rps", "100000"});
  // The checks leave their tables (findings, checks_run) as a crawl job does.
  zelto::bench::run_child({bridge, "recheck", "site"}, {"ZELTO_RUNS=" + runs.string(),
                                                        "ZELTO_DATA=" + (root / "data").string()});
  return runs;
}

void BM_CrawlDataAgainstSqlite3Json(benchmark::State& state) {
  fs::path runs = crawled_runs();
  fs::path db_file = runs / "site" / "crawl.sqlite";
  std::string queries;
  for (const std::string& q : zelto::runs::crawl_data_queries()) queries += q + ";\n";
  long long pages = 0;
  {
    zelto::sql::Db db(db_file);
    pages = db.scalar("SELECT count(*) FROM responses").as_int();
  }
  if (pages < PAGES) {
    state.SkipWithError("the generated site was not crawled whole");
    return;
  }
  const std::string bridge = (fs::path(ZELTO_ENGINE_DIR) / "app" / "bridge").string();
  const std::vector<std::string> env = {"ZELTO_RUNS=" + runs.string(),
                                        "ZELTO_DATA=" + (bench_root() / "data").string()};
  const std::string plain =
      "SELECT * FROM responses; SELECT * FROM findings; SELECT * FROM checks_run;";
  double ours = 0, bare = 0, floor = 0;
  for (auto _ : state) {
    int status = 0;
    ours += seconds_running({bridge, "crawl-data", "site"}, env, &status);
    if (status != 0) {
      state.SkipWithError("crawl-data failed");
      return;
    }
    bare +=
        seconds_running({"sqlite3", "-json", "-readonly", db_file.string(), queries}, {}, &status);
    if (status != 0) {
      state.SkipWithError("sqlite3 -json failed");
      return;
    }
    floor +=
        seconds_running({"sqlite3", "-json", "-readonly", db_file.string(), plain}, {}, &status);
  }
  double n = static_cast<double>(state.iterations());
  state.counters["rows"] = static_cast<double>(pages);
  state.counters["crawl_data_s"] = ours / n;
  state.counters["sqlite3_json_s"] = bare / n;
  state.counters["ratio"] = ours / bare;
  state.counters["sqlite3_plain_s"] = floor / n;
  state.counters["ratio_plain"] = ours / floor;
}

BENCHMARK(BM_CrawlDataAgainstSqlite3Json)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
