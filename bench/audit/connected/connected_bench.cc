// The connected-data group's run over a stored crawl of 100,000 pages with
// 2,000 Bing grounding queries (the only connected source, so the work is
// TE-006's title matching and the other Bing checks), against the floor:
// the same crawl's source rows and page titles read alone. The counter
// "ratio" is the group's time over the floor's, measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "audit/groups/connected/connected.h"
#include "common/stored_pages.h"
#include "core/json.h"
#include "crawl/stored_crawl/stored_crawl.h"

namespace {

namespace fs = std::filesystem;
using namespace zelto;

constexpr int kPages = 100000;
constexpr int kQueries = 2000;

// Titles and queries of two to six words out of 2,000, a few of them far
// more common than the rest, as in a shop's titles.
constexpr int kVocabulary = 2000;

std::string words(std::mt19937& rng, int n) {
  std::uniform_int_distribution<int> common(0, 9), any(0, kVocabulary - 1), coin(0, 3);
  std::string out;
  for (int i = 0; i < n; ++i) {
    int w = coin(rng) == 0 ? common(rng) : any(rng);
    out += (i ? " " : "") + std::string("w") + std::to_string(w);
  }
  return out;
}

// The stored crawl's folder, removed when the benchmark ends.
struct Scratch {
  fs::path dir;
  ~Scratch() { fs::remove_all(dir); }
};

const fs::path& stored_run() {
  static Scratch scratch;
  static const fs::path run = [] {
    fs::path dir =
        fs::temp_directory_path() / ("zelto-connected-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    crawl::Store st(dir / "crawl.sqlite");
    bench::store_pages(st, kPages, [](int) { return std::string("<title>t</title>"); });
    std::mt19937 rng(64);
    std::uniform_int_distribution<int> length(2, 6), page(0, kPages - 1);
    for (int i = 0; i < kPages; ++i) {
      st.db.execute("UPDATE responses SET title=? WHERE url=?",
                    {words(rng, length(rng)), "https://bench.test/p" + std::to_string(i)});
    }
    st.db.execute(
        "CREATE TABLE IF NOT EXISTS source_rows(source TEXT, kind TEXT, key TEXT, data TEXT, "
        "fetched_at REAL)");
    for (int q = 0; q < kQueries; ++q) {
      std::string query = words(rng, length(rng)) + " " + std::to_string(q);
      Json row{{"grounding query", query},
               {"page", "https://bench.test/p" + std::to_string(page(rng))},
               {"citations", std::to_string(q % 50)},
               {"citation share", "1.5%"}};
      st.db.execute("INSERT INTO source_rows VALUES('bing','ai_query',?,?,0)", {query, row.dump()});
    }
    st.db.commit();
    scratch.dir = dir;
    return dir;
  }();
  return run;
}

double seconds_of(const std::function<void()>& fn) {
  auto t = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

void floor_reading(checks::Crawl& c) {
  for (const char* table : {"ai_page", "ai_query", "ai_topic", "ai_day"}) {
    benchmark::DoNotOptimize(c.source("bing", table));
  }
  std::size_t words = 0;
  for (const std::string& u : c.indexable()) words += c.page_texts(u).title.size();
  benchmark::DoNotOptimize(words);
}

void BM_ConnectedGroup(benchmark::State& state) {
  const fs::path& run = stored_run();
  double group = 0, floor = 0;
  for (auto _ : state) {
    floor += seconds_of([&] {
      checks::Crawl c(run);
      floor_reading(c);
    });
    group += seconds_of([&] {
      checks::Crawl c(run);
      benchmark::DoNotOptimize(checks::connected::run(c));
    });
  }
  state.counters["ratio"] = group / floor;
}
BENCHMARK(BM_ConnectedGroup)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
