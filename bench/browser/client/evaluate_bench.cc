// 1,000 evaluate round trips through the engine's browser child, against the
// same calls made by a plain playwright-core script in the same run. The
// counter "ratio" is the child's best time over the plain script's best
// (held to at most 1.5).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "browser/client/client.h"
#include "folders/paths/paths.h"

namespace {

constexpr int kCalls = 1000;

double plain_script_ms() {
  auto chromium = zelto::paths::chrome_path();
  std::string cmd = "node '" ZELTO_SOURCE_DIR "/bench/browser/client/plain_evaluate.js' '" +
                    zelto::browser::child_script().parent_path().string() + "' " +
                    std::to_string(kCalls) + " '" + chromium.value_or("") + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> p(::popen(cmd.c_str(), "r"), ::pclose);
  if (!p) return 0;
  char buf[64] = {};
  if (!std::fgets(buf, sizeof buf, p.get())) return 0;
  return std::stod(buf);
}

void BM_EvaluateRoundTrips(benchmark::State& state) {
  zelto::browser::Child child;
  child.launch({});
  std::string context = child.call("context")["context"];
  std::string page = child.call("page_open", {{"context", context}})["page"];
  zelto::Json args = {{"page", page}, {"expression", "1+1"}};
  for (int i = 0; i < 50; ++i) child.call("evaluate", args);
  double child_ms = 1e300, plain_ms = 1e300;  // the best of the iterations
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i) benchmark::DoNotOptimize(child.call("evaluate", args));
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    child_ms = std::min(child_ms, ms);
    state.PauseTiming();
    double plain = plain_script_ms();
    state.ResumeTiming();
    if (plain <= 0) {
      state.SkipWithError("the plain playwright-core script did not run");
      break;
    }
    plain_ms = std::min(plain_ms, plain);
  }
  child.close();
  state.counters["child_ms"] = child_ms;
  state.counters["plain_ms"] = plain_ms;
  state.counters["ratio"] = child_ms / plain_ms;
}
BENCHMARK(BM_EvaluateRoundTrips)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
