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

#include <string>

#include "common/one_page_pair.h"

namespace {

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

void BM_UnclosedLinksAgainstClosed(benchmark::State& state) {
  const int links = static_cast<int>(state.range(0));
  const bench::OnePagePair site("unclosed-links-" + std::to_string(links), page_html(links, true),
                                page_html(links, false), ZELTO_ENGINE_DIR, kGroupFile);
  bench::race_against_floor(state, bench::audit_runner("closed", site.floor, site.group),
                            bench::audit_runner("unclosed", site.measured, site.group));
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
