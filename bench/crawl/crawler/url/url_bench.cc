// Per-link cost of the crawler's address rules, and the page sampler's
// pick on one large group. Aims: normalize + wanted well over 500,000
// links per second on one core; pick stays far below a millisecond with
// 100,000 URLs in one group.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "crawl/crawler/address/sampler.h"
#include "crawl/crawler/address/scope.h"
#include "crawl/crawler/address/url.h"
#include "crawl/crawler/driver/options.h"

namespace {

using namespace zelto::crawl;

const std::vector<std::string> kLinks = {
    "/blog/2024/05/a-post-about-crawling",
    "../images/photo.JPG?w=640",
    "https://www.example.com/shop/item?id=7&color=red",
    "#comments",
    "/caf%c3%a9/menu",
    "  /about/team/  ",
    "mailto:someone@example.com",
    "//cdn.example.com/static/js/app.3f2a.js",
    "product/12345?utm_source=x&utm_medium=y&utm_campaign=z",
    "/-/media/library/hero",
};

void NormalizeAndWanted(benchmark::State& state) {
  OPTS = OPTS_DEFAULT;
  set_options({.include = {"example"},
               .exclude = {"/private/", R"(\?replytocom=)"},
               .max_depth = 20,
               .skip = "images,pdf",
               .max_url_len = 512,
               .max_query = 5});
  const std::string base = "https://www.example.com/blog/2024/05/post";
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string& link = kLinks[i++ % kLinks.size()];
    auto normal = normalize(link, std::string_view(base));
    if (normal) benchmark::DoNotOptimize(wanted(*normal, i % 3 ? "html" : "resource", 3));
  }
  state.SetItemsProcessed(state.iterations());
  OPTS = OPTS_DEFAULT;
}
BENCHMARK(NormalizeAndWanted);

void SamplerPickOneLargeGroup(benchmark::State& state) {
  Sampler sampler(100000);
  for (int i = 0; i < 100000; ++i)
    sampler.add("https://example.com/items/item-" + std::to_string(i), "html");
  for (int i = 0; i < 1000; ++i)
    sampler.ref("https://example.com/items/item-" + std::to_string(i * 7));
  sampler.seen("https://example.com/items/x", "family");  // keeps the group's family short
  sampler.seen("https://example.com/items/y", "family");
  for (auto _ : state) {
    auto picked = sampler.pick(16);
    benchmark::DoNotOptimize(picked);
    state.PauseTiming();
    for (const auto& u : picked) sampler.retry(u);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 16);
}
BENCHMARK(SamplerPickOneLargeGroup);

}  // namespace
