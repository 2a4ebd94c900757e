// Explaining a 300-rule robots.txt against 1,000,000 crawl URLs, beside the
// bare matcher answering the same URLs for the same 17 crawlers. The ratio
// of the two times is what the explainer costs over the verdicts alone (its
// per-rule counts, its paths and notes).
#include <benchmark/benchmark.h>

#include "crawl/robots/robots.h"
#include "crawl/robots_explain/robots_explain.h"

namespace {

namespace rx = zelto::robots_explain;

constexpr int RULES = 300;
constexpr int URLS = 1000000;

// A * group of 280 rules and two named groups of 10 each.
std::string robots_text() {
  std::string text = "User-agent: *\n";
  for (int i = 0; i < RULES - 20; ++i) {
    text += (i % 3 ? "Disallow: /section" : "Allow: /section") + std::to_string(i);
    text += i % 4 == 0 ? "/*.php$\n" : (i % 4 == 1 ? "/*?sort=\n" : "/\n");
  }
  for (const char* agent : {"GPTBot", "Googlebot"}) {
    text += std::string("\nUser-agent: ") + agent + "\n";
    for (int i = 0; i < 10; ++i) text += "Disallow: /private" + std::to_string(i) + "/\n";
  }
  return text + "\nSitemap: https://site.test/sitemap.xml\n";
}

const std::vector<std::string>& urls() {
  static const std::vector<std::string> list = [] {
    std::vector<std::string> out;
    out.reserve(URLS);
    for (int i = 0; i < URLS; ++i) {
      out.push_back("https://site.test/section" + std::to_string(i % 600) + "/page" +
                    std::to_string(i) + (i % 5 ? ".php" : ".html?sort=a"));
    }
    return out;
  }();
  return list;
}

std::vector<std::string> crawler_names() {
  std::vector<std::string> names;
  for (const auto& c : rx::MAIN) names.emplace_back(c.name);
  for (const auto& c : rx::AI) names.emplace_back(c.name);
  return names;
}

void BM_MatcherSeventeenCrawlers(benchmark::State& state) {
  const zelto::robots::Robots rules(robots_text());
  const auto names = crawler_names();
  for (auto _ : state) {
    std::size_t blocked = 0;
    for (const auto& name : names)
      for (const auto& url : urls()) blocked += !rules.allowed(url, name);
    benchmark::DoNotOptimize(blocked);
  }
}
BENCHMARK(BM_MatcherSeventeenCrawlers)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Explain(benchmark::State& state) {
  rx::Input in;
  in.text = robots_text();
  in.urls = urls();
  in.start = "https://site.test/";
  for (auto _ : state) benchmark::DoNotOptimize(rx::explain(in).size());
}
BENCHMARK(BM_Explain)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
