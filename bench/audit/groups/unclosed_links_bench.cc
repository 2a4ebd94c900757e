// The accessibility group on a page whose links are never closed, through
// the whole audit: one stored page of 2,500, 10,000 or 40,000 links written
// `<span><a href=…>uN ` with no end tags (the parser nests each link inside
// the one before, as deep as it nests anything), against the floor: the
// same group over the same links closed, audited in the same run. Each
// link's accessible name once walked the rest of the page again, so the
// audit grew with the links times the depth; four times the links should
// cost about four times the floor's time (time_ratio steady) and memory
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

const char* const kGroupFile = "libchecks.accessibility.so";

std::string page_html(int links, bool closed) {
  std::string body;
  for (int i = 0; i < links; ++i) {
    std::string n = std::to_string(i);
    body += "<span><a href=\"http://elsewhere.invalid/u/" + n + "\">u" + n + " ";
    if (closed) body += "</a></span>";
  }
  return "<!DOCTYPE html><html lang=\"en\"><head><title>Links</title></head><body>" + body +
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
  explicit Site(int links) {
    root = fs::temp_directory_path() /
           ("zelto-unclosed-bench-" + std::to_string(::getpid()) + "-" + std::to_string(links));
    fs::remove_all(root);
    closed = stored_page(root / "closed", page_html(links, true));
    unclosed = stored_page(root / "unclosed", page_html(links, false));
    const fs::path app = fs::path(ZELTO_ENGINE_DIR) / "app";
    group = bench::engine_folder(root, "group", app, {{app / kGroupFile, kGroupFile}});
  }
  ~Site() { fs::remove_all(root); }
};

void BM_UnclosedLinksAgainstClosed(benchmark::State& state) {
  const int links = static_cast<int>(state.range(0));
  Site site(links);
  bench::race_against_floor(state, bench::audit_runner("closed", site.closed, site.group),
                            bench::audit_runner("unclosed", site.unclosed, site.group));
  state.counters["links"] = links;
}
BENCHMARK(BM_UnclosedLinksAgainstClosed)
    ->Arg(2500)
    ->Arg(10000)
    ->Arg(40000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
