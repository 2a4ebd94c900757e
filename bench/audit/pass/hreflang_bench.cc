// The hreflang group's cost over 10,000 stored pages, each carrying ten
// alternates (clusters of ten locales that list each other, with a missing
// return link, a 404 alternate and an invalid code here and there).
//
//   BM_MakeHreflangSite  writes the stored crawl into $ZELTO_BENCH_DIR (once)
//   BM_HreflangFloor     the audit with a group that only reads and parses
//                        every page
//   BM_HreflangPass      the same audit with the hreflang group
//   BM_HreflangAfter     the group's site stage alone, over facts collected
//                        beforehand
//
// The audits give their whole time and, as the counter page_pass_ms, the
// time of their page pass alone (up to the driver's report that the site
// stage begins). Run each in its own process
// (bench/audit/pass/hreflang_ratio.sh does), so each peak RSS is its own.
// ZELTO_BENCH_ITERATIONS sets the runs of each (3 when unset; 1 suits
// callgrind).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "audit/driver/driver.h"
#include "audit/groups/hreflang/facts.h"
#include "audit/groups/hreflang/view.h"
#include "common/audit_child.h"
#include "core/digest.h"
#include "core/json.h"
#include "crawl/crawler/store/finish.h"
#include "crawl/crawler/store/store.h"

namespace {

namespace fs = std::filesystem;
using namespace zelto;

constexpr int kPages = 10000;
constexpr int kCluster = 10;
const char* kCodes[kCluster] = {"en", "de", "fr", "es", "it", "nl", "pt", "sv", "da", "pl"};

int iterations() {
  const char* n = std::getenv("ZELTO_BENCH_ITERATIONS");
  return n && std::atoi(n) > 0 ? std::atoi(n) : 3;
}

fs::path bench_dir() {
  const char* d = std::getenv("ZELTO_BENCH_DIR");
  return d && *d ? fs::path(d) : fs::temp_directory_path() / "zelto-hreflang-bench";
}

// Page i is locale i % 10 of cluster i / 10.
std::string url_of(int i) {
  return "https://bench.test/" + std::string(kCodes[i % kCluster]) + "/p" +
         std::to_string(i / kCluster) + "/";
}

std::string page_html(int i) {
  const int first = i - i % kCluster;
  std::string head = "<!DOCTYPE html><html lang=" + std::string(kCodes[i % kCluster]) +
                     "><head><title>Tea " + std::to_string(i) +
                     "</title><link rel=canonical href=\"" + url_of(i) + "\">";
  for (int k = 0; k < kCluster; ++k) {
    int j = first + k;
    if (i % 97 == 1 && k == 0) continue;  // a missing return link
    std::string code = kCodes[k];
    if (i % 211 == 5 && k == 3) code = "es-UK";
    std::string target =
        i % 157 == 2 && k == 9 ? "https://bench.test/gone/" + std::to_string(i) + "/" : url_of(j);
    head += "<link rel=alternate hreflang=\"" + code + "\" href=\"" + target + "\">";
  }
  std::string body = "</head><body><main><h1>Tea " + std::to_string(i) + "</h1>";
  for (int p = 0; p < 8; ++p) {
    body += "<p>Green tea, oolong and black tea. <a href=\"" + url_of((i + p * 37) % kPages) +
            "\">next</a></p>";
  }
  return head + body + "</main></body></html>";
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
    Json h = Json::array({Json::array({"Content-Type", "text/html"})});
    st.db.execute("INSERT INTO headers VALUES(?,?)", {url, dumps(h)});
    for (int p = 0; p < 8; ++p) {
      st.db.execute("INSERT INTO links(src, dst, anchor, rel) VALUES(?,?,?,?)",
                    {url, url_of((i + p * 37) % kPages), "next", ""});
    }
    if (i % 157 == 2) {
      std::string gone = "https://bench.test/gone/" + std::to_string(i) + "/";
      st.add_url(gone, "html", 2, "");
      st.set_state(gone, "fetched");
      st.db.execute("INSERT INTO responses(url, status, content_type, size) VALUES(?,?,?,?)",
                    {gone, 404, "text/html", 0});
    }
  }
  st.db.commit();
  crawl::finish(st, run, url_of(0));
  st.db.commit();
}

fs::path engine_with(const std::string& group_file) {
  const std::string name = "engine-" + std::to_string(::getpid());
  fs::remove_all(bench_dir() / name);
  return bench::engine_folder(bench_dir(), name, fs::path(ZELTO_ENGINE_DIR) / "app",
                              {{group_file, "libchecks.hreflang.so"}});
}

void report(benchmark::State& state, std::int64_t findings) {
  rusage ru{};
  ::getrusage(RUSAGE_SELF, &ru);
  state.counters["peak_rss_MiB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
  state.counters["findings"] = static_cast<double>(findings);
}

void BM_MakeHreflangSite(benchmark::State& state) {
  for (auto _ : state) {
    if (!fs::exists(bench_dir() / "hreflang" / "crawl.sqlite")) make_site(bench_dir() / "hreflang");
  }
}
BENCHMARK(BM_MakeHreflangSite)->Unit(benchmark::kSecond)->Iterations(1);

void pass_with(benchmark::State& state, const std::string& group_file) {
  fs::path engine = engine_with(group_file);
  std::int64_t findings = 0;
  double page_pass_ms = 0;
  for (auto _ : state) {
    using Clock = std::chrono::steady_clock;
    const auto began = Clock::now();
    checks::Crawl c(bench_dir() / "hreflang");
    checks::RunOptions o;
    o.folder = engine;
    o.report = [&](bool, const Json& fields) {
      if (fields.value("st", "") == "site") {
        page_pass_ms += std::chrono::duration<double, std::milli>(Clock::now() - began).count();
      }
    };
    auto r = checks::run_checks(c, o);
    findings = 0;
    for (const auto& [id, f] : r.results) findings += static_cast<std::int64_t>(f.findings.size());
    benchmark::DoNotOptimize(findings);
  }
  fs::remove_all(engine);
  state.counters["page_pass_ms"] = page_pass_ms / static_cast<double>(state.iterations());
  report(state, findings);
}

void BM_HreflangFloor(benchmark::State& state) {
  pass_with(state, ZELTO_FLOOR_GROUP);
}
BENCHMARK(BM_HreflangFloor)->Unit(benchmark::kMillisecond)->Iterations(iterations());

void BM_HreflangPass(benchmark::State& state) {
  pass_with(state, ZELTO_HREFLANG_GROUP);
}
BENCHMARK(BM_HreflangPass)->Unit(benchmark::kMillisecond)->Iterations(iterations());

void BM_HreflangAfter(benchmark::State& state) {
  checks::Crawl c(bench_dir() / "hreflang");
  checks::TextBlocks langs;
  checks::hreflang::EntryTexts texts;
  checks::hreflang::FactsMap F;
  for (const auto& u : c.html()) {
    F[u] = checks::hreflang::facts(c, u, c.doc(u).get(), langs, texts);
    c.drop(u);
  }
  std::int64_t findings = 0;
  for (auto _ : state) {
    auto R = checks::hreflang::after(c, F, texts);
    findings = 0;
    for (const auto& [id, f] : R) findings += static_cast<std::int64_t>(f.findings.size());
    benchmark::DoNotOptimize(findings);
  }
  report(state, findings);
}
BENCHMARK(BM_HreflangAfter)->Unit(benchmark::kMillisecond)->Iterations(iterations());

}  // namespace
