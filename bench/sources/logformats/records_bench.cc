// A generated combined log read as records, against a bare line-by-line
// read of the same file in the same run: the reader's cost beyond reading
// lines is the pattern match, the time stamp and the record it builds.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "sources/logformats/zelto_logformats.h"

namespace {

constexpr int kLines = 200000;

std::filesystem::path made;  // removed when the benchmark ends

const std::filesystem::path& log_file() {
  static const std::filesystem::path path = [] {
    auto p = std::filesystem::temp_directory_path() /
             ("zelto-bench-access-" + std::to_string(::getpid()) + ".log");
    std::ofstream out(p, std::ios::binary);
    for (int i = 0; i < kLines; ++i) {
      out << "66.249.66." << i % 250 << " - - [02/Jan/2024:03:" << (i / 60) % 60 / 10
          << (i / 60) % 10 << ":" << i % 60 / 10 << i % 10 << " +0000] \"GET /section/" << i % 997
          << "?page=" << i % 7 << " HTTP/1.1\" " << (i % 13 ? 200 : 404) << " " << 512 + i % 4096
          << " \"-\" \"Mozilla/5.0 (compatible; Googlebot/2.1; "
             "+http://www.google.com/bot.html)\"\n";
    }
    made = p;
    return p;
  }();
  return path;
}

void BM_BareLines(benchmark::State& state) {
  const auto& path = log_file();
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::size_t n = 0;
    while (std::getline(in, line)) n += line.size() > 0;
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_BareLines)->Unit(benchmark::kMillisecond);

void BM_Records(benchmark::State& state) {
  const auto& path = log_file();
  for (auto _ : state) {
    zelto::logformats::Stats stats;
    zelto::logformats::Records reader(path, stats);
    zelto::logformats::Record r;
    std::size_t n = 0;
    while (reader.next(r)) n += r.status;
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_Records)->Unit(benchmark::kMillisecond);

struct Cleanup {
  ~Cleanup() {
    std::error_code ec;
    if (!made.empty()) std::filesystem::remove(made, ec);
  }
} cleanup;

}  // namespace
