// Writing and reading a document of about 1 MB: records of the shape a crawl
// keeps (URLs, titles with non-ASCII text, numbers, nested lists). Then one
// object of N members (a log record's per_url, one member a URL) at N =
// 10,000 and 100,000, read by each reader beside nlohmann's own parse into
// its sorted model (BM_WideBareSorted, the peer): 10 times the members
// should cost about 10 times the time, as the peer's does.
//
//   build/bench/core_json_bench --benchmark_filter=Wide
//
// Last, one object of 1 MB and of 10 MB of member names built to share one
// std::hash value (BM_CollidingNames) beside one of as many ordinary names
// of the same length (BM_OrdinaryNames): the first should cost about what
// the second does. Figures before and after the keyed index:
// colliding_names.md.
#include <benchmark/benchmark.h>

#include "colliding_names.h"
#include "core/json.h"
#include "core/json_parse.h"

namespace {

zelto::Json make_document() {
  zelto::Json pages = zelto::Json::array();
  for (int i = 0; i < 3000; ++i) {
    zelto::Json page;
    page["url"] = "https://example.com/section/" + std::to_string(i) + "/page?q=caf\xc3\xa9";
    page["title"] = "Caf\xc3\xa9 \xe2\x80\x94 \xe6\x97\xa5\xe6\x9c\xac page " + std::to_string(i);
    page["status"] = 200;
    page["size"] = 12345 + i;
    page["time"] = 0.1 * i + 0.25;
    page["score"] = i % 3 == 0 ? 1.0 : 0.30000000000000004;
    page["indexable"] = i % 5 != 0;
    page["canonical"] = nullptr;
    page["links"] =
        zelto::Json::array({"/a/" + std::to_string(i), "/b\n\"quoted\"", "/c\t\xf0\x9f\x98\x80"});
    page["headers"] = {{"content-type", "text/html; charset=utf-8"},
                       {"x-id", std::to_string(i * 7919)}};
    pages.push_back(std::move(page));
  }
  return zelto::Json{{"pages", std::move(pages)}};
}

const zelto::Json& document() {
  static const zelto::Json value = make_document();
  return value;
}

void BM_DumpsCompact(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = zelto::dumps(document());
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
}
BENCHMARK(BM_DumpsCompact)->Unit(benchmark::kMillisecond);

void BM_DumpsIndentedUtf8(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = zelto::dumps(document(), {.indent = 2, .ensure_ascii = false});
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
}
BENCHMARK(BM_DumpsIndentedUtf8)->Unit(benchmark::kMillisecond);

void BM_Loads(benchmark::State& state) {
  const std::string text = zelto::dumps(document());
  for (auto _ : state) benchmark::DoNotOptimize(zelto::loads(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size() * state.iterations()));
}
BENCHMARK(BM_Loads)->Unit(benchmark::kMillisecond);

// The same text through try_parse_json and, as the peer, through nlohmann's
// own DOM builder into the same ordered model: small objects should cost
// what they cost there.
void BM_TryParseJson(benchmark::State& state) {
  const std::string text = zelto::dumps(document());
  for (auto _ : state) benchmark::DoNotOptimize(zelto::try_parse_json(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size() * state.iterations()));
}
BENCHMARK(BM_TryParseJson)->Unit(benchmark::kMillisecond);

void BM_BareOrdered(benchmark::State& state) {
  const std::string text = zelto::dumps(document());
  for (auto _ : state) benchmark::DoNotOptimize(zelto::Json::parse(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size() * state.iterations()));
}
BENCHMARK(BM_BareOrdered)->Unit(benchmark::kMillisecond);

// {"per_url": {"https://www.example.com/page-0": {"hits": 3, ...}, ...}}
std::string wide_text(long n) {
  std::string text = "{\"per_url\": {";
  for (long i = 0; i < n; ++i) {
    if (i > 0) text += ", ";
    text += "\"https://www.example.com/page-" + std::to_string(i) +
            "\": {\"hits\": 3, \"bots\": {\"Googlebot\": 2, \"Bingbot\": 1}, \"status\": "
            "{\"200\": 3}, \"last\": \"2025-03-04T09:00:00+00:00\"}";
  }
  return text + "}}";
}

template <typename Read>
void read_wide(benchmark::State& state, Read read) {
  const std::string text = wide_text(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(read(text));
  state.counters["bytes"] = static_cast<double>(text.size());
  state.SetComplexityN(state.range(0));
}

void BM_WideLoads(benchmark::State& state) {
  read_wide(state, [](const std::string& t) { return zelto::loads(t); });
}
void BM_WideTryParseJson(benchmark::State& state) {
  read_wide(state, [](const std::string& t) { return zelto::try_parse_json(t); });
}
void BM_WideParseJson(benchmark::State& state) {
  read_wide(state, [](const std::string& t) { return zelto::parse_json(t); });
}
void BM_WideBareSorted(benchmark::State& state) {
  read_wide(state, [](const std::string& t) { return nlohmann::json::parse(t); });
}
BENCHMARK(BM_WideLoads)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_WideTryParseJson)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_WideParseJson)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_WideBareSorted)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// {"<name>": 0, ...}
std::string named_object(const std::vector<std::string>& names) {
  std::string text = "{";
  for (std::size_t i = 0; i < names.size(); ++i)
    text += (i ? ",\"" : "\"") + names[i] + "\":" + std::to_string(i % 10);
  return text + "}";
}
// Names of 56 bytes, a member of 62: 1 MB is 16,129 members, 10 MB 161,290.
std::size_t names_in(long megabytes) {
  return static_cast<std::size_t>(megabytes) * 1000000 / 62;
}

void BM_CollidingNames(benchmark::State& state) {
  const std::string text =
      named_object(zelto::testkit::colliding_names("k", names_in(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(zelto::loads(text));
  state.counters["bytes"] = static_cast<double>(text.size());
}
void BM_OrdinaryNames(benchmark::State& state) {
  const std::string text =
      named_object(zelto::testkit::ordinary_names("k", names_in(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(zelto::loads(text));
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_CollidingNames)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OrdinaryNames)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
