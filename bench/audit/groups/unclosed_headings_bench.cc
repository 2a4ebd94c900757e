// The duplicates group on a page whose headings are never closed, through
// the whole audit: one stored page of 2,500, 10,000 or 40,000 headings
// written `<div><h2>hN ` with no end tags (the parser nests each heading
// inside the one before, as deep as it nests anything, then sets the rest
// beside the last), against the floor: the same group over the same
// headings closed, audited in the same run. Each heading's words once
// looked up the links around every text node below it, so the audit grew
// with the headings times the depth; four times the headings should cost
// about four times the floor's time (time_ratio steady) and memory
// (rss_ratio steady). Each audit runs in a child process, so its peak RSS
// is its own.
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

const char* const kGroupFile = "libchecks.duplicates.so";

std::string page_html(int headings, bool closed) {
  std::string body;
  for (int i = 0; i < headings; ++i) {
    body += "<div><h2>h" + std::to_string(i) + " ";
    if (closed) body += "</h2></div>";
  }
  return "<!DOCTYPE html><html lang=\"en\"><head><title>Headings</title></head><body>" + body +
         "</body></html>";
}

fs::path stored_page(const fs::path& run, const std::string& html) {
  fs::create_directories(run);
  crawl::Store st(run / "crawl.sqlite");
  bench::store_pages(st, 1, [&](int) { return html; });
  st.db.commit();
  crawl::finish(st, run, "https://bench.test/p0");
  return run;
}

struct Site {
  fs::path root, closed, unclosed, group;
  explicit Site(int headings) {
    root =
        fs::temp_directory_path() / ("zelto-unclosed-headings-bench-" + std::to_string(::getpid()) +
                                     "-" + std::to_string(headings));
    fs::remove_all(root);
    closed = stored_page(root / "closed", page_html(headings, true));
    unclosed = stored_page(root / "unclosed", page_html(headings, false));
    const fs::path app = fs::path(ZELTO_ENGINE_DIR) / "app";
    group = bench::engine_folder(root, "group", app, {{app / kGroupFile, kGroupFile}});
  }
  ~Site() { fs::remove_all(root); }
};

void BM_UnclosedHeadingsAgainstClosed(benchmark::State& state) {
  const int headings = static_cast<int>(state.range(0));
  Site site(headings);
  bench::race_against_floor(state, bench::audit_runner("closed", site.closed, site.group),
                            bench::audit_runner("unclosed", site.unclosed, site.group));
  state.counters["headings"] = headings;
}
BENCHMARK(BM_UnclosedHeadingsAgainstClosed)
    ->Arg(2500)
    ->Arg(10000)
    ->Arg(40000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
