// A crawl's saved extractions' values (stored_extractions, what the window's
// crawl data and the extraction tool answer) with two saved extractions
// holding a value for each of N pages, at N = 10,000 and 100,000, against
// the same rows read bare from SQLite in the same run (BM_BareRows, the
// floor). 10 times the pages should cost about 10 times the time (values
// kept in an ordered JSON object and looked up from its first member cost
// 100 times). Figures before and after: extraction_values.md.
//
//   build/bench/zelto_extraction_values_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/sqlite.h"
#include "folders/runs/runs.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kNames[] = {"Price", "Heading"};

const fs::path kRoot =
    fs::temp_directory_path() / ("zelto-extraction-bench-" + std::to_string(::getpid()));

// Removes the folder when the benchmark ends (made after kRoot, so gone
// before it).
struct Removed {
  ~Removed() {
    std::error_code ec;
    fs::remove_all(kRoot, ec);
  }
} removed;

// A crawl folder whose table holds each name's value of n pages, the rows
// of the names interleaved as the tool stores them page by page.
fs::path crawl_of(long n) {
  const fs::path dir = kRoot / std::to_string(n);
  if (fs::exists(dir / "crawl.sqlite")) return dir;
  fs::create_directories(dir);
  zelto::sql::Db db(dir / "crawl.sqlite");
  db.script(
      "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT);"
      "CREATE TABLE extractions(name TEXT, url TEXT, value TEXT, count INT);"
      "INSERT INTO settings VALUES('extractions', "
      "'[{\"name\": \"Price\"}, {\"name\": \"Heading\"}]')");
  for (const char* name : kNames) {
    for (long i = 0; i < n; ++i) {
      db.execute("INSERT INTO extractions VALUES(?, ?, ?, 1)",
                 {name, "https://shop.example.com/product-" + std::to_string(i),
                  std::string(name) + " of product " + std::to_string(i)});
    }
  }
  db.commit();
  return dir;
}

void BM_StoredExtractions(benchmark::State& state) {
  const fs::path dir = crawl_of(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(zelto::runs::stored_extractions(dir));
  state.counters["pages"] = static_cast<double>(state.range(0));
  state.SetComplexityN(state.range(0));
}

void BM_BareRows(benchmark::State& state) {
  const fs::path dir = crawl_of(state.range(0));
  for (auto _ : state) {
    zelto::sql::Db db(dir / "crawl.sqlite", {.read_only = true, .create = false});
    std::vector<std::string> rows;
    db.each("SELECT name, url, value FROM extractions ORDER BY rowid", {},
            [&](const zelto::sql::Row& row) {
              rows.push_back(row[0].as_text() + row[1].as_text() + row[2].as_text());
              return true;
            });
    benchmark::DoNotOptimize(rows);
  }
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_StoredExtractions)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_BareRows)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
