// The sitemap group on a crawl whose 20 sitemaps list 1,000,000 URLs, of
// which the page limit let the crawl fetch 10,000 (the rest stay queued in
// the ledger), against the bare read of the sitemap rows: one SELECT of
// (url, sitemap) in text order into a vector of pairs. Each side runs in a
// child process, so its peak RSS is its own; the counters give both and
// their ratios (the fastest of three runs of each).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/audit_child.h"
#include "core/digest.h"
#include "core/sqlite.h"
#include "crawl/crawler/store/finish.h"
#include "crawl/crawler/store/store.h"

namespace {

namespace fs = std::filesystem;
using namespace zelto;

constexpr int kListed = 1000000;
constexpr int kPerSitemap = 50000;
constexpr int kFetched = 10000;

std::string url_of(int i) {
  return "https://bench.test/shop/item-" + std::to_string(i) + "/";
}

struct Site {
  fs::path root, run, groups;
  Site() {
    root = fs::temp_directory_path() / ("zelto-sitemaps-bench-" + std::to_string(::getpid()));
    fs::remove_all(root);
    run = root / "run";
    fs::create_directories(run);
    {
      crawl::Store st(run / "crawl.sqlite");
      const std::string start = "https://bench.test/";
      st.setting("start", start);
      st.setting("robots_txt",
                 "User-agent: *\nDisallow: /private/\nSitemap: " + start + "sitemap_index.xml\n");
      st.setting("started_at", "1700000000.0");
      st.setting("finished_at", "1700000600.0");
      const std::string file =
          "INSERT INTO sitemaps(url,status,content_type,size,kind,n_urls,error,source) "
          "VALUES(?,200,'application/xml',?,?,?,'',?)";
      st.db.execute(
          file, {start + "sitemap_index.xml", 2000, "index", kListed / kPerSitemap, "robots.txt"});
      for (int m = 0; m < kListed / kPerSitemap; ++m) {
        const std::string sm = start + "sitemap-" + std::to_string(m) + ".xml";
        st.db.execute(file, {sm, 5000000, "urlset", kPerSitemap, start + "sitemap_index.xml"});
        for (int k = 0; k < kPerSitemap; ++k) {
          const int i = m * kPerSitemap + k;
          const std::string url = url_of(i);
          st.db.execute("INSERT INTO sitemap_entries VALUES(?,?)", {sm, url});
          st.db.execute(
              "INSERT INTO urls(url,kind,depth,discovered_from,state) VALUES(?,'html',1,"
              "'sitemap',?)",
              {url, i < kFetched ? "fetched" : "queued"});
        }
      }
      for (int i = 0; i < kFetched; ++i) {
        const std::string url = url_of(i);
        const std::string html = "<!DOCTYPE html><html lang=en><head><title>Item " +
                                 std::to_string(i) +
                                 "</title></head><body><h1>Item</h1></body>"
                                 "</html>";
        const std::string hash = sha1_hex(html);
        st.db.execute(
            "INSERT INTO responses(url, status, content_type, size, body_hash, canonical) "
            "VALUES(?,?,?,?,?,?)",
            {url, i % 500 == 7 ? 404 : 200, "text/html", static_cast<std::int64_t>(html.size()),
             hash, url});
        st.db.execute("INSERT OR IGNORE INTO bodies_raw VALUES(?,?)", {hash, sql::Blob{html}});
      }
      st.db.commit();
      crawl::finish(st, run, start);
    }
    const fs::path app = fs::path(ZELTO_ENGINE_DIR) / "app";
    groups = bench::engine_folder(root, "sitemaps", app,
                                  {{app / "libchecks.sitemaps.so", "libchecks.sitemaps.so"}});
  }
  ~Site() { fs::remove_all(root); }
};

Site& site() {
  static Site s;
  return s;
}

using bench::Measure;

// The bare read: every (url, sitemap) row in text order, held in memory.
Measure bare_read_in_child(const fs::path& run) {
  int fd[2];
  if (::pipe(fd) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fd[0]);
    auto t0 = std::chrono::steady_clock::now();
    std::vector<std::pair<std::string, std::string>> rows;
    {
      sql::Db db(run / "crawl.sqlite", {.read_only = true, .create = false});
      db.each("SELECT url, sitemap FROM sitemap_entries ORDER BY url", {}, [&](const sql::Row& r) {
        rows.emplace_back(r[0].as_text(), r[1].as_text());
        return true;
      });
    }
    Measure m;
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    m.findings = static_cast<double>(rows.size());
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    m.peak_mib = static_cast<double>(ru.ru_maxrss) / 1024.0;
    if (::write(fd[1], &m, sizeof m) != sizeof m) ::_exit(2);
    ::_exit(0);
  }
  ::close(fd[1]);
  Measure m;
  if (::read(fd[0], &m, sizeof m) != sizeof m) m = {};
  ::close(fd[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return m;
}

void BM_SitemapGroupOnAMillionListedUrls(benchmark::State& state) {
  site();  // built once, before timing
  bench::race_against_floor(state, {"bare", [] { return bare_read_in_child(site().run); }},
                            bench::audit_runner("group", site().run, site().groups));
  state.counters["listed"] = kListed;
}
BENCHMARK(BM_SitemapGroupOnAMillionListedUrls)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
