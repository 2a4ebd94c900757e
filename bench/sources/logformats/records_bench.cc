// A generated combined log of 2,000,000 lines read as records, against a
// bare line-by-line read of the same file and against mawk counting its
// lines and status codes (mawk '{n++; s[$9]++}'), in the same run: the
// reader's cost beyond reading lines is the match, the time stamp and the
// record it builds. BM_AgainstMawk gives both speeds and their ratio.
// BM_GzipAgainstPlain reads the same lines from a gzip file and from the
// plain one, in turn; BM_PeakMemory reads a 0.4 GB and a 4 GB log, each in
// a child process, and compares their peak resident sizes.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sources/logformats/logformats.h"

namespace {

constexpr int kLines = 2000000;

std::vector<std::filesystem::path> made;  // removed when the benchmark ends

std::filesystem::path temp_path(const std::string& suffix) {
  auto p = std::filesystem::temp_directory_path() /
           ("zelto-bench-access-" + std::to_string(::getpid()) + suffix);
  made.push_back(p);
  return p;
}

// Line i of the generated log.
std::string log_line(long i) {
  std::ostringstream out;
  out << "66.249.66." << i % 250 << " - - [02/Jan/2024:03:" << (i / 60) % 60 / 10 << (i / 60) % 10
      << ":" << i % 60 / 10 << i % 10 << " +0000] \"GET /section/" << i % 997 << "?page=" << i % 7
      << " HTTP/1.1\" " << (i % 13 ? 200 : 404) << " " << 512 + i % 4096
      << " \"-\" \"Mozilla/5.0 (compatible; Googlebot/2.1; "
         "+http://www.google.com/bot.html)\"\n";
  return out.str();
}

const std::filesystem::path& log_file() {
  static const std::filesystem::path path = [] {
    auto p = temp_path(".log");
    std::ofstream out(p, std::ios::binary);
    for (int i = 0; i < kLines; ++i) out << log_line(i);
    return p;
  }();
  return path;
}

// The same lines gzip-compressed at gzip's default level.
const std::filesystem::path& gzip_file() {
  static const std::filesystem::path path = [] {
    auto p = temp_path(".log.gz");
    gzFile out = gzopen(p.c_str(), "wb6");
    for (int i = 0; i < kLines; ++i) {
      std::string line = log_line(i);
      gzwrite(out, line.data(), static_cast<unsigned>(line.size()));
    }
    gzclose(out);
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

// Every record of `path`; the sum of their statuses.
std::size_t read_all(const std::filesystem::path& path) {
  zelto::logformats::Stats stats;
  zelto::logformats::Records reader(path, stats);
  zelto::logformats::Record r;
  std::size_t n = 0;
  while (reader.next(r)) n += r.status;
  return n;
}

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

// The fastest of a few readings of each, the plain file and the gzip file,
// in turn; ratio_gzip_to_plain is plain time / gzip time (0.7 is asked).
void BM_GzipAgainstPlain(benchmark::State& state) {
  const auto& plain = log_file();
  const auto& gzip = gzip_file();
  double best_plain = 0, best_gzip = 0;
  for (auto _ : state) {
    auto t = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(read_all(plain));
    double a = seconds_since(t);
    t = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(read_all(gzip));
    double b = seconds_since(t);
    best_plain = best_plain == 0 ? a : std::min(best_plain, a);
    best_gzip = best_gzip == 0 ? b : std::min(best_gzip, b);
    state.SetIterationTime(b);
  }
  state.counters["plain_lines_per_s"] = kLines / best_plain;
  state.counters["gzip_lines_per_s"] = kLines / best_gzip;
  state.counters["ratio_gzip_to_plain"] = best_plain / best_gzip;
}
BENCHMARK(BM_GzipAgainstPlain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Appends generated lines to `path` until it holds `bytes`.
void grow_to(const std::filesystem::path& path, std::uintmax_t bytes, long& next_line) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  std::uintmax_t size = std::filesystem::exists(path) ? std::filesystem::file_size(path) : 0;
  while (size < bytes) {
    std::string line = log_line(next_line++);
    out << line;
    size += line.size();
  }
}

// The peak resident size, in KiB, of a child process reading `path` whole;
// -1 when the child failed or read no record.
long child_peak_kib(const std::filesystem::path& path) {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(read_all(path) > 0 ? 0 : 1);
  int status = 0;
  rusage ru{};
  if (pid < 0 || ::wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return -1;
  }
  return ru.ru_maxrss;
}

// One log grown from 0.4 GB to 4 GB, read in a child at each size;
// rss_ratio_4g_to_04g is the larger log's peak over the smaller's (at most
// 1.1 asked).
void BM_PeakMemory(benchmark::State& state) {
  long small = 0, large = 0;
  for (auto _ : state) {
    auto path = temp_path(".big.log");
    long next_line = 0;
    grow_to(path, 400'000'000, next_line);
    small = child_peak_kib(path);
    grow_to(path, 4'000'000'000, next_line);
    large = child_peak_kib(path);
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
  if (small <= 0 || large <= 0) {
    state.SkipWithError("a reading child failed");
    return;
  }
  state.counters["peak_kib_04g"] = static_cast<double>(small);
  state.counters["peak_kib_4g"] = static_cast<double>(large);
  state.counters["rss_ratio_4g_to_04g"] = static_cast<double>(large) / small;
}
BENCHMARK(BM_PeakMemory)->Unit(benchmark::kSecond)->Iterations(1);

struct Cleanup {
  ~Cleanup() {
    std::error_code ec;
    for (const auto& p : made) std::filesystem::remove(p, ec);
  }
} cleanup;

}  // namespace
