// Writing and reading a document of about 1 MB: records of the shape a crawl
// keeps (URLs, titles with non-ASCII text, numbers, nested lists).
#include <benchmark/benchmark.h>

#include "core/json.h"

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

}  // namespace
