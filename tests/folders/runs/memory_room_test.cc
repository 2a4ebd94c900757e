// The window's memory check through the real engine host, over a real
// crawl of a small fixture site on 127.0.0.1: the room it sets a crawl
// against is the computer's available memory within the memory limits of
// the engine host's control groups, read from a tree planted in the test's
// folder (ZELTO_PROC_ROOT, ZELTO_CGROUP_ROOT); and the connected rows it
// counts are those the window reads. Inside a 1,200 MB control group a
// crawl estimated at 1.7 GB was read until the group's out-of-memory killer
// ended the engine host; 400,000 rows of pages outside a crawl were
// estimated at 700 MB and read at a 223 MB peak.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "engine_process.h"
#include "fixture_server.h"

namespace zelto::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

void sql(const fs::path& db_file, const std::string& statement) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(db_file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

void write_text(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// A file of the planted tree: its path under the tree and its text.
struct Planted {
  std::string path, text;
};

constexpr const char* kMemInfo16G =
    "MemTotal:       24000000 kB\nMemFree:         1000000 kB\n"
    "MemAvailable:   16000000 kB\nBuffers:          100000 kB\n";

class MemoryRoom : public ::testing::Test {
 protected:
  void SetUp() override {
    server.serve_folder(std::string(ZELTO_TEST_DATA) + "/site");
    Answer crawl = engine.run({"crawl", server.url("/"), "--rps", "100", "--max", "0"});
    ASSERT_EQ(crawl.status, 0) << crawl.err;
    run = Json::parse(crawl.out.substr(crawl.out.rfind("RESULT ") + 7))["run"];
  }

  // Plants the tree in a folder of its own and has the host read it.
  void plant(const std::string& name, const std::vector<Planted>& files) {
    const fs::path tree = engine.root() / "system" / name;
    for (const Planted& f : files) write_text(tree / f.path, f.text);
    engine.env()["ZELTO_PROC_ROOT"] = (tree / "proc").string();
    engine.env()["ZELTO_CGROUP_ROOT"] = (tree / "cgroup").string();
  }

  // The host's answer to the window's read of the crawl: its refusal, or
  // "" when it wrote the whole crawl.
  std::string refusal_of(const std::string& name) {
    Answer read = engine.run({"crawl-lines", name});
    EXPECT_EQ(read.status, 0) << read.err;
    if (read.out.find("{\"end\": true}") != std::string::npos) return "";
    const auto first = read.out.find('\n');
    EXPECT_EQ(read.out.find_first_not_of('\n', first), std::string::npos)
        << "a refused crawl writes its refusal alone";
    const Json line = Json::parse(read.out.substr(0, first));
    EXPECT_TRUE(line.contains("refused")) << read.out;
    return line.value("refused", std::string("(no refusal)"));
  }

  testkit::FixtureServer server;
  Engine engine;
  std::string run;
};

// Inside a memory limit the room is what the tightest of the host's groups
// leaves: cgroup v2 and v1, a limit on the group itself or on an ancestor,
// the file cache the kernel takes back first counted as free, no limit
// ("max", v1's largest counter), and the system's own available memory
// when it is less.
TEST_F(MemoryRoom, TheRoomIsWhatTheTightestControlGroupLeaves) {
  struct Case {
    std::string name;
    std::vector<Planted> files;
    std::string room;  // the room the refusal names, or "" when the crawl opens
  };
  const std::string v2 = "0::/user.slice/app.scope\n";
  const std::string v1 = "9:name=systemd:/\n4:memory:/limited/app\n3:cpu,cpuacct:/\n0::/\n";
  const std::vector<Case> cases = {
      {"v2 limit of the group itself",
       {{"proc/meminfo", kMemInfo16G},
        {"proc/self/cgroup", v2},
        {"cgroup/user.slice/app.scope/memory.max", "1200000000\n"},
        {"cgroup/user.slice/app.scope/memory.current", "1150000000\n"}},
       "50 MB"},
      {"v2 limit of an ancestor, tighter",
       {{"proc/meminfo", kMemInfo16G},
        {"proc/self/cgroup", v2},
        {"cgroup/user.slice/memory.max", "1000000000\n"},
        {"cgroup/user.slice/memory.current", "960000000\n"},
        {"cgroup/user.slice/app.scope/memory.max", "2000000000\n"},
        {"cgroup/user.slice/app.scope/memory.current", "100000000\n"}},
       "40 MB"},
      {"v2 with no limit",
       {{"proc/meminfo", kMemInfo16G},
        {"proc/self/cgroup", v2},
        {"cgroup/user.slice/memory.max", "max\n"},
        {"cgroup/user.slice/memory.current", "960000000\n"},
        {"cgroup/user.slice/app.scope/memory.max", "max\n"},
        {"cgroup/user.slice/app.scope/memory.current", "900000000\n"}},
       ""},
      {"v2 file cache counted free",
       {{"proc/meminfo", kMemInfo16G},
        {"proc/self/cgroup", v2},
        {"cgroup/user.slice/app.scope/memory.max", "1200000000\n"},
        {"cgroup/user.slice/app.scope/memory.current", "1150000000\n"},
        {"cgroup/user.slice/app.scope/memory.stat",
         "anon 500000000\nfile 650000000\nactive_file 50000000\ninactive_file 600000000\n"}},
       ""},
      {"v1 memory controller",
       {{"proc/meminfo", kMemInfo16G},
        {"proc/self/cgroup", v1},
        {"cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"},
        {"cgroup/memory/memory.usage_in_bytes", "9000000000\n"},
        {"cgroup/memory/limited/app/memory.limit_in_bytes", "1200000000\n"},
        {"cgroup/memory/limited/app/memory.usage_in_bytes", "1170000000\n"},
        {"cgroup/memory/limited/app/memory.stat",
         "cache 20000000\ninactive_file 5000000\ntotal_inactive_file 10000000\n"}},
       "40 MB"},
      {"v1 with no limit",
       {{"proc/meminfo", kMemInfo16G},
        {"proc/self/cgroup", v1},
        {"cgroup/memory/limited/app/memory.limit_in_bytes", "9223372036854771712\n"},
        {"cgroup/memory/limited/app/memory.usage_in_bytes", "1170000000\n"}},
       ""},
      {"the system has less than the group leaves",
       {{"proc/meminfo", "MemTotal: 24000000 kB\nMemAvailable: 58594 kB\n"},
        {"proc/self/cgroup", v2},
        {"cgroup/user.slice/app.scope/memory.max", "8000000000\n"},
        {"cgroup/user.slice/app.scope/memory.current", "100000000\n"}},
       "60 MB"},
      {"no control group file",
       {{"proc/meminfo", "MemTotal: 24000000 kB\nMemAvailable: 68360 kB\n"}},
       "70 MB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plant(c.name, c.files);
    const std::string said = refusal_of(run);
    if (c.room.empty()) {
      EXPECT_EQ(said, "");
      continue;
    }
    EXPECT_EQ(said.rfind("this crawl holds 6 URLs and ", 0), 0u) << said;
    EXPECT_NE(said.find(", and this computer has " + c.room +
                        " free; close other programs and Try Again, or read its flags with "
                        "zelto findings or the All Flags workbook"),
              std::string::npos)
        << said;
  }
}

// The megabytes a refusal says the crawl would take: "about 312 MB".
double estimate_mb(const std::string& said) {
  std::smatch m;
  if (!std::regex_search(said, m, std::regex("take the window about ([\\d.,]+) (MB|GB)")))
    return -1;
  std::string number = m[1];
  number.erase(std::remove(number.begin(), number.end(), ','), number.end());
  return std::stod(number) * (m[2] == "GB" ? 1000 : 1);
}

// The estimate counts the connected rows the window reads: the rows whose
// figures go out with a page or a flagged address at their full cost, the
// rows the engine host only looks the pages up in at what it holds of
// them, and rows of kinds no reader of the crawl's data reads not at all.
TEST_F(MemoryRoom, TheEstimateCountsTheRowsTheWindowReads) {
  struct Case {
    std::string name, planted, rows;
    double at_least_mb, at_most_mb;
  };
  const std::string table =
      "CREATE TABLE IF NOT EXISTS source_rows(source TEXT, kind TEXT, key TEXT, data TEXT, "
      "fetched_at REAL); ";
  const std::string outside =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400000) "
      "INSERT INTO source_rows SELECT 'gsc', 'page', 'http://elsewhere.test/p' || i, "
      "'{\"clicks\": 1, \"impressions\": 2}', 1e9 FROM n; ";
  const std::vector<Case> cases = {
      {"400,000 rows of pages outside the crawl", table + outside,
       "6 URLs, 400,000 rows of connected data and ", 280, 320},
      {"the same, half of their pages flagged",
       table + outside +
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
           "INSERT INTO findings(check_id, url, evidence, severity) "
           "SELECT 'LI-021', 'http://elsewhere.test/p' || i, NULL, NULL FROM n;",
       "6 URLs, 400,000 rows of connected data and ", 515, 560},
      {"400,000 rows of a kind no reader reads",
       table + "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400000) "
               "INSERT INTO source_rows SELECT 'gsc', 'queries', 'q' || i, '{}', 1e9 FROM n;",
       "6 URLs and ", 100, 110},
      {"a page's 20,000 searches, of which it keeps its top ones",
       table + "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
               "INSERT INTO source_rows SELECT 'gsc', 'query_page', 'search ' || i || '|' || "
               "(SELECT url FROM responses ORDER BY url LIMIT 1), "
               "'{\"clicks\": 1, \"impressions\": 2, \"position\": 3}', 1e9 FROM n;",
       "6 URLs, 20,000 rows of connected data and ", 110, 112},
  };
  engine.env()["ZELTO_WINDOW_ROOM_MB"] = "1";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string name = "rows-" + std::to_string(i);
    fs::copy(engine.runs() / run, engine.runs() / name, fs::copy_options::recursive);
    sql(engine.runs() / name / "crawl.sqlite", c.planted);
    const std::string said = refusal_of(name);
    EXPECT_EQ(said.rfind("this crawl holds " + c.rows, 0), 0u) << said;
    const double mb = estimate_mb(said);
    EXPECT_GE(mb, c.at_least_mb) << said;
    EXPECT_LE(mb, c.at_most_mb) << said;
  }
}

}  // namespace
}  // namespace zelto::testing
