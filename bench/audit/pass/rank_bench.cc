// A page's place among the crawl's HTML pages, as the reading group asks it
// for the page and for every target of its main links: a binary search
// through the addresses' texts (the old way) against PageList::rank, a
// look-up in the address table and a search through 4-byte positions. The
// addresses are those of a realistic site, two to a page (pages, then images
// and redirects), and the pages asked for are drawn at random, as links
// point. Args: the pages of the site.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "crawl/stored_crawl/page_list.h"

namespace {

using namespace zelto::checks;

struct Site {
  std::shared_ptr<const AddressTable> table;
  PageList html;
  std::vector<const std::string*> order;  // the pages' texts, as the old search read them
  std::vector<std::string> asked;
};

Site site_of(std::size_t pages) {
  std::vector<std::string> urls;
  urls.reserve(2 * pages);
  for (std::size_t i = 0; i < pages; ++i) {
    urls.push_back("http://127.0.0.1:18555/blog/2026/article-" + std::to_string(i * 7919 % pages) +
                   "-on-green-tea/");
    urls.push_back("http://127.0.0.1:18555/assets/img/photo-" + std::to_string(i) + ".png");
  }
  std::sort(urls.begin(), urls.end());
  urls.erase(std::unique(urls.begin(), urls.end()), urls.end());
  Site s;
  s.table = std::make_shared<const AddressTable>(urls);
  std::vector<std::uint32_t> positions;
  for (std::size_t i = 0; i < s.table->size(); ++i) {
    if (s.table->at(i).find("/blog/") != std::string::npos)
      positions.push_back(static_cast<std::uint32_t>(i));
  }
  s.html = PageList(s.table, positions);
  for (const auto& u : s.html) s.order.push_back(&u);
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> pick(0, s.order.size() - 1);
  for (int i = 0; i < 100000; ++i) s.asked.push_back(*s.order[pick(random)]);
  return s;
}

const Site& cached(std::size_t pages) {
  static std::size_t made = 0;
  static std::unique_ptr<Site> site;
  if (made != pages) {
    site = std::make_unique<Site>(site_of(pages));
    made = pages;
  }
  return *site;
}

void BM_SearchTexts(benchmark::State& state) {
  const Site& s = cached(static_cast<std::size_t>(state.range(0)));
  std::size_t sum = 0;
  for (auto _ : state) {
    for (const auto& u : s.asked) {
      auto it = std::lower_bound(s.order.begin(), s.order.end(), u,
                                 [](const std::string* a, const std::string& b) { return *a < b; });
      sum += static_cast<std::size_t>(it - s.order.begin());
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(s.asked.size()));
}

void BM_Rank(benchmark::State& state) {
  const Site& s = cached(static_cast<std::size_t>(state.range(0)));
  std::size_t sum = 0;
  for (auto _ : state) {
    for (const auto& u : s.asked) sum += s.html.rank(u);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(s.asked.size()));
}

BENCHMARK(BM_SearchTexts)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rank)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
