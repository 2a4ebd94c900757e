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

#include <string>

#include "common/one_page_pair.h"

namespace {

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

void BM_UnclosedHeadingsAgainstClosed(benchmark::State& state) {
  const int headings = static_cast<int>(state.range(0));
  const bench::OnePagePair site("unclosed-headings-" + std::to_string(headings),
                                page_html(headings, true), page_html(headings, false),
                                ZELTO_ENGINE_DIR, kGroupFile);
  bench::race_against_floor(state, bench::audit_runner("closed", site.floor, site.group),
                            bench::audit_runner("unclosed", site.measured, site.group));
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
