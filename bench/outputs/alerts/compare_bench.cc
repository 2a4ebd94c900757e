// The comparison of two 1,000,000-URL crawls over a 10,000-page watch list,
// beside a bare peer measured in the same run: both crawls' urls tables
// read whole into hash maps (what a comparison that looked every watched
// page up in memory would do at least). Each crawl has a response and two
// plain links per URL. Peak RSS is reported as a counter (kilobytes, the
// process's high-water mark so far).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <unordered_map>

#include "common/audited_run.h"
#include "core/files.h"
#include "core/sqlite.h"
#include "crawl/crawler/store/store.h"
#include "outputs/alerts/alerts.h"

namespace fs = std::filesystem;
using namespace zelto;

namespace {

constexpr int URLS = 1'000'000;
constexpr int WATCHED = 10'000;

std::string url(int i) {
  return "https://site.test/p/" + std::to_string(i);
}

fs::path make_run(const fs::path& root, const std::string& name, bool later) {
  fs::path d = root / name;
  fs::create_directories(d);
  crawl::Store st(d / "crawl.sqlite");
  st.setting("start", "https://site.test/");
  st.db.script(bench::AUDIT_TABLES);
  for (int i = 0; i < URLS; ++i) {
    std::string u = url(i);
    st.db.execute("INSERT INTO urls(url, kind, depth, state, reason) VALUES(?,'html',1,?,?)",
                  {u, "fetched", "200"});
    std::string title = later && i % 10 == 0 ? "New title" : "Title";
    st.db.execute(
        "INSERT INTO responses(url, status, content_type, size, title, canonical, h1) "
        "VALUES(?,200,'text/html',?,?,?,?)",
        {u, 10000 + (later && i % 7 == 0 ? 5000 : 0), title, u, "H"});
    st.db.execute("INSERT INTO links(src, dst, anchor, rel) VALUES(?,?,'a','')",
                  {u, url((i + 1) % URLS)});
    st.db.execute("INSERT INTO links(src, dst, anchor, rel) VALUES(?,?,'b','')",
                  {u, url((i * 7 + 3) % URLS)});
  }
  st.db.commit();
  write_atomic(d / "ledger.json",
               R"({"mode": "full", "completeness_score": 0.9, "sitemap_urls": 1000})");
  return d;
}

struct Runs {
  fs::path prev, cur;
  std::vector<std::string> watch;
};

const Runs& runs() {
  static Runs r = [] {
    char tmpl[] = "/tmp/zelto-alerts-bench-XXXXXX";
    fs::path root = mkdtemp(tmpl);
    Runs out{make_run(root, "site-1", false), make_run(root, "site-2", true), {}};
    for (int i = 0; i < WATCHED; ++i) out.watch.push_back(url(i * (URLS / WATCHED)));
    return out;
  }();
  return r;
}

void BM_Compare(benchmark::State& state) {
  const Runs& r = runs();
  std::size_t events = 0;
  for (auto _ : state) {
    checks::Crawl P(r.prev), C(r.cur);
    events = alerts::compare(P, C, r.watch, "site-2").events.size();
  }
  state.counters["events"] = static_cast<double>(events);
  state.counters["peak_RSS_kB"] = static_cast<double>(bench::peak_kb());
}

// The peer: both urls tables read whole into hash maps.
void BM_ReadBothUrlTables(benchmark::State& state) {
  const Runs& r = runs();
  std::size_t n = 0;
  for (auto _ : state) {
    for (const auto& run : {r.prev, r.cur}) {
      sql::Db db(run / "crawl.sqlite", {.read_only = true, .create = false});
      std::unordered_map<std::string, std::pair<std::string, std::string>> states;
      db.each("SELECT url, state, reason FROM urls", {}, [&](const sql::Row& row) {
        states.emplace(row[0].as_text(), std::make_pair(row[1].as_text(), row[2].as_text()));
        return true;
      });
      n += states.size();
    }
  }
  state.counters["urls"] = static_cast<double>(n);
  state.counters["peak_RSS_kB"] = static_cast<double>(bench::peak_kb());
}

}  // namespace

BENCHMARK(BM_ReadBothUrlTables)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Compare)->Unit(benchmark::kMillisecond)->Iterations(1);
