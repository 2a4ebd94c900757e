// The indexation group's cost. The pass site has a fault on about one page
// in twenty (relative, chained and header canonicals, noindex, spaced and
// dated robots rules, base elements), as a real site might.
//
//   BM_MakeSites       writes the two stored crawls into $ZELTO_BENCH_DIR
//                      (once; later runs reuse them)
//   BM_PassFloor       the page pass over 1,000 and 10,000 stored pages with
//                      a group that only reads and parses every page
//   BM_PassIndexation  the same passes with the indexation group
//   BM_PassIndexationCore  the 10,000-page pass with the group's first 55
//                      checks alone (robots, canonical, base, targets,
//                      reachability)
//   BM_LinkGraph       the link-graph and broken-URL checks over 100,000
//                      pages and 3,000,000 links
//   BM_FactsBytes      the page facts of the 10,000 pages: bytes per page of
//                      each page's record as built, and kept in the table
//   BM_Hrefs           the five link href checks over 10,000 pages of 200
//                      links each, in links per second (parsing included)
//
// Run each in its own process (bench/audit/pass/indexation_ratio.sh does),
// so each peak RSS is its own.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "audit/driver/driver.h"
#include "audit/groups/indexation/facts.h"
#include "audit/groups/indexation/facts_table.h"
#include "audit/groups/indexation/frame.h"
#include "common/audit_child.h"
#include "common/phase_memory.h"
#include "core/digest.h"
#include "core/json.h"
#include "crawl/crawler/store/finish.h"
#include "crawl/crawler/store/store.h"

namespace {

namespace fs = std::filesystem;
using namespace zelto;

// pass_site compares the benchmark argument with this to choose its folder, and hrefs_html wraps
// its link targets at it. Sites already on disk keep their old size when it changes.
constexpr int kPages = 10000;
// With 30 links a page this gives the graph its 3,000,000 links, less the 30 of each page that
// make_graph_site marks as failed (101 pages, so 3,030 links).
constexpr int kGraphPages = 100000;
constexpr int kLinksPerPage = 30;
constexpr int kHrefsPerPage = 200;

// An empty ZELTO_BENCH_DIR counts as unset. BM_MakeSites and the benchmarks that read its sites
// run in separate processes, so they must all see the same value here.
fs::path bench_dir() {
  const char* d = std::getenv("ZELTO_BENCH_DIR");
  return d && *d ? fs::path(d) : fs::temp_directory_path() / "zelto-indexation-bench";
}

std::string url_of(int i) {
  return "https://bench.test/p" + std::to_string(i) + "/";
}

// The head faults hang on different remainders of i (0, 3, 7, 11, 17, 19), so a page has at most
// one of them: page 57 is noindex and page 53 canonicalises to page 54, which names itself.
// make_pass_site repeats the 3 and 7 rules for its response columns, so change both together.
std::string page_html(int i, int pages) {
  std::string u = url_of(i);
  std::string head =
      "<!DOCTYPE html><html lang=en><head><meta charset=utf-8><meta name=viewport "
      "content=\"width=device-width\"><title>Tea " +
      std::to_string(i) + "</title>";
  if (i % 100 == 0) {
    head += "<link rel=canonical href=\"/p" + std::to_string(i) + "/\">";
  } else if (i % 50 == 3) {
    head += "<link rel=canonical href=\"" + url_of(i + 1) + "\">";
  } else {
    head += "<link rel=canonical href=\"" + u + "\">";
  }
  if (i % 50 == 7) head += "<meta name=robots content=\"noindex, follow\">";
  if (i % 100 == 11) head += "<meta name=robots content=\"max-snippet:50 noimageindex\">";
  if (i % 200 == 17) head += "<meta name=robots content=\"unavailable_after: 2001-01-01\">";
  if (i % 100 == 19) head += "<base href=\"https://bench.test/p" + std::to_string(i) + "/\">";
  // One long series: each page names its neighbours and links the next.
  if (i > 0) head += "<link rel=prev href=\"/p" + std::to_string(i - 1) + "/\">";
  // The last page also names a next one, for which make_pass_site adds no URL of its own.
  head += "<link rel=next href=\"/p" + std::to_string(i + 1) + "/\"></head>";
  std::string body = "<body><main><h1>Tea " + std::to_string(i) + "</h1>";
  for (int p = 0; p < 12; ++p) {
    // The href is unquoted, so its value runs up to the ">" and keeps the trailing slash, as
    // url_of writes it. With 10,000 pages, page 9990 at p = 1 links to 10027 % 10000 = /p27/; p =
    // 0 is a link to the page itself.
    body += "<p>Green tea, oolong and black tea leaves steeped at " + std::to_string(70 + p) +
            " degrees. <a href=/p" + std::to_string((i + p * 37) % pages) + "/>next</a></p>";
  }
  body += "<p><a href=\"/p" + std::to_string(i + 1) + "/\">Older</a></p>";
  return head + body + "</main></body></html>";
}

// Writes for each page what a crawl would have recorded: URL state, response, body, headers and
// links. The rows are derived from i separately from the markup, so they agree with page_html only
// while both use the same formulas.
void make_pass_site(const fs::path& run, int pages) {
  fs::create_directories(run);
  crawl::Store st(run / "crawl.sqlite");
  st.setting("start", url_of(0));
  st.setting("robots_txt", "User-agent: *\nDisallow: /private/\nCrawl-delay: 2\n");
  st.setting("robots_status", "200");
  st.setting("started_at", "1700000000.0");
  st.setting("finished_at", "1700000600.0");
  for (int i = 0; i < pages; ++i) {
    std::string url = url_of(i);
    std::string html = page_html(i, pages);
    std::string hash = sha1_hex(html);
    st.add_url(url, "html", 1, "");
    st.set_state(url, "fetched");
    // The column holds the absolute address, so pages with a relative canonical (i % 100 == 0) get
    // their own URL here, as do the plain ones.
    std::string canonical = i % 50 == 3 ? url_of(i + 1) : url;
    st.db.execute(
        "INSERT INTO responses(url, status, content_type, size, body_hash, canonical, robots) "
        "VALUES(?,?,?,?,?,?,?)",
        {url, 200, "text/html", static_cast<std::int64_t>(html.size()), hash, canonical,
         i % 50 == 7 ? "noindex, follow" : ""});
    st.db.execute("INSERT OR IGNORE INTO bodies_raw VALUES(?,?)", {hash, sql::Blob{html}});
    // Headers are stored as a JSON array of [name, value] pairs, so further headers are appended
    // as pairs. Page 9 gets a Link canonical that names the same URL as its link element; page 10
    // gets an X-Robots-Tag.
    Json h = Json::array({Json::array({"Content-Type", "text/html"})});
    if (i % 5 == 0) h.push_back(Json::array({"X-Robots-Tag", "noarchive"}));
    if (i % 100 == 9) h.push_back(Json::array({"Link", "<" + url + ">; rel=\"canonical\""}));
    st.db.execute("INSERT INTO headers VALUES(?,?)", {url, dumps(h)});
    // These twelve rows and the "Older" row below mirror the anchors in page_html: same targets,
    // same order. Only the rows carry the nofollow at p == 3; the markup has no rel on that
    // anchor.
    for (int p = 0; p < 12; ++p) {
      st.db.execute("INSERT INTO links(src, dst, anchor, rel) VALUES(?,?,?,?)",
                    {url, url_of((i + p * 37) % pages), "next", p == 3 ? "nofollow" : ""});
    }
    st.db.execute("INSERT INTO links(src, dst, anchor, rel) VALUES(?,?,?,?)",
                  {url, url_of(i + 1), "Older", ""});
  }
  // The page rows are committed before crawl::finish runs, and the second commit covers anything
  // it leaves open on this connection.
  st.db.commit();
  crawl::finish(st, run, url_of(0));
  st.db.commit();
}

// Builds a site for the link graph alone: all pages share one small body, stored once under its
// hash, so the database is mostly links. BM_LinkGraph reads it directly rather than through
// run_checks.
void make_graph_site(const fs::path& run) {
  fs::create_directories(run);
  crawl::Store st(run / "crawl.sqlite");
  st.setting("start", url_of(0));
  st.setting("robots_txt", "User-agent: *\nAllow: /\n");
  st.setting("robots_status", "200");
  const std::string html = "<html><body><p>tea</p></body></html>";
  const std::string hash = sha1_hex(html);
  st.db.execute("INSERT OR IGNORE INTO bodies_raw VALUES(?,?)", {hash, sql::Blob{html}});
  for (int i = 0; i < kGraphPages; ++i) {
    std::string url = url_of(i);
    // A redirect leads to the next page, and i + 1 then has remainder 2, so no redirect leads to
    // another: page 51 goes to page 52 and stops there.
    bool redirect = i % 50 == 1;
    st.add_url(url, "html", 1, "");
    st.set_state(url, i % 997 == 5 ? "failed" : "fetched", i % 997 == 5 ? "timed out" : "");
    // A failed page, such as 5 or 1002, keeps only its URL state: it has no response and no
    // outgoing links, though other pages still link to it.
    if (i % 997 == 5) continue;
    // The redirect is tested before the 404, so page 3801, which fits both rules, is stored as
    // 301. A redirect has a NULL body hash; a 404 keeps the shared body.
    st.db.execute(
        "INSERT INTO responses(url, status, content_type, size, body_hash, canonical, robots, "
        "redirect_to) VALUES(?,?,?,?,?,?,?,?)",
        {url, redirect ? 301 : (i % 211 == 3 ? 404 : 200), "text/html",
         static_cast<std::int64_t>(html.size()), redirect ? sql::Value() : sql::Value(hash),
         i % 23 == 0 ? url_of(i + 1) : url, i % 7 == 0 ? "noindex" : "",
         redirect ? url_of(i + 1) : ""});
    for (int k = 0; k < kLinksPerPage; ++k) {
      // 31 shares no factor with 100,000, so for a fixed k each page is the target of exactly one
      // i, which spreads incoming links evenly. The k steps span at most 29 * 3331 = 96,599, below
      // the page count, so one page's 30 targets all differ. Page 0 links to 7, 3338, 6669 and so
      // on.
      int dst = (i * 31 + k * 3331 + 7) % kGraphPages;
      st.db.execute("INSERT INTO links(src, dst, anchor, rel) VALUES(?,?,?,?)",
                    {url, url_of(dst), "", k == 4 ? "nofollow" : ""});
    }
  }
  st.db.commit();
}

// 200 links a page: most plain internal links, some with tracking or
// campaign parameters, white space, "#!" or characters outside ASCII, and
// external ones.
std::string hrefs_html(int i) {
  std::string body = "<!DOCTYPE html><html lang=en><head><title>Links " + std::to_string(i) +
                     "</title></head><body><main><h1>Links</h1><ul>";
  for (int k = 0; k < kHrefsPerPage; ++k) {
    // The k part reaches at most 199 * 13 = 2,587, so the 200 targets of a page are distinct
    // before the switch reshapes them.
    int dst = (i * 7 + k * 13) % kPages;
    std::string href = "/p" + std::to_string(dst) + "/";
    // Seven of every twenty links are altered, so each shape occurs 10 times a page and 130 links
    // stay plain. Cases 3, 5 and 15 append a query to the plain href; the others replace it. On
    // page 0, k = 7 gives "/p91/ tea".
    switch (k % 20) {
      case 3:
        href += "?utm_source=news&utm_medium=mail";
        break;
      case 5:
        href += "?gclid=abc123";
        break;
      case 7:
        href = "/p" + std::to_string(dst) + "/ tea";
        break;
      case 9:
        href = "/#!/p" + std::to_string(dst);
        break;
      case 11:
        href = "/thé/p" + std::to_string(dst) + "/";
        break;
      case 13:
        href = "https://other.example/p" + std::to_string(dst) + "/";
        break;
      case 15:
        href += "?page=2&sort=asc";
        break;
      default:
        break;
    }
    body += "<li><a href=\"" + href + "\">Tea " + std::to_string(dst) + "</a></li>";
  }
  return body + "</ul></main></body></html>";
}

// Writes no rows to the links table: the hrefs exist only in the stored markup, which is where
// BM_Hrefs has them read from.
void make_hrefs_site(const fs::path& run) {
  fs::create_directories(run);
  crawl::Store st(run / "crawl.sqlite");
  st.setting("start", url_of(0));
  st.setting("robots_txt", "User-agent: *\nAllow: /\n");
  st.setting("robots_status", "200");
  for (int i = 0; i < kPages; ++i) {
    std::string url = url_of(i);
    std::string html = hrefs_html(i);
    std::string hash = sha1_hex(html);
    st.add_url(url, "html", 1, "");
    st.set_state(url, "fetched");
    st.db.execute(
        "INSERT INTO responses(url, status, content_type, size, body_hash, canonical, robots) "
        "VALUES(?,?,?,?,?,?,?)",
        {url, 200, "text/html", static_cast<std::int64_t>(html.size()), hash, url, ""});
    st.db.execute("INSERT OR IGNORE INTO bodies_raw VALUES(?,?)", {hash, sql::Blob{html}});
  }
  st.db.commit();
}

// Gives the chosen library the indexation group's file name whichever group it is, so the floor,
// core and full runs differ only in that library. The caller removes the folder.
fs::path engine_with(const std::string& group_file) {
  // The process id keeps runs that share bench_dir apart; the removal clears a folder left by an
  // earlier process with the same id.
  const std::string name = "engine-" + std::to_string(::getpid());
  fs::remove_all(bench_dir() / name);
  return bench::engine_folder(bench_dir(), name, fs::path(ZELTO_ENGINE_DIR) / "app",
                              {{group_file, "libchecks.indexation.so"}});
}

void report(benchmark::State& state, double items) {
  rusage ru{};
  ::getrusage(RUSAGE_SELF, &ru);
  // Linux gives ru_maxrss in KiB. It is the highest value since the process began and never falls,
  // so earlier benchmarks in the same process raise it.
  state.counters["peak_rss_MiB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
  state.counters["items"] = items;
}

// A site counts as built once its crawl.sqlite exists. After changing a generator, delete the
// folder, or the benchmarks go on measuring the old pages.
void BM_MakeSites(benchmark::State& state) {
  for (auto _ : state) {
    fs::path pass = bench_dir() / "pass";
    fs::path small = bench_dir() / "pass1k";
    fs::path graph = bench_dir() / "graph";
    if (!fs::exists(pass / "crawl.sqlite")) make_pass_site(pass, kPages);
    if (!fs::exists(small / "crawl.sqlite")) make_pass_site(small, 1000);
    if (!fs::exists(graph / "crawl.sqlite")) make_graph_site(graph);
    fs::path hrefs = bench_dir() / "hrefs";
    if (!fs::exists(hrefs / "crawl.sqlite")) make_hrefs_site(hrefs);
  }
}
BENCHMARK(BM_MakeSites)->Unit(benchmark::kSecond)->Iterations(1);

// The pass site of state.range(0) pages.
fs::path pass_site(const benchmark::State& state) {
  // Any argument other than kPages selects the 1,000-page site, so a new size needs its own folder
  // here and its own site in BM_MakeSites; otherwise report would show a size that was not read.
  return bench_dir() / (state.range(0) == kPages ? "pass" : "pass1k");
}

// The engine folder is made and removed outside the timed loop, while opening the crawl is timed
// along with the audit. The findings are reset on each iteration, so the counter gives one run's
// number, not the sum of three.
void pass_with(benchmark::State& state, const std::string& group_file) {
  fs::path engine = engine_with(group_file);
  std::int64_t findings = 0;
  for (auto _ : state) {
    checks::Crawl c(pass_site(state));
    checks::RunOptions o;
    o.folder = engine;
    if (std::getenv("ZELTO_BENCH_PHASES")) o.report = bench::print_phase_memory;
    auto r = checks::run_checks(c, o);
    // Taken while the crawl and the results are still alive, so their memory is in the last
    // reading.
    if (std::getenv("ZELTO_BENCH_PHASES")) bench::print_phase_memory(true, Json{{"st", "end"}});
    findings = 0;
    for (const auto& [id, f] : r.results) findings += static_cast<std::int64_t>(f.findings.size());
    benchmark::DoNotOptimize(findings);
  }
  fs::remove_all(engine);
  report(state, static_cast<double>(state.range(0)));
  state.counters["findings"] = static_cast<double>(findings);
}

void BM_PassFloor(benchmark::State& state) {
  pass_with(state, ZELTO_FLOOR_GROUP);
}
BENCHMARK(BM_PassFloor)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(1000)->Arg(kPages);

void BM_PassIndexation(benchmark::State& state) {
  pass_with(state, ZELTO_INDEXATION_GROUP);
}
BENCHMARK(BM_PassIndexation)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(1000)->Arg(kPages);

// The first 55 checks alone: robots directives, robots.txt, canonical and
// base links, link targets and reachability.
void BM_PassIndexationCore(benchmark::State& state) {
  pass_with(state, ZELTO_INDEXATION_CORE_GROUP);
}
BENCHMARK(BM_PassIndexationCore)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(kPages);

void BM_LinkGraph(benchmark::State& state) {
  std::int64_t findings = 0;
  for (auto _ : state) {
    checks::Crawl c(bench_dir() / "graph");
    // The checks are called directly, without the driver, so the state they expect in the frame
    // has to be filled in by hand first.
    auto r = std::make_shared<checks::indexation::Frame>(c);
    // The ledger's failed URLs, as the robots.txt checks leave them.
    checks::UrlStates failed(c.resp().table());
    c.each_url_state([&](std::string_view u, std::string_view st, std::string_view why) {
      if (st == "failed") failed.add(u, std::string(st), std::string(why));
    });
    // The table is sealed once all failed URLs are in, and only then moved into the frame, before
    // the checks run.
    failed.seal();
    r->failed_states = std::move(failed);
    checks::Results R;
    checks::indexation::target_checks(r, R);
    checks::indexation::reach_checks(r, R);
    findings = 0;
    // An outcome may still be pending, so resolve is called inside the timed loop and any work it
    // does counts.
    for (const auto& [id, o] : R)
      findings += static_cast<std::int64_t>(checks::resolve(o).findings.size());
    benchmark::DoNotOptimize(findings);
  }
  report(state, kGraphPages);
  state.counters["findings"] = static_cast<double>(findings);
}
BENCHMARK(BM_LinkGraph)->Unit(benchmark::kMillisecond)->Iterations(1);

// Heap and inline bytes a facts record keeps.
std::size_t bytes_of(const checks::indexation::Facts& f) {
  // In libstdc++ a string of capacity 15 or less lives inside its object, which sizeof has already
  // counted. A longer one adds its heap block with the terminator: capacity 30 adds 31 bytes.
  auto str = [](const std::string& s) { return s.capacity() > 15 ? s.capacity() + 1 : 0; };
  std::size_t n = sizeof(f) + str(f.lang);
  for (const auto* list : {&f.next, &f.prev}) {
    // Capacity rather than size, because spare slots hold memory too. An empty optional costs its
    // slot and nothing more.
    n += list->capacity() * sizeof(std::optional<std::string>);
    for (const auto& x : *list) n += x ? str(*x) : 0;
  }
  n += f.ids.capacity() * sizeof(std::uint32_t);
  n += f.frags.capacity() * sizeof(checks::indexation::Frag);
  for (const auto& x : f.frags) n += str(x.fragment) + str(x.target);
  for (const auto& list : f.res) {
    n += list.capacity() * sizeof(std::string);
    for (const auto& x : list) n += str(x);
  }
  n += f.forms.capacity() * sizeof(f.forms[0]);
  for (const auto& [action, name] : f.forms) n += str(action) + str(name);
  return n;
}

// The counters are the result here, not the time. The first sums each record as facts returns it,
// the second asks the table what it holds after all pages are in.
void BM_FactsBytes(benchmark::State& state) {
  std::size_t bytes = 0, kept = 0, pages = 0;
  for (auto _ : state) {
    checks::Crawl c(bench_dir() / "pass");
    checks::indexation::Frame r(c);
    checks::indexation::FactsTable table(c.html().size(), c.resp().table());
    bytes = pages = 0;
    for (const auto& u : c.html()) {
      auto d = c.doc(u);
      auto f = checks::indexation::facts(r, u, d.get());
      bytes += bytes_of(f);
      // The slot is the page's position in c.html(), whose size the table was built with, so the
      // index stays in range. The counter moves on here, and ends as the divisor for both
      // averages.
      table.put(pages++, f);
      c.drop(u);
    }
    kept = table.bytes();
  }
  state.counters["bytes_per_page"] = pages ? static_cast<double>(bytes) / pages : 0;
  state.counters["kept_bytes_per_page"] = pages ? static_cast<double>(kept) / pages : 0;
}
BENCHMARK(BM_FactsBytes)->Unit(benchmark::kMillisecond)->Iterations(1);

// Registers the checks, visits each page with all of them, then resolves the outcomes. All three
// steps are timed.
void BM_Hrefs(benchmark::State& state) {
  const double links = static_cast<double>(kPages) * kHrefsPerPage;
  std::int64_t findings = 0;
  for (auto _ : state) {
    checks::Crawl c(bench_dir() / "hrefs");
    auto r = std::make_shared<checks::indexation::Frame>(c);
    checks::Results R;
    // One page pass, as the audit driver makes it: every page read and
    // parsed once for the five checks.
    c.deferred = true;
    checks::indexation::href_checks(r, R);
    auto visitors = std::move(c.pending);
    c.pending = {};
    c.deferred = false;
    for (const auto& u : r->allhtml) {
      c.current = u;
      for (const auto& v : visitors) v->page(c, u);
      // The page is dropped only after the last visitor, so they all share one parse and only one
      // page is held at a time.
      c.drop(u);
    }
    c.current.reset();
    findings = 0;
    for (const auto& [id, o] : R) {
      // The visitors have seen all pages by now, which the deferred outcomes need before they can
      // be resolved.
      findings += static_cast<std::int64_t>(checks::resolve(o).findings.size());
    }
  }
  // kIsRate divides the value by the run's time without multiplying by iterations. The 2,000,000
  // links are those of one iteration, which matches Iterations(1) below; with more iterations the
  // value would have to grow with them.
  state.counters["links_per_second"] = benchmark::Counter(links, benchmark::Counter::kIsRate);
  state.counters["findings"] = static_cast<double>(findings);
}
BENCHMARK(BM_Hrefs)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
