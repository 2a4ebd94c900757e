// run_checks over a stored crawl of 10,000 pages: the on-page basics and
// document structure groups against the floor (a group that only has each
// page read, parsed and scanned). Each run happens in a child process, so
// its peak RSS is its own; the counters give both and their ratios to the
// floor measured in the same run (the fastest of three runs of each).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "audit/driver/driver.h"
#include "common/audit_child.h"
#include "common/stored_pages.h"
#include "core/digest.h"
#include "crawl/crawler/store/finish.h"
#include "crawl/crawler/store/store.h"

namespace {

namespace fs = std::filesystem;
using namespace zelto;

constexpr int kPages = 10000;

// A shop page of some 400 words: head tags, a viewport, social tags, a list,
// a table, images; every 40th page carries a fault or two.
std::string page_html(int i) {
  const std::string n = std::to_string(i);
  std::string h =
      "<!DOCTYPE html><html lang=en><head><meta charset=utf-8>"
      "<meta name=viewport content='width=device-width, initial-scale=1'>"
      "<title>Loose-leaf tea number " +
      n +
      " | Harbor Tea Co.</title>"
      "<meta name=description content='Tea " +
      n +
      ": a loose-leaf tea from a small "
      "garden, picked in spring, rolled by hand and packed fresh in Port Alder.'>"
      "<link rel=canonical href='https://bench.test/p" +
      n +
      "'>"
      "<meta property=og:title content='Tea " +
      n +
      "'><meta property=og:type "
      "content=product><meta property=og:image content=/i.png>"
      "<meta property=og:url content='https://bench.test/p" +
      n + "'>";
  if (i % 40 == 0) h += "<div>early</div><meta name=robots content=noindex>";
  h += "</head><body><header><nav><ul><li><a href=/>Home</a></li><li><a href=/shop>Shop</a>"
       "</li></ul></nav></header><main><h1>Tea number " +
       n + " from the spring harvest</h1>";
  for (int p = 0; p < 12; ++p) {
    h += "<h2>Brewing step " + std::to_string(p) +
         "</h2><p>Green tea, oolong and black tea "
         "leaves are steeped in water at " +
         std::to_string(70 + p) +
         " degrees for two to "
         "three minutes, then poured off so the leaves can be brewed again. <a href=/p" +
         std::to_string((i + p) % kPages) + ">Next tea</a> <img src=/t" + std::to_string(p) +
         ".png alt='Tea leaves'></p>";
  }
  h += "<table><tr><th>Water</th><th>Time</th></tr><tr><td>80</td><td>2 min</td></tr></table>";
  if (i % 40 == 1) h += "<center>Sale ends March 3, 2024!!!</center><li>stray</li>";
  return h + "</main><footer><p>Harbor Tea Co.</p></footer></body></html>";
}

struct Site {
  fs::path root, run, floor, groups, basics, outline;
  Site() {
    root = fs::temp_directory_path() / ("zelto-groups-bench-" + std::to_string(::getpid()));
    fs::remove_all(root);
    run = root / "run";
    fs::create_directories(run);
    {
      crawl::Store st(run / "crawl.sqlite");
      bench::store_pages(st, kPages, page_html);
      st.db.commit();
      crawl::finish(st, run, "https://bench.test/p0");
    }
    floor = engine("floor", {{ZELTO_FLOOR_GROUP, "libchecks.indexation.so"}});
    const fs::path app = fs::path(ZELTO_ENGINE_DIR) / "app";
    groups =
        engine("groups", {{app / "libchecks.page_basics.so", "libchecks.page_basics.so"},
                          {app / "libchecks.markup_outline.so", "libchecks.markup_outline.so"}});
    basics = engine("basics", {{app / "libchecks.page_basics.so", "libchecks.page_basics.so"}});
    outline =
        engine("outline", {{app / "libchecks.markup_outline.so", "libchecks.markup_outline.so"}});
  }
  // An engine folder with the engine's libraries and only the groups given.
  fs::path engine(const std::string& name,
                  const std::vector<std::pair<fs::path, std::string>>& group_files) {
    return bench::engine_folder(root, name, fs::path(ZELTO_ENGINE_DIR) / "app", group_files);
  }
  ~Site() { fs::remove_all(root); }
};

Site& site() {
  static Site s;
  return s;
}

void BM_GroupsAgainstFloor(benchmark::State& state) {
  site();  // built once, before timing
  bench::race_against_floor(state, bench::audit_runner("floor", site().run, site().floor),
                            bench::audit_runner("groups", site().run, site().groups),
                            {bench::audit_runner("page_basics", site().run, site().basics),
                             bench::audit_runner("markup_outline", site().run, site().outline)});
  state.counters["pages"] = kPages;
}
BENCHMARK(BM_GroupsAgainstFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
