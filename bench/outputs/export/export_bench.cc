// The "CSV files" export at scale: 100,000 pages and 1,000,000 findings
// written as the three tables, beside the run pack alone in the same run
// (the record every table export starts from). The export should stay
// within 1.5 times the pack. Peak RSS is the process's high-water mark so
// far, in kilobytes; run one benchmark a process (--benchmark_filter) to
// read each one's own.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "common/audited_run.h"
#include "common/audited_shop.h"
#include "core/json.h"
#include "core/sqlite.h"
#include "crawl/crawler/store/store.h"
#include "outputs/export/export.h"
#include "outputs/pack/pack.h"

namespace fs = std::filesystem;
using namespace zelto;

namespace {

constexpr int PAGES = 100'000;
constexpr int FINDINGS = 1'000'000;
constexpr int CHECKS = 100;

const fs::path& run() {
  static fs::path dir = [] {
    char tmpl[] = "/tmp/zelto-export-bench-XXXXXX";
    static fs::path made = mkdtemp(tmpl);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(made, ec);
    });
    fs::path d = made / "site-run";
    fs::create_directories(d);
    crawl::Store st(d / "crawl.sqlite");
    bench::store_audited_shop(st, {.origin = "https://www.site.test",
                                   .pages = PAGES,
                                   .checks = CHECKS,
                                   .findings = FINDINGS,
                                   .title_tail = ", of the shop",
                                   .evidence = "The title is \"12\" characters long."});
    st.db.commit();
    return d;
  }();
  return dir;
}

void BM_PackRecord(benchmark::State& state) {
  const fs::path& r = run();
  for (auto _ : state) {
    Json d = pack::record(r);
    benchmark::DoNotOptimize(d.size());
  }
  state.counters["peak_RSS_kB"] = static_cast<double>(bench::peak_kb());
}

void BM_CsvExport(benchmark::State& state) {
  const fs::path& r = run();
  fs::path out = r.parent_path() / "out";
  long rows = 0;
  for (auto _ : state) {
    Json res = xport::export_run(r, "csv", out);
    rows = res["rows"].get<long>();
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["peak_RSS_kB"] = static_cast<double>(bench::peak_kb());
}

}  // namespace

BENCHMARK(BM_PackRecord)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CsvExport)->Unit(benchmark::kMillisecond)->Iterations(3);
