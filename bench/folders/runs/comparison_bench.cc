// Naming each crawl's comparison base as the run list does (every crawl of
// a site against all the site's crawls, runs::comparison_base), over 1,000
// crawl entries of one site (whole crawls, stopped ones, samples and a
// crawl whose rendering Chrome gave up on), against a bare scan that reads
// each pair's start time and nothing else in the same run: the floor of any
// rule that sets each crawl against the others. The figure that matters is
// the ratio.
//
//   build/bench/zelto_comparison_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <string>

#include "core/json.h"
#include "folders/runs/runs.h"

namespace {

using zelto::Json;

constexpr int CRAWLS = 1000;

// The site's crawls, newest first, as the run list holds them.
Json site_crawls() {
  Json crawls = Json::array();
  for (int i = CRAWLS; i > 0; --i) {
    Json c = {{"run", "example.com-" + std::to_string(i)},
              {"host", "example.com"},
              {"kind", i % 7 == 0 ? "sample" : "crawl"},
              {"state", i % 5 == 0 ? "stopped" : "done"},
              {"whole", i % 5 != 0},
              {"checks_ran", true},
              {"urls", 1000},
              {"left", i % 5 == 0 ? 10 : 0},
              {"started_at", 1.79e9 + i * 3600.0}};
    if (i % 11 == 0) c["render"] = {{"done", 90}, {"gave_up", 2}};
    crawls.push_back(std::move(c));
  }
  return crawls;
}

void BM_NameComparisonBases(benchmark::State& state) {
  const Json crawls = site_crawls();
  for (auto _ : state) {
    int named = 0;
    for (const Json& c : crawls) named += zelto::runs::comparison_base(crawls, c).is_null() ? 0 : 1;
    benchmark::DoNotOptimize(named);
  }
}

void BM_ScanEveryPair(benchmark::State& state) {
  const Json crawls = site_crawls();
  for (auto _ : state) {
    double latest = 0;
    for (const Json& c : crawls) {
      const double mine = c["started_at"].get<double>();
      for (const Json& other : crawls) {
        const double t = other["started_at"].get<double>();
        if (t < mine && t > latest) latest = t;
      }
    }
    benchmark::DoNotOptimize(latest);
  }
}

}  // namespace

BENCHMARK(BM_NameComparisonBases)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanEveryPair)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
