// A crawl whose database was cut in the middle (a full disk, a copy that
// stopped): resuming it, running its checks again and its checks as a
// module each fail with one sentence that names the crawl, says it is
// damaged and what can still be done, never with SQLite's own words alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine_process.h"
#include "fixture_server.h"

namespace zelto::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

TEST(DamagedCrawl, EveryCommandOnACutDatabaseNamesTheCrawlAndWhatIsLeft) {
  testkit::FixtureServer server;
  server.answer("/", testkit::Answer::html("<a href='/a'>a</a>"));
  server.answer("/a", testkit::Answer::html("<p>a</p>"));
  Engine engine;
  Answer first = engine.run({"crawl", server.url("/"), "--rps=50", "--max=1"});
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string run = json::parse(first.out.substr(first.out.rfind("RESULT ") + 7))["run"];
  const fs::path folder = engine.runs() / run;
  const fs::path db = folder / "crawl.sqlite";
  fs::resize_file(db, fs::file_size(db) / 2);
  const std::string said =
      "The crawl " + run + " is damaged: its database " + db.string() +
      " cannot be read (database disk image is malformed), so it cannot be resumed, checked or "
      "made into a workbook. The files already made from it (reports, workbooks, tickets) are "
      "still in its folder " +
      folder.string() +
      "; restore the folder from a backup to go on with it, or start a new crawl of the site.";
  struct Case {
    const char* name;
    std::vector<std::string> words;
  } cases[] = {
      {"resume", {"resume", run, "--rps=50"}},
      {"the checks again", {"recheck", run}},
      {"the checks module", {"-m", "zelto_checks", folder.string()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answer a = engine.run(c.words);
    EXPECT_NE(a.status, 0);
    EXPECT_NE(a.err.find(said), std::string::npos) << a.err;
  }
}

}  // namespace
}  // namespace zelto::testing
