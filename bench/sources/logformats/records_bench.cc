// A generated combined log of 2,000,000 lines read as records, against a
// bare line-by-line read of the same file and against mawk counting its
// lines and status codes (mawk '{n++; s[$9]++}'), in the same run: the
// reader's cost beyond reading lines is the match, the time stamp and the
// record it builds. BM_AgainstMawk gives both speeds and their ratio.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "sources/logformats/zelto_logformats.h"

namespace {

constexpr int kLines = 2000000;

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

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// The fastest of a few runs of each, mawk and the record stream, in turn.
void BM_AgainstMawk(benchmark::State& state) {
  const auto& path = log_file();
  if (std::system("command -v mawk >/dev/null") != 0) {
    state.SkipWithError("mawk is not installed");
    return;
  }
  const std::string awk =
      "mawk '{n++; s[$9]++} END {print n > \"/dev/null\"}' '" + path.string() + "'";
  double best_awk = 0, best_records = 0;
  for (auto _ : state) {
    auto t = std::chrono::steady_clock::now();
    if (std::system(awk.c_str()) != 0) state.SkipWithError("mawk failed");
    double a = seconds_since(t);
    t = std::chrono::steady_clock::now();
    zelto::logformats::Stats stats;
    zelto::logformats::Records reader(path, stats);
    zelto::logformats::Record r;
    std::size_t n = 0;
    while (reader.next(r)) n += r.status;
    benchmark::DoNotOptimize(n);
    double b = seconds_since(t);
    best_awk = best_awk == 0 ? a : std::min(best_awk, a);
    best_records = best_records == 0 ? b : std::min(best_records, b);
    state.SetIterationTime(b);
  }
  state.counters["mawk_lines_per_s"] = kLines / best_awk;
  state.counters["records_lines_per_s"] = kLines / best_records;
  state.counters["ratio_to_mawk"] = best_awk / best_records;
}
BENCHMARK(BM_AgainstMawk)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

struct Cleanup {
  ~Cleanup() {
    std::error_code ec;
    if (!made.empty()) std::filesystem::remove(made, ec);
  }
} cleanup;

}  // namespace
