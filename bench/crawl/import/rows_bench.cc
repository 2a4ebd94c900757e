// Reading (and reading and storing) a 1,000,000-row export, against a bare pass that only
// reads, checks the encoding of and splits the same bytes into lines. Peak
// RSS is reported per run; run each benchmark alone (--benchmark_filter) for
// its own figure.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>

#include "core/files.h"
#include "core/json.h"
#include "core/text.h"
#include "crawl/import/import.h"

namespace {

const std::string& export_file() {
  static const std::string path = [] {
    std::string p = (std::filesystem::temp_directory_path() / "zelto-bench-export.csv").string();
    std::ofstream out(p, std::ios::binary);
    out << "Address,Status Code,Title 1,Word Count,Inlinks\r\n";
    for (int i = 0; i < 1000000; ++i) {
      out << "https://example.com/section/" << i << ",200,\"Page " << i << ", a title\","
          << 300 + i % 700 << "," << i % 50 << "\r\n";
    }
    return p;
  }();
  return path;
}

void report_rss(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_mib"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.counters["file_mib"] =
      static_cast<double>(std::filesystem::file_size(export_file())) / (1 << 20);
}

void BM_RawRowsMillion(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(zelto::import::raw_rows(export_file()).size());
  report_rss(state);
}
BENCHMARK(BM_RawRowsMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole import without grading: the generic reader, then storing the
// rows as a crawl folder (database, ledger.json, pages.csv).
void BM_ReadAndStoreMillion(benchmark::State& state) {
  std::filesystem::path out = std::filesystem::temp_directory_path() / "zelto-bench-import";
  for (auto _ : state) {
    std::filesystem::remove_all(out);
    zelto::import::ImportResult result =
        zelto::import::read_csv(export_file(), zelto::Json{{"_header", true}});
    benchmark::DoNotOptimize(
        zelto::import::store(result, out, "https://example.com/", export_file()));
  }
  std::filesystem::remove_all(out);
  report_rss(state);
}
BENCHMARK(BM_ReadAndStoreMillion)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_BareDecodeAndSplitLines(benchmark::State& state) {
  for (auto _ : state) {
    std::string bytes = zelto::read_file(export_file());
    benchmark::DoNotOptimize(zelto::is_valid_utf8(bytes));
    benchmark::DoNotOptimize(zelto::splitlines(bytes).size());
  }
  report_rss(state);
}
BENCHMARK(BM_BareDecodeAndSplitLines)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
