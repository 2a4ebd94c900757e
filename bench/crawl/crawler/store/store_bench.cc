// Queue selection cost as the crawl grows, and the body store's packing
// throughput and compression beside plain zstd -19 per body.
#include <benchmark/benchmark.h>
#include <zstd.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "core/digest.h"
#include "crawl/crawler/driver/options.h"
#include "crawl/crawler/store/finish.h"
#include "crawl/crawler/store/store.h"

namespace fs = std::filesystem;
using zelto::crawl::Store;

namespace {

fs::path fresh_folder() {
  // mkdtemp writes the unique name over the X's, so this must be a writable array; the returned
  // path copies it.
  char tmpl[] = "/tmp/zelto-bench-XXXXXX";
  return mkdtemp(tmpl);
}

// A crawl with `queued` URLs waiting and as many already fetched.
void fill(Store& st, std::int64_t queued) {
  // Even numbers become fetched and odd ones stay waiting: 10,000 queued means 20,000 URLs added,
  // and one in five of those waiting is a resource.
  for (std::int64_t i = 0; i < queued * 2; ++i) {
    std::string url = "https://site.test/p/" + std::to_string(i);
    st.add_url(url, i % 5 == 0 ? "resource" : "html", i % 7, "");
    if (i % 2 == 0) st.db.execute("UPDATE urls SET state='fetched' WHERE url=?", {url});
  }
  st.db.commit();
}

void BM_NextBatch(benchmark::State& state) {
  fs::path dir = fresh_folder();
  {
    // The inner block closes the store before its folder is removed.
    Store st(dir / "crawl.sqlite");
    fill(st, state.range(0));
    zelto::crawl::OPTS.order = "pages";
    for (auto _ : state) benchmark::DoNotOptimize(st.next_batch(16));
  }
  fs::remove_all(dir);
  state.SetLabel(std::to_string(state.range(0)) + " queued");
}
BENCHMARK(BM_NextBatch)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

std::string page(std::mt19937& rng, std::size_t n) {
  static const char* words[] = {"<div class=\"card\">",
                                "</div>",
                                "<a href=\"/shop/",
                                "tea",
                                "\">",
                                "</a>",
                                "<p>",
                                "green",
                                "oolong",
                                "</p>",
                                "\n",
                                "leaves"};
  std::string b = "<!doctype html><html><head><title>Harbor Tea</title></head><body>";
  while (b.size() < n) b += words[rng() % 12], b += std::to_string(rng() % 1000);
  return b;
}

void BM_Pack(benchmark::State& state) {
  // A fixed seed gives the same bodies on every run, so ratios can be compared between runs.
  std::mt19937 rng(7);
  std::vector<std::string> bodies;
  for (int i = 0; i < 1000; ++i) bodies.push_back(page(rng, 20'000 + rng() % 40'000));
  std::int64_t raw = 0, packed = 0, plain19 = 0;
  for (auto& b : bodies) {
    raw += static_cast<std::int64_t>(b.size());
    // The bound is the largest output zstd can need, so no body fails for lack of room.
    std::string out(ZSTD_compressBound(b.size()), '\0');
    plain19 +=
        static_cast<std::int64_t>(ZSTD_compress(out.data(), out.size(), b.data(), b.size(), 19));
  }
  for (auto _ : state) {
    state.PauseTiming();
    fs::path dir = fresh_folder();
    // Each iteration packs a newly filled store, with the clock stopped while it is filled and
    // removed. The pointer lets the store be closed before its folder goes.
    auto st = std::make_unique<Store>(dir / "crawl.sqlite");
    for (auto& b : bodies)
      st->db.execute("INSERT OR IGNORE INTO bodies_raw VALUES(?,?)",
                     {zelto::sha1_hex(b), zelto::sql::Blob{b}});
    st->db.commit();
    state.ResumeTiming();
    zelto::crawl::pack(*st, dir);
    state.PauseTiming();
    // Must be read before the folder is removed below.
    packed = static_cast<std::int64_t>(fs::file_size(dir / "bodies.zst"));
    st.reset();
    fs::remove_all(dir);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * raw);
  // Both ratios divide the same raw bytes, so the higher one compresses better: 40 MB packed into
  // 4 MB gives 10.
  state.counters["ratio"] = static_cast<double>(raw) / static_cast<double>(packed);
  state.counters["ratio_zstd19"] = static_cast<double>(raw) / static_cast<double>(plain19);
}
// The count is fixed because the library would choose it from timed work alone, blind to the
// costly paused filling.
BENCHMARK(BM_Pack)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
