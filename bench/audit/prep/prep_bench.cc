// The check groups' preparation over a stored crawl: every group loaded
// from the engine folder prepares its checks (the whole-site reads: the
// responses, the links, the sitemaps), then the run stops before the page
// pass. ZELTO_PREP_RUN names the run folder (the crawl's own folder; the
// preparation writes nothing to it but the audit's empty tables).
// Counters: the processor time (user + system) of the preparation, in ms
// per page of the crawl's address table, and the pages. With
// ZELTO_STAGE_TIMES=FILE each group's preparation is appended to FILE, as
// the audit does (bench/crawl/crawler/cost/stages reads it).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "audit/driver/driver.h"
#include "common/audit_child.h"

namespace {

using namespace zelto;

double cpu_now() {
  rusage ru{};
  ::getrusage(RUSAGE_SELF, &ru);
  return bench::seconds_of(ru.ru_utime) + bench::seconds_of(ru.ru_stime);
}

void BM_Prep(benchmark::State& state) {
  const char* run = std::getenv("ZELTO_PREP_RUN");
  if (!run || !*run) {
    state.SkipWithError("Set ZELTO_PREP_RUN to the run folder of a stored crawl.");
    return;
  }
  for (auto _ : state) {
    checks::Crawl c{std::filesystem::path(run)};
    const double pages = static_cast<double>(c.resp().size());
    bool prepared = false;
    checks::RunOptions o;
    const char* app = std::getenv("ZELTO_PREP_APP");
    o.folder =
        app && *app ? std::filesystem::path(app) : std::filesystem::path(ZELTO_ENGINE_DIR) / "app";
    o.report = [&](bool, const Json& f) {
      if (f.value("st", "") == "pages") prepared = true;
    };
    o.stop = [&] { return prepared; };
    const double t0 = cpu_now();
    try {
      checks::run_checks(c, o);
    } catch (const checks::Stopped&) {
    }
    state.counters["cpu_ms_a_page"] = 1000 * (cpu_now() - t0) / pages;
    state.counters["pages"] = pages;
  }
}
BENCHMARK(BM_Prep)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
