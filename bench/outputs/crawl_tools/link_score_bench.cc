// The Link Score's URL numbering beside a plain std::unordered_map of
// strings: numbering N generated URLs and looking up 30 link targets a URL
// (random ones, as a site's deep links are), at 100,000 and 1,000,000 URLs,
// one at a time and many at once. The counter gives the time of one step
// (an address numbered or looked up); the ratios between them are the
// figures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "outputs/crawl_tools/url_ids.h"

namespace {

constexpr int kLinksPerUrl = 30;

constexpr std::string_view kPrefix = "http://127.0.0.1:41039/blog/category/page/";

std::string url_of(std::size_t i) {
  return std::string(kPrefix) + std::to_string(i) + "/";
}

// url_of(i) written into `buffer`, as a row's text lies in SQLite's buffer.
struct Query {
  char buffer[80];
  Query() { std::memcpy(buffer, kPrefix.data(), kPrefix.size()); }
  std::string_view of(std::uint32_t i) {
    char* end = std::to_chars(buffer + kPrefix.size(), buffer + sizeof buffer - 1, i).ptr;
    *end++ = '/';
    return {buffer, static_cast<std::size_t>(end - buffer)};
  }
};

// The targets' numbers, fixed for every run.
const std::vector<std::uint32_t>& targets(std::size_t n) {
  static std::unordered_map<std::size_t, std::vector<std::uint32_t>> made;
  auto& t = made[n];
  if (t.empty()) {
    std::mt19937 random(57);
    std::uniform_int_distribution<std::uint32_t> pick(0, static_cast<std::uint32_t>(n - 1));
    t.resize(n * kLinksPerUrl);
    for (auto& v : t) v = pick(random);
  }
  return t;
}

const std::vector<std::string>& urls(std::size_t n) {
  static std::unordered_map<std::size_t, std::vector<std::string>> made;
  auto& u = made[n];
  if (u.empty()) {
    u.reserve(n);
    for (std::size_t i = 0; i < n; ++i) u.push_back(url_of(i));
  }
  return u;
}

struct Hash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

void BM_UrlIds(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const auto& all = urls(n);
  const auto& to = targets(n);
  std::uint64_t sum = 0;
  for (auto _ : state) {
    zelto::crawltools::UrlIds ids;
    for (const auto& u : all) ids.add(u);
    Query q;
    for (std::uint32_t t : to) sum += ids.find(q.of(t));
    benchmark::DoNotOptimize(sum);
  }
  state.counters["ns_per_lookup"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(to.size() + n),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The targets looked up 256 at a time, as Link Score reads a crawl's links.
void BM_UrlIdsMany(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const auto& all = urls(n);
  const auto& to = targets(n);
  std::uint64_t sum = 0;
  constexpr std::size_t kBatch = 256;
  std::vector<std::string> texts(kBatch);
  std::string_view asked[kBatch];
  std::uint32_t got[kBatch];
  for (auto _ : state) {
    zelto::crawltools::UrlIds ids;
    for (const auto& u : all) ids.add(u);
    Query q;
    for (std::size_t begin = 0; begin < to.size(); begin += kBatch) {
      const std::size_t count = std::min(kBatch, to.size() - begin);
      for (std::size_t i = 0; i < count; ++i) {
        texts[i] = q.of(to[begin + i]);
        asked[i] = texts[i];
      }
      ids.find_many(asked, count, got);
      for (std::size_t i = 0; i < count; ++i) sum += got[i];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["ns_per_lookup"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(to.size() + n),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_UnorderedMap(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const auto& all = urls(n);
  const auto& to = targets(n);
  std::uint64_t sum = 0;
  for (auto _ : state) {
    std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> ids;
    for (const auto& u : all) ids.emplace(u, static_cast<std::uint32_t>(ids.size()));
    Query q;
    for (std::uint32_t t : to) sum += ids.find(q.of(t))->second;
    benchmark::DoNotOptimize(sum);
  }
  state.counters["ns_per_lookup"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(to.size() + n),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_UrlIds)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UrlIdsMany)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMap)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
