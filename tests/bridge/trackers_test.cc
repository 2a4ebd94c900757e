// The task trackers besides Jira over the real engine host: each takes the
// file Export writes for it (or none), so "tracker status" names the file
// and "tracker connect" refuses with the sentence saying where it is; a
// service the tracker word does not know is a usage error. The crawl job
// of another crawler says where such a crawl comes in instead.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine_process.h"

namespace zelto::testing {
namespace {

using nlohmann::json;

TEST(Trackers, EachTaskTrackerTakesItsFileFromExport) {
  Engine engine;
  const struct {
    const char* id;
    const char* name;
    bool by_file;
  } cases[] = {
      {"linear", "Linear", true}, {"asana", "Asana", true},    {"clickup", "ClickUp", true},
      {"notion", "Notion", true}, {"trello", "Trello", false}, {"github", "GitHub Issues", false},
  };
  for (const auto& c : cases) {
    for (const char* action : {"status", "forget"}) {
      Answer a = engine.run({"tracker", action, c.id}, "{}");
      ASSERT_EQ(a.status, 0) << c.id << ": " << a.err;
      json r = json::parse(a.out);
      EXPECT_EQ(r["connected"], false) << c.id;
      EXPECT_EQ(r["live"], false) << c.id;
      EXPECT_EQ(r["by_file"], c.by_file) << c.id;
      EXPECT_EQ(r["name"], c.name) << c.id;
      EXPECT_EQ(r["export"], c.id) << c.id;
    }
    Answer connect = engine.run({"tracker", "connect", c.id}, R"({"token": "t"})");
    EXPECT_EQ(connect.status, 1) << c.id;
    const std::string said = connect.err;
    if (c.by_file) {
      EXPECT_NE(
          said.find("takes the file Export writes for it (Export, " + std::string(c.name) + ")"),
          std::string::npos)
          << said;
    } else {
      EXPECT_NE(said.find("Zelto writes no file of " + std::string(c.name) + "'s own"),
                std::string::npos)
          << said;
    }
    EXPECT_EQ(said.substr(said.size() - 2), ".\n") << said;
  }
}

TEST(Trackers, AnUnknownOrMissingServiceIsAUsageError) {
  Engine engine;
  for (const Words& words : {Words{"tracker", "status", "nosuch"}, Words{"tracker", "status", ""},
                             Words{"tracker", "connect"}}) {
    Answer a = engine.run(words, "{}");
    EXPECT_EQ(a.status, 2) << a.err;
    EXPECT_EQ(a.err.find("Not available yet"), std::string::npos) << a.err;
  }
  Answer unknown = engine.run({"tracker", "status", "nosuch"}, "{}");
  EXPECT_NE(unknown.err.find("(linear, asana, clickup"), std::string::npos) << unknown.err;
  EXPECT_NE(unknown.err.find("\"nosuch\" is none of them."), std::string::npos) << unknown.err;
}

TEST(AnotherCrawler, TheJobSaysToImportItsExport) {
  Engine engine;
  auto job = engine.start({"sfcrawl", "https://shop.test/"});
  Answer a = job->finish();
  EXPECT_EQ(a.status, 1);
  const std::string last = job->out_lines().back();
  EXPECT_NE(last.find("Import a Crawl"), std::string::npos) << last;
  EXPECT_EQ(last.find("Not available yet"), std::string::npos) << last;
}

}  // namespace
}  // namespace zelto::testing
