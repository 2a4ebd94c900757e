// The run pack at scale: 200,000 pages and 1,000,000 findings packed, and
// sealed and opened, beside a bare peer measured in the same run: the same
// rows read with one query into the same JSON model, written compact and
// gzipped at level 9 (what any pack must do at least). Peak RSS is reported
// as a counter (kilobytes, the process's high-water mark so far).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>

#include "common/audited_run.h"
#include "common/audited_shop.h"
#include "core/json.h"
#include "core/sqlite.h"
#include "crawl/crawler/store/store.h"
#include "outputs/pack/pack.h"

namespace fs = std::filesystem;
using namespace zelto;

namespace {

constexpr int PAGES = 200'000;
constexpr int FINDINGS = 1'000'000;
constexpr int CHECKS = 100;

const fs::path& run() {
  static fs::path dir = [] {
    char tmpl[] = "/tmp/zelto-pack-bench-XXXXXX";
    fs::path d = fs::path(mkdtemp(tmpl)) / "site-run";
    fs::create_directories(d);
    {
      crawl::Store st(d / "crawl.sqlite");
      bench::store_audited_shop(
          st,
          {.origin = "https://site.test", .pages = PAGES, .checks = CHECKS, .findings = FINDINGS},
          [&](const std::string& url) {
            st.db.execute(
                "INSERT INTO links(src, dst, anchor, rel) VALUES('https://site.test/', ?, '', '')",
                {url});
          });
      st.db.commit();
    }
    return d;
  }();
  return dir;
}

void BM_Pack(benchmark::State& state) {
  const fs::path& r = run();
  std::size_t bytes = 0;
  for (auto _ : state) {
    pack::Packed p = pack::pack(r);
    bytes = p.json.size();
    benchmark::DoNotOptimize(p.gz.data());
  }
  state.counters["json_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["peak_RSS_kB"] = static_cast<double>(bench::peak_kb());
}

// The peer: the same rows, one query each, into the same model, compact JSON, gzip 9.
void BM_BarePeer(benchmark::State& state) {
  const fs::path& r = run();
  for (auto _ : state) {
    sql::Db db(r / "crawl.sqlite", {.read_only = true, .create = false});
    Json d = Json::object();
    Json pages = Json::array();
    for (const auto& row : db.query(
             "SELECT "
             "url,status,content_type,size,ms,redirect_to,title,description,canonical,robots,h1 "
             "FROM responses ORDER BY url")) {
      Json p = Json::object();
      p["url"] = row[0].as_text();
      p["status"] = row[1].as_int();
      p["content_type"] = row[2].as_text();
      p["size"] = row[3].as_int();
      p["ms"] = row[4].as_int();
      p["title"] = row[6].as_text();
      p["h1"] = row[10].as_text();
      pages.push_back(std::move(p));
    }
    d["pages"] = std::move(pages);
    Json findings = Json::array();
    for (const auto& row : db.query("SELECT check_id, url, evidence, severity FROM findings")) {
      findings.push_back(Json{{"check_id", row[0].as_text()},
                              {"url", row[1].as_text()},
                              {"evidence", row[2].as_text()},
                              {"severity", row[3].as_text()}});
    }
    d["findings"] = std::move(findings);
    std::string json = pack::serialise(d);
    benchmark::DoNotOptimize(pack::gzip9(json).data());
  }
  state.counters["peak_RSS_kB"] = static_cast<double>(bench::peak_kb());
}

void BM_LockAndUnlock(benchmark::State& state) {
  static pack::Packed p = pack::pack(run());
  for (auto _ : state) {
    pack::Sealed s = pack::lock(p.gz);
    benchmark::DoNotOptimize(pack::unlock(s.key, s.blob).size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.gz.size()));
}

}  // namespace

BENCHMARK(BM_BarePeer)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Pack)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LockAndUnlock)->Unit(benchmark::kMillisecond)->Iterations(3);
