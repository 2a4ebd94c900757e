// The hreflang group at scale, through the whole audit: 200 stored pages,
// each listing the same set of 2,501 or 10,001 alternates (every page of
// the set among them, so the return-link checks find each link back), each
// under a code of its own, against the floor (a group that only has every
// page read, parsed and scanned) audited over the same crawl in the same
// run. Compared pair by pair, the codes, the targets and the return links
// made the group quadratic in a page's annotations: four times the
// annotations should cost about four times the group's time over the
// floor's (time_ratio) and its memory (rss_ratio). Each audit runs in a
// child process, so its peak RSS is its own.
//
// The second shape gives each page targets of its own (/p<i>/t<k>, itself
// first), stored in the URL ledger as found and never fetched, as a crawl
// that stops at its page limit leaves them: 200 pages of 10,001 make two
// million targets, which the group once held as a record and four copies
// of the text each (1.1 GB).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/audit_child.h"
#include "common/stored_pages.h"
#include "crawl/crawler/store/finish.h"
#include "crawl/crawler/store/store.h"

namespace {

namespace fs = std::filesystem;
using namespace zelto;

constexpr int kPages = 200;

// The k-th code of the set: real language-country pairs first, then codes
// of their own past them, so no code stands twice on a page.
std::string code(int k) {
  static const char* langs[] = {"en", "de", "fr", "es", "it", "nl", "pt", "sv", "da", "fi"};
  static const char* countries[] = {"US", "GB", "DE", "FR", "ES", "IT", "NL", "PT", "SE", "DK",
                                    "FI", "PL", "CZ", "AT", "CH", "BE", "IE", "CA", "AU", "NZ"};
  constexpr int kPairs = 10 * 20;
  if (k >= kPairs) return "x-v" + std::to_string(k);
  return std::string(langs[k % 10]) + "-" + countries[k / 10];
}

// Every page carries the same head: the whole set of alternates.
std::string page_html(int i, const std::string& head) {
  return "<!DOCTYPE html><html lang=\"en\"><head><title>Page " + std::to_string(i) + "</title>" +
         head + "</head><body><p>page " + std::to_string(i) + "</p></body></html>";
}

// The k-th alternate of page (the same set on every page when page < 0).
std::string alternate(int page, int k) {
  if (page < 0) return "https://bench.test/p" + std::to_string(k);
  if (k == 0) return "https://bench.test/p" + std::to_string(page);
  return "https://bench.test/p" + std::to_string(page) + "/t" + std::to_string(k);
}

std::string alternates(int page, int annotations) {
  std::string head;
  for (int k = 0; k < annotations; ++k) {
    head +=
        "<link rel=\"alternate\" hreflang=\"" + code(k) + "\" href=\"" + alternate(page, k) + "\">";
  }
  return head;
}

struct Site {
  fs::path root, run, floor, hreflang;
  Site(int annotations, bool own) {
    root = fs::temp_directory_path() / ("zelto-hreflang-bench-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(annotations) + (own ? "-own" : ""));
    fs::remove_all(root);
    run = root / "run";
    fs::create_directories(run);
    {
      const std::string shared = own ? "" : alternates(-1, annotations);
      crawl::Store st(run / "crawl.sqlite");
      bench::store_pages(st, kPages, [&](int i) {
        return page_html(i, own ? alternates(i, annotations) : shared);
      });
      for (int i = 0; own && i < kPages; ++i) {
        for (int k = 1; k < annotations; ++k)
          st.add_url(alternate(i, k), "html", 2, "https://bench.test/p" + std::to_string(i));
      }
      st.db.commit();
      crawl::finish(st, run, "https://bench.test/p0");
    }
    const fs::path app = fs::path(ZELTO_ENGINE_DIR) / "app";
    floor =
        bench::engine_folder(root, "floor", app, {{ZELTO_FLOOR_GROUP, "libchecks.hreflang.so"}});
    hreflang = bench::engine_folder(root, "hreflang", app,
                                    {{app / "libchecks.hreflang.so", "libchecks.hreflang.so"}});
  }
  ~Site() { fs::remove_all(root); }
};

void BM_HreflangAgainstFloor(benchmark::State& state) {
  const int annotations = static_cast<int>(state.range(0));
  const bool own = state.range(1) == 1;
  Site site(annotations, own);
  bench::race_against_floor(state, bench::audit_runner("floor", site.run, site.floor),
                            bench::audit_runner("hreflang", site.run, site.hreflang));
  state.counters["pages"] = kPages;
  state.counters["annotations"] = annotations;
  state.counters["own_targets"] = own ? 1 : 0;
}
// {annotations, own}: the same set on every page, or targets of each page's own.
BENCHMARK(BM_HreflangAgainstFloor)
    ->Args({2501, 0})
    ->Args({10001, 0})
    ->Args({10001, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
