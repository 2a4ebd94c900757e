// The JavaScript-only test on pages full of unclosed script tags and "<",
// against a bare pass that only finds every "<" of the same bytes: the ratio
// stays flat as the page grows when the test is linear.
#include <benchmark/benchmark.h>

#include <cstring>

#include "crawl/diagnose/diagnose.h"

namespace {

std::string unclosed_page(std::int64_t repeats) {
  std::string page;
  for (std::int64_t i = 0; i < repeats; ++i) page += "<script x <style y <template <";
  return page;
}

void BM_JsOnlyUnclosedTags(benchmark::State& state) {
  std::string page = unclosed_page(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(zelto::diagnose::js_only(page));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_JsOnlyUnclosedTags)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_BareFindEveryTagStart(benchmark::State& state) {
  std::string page = unclosed_page(state.range(0));
  for (auto _ : state) {
    std::size_t found = 0;
    for (const char* p = page.data();
         (p = static_cast<const char*>(std::memchr(p, '<', page.data() + page.size() - p))); ++p) {
      ++found;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_BareFindEveryTagStart)->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace
