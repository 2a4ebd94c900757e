// Writing a share file of a big run folder against the plain pipeline
// `tar -cf - . | zstd -3 -T0` over the same folder, in the same run: the
// throughput of each (bytes of the run folder a second, best of three, the
// page cache warm for both), their ratio, and the peak RSS of the engine
// host writing the file.
//
// The folder (about 2 GB, in a temporary folder, removed at the end):
// a body store of incompressible bytes (as a real one is: zstd frames), a
// crawl database of page rows, a pages.csv and a folder of tickets.
//
//   ZELTO_SHARE_BENCH_GB   size of the folder in GB (default 2; at most 2.5,
//                          so that folder, snapshot and outputs stay under 5 GB)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/run_child.h"
#include "core/sqlite.h"

namespace fs = std::filesystem;

namespace {

void random_file(const fs::path& p, std::uint64_t bytes, std::uint64_t seed) {
  std::ofstream out(p, std::ios::binary);
  std::mt19937_64 rng(seed);
  std::vector<std::uint64_t> block(1 << 17);
  for (std::uint64_t done = 0; done < bytes; done += block.size() * 8) {
    for (auto& w : block) w = rng();
    out.write(
        reinterpret_cast<const char*>(block.data()),
        static_cast<std::streamsize>(std::min<std::uint64_t>(bytes - done, block.size() * 8)));
  }
}

std::string page_text(std::mt19937_64& rng, std::size_t n) {
  static const char* WORDS[] = {"shop ",
                                "price ",
                                "garden ",
                                "chair ",
                                "<div class=\"card\">",
                                "</div>",
                                "delivery ",
                                "table ",
                                "https://shop.test/p/",
                                "reviews "};
  std::string s;
  while (s.size() < n) s += WORDS[rng() % 10], s += std::to_string(rng() % 10000);
  return s;
}

void make_folder(const fs::path& run, std::uint64_t bytes) {
  fs::create_directories(run / "tickets");
  random_file(run / "bodies.zst", bytes * 6 / 10, 1);
  std::mt19937_64 rng(2);
  {
    zelto::sql::Db db(run / "crawl.sqlite");
    db.script(
        "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
        "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT);"
        "CREATE TABLE urls(url TEXT PRIMARY KEY, state TEXT, title TEXT, body TEXT);"
        "INSERT INTO settings VALUES('start', 'https://shop.test/');"
        "INSERT INTO settings VALUES('started_at', '1700000000');");
    const std::uint64_t rows = bytes * 2 / 10 / 2600;
    for (std::uint64_t i = 0; i < rows; ++i)
      db.execute(
          "INSERT INTO urls VALUES(?, 'done', ?, ?)",
          {"https://shop.test/p/" + std::to_string(i), page_text(rng, 60), page_text(rng, 2000)});
    db.commit();
  }
  {
    std::ofstream csv(run / "pages.csv");
    const std::uint64_t want = bytes / 10;
    for (std::uint64_t n = 0; n < want;) {
      std::string line =
          "https://shop.test/p/" + std::to_string(n) + ",200," + page_text(rng, 200) + "\n";
      csv << line;
      n += line.size();
    }
  }
  for (int i = 0; i < 100; ++i) {
    std::ofstream t(run / "tickets" / ("t" + std::to_string(i) + ".md"));
    t << page_text(rng, static_cast<std::size_t>(bytes / 10 / 100));
  }
  std::ofstream(run / "ledger.json") << "{\"mode\": \"crawl\"}\n";
}

std::uint64_t folder_bytes(const fs::path& dir) {
  std::uint64_t n = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) n += e.file_size();
  return n;
}

void BM_MakeAgainstTarZstd(benchmark::State& state) {
  const char* gb = std::getenv("ZELTO_SHARE_BENCH_GB");
  const double size_gb = std::min(2.5, gb ? std::atof(gb) : 2.0);
  const fs::path root =
      fs::temp_directory_path() / ("zelto-share-bench-" + std::to_string(::getpid()));
  fs::remove_all(root);
  const fs::path runs = root / "runs", run = runs / "big";
  make_folder(run, static_cast<std::uint64_t>(size_gb * 1e9));
  const std::uint64_t bytes = folder_bytes(run);
  std::system(("cat " + (run / "*").string() + " " + (run / "tickets/*").string() + " > /dev/null")
                  .c_str());
  const std::string bridge = std::string(ZELTO_ENGINE_DIR) + "/app/bridge";
  const fs::path ours = root / "ours.zelto", peer = root / "peer.tar.zst";
  const std::vector<std::string> env = {"ZELTO_RUNS=" + runs.string(),
                                        "ZELTO_DATA=" + (root / "data").string(),
                                        "TMPDIR=" + root.string()};
  double best_ours = 1e18, best_peer = 1e18, peak = 0;
  for (auto _ : state) {
    for (int round = 0; round < 3; ++round) {
      const zelto::bench::Ran p = zelto::bench::run_child(
          {"sh", "-c",
           "tar -cf - -C '" + run.string() + "' . | zstd -3 -T0 -q -f -o '" + peer.string() + "'"},
          {});
      fs::remove(peer);
      const zelto::bench::Ran o = zelto::bench::run_child(
          {bridge, "-m", "zelto_share", "make", ours.string(), "--run", "big"}, env);
      fs::remove(ours);
      if (p.status != 0 || o.status != 0) {
        state.SkipWithError("a writer failed");
        break;
      }
      best_peer = std::min(best_peer, p.seconds);
      best_ours = std::min(best_ours, o.seconds);
      peak = std::max(peak, static_cast<double>(o.peak_kb) / 1024.0);
    }
  }
  const double mb = static_cast<double>(bytes) / 1e6;
  state.counters["folder_MB"] = mb;
  state.counters["ours_MBps"] = mb / best_ours;
  state.counters["tar_zstd_MBps"] = mb / best_peer;
  state.counters["throughput_ratio"] = best_peer / best_ours;
  state.counters["peak_rss_MiB"] = peak;
  fs::remove_all(root);
}

BENCHMARK(BM_MakeAgainstTarZstd)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
