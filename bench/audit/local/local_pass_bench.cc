// run_checks over a stored crawl of 10,000 pages with the local business
// group against the floor (a group that only has each page read and
// parsed). Every page carries the footer's tel: link and map; every fifth
// is a location page with LocalBusiness markup, whose street and telephone
// the group looks for in the visible text. Each run happens in a child
// process, so its peak RSS is its own; the counters give both and their
// ratios (the fastest of three runs of each).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/audit_child.h"
#include "common/stored_pages.h"
#include "crawl/crawler/store/finish.h"
#include "crawl/crawler/store/store.h"

namespace {

namespace fs = std::filesystem;
using namespace zelto;

constexpr int kPages = 10000;

std::string page_html(int i) {
  const std::string n = std::to_string(i);
  std::string h =
      "<!DOCTYPE html><html lang=en><head><meta charset=utf-8><title>Harbor Tea " + n + "</title>";
  if (i % 5 == 0) {
    h += R"(<script type="application/ld+json">{"@context": "https://schema.org", "@type": "Store",
      "name": "Harbor Tea )" +
         n + R"(", "telephone": "+1 207 555 )" + std::to_string(1000 + i % 9000) +
         R"(", "url": "https://bench.test/p)" + n +
         R"(", "priceRange": "$$", "geo": {"latitude": 43.661472, "longitude": -70.254532},
      "address": {"@type": "PostalAddress", "streetAddress": ")" +
         n + R"( Wharf Street", "addressLocality": "Port Alder", "postalCode": "04101"},
      "openingHoursSpecification": [{"dayOfWeek": ["Monday", "Tuesday"], "opens": "10:00",
      "closes": "18:00"}]}</script>)";
  }
  h += "</head><body><main><h1>Tea shop " + n + "</h1>";
  for (int p = 0; p < 10; ++p) {
    h += "<p>Green tea, oolong and black tea leaves from the shop at " + n +
         " Wharf Street are steeped in water at " + std::to_string(70 + p) +
         " degrees. Call +1 207 555 " + std::to_string(1000 + i % 9000) + ". <a href=/p" +
         std::to_string((i + p) % kPages) + ">Next</a></p>";
  }
  return h +
         "</main><footer><a href='tel:+12075550100'>Call</a> "
         "<a href='https://maps.google.com/?q=Harbor+Tea'>Map</a></footer></body></html>";
}

struct Site {
  fs::path root, run, floor, local;
  Site() {
    root = fs::temp_directory_path() / ("zelto-local-bench-" + std::to_string(::getpid()));
    fs::remove_all(root);
    run = root / "run";
    fs::create_directories(run);
    {
      crawl::Store st(run / "crawl.sqlite");
      bench::store_pages(st, kPages, page_html);
      st.db.commit();
      crawl::finish(st, run, "https://bench.test/p0");
    }
    const fs::path app = fs::path(ZELTO_ENGINE_DIR) / "app";
    floor =
        bench::engine_folder(root, "floor", app, {{ZELTO_FLOOR_GROUP, "libchecks.indexation.so"}});
    local = bench::engine_folder(root, "local", app,
                                 {{app / "libchecks.local.so", "libchecks.local.so"}});
  }
  ~Site() { fs::remove_all(root); }
};

Site& site() {
  static Site s;
  return s;
}

void BM_LocalAgainstFloor(benchmark::State& state) {
  site();
  bench::race_against_floor(state, bench::audit_runner("floor", site().run, site().floor),
                            bench::audit_runner("local", site().run, site().local));
  state.counters["pages"] = kPages;
}
BENCHMARK(BM_LocalAgainstFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
