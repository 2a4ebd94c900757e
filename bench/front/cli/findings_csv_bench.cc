// `zelto findings X --check ON-037 --format csv` on a stored crawl of
// 500,000 pages (50,000 findings of that check among 100,000), against the
// sqlite3 shell writing the same findings as CSV ("sqlite3 -csv") in the
// same run. Reported: the time ratio and both peak RSS figures (the
// command's includes the engine host that reads the crawl for it).
//
// The crawl is made once and kept in the temporary folder
// (zelto-cli-bench-*), so later runs measure only the reading.
//
// BM_FullListingsPeak: the full listings of a crawl of 100,000 pages (each
// with a title, a description and a heading, and 20 links to other pages)
// with 700,000 findings (seven a page, each with a sentence of evidence),
// 20,000 tickets and 100,000 alert events, each command a process of its
// own: `zelto findings`, `zelto pages` and `zelto tickets` with `--limit 0`
// as CSV and as JSON (and `zelto findings --limit 0` as a table), their tables (the first 50 rows,
// also with a filter the rows answer one by one), `zelto pages --check` as a table and as CSV,
// `zelto alerts` as a table and as JSON, `zelto export` of each table, the export module's CSV
// files and Excel tables (`bridge -m zelto_export`; Basecamp's to-do list among the destinations
// that read the tickets), and the MCP server's `pages`, `findings` and `tickets` at their largest
// limits. Reported: each one's peak RSS (the goal: under 100 MiB each, flat in the number of rows).
//
//   build/bench/zelto_cli_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/listed_crawl.h"
#include "core/sqlite.h"

namespace {

namespace fs = std::filesystem;
using zelto::bench::FINDINGS_A_PAGE;
using zelto::bench::LISTED_PAGES;
using zelto::bench::listed_runs;
using zelto::bench::LISTED_TICKETS;
using zelto::bench::Ran;
using zelto::bench::run_child;

constexpr int PAGES = 500000;
constexpr int FINDINGS = 100000;  // every fifth page; half of them ON-037

fs::path bench_root() {
  return fs::temp_directory_path() / ("zelto-cli-bench-" + std::to_string(PAGES));
}

fs::path stored_runs() {
  fs::path root = bench_root(), runs = root / "runs", db = runs / "site" / "crawl.sqlite";
  if (fs::exists(runs / "site" / "done")) return runs;
  fs::remove_all(root);
  fs::create_directories(runs / "site");
  fs::create_directories(root / "data");
  {
    zelto::crawl::Store st(db);
    zelto::bench::store_audit_crawl(st, PAGES);
    for (int i = 0; i < FINDINGS; ++i) {
      const std::string url = "https://bench.test/p" + std::to_string(i * (PAGES / FINDINGS));
      st.db.execute("INSERT INTO findings VALUES(?,?,?,?)",
                    {i % 2 ? "ON-037" : "IN-001", url, "120 words, fewer than 300", "fail"});
    }
    st.db.execute("INSERT INTO checks_run(check_id, title, pages_judged, findings) VALUES(?,?,?,?)",
                  {"ON-037", "Thin pages", PAGES, FINDINGS / 2});
    st.db.execute("INSERT INTO checks_run(check_id, title, pages_judged, findings) VALUES(?,?,?,?)",
                  {"IN-001", "Old pages", PAGES, FINDINGS / 2});
    st.db.commit();
  }
  std::ofstream(runs / "site" / "done") << "stored";
  return runs;
}

void BM_FindingsCsvAgainstSqlite3(benchmark::State& state) {
  fs::path runs = stored_runs();
  const std::string zelto = (fs::path(ZELTO_ENGINE_DIR) / ".." / "bin" / "zelto").string();
  const std::vector<std::string> env = {"ZELTO_RUNS=" + runs.string(),
                                        "ZELTO_DATA=" + (bench_root() / "data").string()};
  const std::string db = (runs / "site" / "crawl.sqlite").string();
  double ours = 0, peer = 0;
  long ours_kb = 0, peer_kb = 0;
  for (auto _ : state) {
    Ran a = run_child({zelto, "findings", "site", "--check", "ON-037", "--format", "csv"}, env);
    Ran b = run_child(
        {"sqlite3", "-csv", "-header", db,
         "SELECT check_id, url, evidence, severity FROM findings WHERE check_id='ON-037'"});
    if (a.status != 0 || b.status != 0) {
      state.SkipWithError("zelto or sqlite3 failed");
      return;
    }
    ours += a.seconds;
    peer += b.seconds;
    ours_kb = std::max(ours_kb, a.peak_kb);
    peer_kb = std::max(peer_kb, b.peak_kb);
  }
  state.counters["zelto_s"] = ours / static_cast<double>(state.iterations());
  state.counters["sqlite3_s"] = peer / static_cast<double>(state.iterations());
  state.counters["ratio"] = ours / peer;
  state.counters["zelto_peak_MB"] = static_cast<double>(ours_kb) / 1024;
  state.counters["sqlite3_peak_MB"] = static_cast<double>(peer_kb) / 1024;
}
BENCHMARK(BM_FindingsCsvAgainstSqlite3)->Unit(benchmark::kSecond)->Iterations(2);

// The MCP session that asks one read tool for its largest page of rows.
fs::path mcp_input(const fs::path& root, const std::string& tool, int limit) {
  fs::path file = root / ("mcp-" + tool + ".jsonl");
  std::ofstream(file)
      << R"({"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {"protocolVersion": )"
      << R"("2025-06-18", "capabilities": {}, "clientInfo": {"name": "bench", "version": "1"}}})"
      << "\n"
      << R"({"jsonrpc": "2.0", "method": "notifications/initialized"})"
      << "\n"
      << R"({"jsonrpc": "2.0", "id": 2, "method": "tools/call", "params": {"name": ")" << tool
      << R"(", "arguments": {"crawl_id": "listed", "limit": )" << limit << "}}}\n";
  return file;
}

void BM_FullListingsPeak(benchmark::State& state) {
  fs::path runs = listed_runs();
  const fs::path root = runs.parent_path();
  const fs::path engine(ZELTO_ENGINE_DIR);
  const std::string zelto = (engine / ".." / "bin" / "zelto").string();
  const std::string bridge = (engine / "app" / "bridge").string();
  const fs::path out = root / "out";
  const std::vector<std::string> env = {"ZELTO_RUNS=" + runs.string(),
                                        "ZELTO_DATA=" + (root / "data").string()};
  const std::string run_dir = (runs / "listed").string();
  struct Command {
    const char* name;
    std::vector<std::string> words;
    std::string input;
  };
  auto read = [&](const char* what, const char* format) {
    return std::vector<std::string>{zelto, what, "listed", "--limit", "0", "--format", format};
  };
  // A read subcommand on the listed crawl: its name, then its options.
  auto table = [&](std::vector<std::string> words) {
    words.insert(words.begin() + 1, "listed");
    words.insert(words.begin(), zelto);
    return words;
  };
  auto exported = [&](const char* what) {
    return std::vector<std::string>{zelto, "export", "listed",
                                    what,  "--out",  (out / (std::string(what) + ".csv")).string()};
  };
  const std::vector<std::string> mcp = {bridge, "-m", "zelto_mcp"};
  const Command commands[] = {
      {"findings_csv_MB", read("findings", "csv"), ""},
      {"findings_json_MB", read("findings", "json"), ""},
      {"findings_table_MB", table({"findings", "--limit", "0"}), ""},
      {"export_findings_MB", exported("findings"), ""},
      {"pages_csv_MB", read("pages", "csv"), ""},
      {"pages_json_MB", read("pages", "json"), ""},
      {"export_pages_MB", exported("pages"), ""},
      {"tickets_csv_MB", read("tickets", "csv"), ""},
      {"tickets_json_MB", read("tickets", "json"), ""},
      {"export_tickets_MB", exported("tickets"), ""},
      {"pages_table_MB", table({"pages"}), ""},
      {"pages_table_status_MB", table({"pages", "--status", "2xx", "--html"}), ""},
      {"pages_table_search_MB", table({"pages", "--search", "delivery terms"}), ""},
      {"tickets_table_MB", table({"tickets", "--open"}), ""},
      {"pages_check_table_MB", table({"pages", "--check", "ON-031"}), ""},
      {"pages_check_csv_MB",
       table({"pages", "--check", "ON-031", "--limit", "0", "--format", "csv"}), ""},
      {"alerts_table_MB", table({"alerts"}), ""},
      {"alerts_json_MB", table({"alerts", "--format", "json"}), ""},
      {"module_csv_MB", {bridge, "-m", "zelto_export", run_dir, "csv", "--out", out.string()}, ""},
      {"module_excel_MB",
       {bridge, "-m", "zelto_export", run_dir, "excel", "--out", out.string()},
       ""},
      {"module_basecamp_MB",
       {bridge, "-m", "zelto_export", run_dir, "basecamp", "--out", out.string()},
       ""},
      {"mcp_pages_MB", mcp, mcp_input(root, "pages", 500).string()},
      {"mcp_findings_MB", mcp, mcp_input(root, "findings", 500).string()},
      {"mcp_tickets_MB", mcp, mcp_input(root, "tickets", 200).string()},
  };
  for (auto _ : state) {
    for (const Command& c : commands) {
      fs::remove_all(out);
      fs::create_directories(out);
      Ran r = run_child(c.words, env, c.input);
      if (r.status != 0) {
        state.SkipWithError((std::string(c.name) + ": the command failed").c_str());
        return;
      }
      state.counters[c.name] = static_cast<double>(r.peak_kb) / 1024;
    }
  }
  state.counters["findings"] = LISTED_PAGES * FINDINGS_A_PAGE;
  state.counters["tickets"] = LISTED_TICKETS;
  state.counters["alert_events"] = LISTED_PAGES;
}
BENCHMARK(BM_FullListingsPeak)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
