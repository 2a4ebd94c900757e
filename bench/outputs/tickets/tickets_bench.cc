// The ticket build at scale: 50,000 stored HTML pages of 20 layouts and
// 1,000,000 findings of 100 checks, beside a bare peer measured in the same
// run: the same findings read with one query, grouped by check and the
// page's stored template, and each group's URL list written (what any
// ticket build must do at least). Peak RSS is reported as a counter
// (kilobytes, the process's high-water mark so far).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "common/audited_run.h"
#include "core/digest.h"
#include "core/sqlite.h"
#include "crawl/crawler/store/store.h"
#include "outputs/tickets/tickets.h"

namespace fs = std::filesystem;
using namespace zelto;

namespace {

constexpr int PAGES = 50'000;
constexpr int FINDINGS = 1'000'000;
constexpr int CHECKS = 100;
constexpr int LAYOUTS = 20;

std::string body(int i) {
  std::string html =
      "<html><body class=\"shop\"><header><nav><ul><li>a</li></ul></nav></header><main>";
  for (int k = 0; k <= i % LAYOUTS; ++k)
    html += "<section><h2>S</h2><p>Text " + std::to_string(i) + "</p></section>";
  return html + "</main><footer><p>f</p></footer></body></html>";
}

const fs::path& run() {
  static fs::path dir = [] {
    char tmpl[] = "/tmp/zelto-tickets-bench-XXXXXX";
    fs::path d = fs::path(mkdtemp(tmpl)) / "site-run";
    fs::create_directories(d);
    crawl::Store st(d / "crawl.sqlite");
    st.setting("start", "https://site.test/");
    st.setting("started_at", "1741014300");
    st.db.script(bench::AUDIT_TABLES);
    for (int i = 0; i < PAGES; ++i) {
      std::string url = "https://site.test/p/" + std::to_string(i), html = body(i);
      std::string hash = sha1_hex(html);
      st.add_url(url, "html", 0, "");
      st.set_state(url, "fetched");
      st.db.execute(
          "INSERT INTO responses(url, status, content_type, size, body_hash) VALUES(?,200,"
          "'text/html; charset=utf-8',?,?)",
          {url, static_cast<std::int64_t>(html.size()), hash});
      st.db.execute("INSERT OR IGNORE INTO bodies_raw VALUES(?,?)", {hash, sql::Blob{html}});
    }
    for (int c = 0; c < CHECKS; ++c) {
      char id[16];
      std::snprintf(id, sizeof id, "BN-%03d", c);
      st.db.execute("INSERT INTO checks_run(check_id, title, acceptance, source) VALUES(?,?,?,?)",
                    {std::string(id), "A check of the pages", "The rule.", "https://rules.test/"});
      for (int f = 0; f < FINDINGS / CHECKS; ++f) {
        st.db.execute(
            "INSERT INTO findings VALUES(?,?,?,?)",
            {std::string(id), "https://site.test/p/" + std::to_string((f * 7 + c) % PAGES),
             "The title is 12 characters long.", f % 3 ? "review" : "fail"});
      }
    }
    st.db.commit();
    return d;
  }();
  return dir;
}

void BM_TicketBuild(benchmark::State& state) {
  const fs::path& r = run();
  Json checks;
  for (auto _ : state) checks = tickets::build_tickets(r).checks;
  state.counters["tickets"] = checks["tickets"].get<double>();
  state.counters["peak_RSS_kB"] = static_cast<double>(bench::peak_kb());
}

// The peer: findings grouped by check and stored template, URL lists written.
void BM_BarePeer(benchmark::State& state) {
  const fs::path& r = run();
  tickets::build_tickets(r);  // leaves url_templates for the peer to read
  fs::path out = r / "peer";
  for (auto _ : state) {
    fs::create_directories(out);
    sql::Db db(r / "crawl.sqlite", {.read_only = true, .create = false});
    std::map<std::string, std::string> tpl;
    for (const auto& row : db.query("SELECT url, template FROM url_templates")) {
      tpl[row[0].as_text()] = row[1].as_text();
    }
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> groups;
    for (const auto& row : db.query("SELECT check_id, url, evidence FROM findings")) {
      groups[row[0].as_text() + "|" + tpl[row[1].as_text()]].emplace_back(row[1].as_text(),
                                                                          row[2].as_text());
    }
    int n = 0;
    for (auto& [key, pairs] : groups) {
      std::sort(pairs.begin(), pairs.end());
      std::ofstream f(out / (std::to_string(n++) + ".urls.txt"));
      for (const auto& p : pairs) f << p.first << "\n";
    }
  }
  state.counters["peak_RSS_kB"] = static_cast<double>(bench::peak_kb());
}

}  // namespace

BENCHMARK(BM_BarePeer)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TicketBuild)->Unit(benchmark::kMillisecond)->Iterations(1);
