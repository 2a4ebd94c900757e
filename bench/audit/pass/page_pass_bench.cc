// run_checks over a stored crawl of 10,000 pages with the test group: every
// page is read from the body store, parsed, scanned and judged by the
// group's deferred checks in one page pass. Reports the peak RSS of the
// process; page data is held one page at a time, so it stays flat as the
// crawl grows.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "audit/driver/driver.h"
#include "core/digest.h"
#include "crawl/crawler/store/finish.h"
#include "crawl/crawler/store/store.h"

namespace {

namespace fs = std::filesystem;
using namespace zelto;

#ifdef ZELTO_TEST_GROUP
// Also the modulus for link numbers in page_html, so a link never points past the last stored
// page.
constexpr int kPages = 10000;

// Depends on i alone, so repeated runs store identical pages; " Bad" lands in the titles of pages
// 0, 97, 194 and so on, 104 of the 10,000.
std::string page_html(int i) {
  std::string html = "<!DOCTYPE html><html lang=en><head><title>Page " + std::to_string(i) +
                     (i % 97 == 0 ? " Bad" : "") + "</title><meta name=description content='Tea " +
                     std::to_string(i) + "'>";
  // An HTML parser closes the head at the div, so on every 50th page the robots meta ends up in
  // the body.
  if (i % 50 == 0) html += "<div>early</div><meta name=robots content=noindex>";
  html += "</head><body><main><h1>Tea number " + std::to_string(i) + "</h1>";
  for (int p = 0; p < 12; ++p) {
    // The first link (p = 0) points to the page itself, and the last pages wrap round: page 9995
    // with p = 7 links to /p2.
    html += "<p>Green tea, oolong and black tea leaves steeped in water at " +
            std::to_string(70 + p) + " degrees. <a href=/p" + std::to_string((i + p) % kPages) +
            ">next</a></p>";
  }
  return html + "</main></body></html>";
}

struct Site {
  fs::path root, run, engine;
  Site() {
    root = fs::temp_directory_path() / ("zelto-pass-bench-" + std::to_string(::getpid()));
    fs::remove_all(root);
    run = root / "run";
    fs::create_directories(run);
    {
      // The block closes the store before any pass opens the same folder.
      crawl::Store st(run / "crawl.sqlite");
      st.setting("start", "https://bench.test/p0");
      st.setting("robots_txt", "User-agent: *\nAllow: /\n");
      st.setting("started_at", "1700000000.0");
      st.setting("finished_at", "1700000600.0");
      for (int i = 0; i < kPages; ++i) {
        std::string url = "https://bench.test/p" + std::to_string(i);
        std::string html = page_html(i);
        std::string hash = sha1_hex(html);
        st.db.execute(
            "INSERT INTO responses(url, status, content_type, size, body_hash) VALUES(?,?,?,?,?)",
            {url, 200, "text/html", static_cast<std::int64_t>(html.size()), hash});
        // Bodies are stored under the digest that the response row carries as body_hash; a
        // repeated body would be ignored.
        st.db.execute("INSERT OR IGNORE INTO bodies_raw VALUES(?,?)", {hash, sql::Blob{html}});
      }
      st.db.commit();
      crawl::finish(st, run, "https://bench.test/p0");
    }
    engine = root / "app";
    fs::create_directories(engine);
    for (const auto& e : fs::directory_iterator(fs::path(ZELTO_ENGINE_DIR) / "app")) {
      std::string name = e.path().filename().string();
      // Leaves out every group library but the base, which also keeps the name
      // libchecks.indexation.so free: create_symlink throws if it exists.
      if (name.starts_with("libchecks.") && name != "libchecks.base.so") continue;
      fs::create_symlink(e.path(), engine / name);
    }
    fs::create_symlink(ZELTO_TEST_GROUP, engine / "libchecks.indexation.so");
  }
  ~Site() { fs::remove_all(root); }
};

void BM_PagePass(benchmark::State& state) {
  // Built once, before the timed loop, and removed at process exit.
  static Site site;
  std::int64_t findings = 0;
  for (auto _ : state) {
    checks::Crawl c(site.run);
    checks::RunOptions o;
    o.folder = site.engine;
    auto r = checks::run_checks(c, o);
    // Reset on each pass, so the counter shows one pass and not the sum of three.
    findings = 0;
    for (const auto& [id, f] : r.results) findings += static_cast<std::int64_t>(f.findings.size());
    benchmark::DoNotOptimize(findings);
  }
  rusage ru{};
  ::getrusage(RUSAGE_SELF, &ru);
  state.counters["pages"] = kPages;
  state.counters["findings"] = static_cast<double>(findings);
  // Linux gives ru_maxrss in KiB; the peak covers the whole process, building the site included.
  state.counters["peak_rss_MiB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
  // The flag multiplies by the iterations before dividing by time: 3 passes in 6 s give 5,000
  // pages per second.
  state.counters["pages_per_s"] = benchmark::Counter(static_cast<double>(kPages),
                                                     benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PagePass)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

}  // namespace
