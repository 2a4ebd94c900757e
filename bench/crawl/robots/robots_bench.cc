// The matcher's cost per address on a large robots.txt.
#include <benchmark/benchmark.h>

#include "crawl/robots/robots.h"
#include "hostile_robots.h"

namespace {

std::string big_robots(int rules) {
  std::string text = "User-agent: *\n";
  for (int i = 0; i < rules; ++i) {
    text += (i % 3 ? "Disallow: /section" : "Allow: /section") + std::to_string(i);
    text += i % 4 == 0 ? "/*.php$\n" : (i % 4 == 1 ? "/*?sort=\n" : "/\n");
  }
  return text;
}

void BM_Allowed(benchmark::State& state) {
  zelto::robots::Robots r(big_robots(static_cast<int>(state.range(0))));
  int i = 0;
  for (auto _ : state) {
    std::string url = "https://site.test/section" + std::to_string(i++ % 600) + "/page.php?sort=a";
    benchmark::DoNotOptimize(r.allowed(url, "ZeltoBot"));
  }
}
BENCHMARK(BM_Allowed)->Arg(500);

}  // namespace

// Parsing a file of many user-agent lines sharing many rules, against a file
// of the same size with one agent: the ratio of the two shows the cost
// grows with the file, not with agents times rules.
namespace hostile = zelto::testkit::hostile;

void BM_ParseManyAgentsSharingRules(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::string text = hostile::robots_many_agents(n, n);
  for (auto _ : state) benchmark::DoNotOptimize(zelto::robots::Robots(text).groups.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseManyAgentsSharingRules)->Arg(2000)->Arg(8000);

void BM_ParseOneAgentSameSize(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::string text = hostile::robots_many_agents(0, 2 * n);
  for (auto _ : state) benchmark::DoNotOptimize(zelto::robots::Robots(text).groups.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseOneAgentSameSize)->Arg(2000)->Arg(8000);

// 300,000 distinct Sitemap lines, against as many lines naming one address.
void BM_ParseSitemapLines(benchmark::State& state) {
  const int distinct = static_cast<int>(state.range(0));
  std::string text = hostile::robots_sitemap_lines("https://a.test", 300000, distinct);
  for (auto _ : state) benchmark::DoNotOptimize(zelto::robots::Robots(text).sitemaps.size());
}
BENCHMARK(BM_ParseSitemapLines)->Arg(1)->Arg(300000)->Unit(benchmark::kMillisecond);
