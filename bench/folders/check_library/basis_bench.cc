// The record of the pages each finding stands on (findings_basis) of a
// crawl of 100,000 pages in groups of seven and eight neighbours, as
// DU-001 keeps the pages sharing a heading on a generated site: written by
// the audit and read back by every reader (each_basis_group), in the form
// the audit writes (a row a check, the pages packed by their numbers in the
// urls table) against the address form earlier audits wrote (a row a page
// with its address) in the same run. The figures that matter are the
// ratios and the bytes.
//
//   build/bench/zelto_basis_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/sqlite.h"
#include "folders/check_library/basis.h"

namespace {

namespace fs = std::filesystem;
using zelto::sql::Db;

constexpr int PAGES = 100000;

std::string address(int i) {
  return "http://127.0.0.1:41234/section-" + std::to_string(i / 1000) + "/page-" +
         std::to_string(i) + "/";
}

std::vector<std::vector<std::string>> groups() {
  std::vector<std::vector<std::string>> out;
  for (int i = 0; i < PAGES;) {
    const int n = out.size() % 2 ? 8 : 7;
    auto& g = out.emplace_back();
    for (int j = 0; j < n && i < PAGES; ++j) g.push_back(address(i++));
  }
  return out;
}

class Store {
 public:
  Store() {
    std::string pattern = (fs::temp_directory_path() / "zelto-basis-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
  }
  ~Store() { fs::remove_all(folder_); }

  // A crawl of PAGES addresses, its record in the given form.
  Db crawl(bool by_address) {
    Db db(folder_ / ("crawl" + std::to_string(++made_) + ".sqlite"));
    db.script("CREATE TABLE urls(url TEXT PRIMARY KEY, state TEXT)");
    for (int i = 0; i < PAGES; ++i)
      db.execute("INSERT INTO urls VALUES(?, 'fetched')", {address(i)});
    db.commit();
    write(db, by_address);
    return db;
  }

  static void write(Db& db, bool by_address) {
    db.script("DROP TABLE IF EXISTS findings_basis");
    const auto made = groups();
    if (by_address) {
      db.script(
          "CREATE TABLE findings_basis(check_id TEXT NOT NULL, grp INTEGER NOT NULL, url TEXT NOT "
          "NULL, PRIMARY KEY(check_id, grp, url)) WITHOUT ROWID");
      for (std::size_t g = 0; g < made.size(); ++g)
        for (const std::string& url : made[g])
          db.execute("INSERT INTO findings_basis VALUES('DU-001', ?, ?)",
                     {static_cast<std::int64_t>(g), url});
    } else {
      zelto::library::ready_basis(db);
      // As the audit writes it, in its open transaction.
      db.execute("DELETE FROM findings_basis");
      zelto::library::BasisWriter(db).keep("DU-001", made);
    }
    db.commit();
  }

  static double bytes(Db& db) {
    return db.scalar("SELECT sum(pgsize) FROM dbstat WHERE name = 'findings_basis'").as_real();
  }

 private:
  fs::path folder_;
  int made_ = 0;
};

void read_back(benchmark::State& state, bool by_address) {
  Store store;
  Db db = store.crawl(by_address);
  std::size_t pages = 0;
  for (auto _ : state) {
    pages = 0;
    zelto::library::each_basis_group(db, [&](const std::string&, std::int64_t,
                                             std::vector<std::string>& g) { pages += g.size(); });
  }
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["bytes_a_page"] = Store::bytes(db) / PAGES;
}

void write_out(benchmark::State& state, bool by_address) {
  Store store;
  Db db = store.crawl(by_address);
  for (auto _ : state) Store::write(db, by_address);
  state.counters["bytes_a_page"] = Store::bytes(db) / PAGES;
}

void BM_ReadByNumber(benchmark::State& state) {
  read_back(state, false);
}
void BM_ReadByAddress(benchmark::State& state) {
  read_back(state, true);
}
void BM_WriteByNumber(benchmark::State& state) {
  write_out(state, false);
}
void BM_WriteByAddress(benchmark::State& state) {
  write_out(state, true);
}

}  // namespace

BENCHMARK(BM_ReadByNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadByAddress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteByNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteByAddress)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
