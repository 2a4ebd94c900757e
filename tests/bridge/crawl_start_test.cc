// Starting a crawl: the page's options reach the crawl module whole (a
// value joined to its option may begin with "-"), and a start that is
// refused leaves no run folder behind.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine_process.h"
#include "fixture_server.h"

namespace zelto::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

std::vector<std::string> run_folders(const Engine& engine) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(engine.runs())) {
    if (!e.path().filename().string().starts_with(".")) out.push_back(e.path().filename());
  }
  return out;
}

class CrawlStart : public ::testing::Test {
 protected:
  void SetUp() override {
    server.answer("/", testkit::Answer::html("<a href='/a'>a</a><a href='/b'>b</a>"));
    server.answer("/a", testkit::Answer::html("<p>a</p>"));
    server.answer("/b", testkit::Answer::html("<p>b</p>"));
  }
  testkit::FixtureServer server;
  Engine engine;
};

TEST_F(CrawlStart, JoinedValuesMayBeginWithADash) {
  Answer a = engine.run(
      {"crawl", server.url("/"), "--rps=100", "--exclude=--log", "--max=2", "--lighthouse"});
  ASSERT_EQ(a.status, 0) << a.err;
  Json result = Json::parse(a.out.substr(a.out.rfind("RESULT ") + 7));
  EXPECT_EQ(result["fetched"], 2) << "--max reached the crawl, not the pattern";
  EXPECT_NE(a.out.find("This engine does not have --lighthouse yet"), std::string::npos);
  EXPECT_TRUE(fs::exists(engine.runs() / result["run"].get<std::string>() / "crawl.sqlite"));
}

TEST_F(CrawlStart, RefusedStartsLeaveNoRunFolder) {
  const std::vector<std::pair<Words, std::string>> cases = {
      {{"--exclude", "--log", "--max", "1"}, "--exclude"},  // the value is missing
      {{"--rps=100", "--bogus"}, "--bogus"},                // not an option of the form
      {{"--max=many"}, "many"},                             // not a number
      {{"--order=sideways"}, "sideways"},                   // the crawl module refuses it
  };
  for (const auto& [options, named] : cases) {
    Words words = {"crawl", server.url("/")};
    words.insert(words.end(), options.begin(), options.end());
    Answer a = engine.run(words);
    EXPECT_EQ(a.status, 2) << named << ": " << a.err;
    EXPECT_NE(a.err.find(named), std::string::npos) << a.err;
    EXPECT_EQ(run_folders(engine), std::vector<std::string>()) << named;
  }
}

TEST_F(CrawlStart, ASiteAlreadyCrawlingLeavesNoSecondRunFolder) {
  std::string host = "127.0.0.1_" + std::to_string(server.port());
  auto holder =
      engine.start({"testjob", "--run", "holder", "--host", host, "--lock", "--seconds", "30"});
  ASSERT_TRUE(holder->wait_prefix("@RUN "));
  Answer a = engine.run({"crawl", server.url("/"), "--rps=100"});
  EXPECT_EQ(a.status, 1);
  EXPECT_NE(a.err.find("already running (run holder)"), std::string::npos) << a.err;
  EXPECT_EQ(run_folders(engine), std::vector<std::string>({"holder"}));
  holder->stop();
}

}  // namespace
}  // namespace zelto::testing
