// The memory crawls take on this computer: a crawl's job keeps the most it
// took with the crawl, and the slots answer gives one more crawl what the
// latest crawls took, with a margin, where it had only its own figures
// before (every crawl was said to take 700 MB, 1,500 MB with rendering,
// whatever the crawls run here took).
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <tuple>

#include "core/sqlite.h"
#include "engine_process.h"
#include "fixture_server.h"

namespace zelto::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr long long FIXED_OFF = 700, FIXED_ON = 1500;

Json slots_need(Engine& engine) {
  Answer a = engine.run({"slots", "get"});
  EXPECT_EQ(a.status, 0) << a.err;
  return Json::parse(a.out)["need"];
}

// The memory setting a run's crawl database keeps, or null.
Json kept_peak(const fs::path& run_dir) {
  sql::Db db(run_dir / "crawl.sqlite", {.read_only = true, .create = false});
  auto row = db.query_one("SELECT value FROM settings WHERE key='memory_peak'");
  return row ? Json::parse((*row)[0].as_text()) : Json();
}

// A quarter more, rounded up to whole 10 MB.
long long with_margin(long long mb) {
  const long long wanted = (mb * 5 + 3) / 4;
  return (wanted + 9) / 10 * 10;
}

// A run folder whose crawl database holds only its settings, with the
// memory setting `value` (none when empty).
void plant_crawl(const Engine& engine, const std::string& name, const std::string& value) {
  fs::create_directories(engine.runs() / name);
  sql::Db db(engine.runs() / name / "crawl.sqlite");
  db.execute("CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT)");
  db.execute("INSERT INTO settings VALUES('start', 'https://example.com/')");
  if (!value.empty()) db.execute("INSERT INTO settings VALUES('memory_peak', ?)", {value});
  db.commit();
}

std::string peak(long long mb, bool browser) {
  return Json{{"mb", mb}, {"browser", browser}}.dump();
}

TEST(CrawlMemory, AFinishedCrawlKeepsWhatItTookAndTheSlotsGiveTheNextCrawlThat) {
  testkit::FixtureServer server;
  server.answer("/", testkit::Answer::html("<a href='/a'>a</a><a href='/b'>b</a>"));
  server.answer("/a", testkit::Answer::html("<p>a</p>"));
  server.answer("/b", testkit::Answer::html("<p>b</p>"));
  Engine engine;
  Json before = slots_need(engine);
  EXPECT_EQ(before,
            (Json{{"off", FIXED_OFF}, {"on", FIXED_ON}, {"measured", {{"off", 0}, {"on", 0}}}}))
      << "no crawl has run here yet";

  Answer a = engine.run({"crawl", server.url("/"), "--rps=100", "--max=3"});
  ASSERT_EQ(a.status, 0) << a.err;
  const std::string run = Json::parse(a.out.substr(a.out.rfind("RESULT ") + 7))["run"];
  Json kept = kept_peak(engine.runs() / run);
  ASSERT_TRUE(kept.is_object()) << "the crawl keeps the memory it took";
  const long long mb = kept["mb"].get<long long>();
  EXPECT_GT(mb, 0);
  EXPECT_EQ(kept["browser"], false) << "no browser rendered or fetched for this crawl";

  Json need = slots_need(engine);
  EXPECT_EQ(need["measured"]["off"], mb);
  EXPECT_EQ(need["off"], with_margin(mb));
  EXPECT_GT(need["off"].get<long long>(), mb) << "with a margin";
  EXPECT_EQ(need["measured"]["on"], 0) << "no crawl rendered here";
  EXPECT_EQ(need["on"], FIXED_ON);
}

// A resume is another job of the same crawl: the crawl keeps the larger of
// what its jobs took, and a browser once used for it.
TEST(CrawlMemory, AResumeKeepsTheMostEitherJobTook) {
  testkit::FixtureServer server;
  server.answer("/", testkit::Answer::html("<a href='/a'>a</a><a href='/b'>b</a>"));
  server.answer("/a", testkit::Answer::html("<p>a</p>"));
  server.answer("/b", testkit::Answer::html("<p>b</p>"));
  Engine engine;
  Answer first = engine.run({"crawl", server.url("/"), "--rps=100", "--max=1"});
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string run = Json::parse(first.out.substr(first.out.rfind("RESULT ") + 7))["run"];
  const fs::path dir = engine.runs() / run;
  for (const auto& [before, browser, larger] :
       std::vector<std::tuple<long long, bool, bool>>{{1000000, true, true}, {1, false, false}}) {
    SCOPED_TRACE(before);
    {
      sql::Db db(dir / "crawl.sqlite", {.create = false});
      db.execute("UPDATE settings SET value = ? WHERE key = 'memory_peak'",
                 {peak(before, browser)});
      db.commit();
    }
    Answer resumed = engine.run({"resume", run, "--rps=100"});
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    Json kept = kept_peak(dir);
    if (larger) {
      EXPECT_EQ(kept, Json::parse(peak(before, true))) << "the first job took more";
    } else {
      EXPECT_GT(kept["mb"].get<long long>(), before) << "the resume took more";
      EXPECT_EQ(kept["browser"], false);
    }
  }
}

// The crawls behind each figure: only the latest five of a kind count, the
// crawls a browser rendered for count apart, and crawls that kept no
// figure (made before it was kept, or with a value that is not one) are
// passed over.
TEST(CrawlMemory, TheLatestCrawlsOfEachKindGiveTheNeed) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> crawls;  // folder, memory setting
    long long off, on;                                        // measured
  };
  const std::vector<Case> cases = {
      {"crawls that kept no figure leave the fixed ones",
       {{"a.example-20260101-100000", ""},
        {"b.example-20260102-100000", "not json"},
        {"c.example-20260103-100000", R"({"browser": true})"}},
       0,
       0},
      {"the most of the latest crawls, by kind",
       {{"a.example-20260101-100000", peak(300, false)},
        {"b.example-20260102-100000", peak(250, false)},
        {"c.example-20260103-100000", peak(900, true)},
        {"a.example-20260104-100000", ""}},
       300,
       900},
      {"a sixth crawl back no longer counts",
       {{"a.example-20260101-100000", peak(2000, false)},
        {"a.example-20260102-100000", peak(210, false)},
        {"b.example-20260103-100000", peak(220, false)},
        {"c.example-20260104-100000", peak(230, false)},
        {"d.example-20260105-100000", peak(240, false)},
        {"e.example-20260106-100000", peak(250, false)},
        {"f.example-20260106-100000-2", peak(1200, true)}},
       250,
       1200},
      {"the second crawl of one second is the newer",
       {{"a.example-20260101-100000-2", peak(400, false)},
        {"b.example-20260101-100000", peak(100, false)},
        {"c.example-20250101-100000", peak(50, false)},
        {"d.example-20250101-100000", peak(60, false)},
        {"e.example-20250101-100000", peak(70, false)},
        {"f.example-19990101-100000", peak(5000, false)}},
       400,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Engine engine;
    for (const auto& [name, value] : c.crawls) plant_crawl(engine, name, value);
    Json need = slots_need(engine);
    EXPECT_EQ(need["measured"], (Json{{"off", c.off}, {"on", c.on}}));
    EXPECT_EQ(need["off"], c.off > 0 ? with_margin(c.off) : FIXED_OFF);
    EXPECT_EQ(need["on"], c.on > 0 ? with_margin(c.on) : FIXED_ON);
  }
}

}  // namespace
}  // namespace zelto::testing

namespace zelto::testing {
namespace {

// The All flags workbook made inside a memory limit of the host's control
// groups (a tree planted in the test's folder, as the memory check's tests
// plant it): where the limit leaves too little it is refused in words and
// nothing is written; where it leaves room it is made. Inside a 400 MB
// group the workbook was ended by the system after a few seconds, with
// nothing said.
TEST(WorkbookRoom, TheWorkbookIsRefusedInWordsWhereTheMemoryLimitLeavesTooLittle) {
  testkit::FixtureServer server;
  server.answer("/", testkit::Answer::html("<title>Home</title><a href='/a'>a</a>"));
  server.answer("/a", testkit::Answer::html("<title>Home</title><a href='/'>home</a>"));
  Engine engine;
  Answer crawled = engine.run({"crawl", server.url("/"), "--rps=100"});
  ASSERT_EQ(crawled.status, 0) << crawled.err;
  const std::string run = Json::parse(crawled.out.substr(crawled.out.rfind("RESULT ") + 7))["run"];
  const struct {
    const char* name;
    const char* current;  // what the 400 MB group uses
    bool made;
  } cases[] = {
      {"a group with 10 MB left", "408944640\n", false},
      {"a group with 300 MB left", "104857600\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path tree = engine.root() / "system" / c.name;
    const std::pair<const char*, std::string> files[] = {
        {"proc/meminfo", "MemTotal: 16000000 kB\nMemAvailable: 8000000 kB\n"},
        {"proc/self/cgroup", "0::/app.scope\n"},
        {"cgroup/app.scope/memory.max", "419430400\n"},
        {"cgroup/app.scope/memory.current", c.current}};
    for (const auto& [file, text] : files) {
      fs::create_directories((tree / file).parent_path());
      std::ofstream(tree / file, std::ios::binary) << text;
    }
    engine.env()["ZELTO_PROC_ROOT"] = (tree / "proc").string();
    engine.env()["ZELTO_CGROUP_ROOT"] = (tree / "cgroup").string();
    const fs::path out = engine.root() / "made" / c.name;
    fs::create_directories(out);
    Answer a = engine.run({"xlsx", "make", run}, Json{{"to", out.string()}}.dump());
    const bool written = !fs::is_empty(out);
    EXPECT_EQ(written, c.made) << a.out << a.err;
    if (c.made) {
      EXPECT_EQ(a.status, 0) << a.err;
    } else {
      EXPECT_NE(a.status, 0);
      EXPECT_NE(a.err.find("The All flags workbook of this crawl (2 HTML pages and "),
                std::string::npos)
          << a.err;
      EXPECT_NE(a.err.find(" of memory to write, and this computer has 10 MB free; close other "
                           "programs, then make the workbook again."),
                std::string::npos)
          << a.err;
    }
  }
}

}  // namespace
}  // namespace zelto::testing
