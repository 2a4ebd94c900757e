// The accessibility group's cost over 10,000 stored pages of realistic
// markup (about 1,500 elements each: navigation and a menu with ARIA roles,
// a labelled form, icon buttons, a data table, disclosure widgets, text
// with inline links), a nameless link or button here and there.
//
//   BM_MakeAccessibilitySite  writes the stored crawl into $ZELTO_BENCH_DIR
//   BM_AccessibilityFloor     the page pass with a group that only reads and
//                             parses every page
//   BM_AccessibilityPass      the same pass with the accessibility group
//   BM_AccessibilityShares    each check's share of the group's time over the
//                             first 1,000 pages, each page visited by every
//                             check in turn as the page pass does
//   BM_AccessibilityDeep      the pass over one page of 100,000 nested
//                             elements
//   BM_AccessibilityWide      the pass over one page of 50,000 links
//
// Run each in its own process (bench/audit/pass/accessibility_ratio.sh
// does), so each peak RSS is its own. With ZELTO_BENCH_PHASES set, the
// 10,000-page passes print each audit phase's memory.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "audit/driver/driver.h"
#include "common/audit_child.h"
#include "common/phase_memory.h"
#include "core/digest.h"
#include "core/json.h"
#include "crawl/crawler/html/html.h"
#include "crawl/crawler/store/finish.h"
#include "crawl/crawler/store/store.h"

namespace {

namespace fs = std::filesystem;
using namespace zelto;

constexpr int kPages = 10000;

fs::path bench_dir() {
  const char* d = std::getenv("ZELTO_BENCH_DIR");
  return d && *d ? fs::path(d) : fs::temp_directory_path() / "zelto-accessibility-bench";
}

std::string url_of(int i) {
  return "https://bench.test/p" + std::to_string(i) + "/";
}

std::string n(int i) {
  return std::to_string(i);
}

std::string page_html(int i) {
  std::string h = "<!DOCTYPE html><html lang=en><head><meta charset=utf-8><title>Tea page " + n(i) +
                  "</title><meta name=viewport content=\"width=device-width\"></head><body>";
  h += "<a class=skip href=#main>Skip to content</a><header><a href=/ class=logo><img "
       "src=/logo.svg alt=\"Harbor Tea\"></a><nav aria-label=Main><ul>";
  for (int k = 0; k < 80; ++k) {
    h += "<li><a href=\"/section" + n(k) + "/\">Section " + n(k) + "</a></li>";
  }
  h += "</ul></nav><ul role=menubar aria-label=Shop>";
  for (int m = 0; m < 6; ++m) {
    h += "<li role=none><button aria-haspopup=true aria-expanded=false aria-controls=menu" + n(m) +
         ">Menu " + n(m) + "</button><ul role=menu id=menu" + n(m) + " hidden>";
    for (int k = 0; k < 16; ++k) {
      h += "<li role=none><a role=menuitem href=\"/shop/" + n(m) + "/" + n(k) + "/\">Item " + n(k) +
           "</a></li>";
    }
    h += "</ul></li>";
  }
  h += "</ul><button class=icon aria-label=\"Open cart\"><svg aria-hidden=true viewBox=\"0 0 16 "
       "16\"><path d=\"M0 0h16\"/></svg></button>";
  // A nameless icon button on every 50th page.
  if (i % 50 == 7)
    h += "<button class=icon><svg aria-hidden=true><path d=\"M1 1\"/></svg></button>";
  h += "</header><main id=main><h1>Tea page " + n(i) + "</h1>";
  for (int p = 0; p < 60; ++p) {
    h += "<p>Green tea, oolong and <em>black tea</em> from small gardens. <a href=\"" +
         url_of((i + p * 37) % kPages) + "\">Read about <span>tea " + n(p) +
         "</span></a> and <strong>brew</strong> it with <abbr title=Celsius>80 C</abbr> "
         "water.</p>";
  }
  // A nameless image link on every 40th page.
  if (i % 40 == 3) h += "<a href=\"/banner/\"><img src=/b.png alt=\"\"></a>";
  h += "<form action=/order method=post aria-labelledby=form-title><h2 id=form-title>Order</h2>";
  for (int f = 0; f < 24; ++f) {
    h += "<div class=field><label for=f" + n(f) + ">Field " + n(f) +
         " <span class=sr-only>"
         "(required)</span></label><input id=f" +
         n(f) + " name=f" + n(f) + " type=text autocomplete=name aria-describedby=h" + n(f) +
         "><small id=h" + n(f) + ">Help text</small></div>";
  }
  h += "<label>Country <select name=c><option>One</option><option>Two</option></select></label>"
       "<input type=submit value=\"Place order\"></form>";
  h += "<table><caption>Prices</caption><thead><tr>";
  for (int c = 0; c < 8; ++c) h += "<th scope=col>Col " + n(c) + "</th>";
  h += "</tr></thead><tbody>";
  for (int r = 0; r < 40; ++r) {
    h += "<tr>";
    for (int c = 0; c < 8; ++c) h += "<td>" + n(r * c) + " g</td>";
    h += "</tr>";
  }
  h += "</tbody></table>";
  for (int d = 0; d < 10; ++d) {
    h += "<details><summary>Question " + n(d) +
         "</summary><p>Answer <span role=tooltip "
         "id=tip" +
         n(d) + ">Tip</span></p></details>";
  }
  h += "<ul role=tree aria-label=Archive>";
  for (int t = 0; t < 15; ++t) h += "<li role=treeitem aria-level=1>Year " + n(2000 + t) + "</li>";
  h += "</ul></main><footer><ul>";
  for (int k = 0; k < 80; ++k) h += "<li><a href=\"/info" + n(k) + "/\">Info " + n(k) + "</a></li>";
  h += "</ul><p>Harbor Tea Co. page " + n(i) + "</p></footer></body></html>";
  return h;
}

// A stored crawl of the pages given (url -> html).
void store_pages(const fs::path& run,
                 const std::vector<std::pair<std::string, std::string>>& pages) {
  fs::create_directories(run);
  crawl::Store st(run / "crawl.sqlite");
  st.setting("start", pages.front().first);
  st.setting("robots_txt", "User-agent: *\nAllow: /\n");
  st.setting("robots_status", "200");
  st.setting("started_at", "1700000000.0");
  st.setting("finished_at", "1700000600.0");
  for (const auto& [url, html] : pages) {
    std::string hash = sha1_hex(html);
    st.add_url(url, "html", 1, "");
    st.set_state(url, "fetched");
    st.db.execute(
        "INSERT INTO responses(url, status, content_type, size, body_hash, canonical) "
        "VALUES(?,?,?,?,?,?)",
        {url, 200, "text/html", static_cast<std::int64_t>(html.size()), hash, url});
    st.db.execute("INSERT OR IGNORE INTO bodies_raw VALUES(?,?)", {hash, sql::Blob{html}});
  }
  st.db.commit();
  crawl::finish(st, run, pages.front().first);
  st.db.commit();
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
  }
  st.db.commit();
  crawl::finish(st, run, url_of(0));
  st.db.commit();
}

fs::path engine_with(const std::string& group_file) {
  const std::string name = "engine-" + std::to_string(::getpid());
  fs::remove_all(bench_dir() / name);
  return bench::engine_folder(bench_dir(), name, fs::path(ZELTO_ENGINE_DIR) / "app",
                              {{group_file, "libchecks.accessibility.so"}});
}

void report(benchmark::State& state, std::int64_t findings) {
  rusage ru{};
  ::getrusage(RUSAGE_SELF, &ru);
  state.counters["peak_rss_MiB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
  state.counters["findings"] = static_cast<double>(findings);
  auto d = crawl::parse_html(page_html(1));
  state.counters["elements"] = static_cast<double>(d.root().xpath("//*").size());
}

void BM_MakeAccessibilitySite(benchmark::State& state) {
  for (auto _ : state) {
    fs::path run = bench_dir() / "accessibility";
    if (!fs::exists(run / "crawl.sqlite")) make_site(run);
  }
}
BENCHMARK(BM_MakeAccessibilitySite)->Unit(benchmark::kSecond)->Iterations(1);

void pass_with(benchmark::State& state, const std::string& group_file) {
  fs::path engine = engine_with(group_file);
  std::int64_t findings = 0;
  for (auto _ : state) {
    checks::Crawl c(bench_dir() / "accessibility");
    checks::RunOptions o;
    o.folder = engine;
    const bool phases = std::getenv("ZELTO_BENCH_PHASES") != nullptr;
    if (phases) o.report = bench::print_phase_memory;
    auto r = checks::run_checks(c, o);
    if (phases) bench::print_phase_memory(true, Json{{"st", "end"}});
    findings = 0;
    for (const auto& [id, f] : r.results) findings += static_cast<std::int64_t>(f.findings.size());
    benchmark::DoNotOptimize(findings);
  }
  fs::remove_all(engine);
  report(state, findings);
}

void BM_AccessibilityFloor(benchmark::State& state) {
  pass_with(state, ZELTO_FLOOR_GROUP);
}
BENCHMARK(BM_AccessibilityFloor)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_AccessibilityPass(benchmark::State& state) {
  pass_with(state, ZELTO_ACCESSIBILITY_GROUP);
}
BENCHMARK(BM_AccessibilityPass)->Unit(benchmark::kMillisecond)->Iterations(1);

// Each check's share: the group's rows deferred, then every page visited
// by each check in turn, each visit timed. Reading and parsing a page is
// timed apart as "parse"; the page's visibility index is built by the
// first check that asks for it (AC-001) and counts in that check's share.
void BM_AccessibilityShares(benchmark::State& state) {
  void* lib = ::dlopen(ZELTO_ACCESSIBILITY_GROUP, RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    state.SkipWithError("the accessibility group cannot be loaded");
    return;
  }
  using GroupFn = const checks::Group* (*)();
  auto group = reinterpret_cast<GroupFn>(::dlsym(lib, "zelto_check_group"))();
  std::map<std::string, double> ms;
  double total = 0;
  for (auto _ : state) {
    checks::Crawl c(bench_dir() / "accessibility");
    c.deferred = true;
    checks::Results r = group->run(c);
    std::vector<std::pair<std::string, checks::PageVisitor*>> rows;
    for (const auto& [id, o] : r) {
      if (auto* p = std::get_if<std::shared_ptr<checks::Pending>>(&o))
        rows.emplace_back(id, p->get());
    }
    std::vector<std::string> urls(c.html().begin(), c.html().end());
    urls.resize(std::min<std::size_t>(urls.size(), 1000));
    std::set<checks::PageVisitor*> seen;
    for (const auto& u : urls) {
      auto t0 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(c.doc(u));
      ms["parse"] +=
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      seen.clear();
      for (const auto& [id, v] : rows) {
        if (!seen.insert(v).second) continue;  // an outcome stored under two ids
        auto t = std::chrono::steady_clock::now();
        v->page(c, u);
        ms[id] +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
      }
      c.drop(u);
    }
  }
  for (const auto& [id, t] : ms) total += t;
  for (const auto& [id, t] : ms) state.counters["share_" + id] = t / total;
  state.counters["total_ms"] = total;
}
BENCHMARK(BM_AccessibilityShares)->Unit(benchmark::kMillisecond)->Iterations(1);

// The whole group over one stored page.
void one_page(benchmark::State& state, const std::string& name, const std::string& html) {
  fs::path run = bench_dir() / name;
  fs::remove_all(run);
  store_pages(run, {{"https://bench.test/", html}});
  fs::path engine = engine_with(ZELTO_ACCESSIBILITY_GROUP);
  std::int64_t findings = 0;
  for (auto _ : state) {
    checks::Crawl c(run);
    checks::RunOptions o;
    o.folder = engine;
    auto r = checks::run_checks(c, o);
    findings = 0;
    for (const auto& [id, f] : r.results) findings += static_cast<std::int64_t>(f.findings.size());
  }
  fs::remove_all(engine);
  fs::remove_all(run);
  report(state, findings);
}

void BM_AccessibilityDeep(benchmark::State& state) {
  std::string h = "<!DOCTYPE html><html lang=en><head><title>Deep</title></head><body>";
  for (int i = 0; i < 100000; ++i) h += i % 2 ? "<span>" : "<div role=group aria-label=g>";
  h += "<a href=/x>deep</a>";
  for (int i = 100000; i-- > 0;) h += i % 2 ? "</span>" : "</div>";
  one_page(state, "deep", h + "</body></html>");
}
BENCHMARK(BM_AccessibilityDeep)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_AccessibilityWide(benchmark::State& state) {
  std::string h = "<!DOCTYPE html><html lang=en><head><title>Wide</title></head><body><main>";
  for (int i = 0; i < 50000; ++i) {
    h += "<a href=\"/p" + n(i % 977) + "\">Read more</a> ";
  }
  one_page(state, "wide", h + "</main></body></html>");
}
BENCHMARK(BM_AccessibilityWide)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
