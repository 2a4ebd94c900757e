// The page reader over one tag of 10,000 to 1,000,000 attributes beside its
// twin of the same bytes as one attribute value: the time per byte of the
// two should stay within a small factor at every size (linear growth);
// libxml2 alone reads the crowded tag in time quadratic in its attributes.
//
// Figures: the time per attribute is the "per_attr" counter; the ratio is
// the crowded run's time over the twin's at the same size. Tags holding as
// many attributes as the bound keeps cost more a byte than either (libxml2
// compares each attribute with those before it on its tag) but the same
// at every size.
#include <benchmark/benchmark.h>

#include <string>

#include "core/tag_attributes.h"
#include "crawl/crawler/html/html.h"

namespace {

enum class Shape { crowded, twin, at_the_bound };

// A page whose body's first element holds `attributes` attributes
// (crowded), or one class value of the same bytes (twin), or the same
// attributes on tags of as many as the bound keeps, the most libxml2 then
// reads on one tag (at_the_bound).
std::string page(std::size_t attributes, Shape shape) {
  std::string list;
  list.reserve(attributes * 12);
  for (std::size_t i = 0; i < attributes; ++i) {
    if (i && shape == Shape::at_the_bound && i % zelto::kMaxTagAttributes == 0) list += "><b";
    list += i ? " d" : "d";
    list += std::to_string(i);
  }
  const std::string tag = shape == Shape::twin      ? "<div class=\"" + list + "\">"
                          : shape == Shape::crowded ? "<div " + list + ">"
                                                    : "<b " + list + ">";
  return "<!doctype html><html><head><title>Crowded</title></head><body>" + tag +
         "<a href=\"/next\">next</a></div></body></html>";
}

void read_page(benchmark::State& state, Shape shape) {
  const auto attributes = static_cast<std::size_t>(state.range(0));
  const std::string body = page(attributes, shape);
  for (auto _ : state) {
    zelto::crawl::Doc doc = zelto::crawl::parse_html(body);
    benchmark::DoNotOptimize(doc.root());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
  // Seconds per attribute (shown with an SI prefix: "25n" is 25 ns).
  state.counters["per_attr"] =
      benchmark::Counter(static_cast<double>(attributes) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CrowdedTag(benchmark::State& state) {
  read_page(state, Shape::crowded);
}
void BM_OneAttributeTwin(benchmark::State& state) {
  read_page(state, Shape::twin);
}
void BM_TagsAtTheBound(benchmark::State& state) {
  read_page(state, Shape::at_the_bound);
}

BENCHMARK(BM_CrowdedTag)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneAttributeTwin)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Unit(benchmark::kMillisecond);
// Up to what the crawl parses of a page (2 MB): past a few hundred thousand
// distinct names, libxml2's dictionary of names, whose table stops growing,
// makes each further name cost more.
BENCHMARK(BM_TagsAtTheBound)
    ->RangeMultiplier(10)
    ->Range(10000, 100000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
