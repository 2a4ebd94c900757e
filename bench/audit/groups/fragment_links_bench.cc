// The indexation group on a page over the reading limit (2 MiB) whose
// #fragment links name no element, through the whole audit: one stored page
// of 1,000, 4,000 or 8,000 such links, against the floor: the same page
// with every link naming an element it holds, audited in the same run. Each
// missing name once sent the check searching the page's stored rest for it
// (twice, as written and decoded), so the audit grew with the links times
// the page's size; the names past the limit are now read once a page, so
// more links should cost about as the floor's do (time_ratio steady).
#include <benchmark/benchmark.h>

#include <string>

#include "common/one_page_pair.h"

namespace {

using namespace zelto;

const char* const kGroupFile = "libchecks.indexation.so";
constexpr std::size_t kPadding = (2u << 20) + (256u << 10);

// The links first, each to #n<i> (found: the page holds those ids) or to
// #m<i> (missing), then text past the limit with a few ids of its own.
std::string page_html(int links, bool found) {
  std::string body;
  for (int i = 0; i < links; ++i) {
    const std::string n = std::to_string(i);
    body += "<a href=\"#" + std::string(found ? "n" : "m") + n + "\">l</a><span id=\"n" + n +
            "\"></span>\n";
  }
  std::string pad;
  pad.reserve(kPadding);
  while (pad.size() < kPadding) pad += "<p>Tea and words, words and tea.</p>\n";
  return "<!DOCTYPE html><html lang=\"en\"><head><title>Fragments</title></head><body>" + body +
         pad + "<h2 id=\"late\">Late</h2><a name=past></a></body></html>";
}

void BM_MissingFragmentsAgainstFound(benchmark::State& state) {
  const int links = static_cast<int>(state.range(0));
  const bench::OnePagePair site("fragment-links-" + std::to_string(links), page_html(links, true),
                                page_html(links, false), ZELTO_ENGINE_DIR, kGroupFile);
  bench::race_against_floor(state, bench::audit_runner("found", site.floor, site.group),
                            bench::audit_runner("missing", site.measured, site.group));
  state.counters["links"] = links;
}
BENCHMARK(BM_MissingFragmentsAgainstFound)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(8000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
