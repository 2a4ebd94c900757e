// The near-duplicate check over 100,000 pages of 800 words, 30 % of them
// sharing one 300-word block: time, peak RSS and the most candidate pairs
// held at once, with a digest of the findings. The facts are built before timing, as the page pass
// leaves them (each page's 64 smallest shingles); the pages the check pairs
// up have their full sets made again while it is timed, as the audit reads
// those pages again.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "audit/groups/duplicates/duplicates.h"
#include "audit/groups/duplicates/facts_table.h"
#include "audit/groups/duplicates/pages.h"

namespace {

using namespace zelto::checks::duplicates;

constexpr int kNearPages = 100000;
constexpr int kWords = 800;
constexpr int kBlock = 300;

std::vector<std::string> page_words(int i, const std::vector<std::string>& block) {
  std::vector<std::string> w;
  w.reserve(kWords);
  unsigned x = static_cast<unsigned>(i) * 2654435761u + 7;
  const bool shares = i % 10 < 3;
  for (int k = 0; k < kWords; ++k) {
    if (shares && k >= 100 && k < 100 + kBlock) {
      w.push_back(block[static_cast<std::size_t>(k - 100)]);
      continue;
    }
    x = x * 1103515245u + 12345u;
    w.push_back("w" + std::to_string((x >> 8) % 50000));
  }
  return w;
}

void BM_NearDuplicates(benchmark::State& state) {
  std::vector<std::string> block;
  for (int k = 0; k < kBlock; ++k) block.push_back("shared" + std::to_string(k));
  std::vector<std::string> idx;
  for (int i = 0; i < kNearPages; ++i)
    idx.push_back("https://bench.test/p" + std::to_string(100000 + i));
  const Pages pages = Pages::of(idx);
  FactsTable F(&pages);
  for (int i = 0; i < kNearPages; ++i) {
    const std::string& u = idx[static_cast<std::size_t>(i)];
    Facts f;
    f.has_doc = true;
    f.shingles = shingles_of(page_words(i, block));
    if (f.shingles && f.shingles->size() > K) {
      f.shingle_count = static_cast<std::uint32_t>(f.shingles->size());
      f.shingles->resize(K);
      f.shingles->shrink_to_fit();
    }
    f.shtext = print_of(u);
    F.put(static_cast<std::size_t>(i), f);
  }
  std::size_t pairs = 0, findings = 0;
  std::uint32_t digest = 2166136261u;
  for (auto _ : state) {
    zelto::checks::Final out = du009(pages, F, &pairs, [&](const std::string& u) {
      return shingles_of(page_words(std::stoi(u.substr(u.rfind('p') + 1)) - 100000, block));
    });
    findings = out.findings.size();
    // FNV-1a of every finding's page and evidence: two builds' runs of this
    // benchmark agree on the findings when their digests do.
    digest = 2166136261u;
    for (const auto& f : out.findings) {
      for (const std::string* text : {&f.url, &f.evidence}) {
        for (unsigned char b : *text + '\n') digest = (digest ^ b) * 16777619u;
      }
    }
  }
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  state.counters["pages"] = kNearPages;
  state.counters["pairs"] = static_cast<double>(pairs);
  state.counters["findings"] = static_cast<double>(findings);
  state.counters["findings_digest"] = static_cast<double>(digest);
  state.counters["peak_rss_MiB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_NearDuplicates)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
