// The Markdown export of a stored crawl beside libxml2 parsing the same
// bodies alone, in the same run: "ratio" is the export's processor time
// over the bare parse's (reading the store, converting and writing every
// file included), the figure to keep under 3; "wall_ratio" is the same in
// elapsed time, which on a busy machine mostly measures the disk.
// "convert_ratio" leaves the store and the files out: page_markdown alone
// over the bare parse, in processor time.
#include <benchmark/benchmark.h>
#include <libxml/HTMLparser.h>
#include <unistd.h>

#include <time.h>

#include <chrono>
#include <filesystem>

#include "common/stored_pages.h"
#include "crawl/crawler/store/finish.h"
#include "folders/bodies/bodies.h"
#include "outputs/markdown/markdown.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Processor time of this thread, in seconds.
double cpu_now() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A shop page of some 40 KB: a menu, a main region with headings, text with
// links and emphasis, a list and a table, a filter panel and a footer.
std::string page(int i) {
  std::string html =
      "<!DOCTYPE html><html lang='en'><head><meta charset='utf-8'><title>Page " +
      std::to_string(i) +
      "</title><script>var x = 1;</script></head><body><header><nav class='main-nav'><ul>";
  for (int k = 0; k < 40; ++k) {
    html +=
        "<li><a href='/c/" + std::to_string(k) + "'>Category " + std::to_string(k) + "</a></li>";
  }
  html += "</ul></nav></header><main><h1>Garden tools " + std::to_string(i) + "</h1>";
  for (int s = 0; s < 12; ++s) {
    html += "<h2>Section " + std::to_string(s) + "</h2>";
    for (int p = 0; p < 4; ++p) {
      html +=
          "<p>Sturdy tools make the work <em>lighter</em>: a spade with an ash handle, a "
          "<a href='/p/" +
          std::to_string(p) +
          "'>fork for heavy soil</a>, and shears that "
          "stay <strong>sharp</strong> through the season_2 [new]. <img src='/img/p.jpg' "
          "alt='tools'><br>Order before noon for delivery the next day.</p>\n";
    }
    html +=
        "<ul><li>Ash handle</li><li>Steel blade <b>forged</b></li><li>Ten-year "
        "guarantee</li></ul>";
    html +=
        "<table><tr><th>Size</th><th>Price</th></tr><tr><td>Small</td><td>$12</td></tr>"
        "<tr><td>Large</td><td>$18 | boxed</td></tr></table>";
  }
  html +=
      "<div class='product-filters'><form><input name='q'></form></div></main>"
      "<footer class='site-footer'><p>Open every day</p></footer></body></html>";
  return html;
}

struct Fixture {
  fs::path run;
  std::vector<std::string> bodies;
  Fixture() {
    run = fs::temp_directory_path() / ("zelto-md-bench-" + std::to_string(::getpid()));
    fs::remove_all(run);
    fs::create_directories(run);
    constexpr int kPages = 300;
    {
      zelto::crawl::Store st(run / "crawl.sqlite");
      zelto::bench::store_pages(st, kPages, page);
      st.db.commit();
      zelto::crawl::pack(st, run);
    }
    for (int i = 0; i < kPages; ++i) bodies.push_back(page(i));
  }
  ~Fixture() { fs::remove_all(run); }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

double bare_parse(const std::vector<std::string>& bodies) {
  double t0 = cpu_now();
  for (const std::string& b : bodies) {
    htmlDocPtr doc = htmlReadMemory(b.data(), static_cast<int>(b.size()), nullptr, "utf-8",
                                    HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_COMPACT |
                                        HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
    xmlFreeDoc(doc);
  }
  return cpu_now() - t0;
}

void BM_ExportOverBareParse(benchmark::State& state) {
  Fixture& f = fixture();
  fs::path out = f.run / "out";
  double parse = 0, exported = 0, exported_wall = 0, parse_wall = 0, converted = 0;
  for (auto _ : state) {
    auto w0 = Clock::now();
    parse += bare_parse(f.bodies);
    parse_wall += std::chrono::duration<double>(Clock::now() - w0).count();
    w0 = Clock::now();
    double t0 = cpu_now();
    auto r = zelto::markdown::export_run(f.run.string(), out.string());
    exported += cpu_now() - t0;
    double e = std::chrono::duration<double>(Clock::now() - w0).count();
    exported_wall += e;
    t0 = cpu_now();
    for (std::size_t i = 0; i < f.bodies.size(); ++i) {
      benchmark::DoNotOptimize(
          zelto::markdown::page_markdown("https://bench.test/p" + std::to_string(i), f.bodies[i]));
    }
    converted += cpu_now() - t0;
    state.SetIterationTime(e);
    benchmark::DoNotOptimize(r.pages);
  }
  state.counters["ratio"] = exported / parse;
  state.counters["wall_ratio"] = exported_wall / parse_wall;
  state.counters["convert_ratio"] = converted / parse;
  state.counters["pages"] = static_cast<double>(f.bodies.size());
  state.counters["MB"] = 0;
  std::size_t bytes = 0;
  for (const auto& b : f.bodies) bytes += b.size();
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_ExportOverBareParse)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
