// A job printing 60,000 lines, paced at 500 lines/s as a busy crawl does
// (and unpaced, for the ceiling), through the real job reader and event
// pump to a stand-in page that parses each batch as the page does.
// Counters: lines delivered, whether they came in order, and the largest
// batch handed over in one main-loop turn (a growing backlog would show
// as growing batches).
#include <benchmark/benchmark.h>
#include <glib.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "shell/engine.h"
#include "shell/jobs.h"
#include "window/event_pump.h"

namespace {

namespace fs = std::filesystem;
using namespace zelto;

// Prints n numbered lines, at `rate` lines a second (0: as fast as it can).
constexpr const char* kReplay =
    "#!/bin/bash\nexec python3 -c '\n"
    "import sys, time\n"
    "n, rate = int(sys.argv[1]), float(sys.argv[2])\n"
    "start = time.monotonic()\n"
    "for i in range(n):\n"
    "    if rate > 0:\n"
    "        wait = start + i / rate - time.monotonic()\n"
    "        if wait > 0: time.sleep(wait)\n"
    "    print(\"@PROGRESS\\t%d\\tfetched https://shop.example/page/%d\" % (i, i), flush=True)\n"
    "' \"$2\" \"$3\"\n";

struct Page {
  std::uint64_t next = 0;
  bool in_order = true;
  std::size_t largest_batch = 0;
  bool ended = false;

  void take(const std::string& batch) {
    auto items = nlohmann::json::parse(batch);
    largest_batch = std::max(largest_batch, items.size());
    for (const auto& item : items) {
      if (item[0] == "job-end") {
        ended = true;
        continue;
      }
      std::string line = item[1]["line"];
      auto tab = line.find('\t');
      if (std::stoull(line.substr(tab + 1)) != next) in_order = false;
      ++next;
    }
  }
};

void BM_JobLinesToPage(benchmark::State& state) {
  const auto lines = static_cast<std::uint64_t>(state.range(0));
  const auto rate = state.range(1);
  char pattern[] = "/tmp/zelto-bench-XXXXXX";
  fs::path root = ::mkdtemp(pattern);
  fs::create_directories(root / "app");
  { std::ofstream(root / "app" / "bridge") << kReplay; }
  ::chmod((root / "app" / "bridge").c_str(), 0755);
  shell::Engine engine{root, root / "app" / "bridge", std::nullopt};
  shell::BridgeFn bridge = [engine](shell::Words w) {
    return shell::bridge(engine, std::move(w), shell::current_environment());
  };

  Page page;
  for (auto _ : state) {
    page = Page();
    auto pump = std::make_shared<app::EventPump>();
    pump->attach([] { return std::vector<std::string>{"main"}; },
                 [&page](const std::string&, const std::string& batch) { page.take(batch); });
    auto running = std::make_shared<shell::RunningJobs>();
    auto started = shell::run_job(running, bridge, pump, "crawl",
                                  {std::to_string(lines), std::to_string(rate)});
    if (!started.id) state.SkipWithError(started.error.c_str());
    while (!page.ended) g_main_context_iteration(nullptr, TRUE);
  }
  state.counters["lines"] = static_cast<double>(page.next);
  state.counters["in_order"] = page.in_order && page.next == lines ? 1 : 0;
  state.counters["largest_batch"] = static_cast<double>(page.largest_batch);
  state.counters["lines_per_s"] =
      benchmark::Counter(static_cast<double>(page.next), benchmark::Counter::kIsRate);
  fs::remove_all(root);
}

// 60,000 lines at 500 lines/s takes two minutes: one iteration.
BENCHMARK(BM_JobLinesToPage)
    ->Args({60000, 500})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_JobLinesToPage)->Args({60000, 0})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
