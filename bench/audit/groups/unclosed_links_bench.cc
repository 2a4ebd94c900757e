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
//
// ZELTO_BENCH_OLD_ACCESSIBILITY, the path of another build's
// libchecks.accessibility.so, audits both pages with it too in the same
// run (old_<page>_s, old_<page>_rss_MiB, old_time_ratio, old_rss_ratio).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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
  fs::path root, closed, unclosed, group, old;
  explicit Site(int links) {
    root = fs::temp_directory_path() /
           ("zelto-unclosed-bench-" + std::to_string(::getpid()) + "-" + std::to_string(links));
    fs::remove_all(root);
    closed = stored_page(root / "closed", page_html(links, true));
    unclosed = stored_page(root / "unclosed", page_html(links, false));
    const fs::path app = fs::path(ZELTO_ENGINE_DIR) / "app";
    group = bench::engine_folder(root, "group", app, {{app / kGroupFile, kGroupFile}});
    if (const char* other = std::getenv("ZELTO_BENCH_OLD_ACCESSIBILITY"); other && *other) {
      old = bench::engine_folder(root, "old", app, {{fs::path(other), kGroupFile}});
    }
  }
  ~Site() { fs::remove_all(root); }
};

void BM_UnclosedLinksAgainstClosed(benchmark::State& state) {
  const int links = static_cast<int>(state.range(0));
  Site site(links);
  std::vector<bench::Runner> also;
  if (!site.old.empty()) {
    also.push_back(bench::audit_runner("old_closed", site.closed, site.old));
    also.push_back(bench::audit_runner("old_unclosed", site.unclosed, site.old));
  }
  bench::Race r =
      bench::race_against_floor(state, bench::audit_runner("closed", site.closed, site.group),
                                bench::audit_runner("unclosed", site.unclosed, site.group), also);
  if (!also.empty()) {
    const bench::Measure& closed = r.also[0];
    const bench::Measure& unclosed = r.also[1];
    state.counters["old_closed_rss_MiB"] = closed.peak_mib;
    state.counters["old_unclosed_rss_MiB"] = unclosed.peak_mib;
    state.counters["old_time_ratio"] = closed.seconds > 0 ? unclosed.seconds / closed.seconds : 0;
    state.counters["old_rss_ratio"] = closed.peak_mib > 0 ? unclosed.peak_mib / closed.peak_mib : 0;
  }
  state.counters["links"] = links;
}
BENCHMARK(BM_UnclosedLinksAgainstClosed)
    ->Arg(2500)
    ->Arg(10000)
    ->Arg(40000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
