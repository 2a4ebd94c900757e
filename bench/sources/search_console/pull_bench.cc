// The Search Console pull's cost per row against its floor: the same
// answer pages parsed with nlohmann-json and inserted through one bare
// prepared statement in one transaction. The pull's pages come from a
// loopback service answering canned bodies from a child process, so the
// service costs next to nothing and none of its memory is the pull's.
// Counters: rows; the process's peak resident memory during the benchmark
// (VmHWM, MB, the peak set back to the resident memory at its start); and
// how much the resident memory grew. Run each size in its own process
// (--benchmark_filter) for peaks that no earlier size shaped.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/sqlite.h"
#include "sources/client/source_store.h"
#include "sources/search_console/search_console.h"

namespace {

namespace fs = std::filesystem;
using zelto::Json;

constexpr int PAGE = 25000;

// An answer page without rows, as the service documents it.
constexpr const char* NO_ROWS = R"({"responseAggregationType": "byPage"})";

// The answer page starting at `first` of a report of `total` rows.
std::string page_body(int first, int total) {
  nlohmann::json rows = nlohmann::json::array();
  for (int i = first; i < std::min(total, first + PAGE); ++i) {
    rows.push_back({{"keys", {"https://example.com/products/item-" + std::to_string(i)}},
                    {"clicks", i % 10},
                    {"impressions", i + 10},
                    {"ctr", 0.0123},
                    {"position", 4.5}});
  }
  return rows.empty() ? std::string(NO_ROWS) : nlohmann::json{{"rows", rows}}.dump();
}

// Answers the page report's pages, made before it listens; the other
// reports are empty.
void serve(int total, int port_pipe) {
  std::map<int, std::string> pages;  // startRow -> body of the page report
  for (int first = 0; first <= total; first += PAGE) pages[first] = page_body(first, total);
  httplib::Server server;
  server.Post(R"(/webmasters/v3/sites/.*)", [&](const httplib::Request& q, httplib::Response& a) {
    auto body = nlohmann::json::parse(q.body);
    bool page_report =
        body["dimensions"].size() == 1 && !body.contains("type") && body["dimensions"][0] == "page";
    auto it = pages.find(body["startRow"].get<int>());
    // A type the server does not compress, so the service costs next to
    // nothing beside the pull.
    a.set_content(page_report && it != pages.end() ? it->second : NO_ROWS,
                  "application/octet-stream");
  });
  int port = server.bind_to_any_port("127.0.0.1");
  if (write(port_pipe, &port, sizeof port) != sizeof port) _exit(1);
  close(port_pipe);
  server.listen_after_bind();
  _exit(0);
}

// The service in a child process, ended when the benchmark is.
struct Service {
  pid_t pid = -1;
  int port = 0;
  explicit Service(int total) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("The benchmark could not make a pipe.");
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      serve(total, fds[1]);
    }
    close(fds[1]);
    if (pid < 0 || read(fds[0], &port, sizeof port) != sizeof port) {
      throw std::runtime_error("The benchmark's loopback service did not start.");
    }
    close(fds[0]);
  }
  ~Service() {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
};

// Sets the process's peak resident memory (VmHWM) back to what is resident now.
void reset_peak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// The process's peak resident memory (VmHWM) in MB; 0 when unread.
double peak_mb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024;
  }
  return 0;
}

double resident_mb() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

fs::path fresh_db(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("gsc-bench-" + std::to_string(getpid()) + "-" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  zelto::sql::Db db(dir / "crawl.sqlite");
  db.script("CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT);");
  db.execute("INSERT INTO settings VALUES('start', 'https://example.com/')");
  db.commit();
  db.script(zelto::sources::SCHEMA);
  return dir;
}

void BM_Pull(benchmark::State& state) {
  int total = static_cast<int>(state.range(0));
  Service service(total);
  std::string base = "http://127.0.0.1:" + std::to_string(service.port);
  setenv("ZELTO_ENDPOINT_GOOGLE_SEARCH_CONSOLE", base.c_str(), 1);
  setenv("ZELTO_DATA", (fs::temp_directory_path() / "gsc-bench-data").c_str(), 1);
  zelto::OptionParser p("bench");
  p.option("--property", "", {.default_value = ""});
  p.option("--days", "", {.default_value = "90", .type = zelto::OptionType::Int});
  p.option("--inspect", "", {.default_value = "0", .type = zelto::OptionType::Int});
  auto options = p.parse(std::vector<std::string>{});
  reset_peak();
  double before = resident_mb();
  for (auto _ : state) {
    state.PauseTiming();
    fs::path dir = fresh_db("pull");
    zelto::sql::Db db(dir / "crawl.sqlite");
    // The client's own exchange, given explicitly: a client that needs no token.
    zelto::sources::Calls calls({.http = &zelto::sources::Calls::json_exchange});
    state.ResumeTiming();
    zelto::gsc::gsc(db, dir.string(), options, calls);
    db.commit();
    state.PauseTiming();
    // A pull that failed part way undoes its rows: no figure of it is one of a pull.
    const long long stored =
        db.scalar("SELECT count(*) FROM source_rows WHERE source='gsc' AND kind='page'").as_int();
    if (stored != total) {
      state.SkipWithError("the pull did not store every row of the page report");
      fs::remove_all(dir);
      return;
    }
    fs::remove_all(dir);
    state.ResumeTiming();
  }
  state.counters["rows"] = total;
  state.counters["rss_growth_mb"] = resident_mb() - before;
  state.counters["peak_rss_mb"] = peak_mb();
}

void BM_ParseAndInsert(benchmark::State& state) {
  int total = static_cast<int>(state.range(0));
  std::vector<std::string> bodies;
  for (int first = 0; first <= total; first += PAGE) bodies.push_back(page_body(first, total));
  reset_peak();
  double before = resident_mb();
  for (auto _ : state) {
    state.PauseTiming();
    fs::path dir = fresh_db("floor");
    sqlite3* db = nullptr;
    sqlite3_open((dir / "crawl.sqlite").c_str(), &db);
    state.ResumeTiming();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO source_rows VALUES(?,?,?,?,?)", -1, &st, nullptr);
    for (const auto& body : bodies) {
      auto page = nlohmann::json::parse(body);
      if (!page.contains("rows")) continue;
      for (const auto& row : page["rows"]) {
        std::string key = row["keys"][0];
        std::string data = nlohmann::json{
            {"clicks", row["clicks"]},
            {"impressions", row["impressions"]},
            {"ctr", row["ctr"]},
            {"position",
             row["position"]}}.dump();
        sqlite3_bind_text(st, 1, "gsc", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, "page", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, data.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 5, 0);
        sqlite3_step(st);
        sqlite3_reset(st);
      }
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    state.PauseTiming();
    sqlite3_close(db);
    fs::remove_all(dir);
    state.ResumeTiming();
  }
  state.counters["rows"] = total;
  state.counters["rss_growth_mb"] = resident_mb() - before;
  state.counters["peak_rss_mb"] = peak_mb();
}

BENCHMARK(BM_Pull)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ParseAndInsert)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
