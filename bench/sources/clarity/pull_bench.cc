// Run one size per process for a true peak:
//   zelto_clarity_bench --benchmark_filter='PullAndCrawlWriter/5000/28/'
//   zelto_clarity_bench --benchmark_filter='PullAndCrawlWriter/50000/7/'
// (pages, then day files). The pull keeps the fullest day the service
// sends (1,000 rows a metric) and the crawl writer writes the window of the
// day files; the peak should stay flat in both pages and days, as the
// window's merge is kept on disk. PullOfRows hands the pull answers of more
// rows than the service sends, to show how its memory grows with them.
// The day files are made by the first run and kept in the temporary folder
// as clarity-bench-<pid>-<n>-<days>; remove them after.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/files.h"
#include "core/sqlite.h"
#include "sources/clarity/clarity.h"

namespace fs = std::filesystem;
using zelto::Json;

namespace {

const char* HOST = "bench.example";
// The most rows the service answers for one metric.
constexpr int SERVICE_ROWS = 1000;

std::string page(int i) {
  return "https://bench.example/section-" + std::to_string(i % 97) + "/page-" + std::to_string(i);
}

// A live insights answer of n pages in two blocks, as the service sends it.
std::string answer(int n) {
  std::string traffic, rage;
  for (int i = 0; i < n; ++i) {
    std::string url = page(i);
    traffic += (i ? ", " : "") + std::string("{\"URL\": \"") + url +
               "\", \"totalSessionCount\": \"" + std::to_string(30 + i % 500) +
               "\", \"distantUserCount\": \"" + std::to_string(20 + i % 400) + "\"}";
    rage += (i ? ", " : "") + std::string("{\"URL\": \"") + url + "\", \"subTotal\": \"" +
            std::to_string(i % 7) +
            "\", \"sessionsWithMetricPercentage\": " + std::to_string((i % 90) / 10.0) + "}";
  }
  return "[{\"metricName\": \"Traffic\", \"information\": [" + traffic +
         "]}, {\"metricName\": \"RageClickCount\", \"information\": [" + rage + "]}]";
}

// The day files of a site of n pages, written once per size.
fs::path archive_of(int n, int days) {
  fs::path data = fs::temp_directory_path() / ("clarity-bench-" + std::to_string(getpid()) + "-" +
                                               std::to_string(n) + "-" + std::to_string(days));
  fs::path dir = data / "clarity" / HOST;
  if (fs::exists(dir)) return data;
  fs::create_directories(dir);
  for (int d = 1; d <= days; ++d) {
    char date[32];
    std::snprintf(date, sizeof date, "2026-11-%02d", d);
    std::string pages;
    for (int i = 0; i < n; ++i) {
      pages += (i ? ", \"" : "\"") + page(i) +
               "\": {\"sessions\": " + std::to_string(30.0 + (i + d) % 500) +
               ", \"users\": 20.0, \"rage\": " + std::to_string((i % 7) * 1.0) +
               ", \"dead\": 1.0, \"scroll\": " + std::to_string(10.0 + i % 80) +
               ", \"rage_pct\": 2.5}";
    }
    std::ofstream(dir / (std::string(date) + ".json"))
        << "{\"date\": \"" << date << "\", \"days\": 1, \"pulled_at\": 0, \"source\": \"api\", "
        << "\"pages\": {" << pages << "}, \"devices\": {}, \"fields\": {}, \"rows\": " << n
        << ", \"capped\": false}";
  }
  return data;
}

// Peak resident memory since the last reset, in MB.
double status_mb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(field)) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

double peak_mb() {
  return status_mb("VmHWM:");
}

void reset_peak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// Keeps one day's answer as the pull does; gives the peak of the keeping.
double keep_day(const Json& day) {
  Json kept = zelto::clarity::keep("other.example", day, 1);
  benchmark::DoNotOptimize(kept);
  return peak_mb();
}

void PullAndCrawlWriter(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  int days = static_cast<int>(state.range(1));
  fs::path data = archive_of(n, days);
  setenv("ZELTO_DATA", data.c_str(), 1);
  Json day = zelto::loads(answer(SERVICE_ROWS));
  malloc_trim(0);
  reset_peak();
  double base = status_mb("VmRSS:"), pull_peak = 0, window_base = 0;
  for (auto _ : state) {
    pull_peak = keep_day(day);
    malloc_trim(0);
    reset_peak();
    window_base = status_mb("VmRSS:");
    zelto::sql::Db db(data / "crawl.sqlite");
    Json facts = zelto::clarity::write_window(db, HOST);
    db.commit();
    benchmark::DoNotOptimize(facts);
  }
  state.counters["base_rss_mb"] = base;
  state.counters["pull_rise_mb"] = pull_peak - base;
  state.counters["window_rise_mb"] = peak_mb() - window_base;
  state.counters["peak_rss_mb"] = std::max(pull_peak, peak_mb());
  state.counters["pages"] = n;
  state.counters["days"] = days;
}

// The pull handed an answer of n rows a metric.
void PullOfRows(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  fs::path data = fs::temp_directory_path() /
                  ("clarity-bench-" + std::to_string(getpid()) + "-rows-" + std::to_string(n));
  setenv("ZELTO_DATA", data.c_str(), 1);
  Json day = zelto::loads(answer(n));
  malloc_trim(0);
  reset_peak();
  double base = status_mb("VmRSS:"), pull_peak = 0;
  for (auto _ : state) pull_peak = keep_day(day);
  fs::remove_all(data);
  state.counters["base_rss_mb"] = base;
  state.counters["pull_rise_mb"] = pull_peak - base;
  state.counters["rows"] = n;
}

void NlohmannAlone(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  int days = static_cast<int>(state.range(1));
  fs::path data = archive_of(n, days);
  std::string text = answer(SERVICE_ROWS);
  malloc_trim(0);
  reset_peak();
  double base = status_mb("VmRSS:");
  for (auto _ : state) {
    auto a = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(a);
    for (const auto& f : fs::directory_iterator(data / "clarity" / HOST)) {
      std::ifstream in(f.path());
      auto j = nlohmann::json::parse(in);
      benchmark::DoNotOptimize(j);
    }
  }
  state.counters["base_rss_mb"] = base;
  state.counters["peak_rss_mb"] = peak_mb();
  state.counters["pages"] = n;
  state.counters["days"] = days;
}

}  // namespace

// (pages, day files): the page counts at a full window, then the day counts.
void Sizes(benchmark::internal::Benchmark* b) {
  for (auto [pages, days] :
       {std::pair{1000, 28}, {5000, 28}, {20000, 28}, {50000, 28}, {50000, 7}, {50000, 14}}) {
    b->Args({pages, days});
  }
}

BENCHMARK(PullAndCrawlWriter)->Apply(Sizes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(NlohmannAlone)->Apply(Sizes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PullOfRows)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
