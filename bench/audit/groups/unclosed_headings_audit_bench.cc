// The whole audit, every check group, on one stored page of 10,000 or
// 40,000 headings written `<h2>hN ` and never closed (the parser nests each
// heading inside the one before as deep as it nests anything, then sets the
// rest beside the last), against the floor: the same headings closed,
// audited in the same run. Peak RSS is the audit's own (each runs in a
// child) and should stay within the bound every page shape keeps.
#include <benchmark/benchmark.h>

#include <string>

#include "common/one_page_pair.h"

namespace {

using namespace zelto;

std::string page_html(int headings, bool closed) {
  std::string body;
  for (int i = 0; i < headings; ++i) {
    body += "<h2>h" + std::to_string(i) + " ";
    if (closed) body += "</h2>";
  }
  return "<!DOCTYPE html><html lang=\"en\"><head><title>Headings</title></head><body>" + body +
         "</body></html>";
}

void BM_WholeAuditUnclosedHeadingsAgainstClosed(benchmark::State& state) {
  const int headings = static_cast<int>(state.range(0));
  namespace fs = std::filesystem;
  const fs::path root =
      fs::temp_directory_path() / ("zelto-unclosed-audit-bench-" + std::to_string(::getpid()));
  fs::remove_all(root);
  const fs::path floor = bench::stored_page(root / "floor", page_html(headings, true));
  const fs::path measured = bench::stored_page(root / "measured", page_html(headings, false));
  const fs::path every_group = fs::path(ZELTO_ENGINE_DIR) / "app";
  bench::race_against_floor(state, bench::audit_runner("closed", floor, every_group),
                            bench::audit_runner("unclosed", measured, every_group));
  state.counters["headings"] = headings;
  fs::remove_all(root);
}
BENCHMARK(BM_WholeAuditUnclosedHeadingsAgainstClosed)
    ->Arg(10000)
    ->Arg(40000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
