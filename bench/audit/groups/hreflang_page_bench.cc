// The hreflang group over pages of many annotations: 20 pages of 2,500 and
// of 10,000 hreflang links each, all of one code and each to a target of
// its own, so the check of repeated targets finds none and reads them all
// (compared pair by pair, that was quadratic). Four times the annotations should cost about four
// times the time: compare the two rows' times and peak_rss_mb (the process's peak after the row
// ran; run one row alone with --benchmark_filter for each row's own peak).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

#include "audit/base/checks_base.h"
#include "audit/driver/driver.h"
#include "site.h"

namespace zelto::checks::hreflang {
const Group& group();
}

namespace {

using zelto::checks::indexation::testing::Page;
using zelto::checks::indexation::testing::Site;
using zelto::checks::indexation::testing::write_site;

constexpr int kPages = 20;
const std::string S = "https://s.test";

std::string page_html(int annotations) {
  std::string out = "<!DOCTYPE html><html lang=\"en\"><head><title>t</title>";
  out += "<link rel=\"alternate\" hreflang=\"en\" href=\"" + S + "/p/0\">";
  for (int i = 0; i < annotations; ++i) {
    out +=
        "<link rel=\"alternate\" hreflang=\"en\" href=\"" + S + "/alt/" + std::to_string(i) + "\">";
  }
  return out + "</head><body><p>x</p></body></html>";
}

void HreflangPages(benchmark::State& state) {
  const int annotations = static_cast<int>(state.range(0));
  Site site;
  const std::string html = page_html(annotations);
  for (int p = 0; p < kPages; ++p) site.pages.push_back(Page{S + "/p/" + std::to_string(p), html});
  const auto run = write_site("hreflang-bench-" + std::to_string(annotations), site);
  for (auto _ : state) {
    zelto::checks::Crawl c(run);
    auto outcomes = zelto::checks::hreflang::group().run(c);
    benchmark::DoNotOptimize(outcomes);
  }
  rusage use{};
  ::getrusage(RUSAGE_SELF, &use);
  state.counters["annotations"] = annotations;
  state.counters["peak_rss_mb"] = static_cast<double>(use.ru_maxrss) / 1024;
}
BENCHMARK(HreflangPages)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
