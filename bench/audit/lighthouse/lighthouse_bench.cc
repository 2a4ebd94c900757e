// The performance check group over 1,000 stored reports (compacted from a
// report the pinned Lighthouse made of the demo's home page), against the
// floor of reading them: each report decompressed and parsed once.
//
//   BM_ReadEachReportOnce  every report read from the table, unzstd, parsed
//   BM_LighthouseGroup     the group's run over the same crawl
//
// The group walks the reports once, every check judging each report before
// it is let go, so its time should stay close to the floor (within 1.3
// times it).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "audit/groups/lighthouse/lighthouse.h"
#include "core/files.h"
#include "core/sqlite.h"
#include "crawl/stored_crawl/zstd_frame.h"
#include "sources/lighthouse/lighthouse.h"
#include "stored_crawl.h"

namespace {

using namespace zelto;
constexpr int kReports = 1000;

// The stored crawl, made once per process.
const std::filesystem::path& site() {
  static testing::StoredCrawl* s = [] {
    auto* crawl = new testing::StoredCrawl("https://bench.test/");
    for (int i = 0; i < kReports; ++i)
      crawl->page({.url = "https://bench.test/p" + std::to_string(i), .html = "<title>t</title>"});
    crawl->save();
    const Json lhr = loads(read_file(std::filesystem::path(ZELTO_SOURCE_DIR) /
                                     "tests/audit/groups/lighthouse/reports/demo-home.json"));
    sql::Db db(crawl->run / "crawl.sqlite");
    db.script(lighthouse::SCHEMA);
    for (int i = 0; i < kReports; ++i) {
      Json one = lhr;
      one["requestedUrl"] = "https://bench.test/p" + std::to_string(i);
      db.execute("INSERT INTO lighthouse VALUES(?,?,?,'','','',0,?,0)",
                 {one["requestedUrl"].get<std::string>(), "family " + std::to_string(i % 40), "ok",
                  sql::Blob{lighthouse::encode(lighthouse::compact(one))}});
    }
    db.commit();
    return crawl;
  }();
  return s->run;
}

void BM_ReadEachReportOnce(benchmark::State& state) {
  const auto run = site();
  for (auto _ : state) {
    sql::Db db(run / "crawl.sqlite", {.read_only = true});
    std::size_t audits = 0;
    db.each("SELECT report FROM lighthouse ORDER BY url", {}, [&](const sql::Row& r) {
      audits += loads(*checks::unzstd(r[0].as_text(), 64 << 20))["a"].size();
      return true;
    });
    benchmark::DoNotOptimize(audits);
  }
  state.counters["reports"] = kReports;
}
BENCHMARK(BM_ReadEachReportOnce)->Unit(benchmark::kMillisecond);

void BM_LighthouseGroup(benchmark::State& state) {
  const auto run = site();
  for (auto _ : state) {
    checks::Crawl c(run);
    auto got = checks::lighthouse_group::run(c);
    benchmark::DoNotOptimize(got);
  }
  state.counters["reports"] = kReports;
}
BENCHMARK(BM_LighthouseGroup)->Unit(benchmark::kMillisecond);

}  // namespace
