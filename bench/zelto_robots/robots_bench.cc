// The matcher's cost per address on a large robots.txt.
#include <benchmark/benchmark.h>

#include "zelto_robots.h"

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
    // With 500 rules, sections 500 to 599 have no rule of their own, so one address in six matches
    // nothing.
    std::string url = "https://site.test/section" + std::to_string(i++ % 600) + "/page.php?sort=a";
    benchmark::DoNotOptimize(r.allowed(url, "ZeltoBot"));
  }
}
BENCHMARK(BM_Allowed)->Arg(500);

}  // namespace
