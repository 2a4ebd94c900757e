// The document structure group on a page of tables never closed, through
// the whole audit: one stored page of 12,500, 25,000 or 50,000 tables
// written `<table><tr><td>t ` with no end tags (the parser nests each table
// inside the cell before, as deep as it nests anything, then sets the rest
// beside the last), against the floor: the same group over the same tables
// closed, audited in the same run. The check for large tables without
// header cells once asked of every table whether another table sat below
// it, which grew with the tables times the tables below each; four times
// the tables should cost about four times the floor's time (time_ratio
// steady) and memory (rss_ratio steady). Each audit runs in a child
// process, so its peak RSS is its own.
#include <benchmark/benchmark.h>

#include <string>

#include "common/one_page_pair.h"

namespace {

using namespace zelto;

const char* const kGroupFile = "libchecks.markup_outline.so";

std::string page_html(int tables, bool closed) {
  std::string body;
  for (int i = 0; i < tables; ++i) {
    body += "<table><tr><td>t" + std::to_string(i) + " ";
    if (closed) body += "</td></tr></table>";
  }
  return "<!DOCTYPE html><html lang=\"en\"><head><title>Tables</title></head><body>" + body +
         "</body></html>";
}

void BM_UnclosedTablesAgainstClosed(benchmark::State& state) {
  const int tables = static_cast<int>(state.range(0));
  const bench::OnePagePair site("unclosed-tables-" + std::to_string(tables),
                                page_html(tables, true), page_html(tables, false), ZELTO_ENGINE_DIR,
                                kGroupFile);
  bench::race_against_floor(state, bench::audit_runner("closed", site.floor, site.group),
                            bench::audit_runner("unclosed", site.measured, site.group));
  state.counters["tables"] = tables;
}
BENCHMARK(BM_UnclosedTablesAgainstClosed)
    ->Arg(12500)
    ->Arg(25000)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
