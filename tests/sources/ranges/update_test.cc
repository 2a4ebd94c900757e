// Refreshing the lists from a stand-in for the operators' sites on
// 127.0.0.1: what is written, what is refused, and that a refused list
// keeps its copy while the others are still fetched.
#include <gtest/gtest.h>

#include <regex>

#include "../../folders/paths/scratch.h"
#include "../../kit/fixture_server.h"
#include "core/errors.h"
#include "core/files.h"
#include "sources/ranges/ranges.h"

namespace zelto::ranges {
namespace {

using testkit::Answer;
using testkit::FixtureServer;
using zelto::testing::EnvGuard;
using zelto::testing::ScratchDir;
using zelto::testing::write_text;

// The endings of the ZELTO_ENDPOINT_ settings. A host used in SOURCES must appear here, or the
// update would ask the operator's real site during the tests.
constexpr const char* kHosts[] = {"GOOGLE_DEVELOPERS", "BING",     "OPENAI", "CLAUDE",
                                  "PERPLEXITY",        "RIPE_STAT"};

// Starts from the HTML answer and changes only the content type, so the body is sent as given,
// even when a test passes text that is not JSON.
Answer json_answer(std::string body) {
  Answer a = Answer::html(std::move(body));
  a.content_type = "application/json";
  return a;
}

std::string target_of(const Source& s) {
  return std::string(s.path);
}

// Every operator's host pointed at one stand-in, every list answering a
// good one-prefix list unless the test scripts it otherwise.
struct Operators {
  // Members are built in this order and destroyed in reverse, so the server exists before the
  // constructor asks for its origin and outlasts the settings that point at it.
  FixtureServer server;
  EnvGuard env;
  ScratchDir dir;
  int pauses = 0;

  Operators() {
    for (const char* host : kHosts) env.set(std::string("ZELTO_ENDPOINT_") + host, server.origin());
    // The folder is named but not created, so the tests can tell whether an update made it.
    env.set("ZELTO_RANGES_DIR", (dir / "own").string());
    // meta-as32934 needs the routing shape with "data" and "query_endtime"; normal() would refuse
    // the plain list used for the other sources.
    for (const Source& s : SOURCES)
      server.answer(target_of(s),
                    json_answer(std::string(s.list) == "meta-as32934"
                                    ? R"({"data": {"query_endtime": "2025-04-01T08:00:00",
                                                        "prefixes": [{"prefix": "31.13.24.0/21"}]}})"
                                    : R"({"creationTime": "2025-05-01T12:00:00Z",
                                                        "prefixes": [{"ipv4Prefix": "192.0.2.0/24"}]})"));
  }
  // An empty path stands for the usual folder, here "own". The callback takes the place of real
  // waiting, so a run takes no pause time, while each requested length is checked and counted.
  Json run(const std::filesystem::path& into = {}) {
    return update(into, [this](double s) {
      EXPECT_DOUBLE_EQ(s, 0.3);
      ++pauses;
    });
  }
};

TEST(Update, WritesEveryListAndSaysWhen) {
  Operators ops;
  Json result = ops.run();
  EXPECT_EQ(result["failed"], Json::object());
  ASSERT_EQ(result["lists"].size(), SOURCES.size());
  for (const auto& e : result["lists"]) EXPECT_EQ(e["copy"], "updated") << e["list"];
  // One pause for each written list, the last one included: twelve lists, twelve pauses.
  EXPECT_EQ(ops.pauses, 12);
  // "May 1, 2025, 3:07 PM CDT": month in words, 12-hour clock, zone.
  EXPECT_TRUE(
      std::regex_match(result["updated_on"].get<std::string>(),
                       std::regex(R"([A-Z][a-z]+ \d{1,2}, \d{4}, \d{1,2}:\d{2} [AP]M \S+)")))
      << result["updated_on"];
  auto own = ops.dir / "own";
  // The exact bytes matter here: one space of indent per level and no newline at the end.
  EXPECT_EQ(read_file(own / "bing.json"),
            "{\n \"creationTime\": \"2025-05-01T12:00:00Z\",\n \"prefixes\": [\n  {\n   "
            "\"ipv4Prefix\": \"192.0.2.0/24\"\n  }\n ]\n}");
  EXPECT_EQ(loads(read_file(own / "meta-as32934.json"))["creationTime"], "2025-04-01T08:00:00");
  for (const auto& f : std::filesystem::directory_iterator(own))
    EXPECT_EQ(f.path().extension(), ".json") << f.path();  // no temporary file left
  auto asked = ops.server.requests();
  ASSERT_EQ(asked.size(), 12u);
  EXPECT_EQ(asked.back().target, "/data/announced-prefixes/data.json?resource=AS32934");
  EXPECT_EQ(asked[0].header("Accept"), "application/json");
  EXPECT_EQ(asked[0].header("User-Agent").rfind("ZeltoBot/", 0), 0u);
}

TEST(Update, KeepsTheOldCopyOfEveryRefusedListAndFetchesTheRest) {
  Operators ops;
  // Two of the refused lists have an older copy that must survive. openai-gptbot has none, so its
  // refusal must leave no file at all.
  write_text(ops.dir / "own" / "bing.json", "old bing");
  write_text(ops.dir / "own" / "anthropic.json", "old anthropic");
  struct Case {
    const char* list;
    Answer answer;
    const char* said;  // the start of the failure text
  } cases[] = {
      {"bing", Answer::with_status(404), "HTTPError: "},
      {"openai-gptbot", Answer::with_status(503), "HTTPError: "},
      {"openai-searchbot", json_answer(R"({"prefixes": []})"), "BadAnswer: "},
      {"anthropic", json_answer(R"({"prefixes": [{"ipv4Prefix": "10.0.0.0/7"}]})"),
       "BadAnswer: The answer for the address list anthropic has the prefix 10.0.0.0/7, wider"},
      {"perplexity-bot", json_answer(R"({"prefixes": [{"ipv6Prefix": "2001::/15"}]})"),
       "BadAnswer: The answer for the address list perplexity-bot has the prefix 2001::/15"},
      {"perplexity-user", json_answer("<html>busy</html>"), "BadAnswer: "},
      {"meta-as32934", json_answer(R"({"status": "ok"})"), "BadAnswer: "},
      {"google-special", Answer::redirect("/loop/1", 302), "TooManyRedirects"},
  };
  for (auto& c : cases) {
    for (const Source& s : SOURCES)
      if (s.list == c.list) ops.server.answer(target_of(s), c.answer);
  }
  // Together with the list's own redirect to /loop/1 this makes a chain of seven, the last
  // pointing to /loop/7. The client has to give up on the way, which yields TooManyRedirects.
  for (int i = 1; i <= 6; ++i)
    ops.server.answer("/loop/" + std::to_string(i),
                      Answer::redirect("/loop/" + std::to_string(i + 1), 302));
  Json result = ops.run();
  std::vector<std::string> failed;
  for (const auto& [name, text] : result["failed"].items()) failed.push_back(name);
  // Failures come in the order of SOURCES and not of the table above: google-special is scripted
  // last but reported first.
  EXPECT_EQ(failed, (std::vector<std::string>{"google-special", "bing", "openai-gptbot",
                                              "openai-searchbot", "anthropic", "perplexity-bot",
                                              "perplexity-user", "meta-as32934"}));
  for (const auto& c : cases) {
    auto text = result["failed"][c.list].get<std::string>();
    EXPECT_EQ(text.rfind(c.said, 0), 0u) << c.list << ": " << text;
    auto colon = text.find(": ");
    if (colon != std::string::npos) {
      // The part after the error's name and ": " is held to 160 characters; the 2 subtracted is
      // the length of that separator. A text without a colon is not measured.
      EXPECT_LE(text.size() - colon - 2, 160u) << text;
    }
  }
  // Twelve lists less the eight refused leaves four.
  EXPECT_EQ(ops.pauses, 4);  // only after the lists written
  EXPECT_EQ(read_file(ops.dir / "own" / "bing.json"), "old bing");
  EXPECT_EQ(read_file(ops.dir / "own" / "anthropic.json"), "old anthropic");
  EXPECT_FALSE(std::filesystem::exists(ops.dir / "own" / "openai-gptbot.json"));
  EXPECT_TRUE(std::filesystem::exists(ops.dir / "own" / "openai-chatgptuser.json"));
}

TEST(Update, WritesIntoAnotherFolderWhileTheStatusReadsTheUsualCopies) {
  Operators ops;
  // Neither "fresh" nor "lists" exists yet, so the update has to create both levels.
  Json result = ops.run(ops.dir / "fresh" / "lists");
  EXPECT_TRUE(std::filesystem::exists(ops.dir / "fresh" / "lists" / "bing.json"));
  EXPECT_FALSE(std::filesystem::exists(ops.dir / "own"));
  // The result describes the copies the program normally reads, not the files just written
  // elsewhere. Twelve successful downloads therefore still leave no entry marked "updated".
  for (const auto& e : result["lists"]) EXPECT_NE(e["copy"], "updated") << e["list"];
}

TEST(Update, WithoutAnyAnswerNamesAllTwelveLists) {
  ScratchDir dir;
  EnvGuard env;
  for (const char* host : kHosts)
    env.set(std::string("ZELTO_ENDPOINT_") + host, "http://127.0.0.1:9");
  env.set("ZELTO_RANGES_DIR", dir.str());
  // Even when no list can be fetched, update() returns normally and puts the reasons under
  // "failed", so a caller must look there and not wait for an exception.
  Json result = update({}, [](double) {});
  EXPECT_EQ(result["failed"].size(), 12u);
  EXPECT_EQ(result["failed"]["bing"].get<std::string>().rfind("ConnectError", 0), 0u)
      << result["failed"]["bing"];
  EXPECT_EQ(result["lists"].size(), 12u);
}

TEST(Update, FailsWhenTheFolderCannotBeMade) {
  Operators ops;
  // A plain file blocks the path in both ways: as a parent of the wanted folder and as the folder
  // itself.
  write_text(ops.dir / "a-file", "x");
  EXPECT_THROW(ops.run(ops.dir / "a-file" / "lists"), FileError);
  EXPECT_THROW(ops.run(ops.dir / "a-file"), FileError);
  // The folder is made before the first download, so a place that cannot be written costs the
  // operators no request.
  EXPECT_TRUE(ops.server.requests().empty());
}

}  // namespace
}  // namespace zelto::ranges
