// run_checks over a stored crawl of 10,000 pages, each with an hreflang
// link: the structured data, duplicate content and language groups against the floor (a group that
// only has each page read, parsed and scanned). Each run happens in a child process, so its peak
// RSS is its own; the counters give both and their ratios to the floor measured in the same run
// (the fastest of three runs of each). The language tool runs as a child of that process: its
// own run (the processor time of the finished children, as the tool works on one thread) is
// counted apart, and the time ratio is given with and without it. The memory the groups add
// over the floor is given per page, the facts each page leaves for the site stage.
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

// A shop page of some 400 words with its structured data (breadcrumbs, a
// Product whose price shows, dates) and an H2; every 40th page shares its
// text with the next one, every 50th has a broken JSON-LD block.
std::string page_html(int i) {
  const std::string n = std::to_string(i);
  std::string h =
      "<!DOCTYPE html><html lang=en><head><meta charset=utf-8><title>Loose-leaf tea number " + n +
      " | Harbor Tea Co.</title><meta name=description content='Tea " + n +
      ": a loose-leaf tea from a small garden.'><link rel=alternate hreflang=en "
      "href=https://bench.test/p" +
      n +
      ">"
      "<script "
      "type=application/ld+json>{\"@context\":\"https://schema.org\",\"@type\":\"BreadcrumbList\","
      "\"itemListElement\":[{\"@type\":\"ListItem\",\"position\":1,\"name\":\"Home\"}]}</script>"
      "<script "
      "type=application/ld+json>{\"@context\":\"https://"
      "schema.org\",\"@type\":\"Product\",\"name\":\"Tea " +
      n +
      "\",\"datePublished\":\"2025-01-02\",\"dateModified\":\"2025-03-04\",\"offers\":{\"@type\":"
      "\"Offer\","
      "\"price\":\"" +
      std::to_string(10 + i % 40) +
      ".50\",\"priceCurrency\":\"USD\",\"priceValidUntil\":\"2030-01-01\"}}</script>";
  if (i % 50 == 0) h += "<script type=application/ld+json>{\"a\":1,}</script>";
  h += "</head><body><main><h1>Tea number " + n + "</h1><p class=price>$" +
       std::to_string(10 + i % 40) + ".50</p>";
  const int seed = i % 40 == 1 ? i - 1 : i;
  static const char* W[] = {"green", "oolong", "black", "leaf",   "water", "steep",
                            "cup",   "warm",   "slow",  "harbor", "shop",  "aroma",
                            "tin",   "kettle", "brew",  "garden"};
  unsigned x = static_cast<unsigned>(seed) * 2654435761u + 1;
  for (int p = 0; p < 8; ++p) {
    h += "<h2>Section " + std::to_string(p) + "</h2><p>";
    for (int w = 0; w < 50; ++w) {
      x = x * 1103515245u + 12345u;
      h += std::string(W[(x >> 16) % 16]) + std::to_string((x >> 4) % 400) + " ";
    }
    h += "</p>";
  }
  return h + "</main></body></html>";
}

struct Site {
  fs::path root, run, floor, groups, basics, outline, language;
  Site() {
    root = fs::temp_directory_path() / ("zelto-content-bench-" + std::to_string(::getpid()));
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
    groups = engine("groups", {{app / "libchecks.schema_markup.so", "libchecks.schema_markup.so"},
                               {app / "libchecks.duplicates.so", "libchecks.duplicates.so"},
                               {app / "libchecks.language.so", "libchecks.language.so"}});
    language = engine("language", {{app / "libchecks.language.so", "libchecks.language.so"}});
    basics = engine("basics", {{app / "libchecks.schema_markup.so", "libchecks.schema_markup.so"}});
    outline = engine("outline", {{app / "libchecks.duplicates.so", "libchecks.duplicates.so"}});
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

void BM_ContentGroupsAgainstFloor(benchmark::State& state) {
  site();  // built once, before timing
  bench::Race r =
      bench::race_against_floor(state, bench::audit_runner("floor", site().run, site().floor),
                                bench::audit_runner("groups", site().run, site().groups),
                                {bench::audit_runner("schema_markup", site().run, site().basics),
                                 bench::audit_runner("duplicates", site().run, site().outline),
                                 bench::audit_runner("language", site().run, site().language)});
  const bench::Measure &floor = r.floor, &groups = r.group;
  state.counters["pages"] = kPages;
  state.counters["tool_s"] = groups.tool_seconds;
  // The groups' own work against the floor: the tool's run taken out.
  state.counters["time_ratio_less_tool"] =
      floor.seconds > 0 ? (groups.seconds - groups.tool_seconds) / floor.seconds : 0;
  // The same on processor time, which other work on the machine sways less.
  state.counters["cpu_ratio_less_tool"] =
      floor.cpu_seconds > 0 ? groups.cpu_seconds / floor.cpu_seconds : 0;
  state.counters["facts_KiB_per_page"] = (groups.peak_mib - floor.peak_mib) * 1024.0 / kPages;
}
BENCHMARK(BM_ContentGroupsAgainstFloor)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
