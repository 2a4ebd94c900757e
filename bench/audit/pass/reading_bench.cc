// The reading group's page pass over 10,000 stored pages with the AI reader
// off, against the floor of a pass (a group that only reads and parses every
// page). The pages are articles and shop pages of 20 templates, some long
// and without an H2, linking each other from their main text and menus,
// some with tag-manager and heat-map scripts.
//
//   BM_MakeReadingSite  writes the stored crawl into $ZELTO_BENCH_DIR (once)
//   BM_ReadingFloor     the page pass with the floor group
//   BM_ReadingPass      the same pass with the reading group
//   BM_MakeReadingGsc   the same crawl with 100,000 Search Console query rows
//   BM_ReadingPassGsc   the reading pass over that crawl
//   BM_MakeReadingLinks the same crawl with 5,000,000 stored links and a
//                       decisions file beside it
//   BM_ReadingLinksFloor, BM_ReadingLinksPass
//                       the floor and the reading pass (site stage included)
//                       over that crawl
//   BM_Reached          the walk from the start page over its links alone
//   BM_UniqueInlinks    the unique inlinks count alone
//   BM_PickerShares     each page read and parsed once, then every picker of
//                       the check table timed on it: each picker's time as a
//                       counter (ms over all pages), beside the parse time
//
// Run each in its own process (bench/audit/pass/reading_ratio.sh does), so
// each peak RSS is its own.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <chrono>
#include <map>

#include "audit/driver/driver.h"
#include "audit/groups/reading/pick.h"
#include "audit/groups/reading/reading.h"
#include "audit/groups/reading/site.h"
#include "core/digest.h"
#include "crawl/crawler/store/finish.h"
#include "crawl/crawler/store/store.h"

namespace {

namespace fs = std::filesystem;
using namespace zelto;

constexpr int kPages = 10000;

fs::path bench_dir() {
  const char* d = std::getenv("ZELTO_BENCH_DIR");
  return d && *d ? fs::path(d) : fs::temp_directory_path() / "zelto-reading-bench";
}

std::string url_of(int i) {
  return "https://bench.test/" + std::string(i % 3 ? "shop" : "blog") + "/p" + std::to_string(i) +
         "/";
}

std::string page_html(int i) {
  std::string html =
      "<!DOCTYPE html><html lang=en><head><title>Tea " + std::to_string(i) + "</title>";
  if (i % 3 == 0)
    html += "<script type=application/ld+json>{\"@type\": \"BlogPosting\", \"headline\": \"Tea " +
            std::to_string(i) + "\"}</script>";
  if (i % 7 == 0)
    html += "<script src=\"https://www.googletagmanager.com/gtm.js?id=GTM-AB12\"></script>";
  if (i % 11 == 0) html += "<script>window.hj=function(){}; // hotjar</script>";
  html += "</head><body><header><nav><a href=\"" + url_of((i + 1) % kPages) +
          "\">Next</a></nav></header><main>";
  // Twenty templates: the number of wrapping sections tells them apart.
  for (int k = 0; k < i % 20; ++k) html += "<section>";
  html += "<h1>Tea number " + std::to_string(i) + "</h1>";
  const int paragraphs = i % 13 == 0 ? 40 : 8;  // a few long pages
  for (int p = 0; p < paragraphs; ++p) {
    if (p == 3 && i % 2 == 0) html += "<h2>Brewing</h2>";
    html += "<p>Green tea, oolong and black tea leaves steeped in water at " +
            std::to_string(70 + p) + " degrees for a few minutes. <a href=\"" +
            url_of((i * 7 + p * 31) % kPages) + "\">more</a></p>";
  }
  if (i % 17 == 0) html += "<p>Subscribe to read the full story.</p>";
  for (int k = 0; k < i % 20; ++k) html += "</section>";
  return html + "</main><footer><a href=\"/about/\">About</a></footer></body></html>";
}

void make_site(const fs::path& run) {
  fs::create_directories(run);
  crawl::Store st(run / "crawl.sqlite");
  st.setting("start", url_of(0));
  st.setting("robots_txt", "User-agent: *\nAllow: /\n");
  st.setting("robots_status", "200");
  st.setting("started_at", "1700000000.0");
  st.setting("finished_at", "1700000600.0");
  for (int i = 0; i < kPages; ++i) {
    std::string url = url_of(i), html = page_html(i), hash = sha1_hex(html);
    st.add_url(url, "html", 1, "");
    st.set_state(url, "fetched");
    st.db.execute(
        "INSERT INTO responses(url, status, content_type, size, body_hash, canonical) "
        "VALUES(?,?,?,?,?,?)",
        {url, 200, "text/html", static_cast<std::int64_t>(html.size()), hash, url});
    st.db.execute("INSERT OR IGNORE INTO bodies_raw VALUES(?,?)", {hash, sql::Blob{html}});
    st.db.execute("INSERT INTO links(src, dst, anchor, rel) VALUES(?,?,?,?)",
                  {url, url_of((i + 1) % kPages), "Next", ""});
    const int paragraphs = i % 13 == 0 ? 40 : 8;
    for (int p = 0; p < paragraphs; ++p)
      st.db.execute("INSERT INTO links(src, dst, anchor, rel) VALUES(?,?,?,?)",
                    {url, url_of((i * 7 + p * 31) % kPages), "more", ""});
  }
  st.db.commit();
  crawl::finish(st, run, url_of(0));
  st.db.commit();
}

// An engine folder whose "reading" group is group_file; the groups the
// reading group links are there too (loaded, not run), for both passes.
fs::path engine_with(const std::string& group_file) {
  fs::path engine = bench_dir() / ("engine-" + std::to_string(::getpid()));
  fs::remove_all(engine);
  fs::create_directories(engine);
  const fs::path app = fs::path(ZELTO_ENGINE_DIR) / "app";
  for (const auto& e : fs::directory_iterator(app)) {
    std::string name = e.path().filename().string();
    if (name.starts_with("libchecks.") && name != "libchecks.base.so" &&
        name != "libchecks.page_basics.so" && name != "libchecks.hreflang.so")
      continue;
    fs::create_symlink(e.path(), engine / name);
  }
  fs::create_symlink(group_file, engine / "libchecks.reading.so");
  return engine;
}

void BM_MakeReadingSite(benchmark::State& state) {
  for (auto _ : state) {
    if (!fs::exists(bench_dir() / "reading" / "crawl.sqlite")) make_site(bench_dir() / "reading");
  }
}
BENCHMARK(BM_MakeReadingSite)->Unit(benchmark::kSecond)->Iterations(1);

void pass_with(benchmark::State& state, const std::string& group_file) {
  ::setenv("ZELTO_READER", "off", 1);
  fs::path engine = engine_with(group_file);
  std::int64_t findings = 0;
  for (auto _ : state) {
    checks::Crawl c(bench_dir() / "reading");
    checks::RunOptions o;
    o.folder = engine;
    o.only = {"reading"};
    auto r = checks::run_checks(c, o);
    findings = 0;
    for (const auto& [id, f] : r.results) findings += static_cast<std::int64_t>(f.findings.size());
    benchmark::DoNotOptimize(findings);
  }
  fs::remove_all(engine);
  rusage ru{};
  ::getrusage(RUSAGE_SELF, &ru);
  state.counters["peak_rss_MiB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
  state.counters["findings"] = static_cast<double>(findings);
}

void BM_ReadingFloor(benchmark::State& state) {
  pass_with(state, ZELTO_FLOOR_GROUP);
}
BENCHMARK(BM_ReadingFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadingPass(benchmark::State& state) {
  pass_with(state, ZELTO_READING_GROUP);
}
BENCHMARK(BM_ReadingPass)->Unit(benchmark::kMillisecond)->Iterations(3);

constexpr int kQueryRows = 100000;

// The reading crawl with Search Console query rows: ten queries for each
// page, impressions falling with the query's number.
void BM_MakeReadingGsc(benchmark::State& state) {
  for (auto _ : state) {
    const fs::path run = bench_dir() / "reading-gsc";
    if (fs::exists(run / "crawl.sqlite")) continue;
    if (!fs::exists(bench_dir() / "reading" / "crawl.sqlite")) make_site(bench_dir() / "reading");
    fs::create_directories(run);
    for (const auto& e : fs::directory_iterator(bench_dir() / "reading"))  // the stored bodies
      if (e.path().filename() != "crawl.sqlite" && e.is_regular_file())
        fs::copy_file(e.path(), run / e.path().filename(), fs::copy_options::overwrite_existing);
    {
      // A whole copy, written-ahead pages included.
      sql::Db src(bench_dir() / "reading" / "crawl.sqlite");
      src.execute("VACUUM INTO ?", {(run / "crawl.sqlite").string()});
    }
    sql::Db db(run / "crawl.sqlite");
    db.script(
        "CREATE TABLE IF NOT EXISTS source_rows(source TEXT, kind TEXT, key TEXT, data TEXT)");
    for (int q = 0; q < kQueryRows; ++q) {
      const int page = q % kPages;
      db.execute("INSERT INTO source_rows VALUES('gsc','query_page',?,?)",
                 {"green tea " + std::to_string(q) + "|" + url_of(page),
                  "{\"impressions\": " + std::to_string(kQueryRows - q) + "}"});
    }
    db.commit();
  }
}
BENCHMARK(BM_MakeReadingGsc)->Unit(benchmark::kSecond)->Iterations(1);

void pass_over(benchmark::State& state, const std::string& group_file, const std::string& site) {
  ::setenv("ZELTO_READER", "off", 1);
  fs::path engine = engine_with(group_file);
  std::int64_t findings = 0;
  for (auto _ : state) {
    checks::Crawl c(bench_dir() / site);
    checks::RunOptions o;
    o.folder = engine;
    o.only = {"reading"};
    auto r = checks::run_checks(c, o);
    findings = 0;
    for (const auto& [id, f] : r.results) findings += static_cast<std::int64_t>(f.findings.size());
    benchmark::DoNotOptimize(findings);
  }
  fs::remove_all(engine);
  rusage ru{};
  ::getrusage(RUSAGE_SELF, &ru);
  state.counters["peak_rss_MiB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
  state.counters["findings"] = static_cast<double>(findings);
}

void BM_ReadingPassGsc(benchmark::State& state) {
  pass_over(state, ZELTO_READING_GROUP, "reading-gsc");
}
BENCHMARK(BM_ReadingPassGsc)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadingPassNoGsc(benchmark::State& state) {
  pass_over(state, ZELTO_READING_GROUP, "reading");
}
BENCHMARK(BM_ReadingPassNoGsc)->Unit(benchmark::kMillisecond)->Iterations(3);

constexpr std::int64_t kLinks = 5'000'000;

// The reading crawl with links enough for 5,000,000 in all (500 per page)
// and the decisions every site check reads.
void BM_MakeReadingLinks(benchmark::State& state) {
  for (auto _ : state) {
    const fs::path run = bench_dir() / "reading-links";
    if (fs::exists(run / "crawl.sqlite")) continue;
    if (!fs::exists(bench_dir() / "reading" / "crawl.sqlite")) make_site(bench_dir() / "reading");
    fs::create_directories(run);
    for (const auto& e : fs::directory_iterator(bench_dir() / "reading"))  // the stored bodies
      if (e.path().filename() != "crawl.sqlite" && e.is_regular_file())
        fs::copy_file(e.path(), run / e.path().filename(), fs::copy_options::overwrite_existing);
    {
      sql::Db src(bench_dir() / "reading" / "crawl.sqlite");
      src.execute("VACUUM INTO ?", {(run / "crawl.sqlite").string()});
    }
    sql::Db db(run / "crawl.sqlite");
    std::int64_t have = db.scalar("SELECT count(*) FROM links").as_int();
    for (std::int64_t k = 0; have < kLinks; ++k, ++have) {
      const int i = static_cast<int>(k % kPages);
      db.execute("INSERT INTO links(src, dst, anchor, rel) VALUES(?,?,?,?)",
                 {url_of(i), url_of(static_cast<int>((i * 13 + k / kPages * 7 + 1) % kPages)),
                  "more", k % 50 == 0 ? "nofollow" : ""});
    }
    db.commit();
    std::ofstream(run / "decisions.json") << R"({"review_cycle_days": 365,
      "faq_review": "checked 2023-06-01", "ai_review": "2024-01-02",
      "robots_txt": "User-agent: *\nDisallow: /private/\n",
      "markets": ["en", "de", "fr"], "priority_pages": [")" +
                                                 url_of(5) + R"(", "https://bench.test/nowhere/"],
      "files_noindex": "pdf", "ai_crawlers": {"GPTBot": "block", "OAI-SearchBot": "allow"},
      "ai_training": {"Google-Extended": "block", "bingbot": "allow"},
      "visual_analytics": "no", "gated_templates": ["/blog/"], "gpt_starters": []})";
  }
}
BENCHMARK(BM_MakeReadingLinks)->Unit(benchmark::kSecond)->Iterations(1);

void BM_ReadingLinksFloor(benchmark::State& state) {
  pass_over(state, ZELTO_FLOOR_GROUP, "reading-links");
}
BENCHMARK(BM_ReadingLinksFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadingLinksPass(benchmark::State& state) {
  pass_over(state, ZELTO_READING_GROUP, "reading-links");
}
BENCHMARK(BM_ReadingLinksPass)->Unit(benchmark::kMillisecond)->Iterations(3);

void peak(benchmark::State& state) {
  rusage ru{};
  ::getrusage(RUSAGE_SELF, &ru);
  state.counters["peak_rss_MiB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
}

void BM_Reached(benchmark::State& state) {
  std::size_t n = 0;
  for (auto _ : state) {
    checks::Crawl c(bench_dir() / "reading-links");
    n = c.reached().size();
    benchmark::DoNotOptimize(n);
  }
  state.counters["reached"] = static_cast<double>(n);
  peak(state);
}
BENCHMARK(BM_Reached)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UniqueInlinks(benchmark::State& state) {
  std::size_t n = 0;
  for (auto _ : state) {
    checks::Crawl c(bench_dir() / "reading-links");
    std::vector<const std::string*> pages;
    for (const auto& u : c.html()) pages.push_back(&u);
    const checks::reading::UniqueInlinks unique(c, pages);
    n = 0;
    for (std::size_t k = 0; k < pages.size(); ++k) n += unique.at(k) > 0 ? 1 : 0;
    benchmark::DoNotOptimize(n);
  }
  state.counters["pages"] = static_cast<double>(n);
  peak(state);
}
BENCHMARK(BM_UniqueInlinks)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PickerShares(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  std::map<std::string, double> ms;
  double parse_ms = 0;
  for (auto _ : state) {
    checks::Crawl c(bench_dir() / "reading");
    ms.clear();
    parse_ms = 0;
    for (const auto& u : c.html()) {
      auto t0 = Clock::now();
      auto d = c.doc(u);
      parse_ms += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      if (!d) continue;
      const checks::reading::PageTexts texts(*d);  // as the page pass does
      for (const auto& spec : checks::reading::SPECS) {
        auto p = checks::reading::picker_of(spec.picker);
        if (!p) continue;
        auto t1 = Clock::now();
        try {
          benchmark::DoNotOptimize(p(c, u, *d));
        } catch (const std::exception&) {
        }
        ms[spec.picker] += std::chrono::duration<double, std::milli>(Clock::now() - t1).count();
      }
      c.drop(u);
    }
  }
  state.counters["parse_ms"] = parse_ms;
  for (const auto& [name, t] : ms) state.counters[name] = t;
}
BENCHMARK(BM_PickerShares)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
