// The AI visibility summary of run pack records written by hand: the
// rendering counts and rows, the agents copied from the bot view, the AI
// Search checks against a check library file, and the two word functions.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/errors.h"
#include "core/files.h"
#include "outputs/aivis/aivis.h"

namespace zelto::aivis {
namespace {

namespace fs = std::filesystem;

// Builds one entry of the pack's "pages". An empty need leaves out render_need and render_why,
// which makes the page one that was not judged; an empty group leaves the key out. status is a
// Json so that a row can carry the text "200" instead of the number.
Json page(const std::string& url, const std::string& need, const std::string& group = "",
          Json status = 200, const std::string& ctype = "text/html; charset=utf-8") {
  Json p = {{"url", url}, {"status", status}, {"content_type", ctype}};
  if (!need.empty()) {
    p["render_need"] = need;
    p["render_why"] = "why " + url;
  }
  if (!group.empty()) p["group"] = group;
  return p;
}

// Gives each test a small check library: four "AI Search" checks, one of another category, and one
// whose category differs only in case. The process id in the folder name keeps test processes
// running side by side apart.
class Summary : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("zelto-aivis-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    write_atomic(
        dir / "library.json",
        R"({"checks": {"TE-001": {"category": "AI Search"}, "TE-002": {"category": "AI Search"},
                   "TE-003": {"category": "AI Search"}, "TE-004": {"category": "AI Search"},
                   "IN-001": {"category": "Indexability"}, "TE-009": {"category": "ai search"}}})");
    library_file_for_tests(dir / "library.json");
  }
  void TearDown() override {
    // The path is cleared before the folder goes, so that a later test is not left with the name
    // of a removed file.
    library_file_for_tests({});
    fs::remove_all(dir);
  }
  fs::path dir;
};

TEST_F(Summary, RenderingCountsGroupsAndRows) {
  Json pack = {
      {"pages", Json::array({
                    page("https://s.test/b", "javascript", "Product"),
                    page("https://s.test/a", "javascript", "Product"),
                    page("https://s.test/c", "partial", ""),
                    page("https://s.test/d", "server", "Blog"),
                    page("https://s.test/e", "server", ""),
                    page("https://s.test/f", "server", "Blog"),
                    page("https://s.test/old", ""),                 // not judged
                    page("https://s.test/g", "server", "", "200"),  // status as text
                    page("https://s.test/x", "javascript", "", 404),
                    page("https://s.test/y", "javascript", "", 200, "TEXT/HTML"),
                    page("https://s.test/z", "javascript", "", 200, "application/xhtml+xml"),
                    Json{{"url", "https://s.test/none"}, {"render_need", "server"}},
                })}};
  // A row of "groups" reads: name, pages, server, partial, javascript. "Other pages" is c, e and
  // g, which gives 3, 2, 1, 0. Larger groups come first.
  Json r = summary(pack)["rendering"];
  // The 8 are a to g and old; the text status "200" counts like the number. Left out are x for its
  // 404, y and z for their content types ("TEXT/HTML" in capitals does not match) and the last
  // record, which has neither status nor type.
  EXPECT_EQ(r["html"], 8);
  // Old has no render_need, so 8 HTML pages give 7 judged ones, and 4 + 1 + 2 below add up to
  // them.
  EXPECT_EQ(r["judged"], 7);
  EXPECT_EQ(r["server"], 4);
  EXPECT_EQ(r["partial"], 1);
  EXPECT_EQ(r["javascript"], 2);
  // Pages without a template (c, e, g) fall under "Other pages"; Product
  // and Blog both hold 2, Product's first page came first.
  EXPECT_EQ(r["groups"], Json::parse(R"([["Other pages", 3, 2, 1, 0], ["Product", 2, 0, 0, 2],
                                          ["Blog", 2, 2, 0, 0]])"));
  // Pages found complete in the server's HTML get no row. The pack lists b before a, but the rows
  // come out with a first. A page without a template keeps "" here, while its group is called
  // "Other pages".
  EXPECT_EQ(r["pages"], Json::parse(R"([
      ["https://s.test/a", "Product", "Needs JavaScript", "why https://s.test/a"],
      ["https://s.test/b", "Product", "Needs JavaScript", "why https://s.test/b"],
      ["https://s.test/c", "", "Partly in the HTML", "why https://s.test/c"]])"));
}

TEST_F(Summary, EmptyPackGivesEmptyParts) {
  Json s = summary(Json::object());
  // Comparing the written text, not the Json value, also fixes the order of the keys. Counts are 0
  // and lists are empty rather than null or absent, so a reader of the summary needs no extra
  // checks.
  EXPECT_EQ(dumps(s),
            R"({"rendering": {"html": 0, "judged": 0, "server": 0, "partial": 0, "javascript": 0, )"
            R"("groups": [], "pages": []}, "agents": [], "robots_only": [], "checked_on": "", )"
            R"("sampled": 0, "ai_checks": {"ran": 0, "passed": 0, "flagged": [], "not_run": 0}})");
}

// The listed fields are copied and others are dropped: user_agent and labels do not come through.
// A null or absent text becomes "", and a null count or a false becomes 0.
TEST_F(Summary, AgentsAreCopiedWithDefaults) {
  Json pack = {{"bot_view",
                {{"checked_on", "March 5, 2025 at 10:00 AM"},
                 {"agents", Json::parse(R"([
                    {"name": "GPTBot", "assistant": "ChatGPT", "role": "training", "user_agent": "x",
                     "robots_allowed": 10, "robots_of": 12, "gets_page": 0, "sampled": 3, "labels": []},
                    {"name": "ClaudeBot", "assistant": null, "robots_allowed": null, "robots_of": 12,
                     "gets_page": false, "sampled": 5}])")},
                 {"robots_only", Json::parse(R"([{"name": "Google-Extended", "what": "Gemini",
                     "robots_allowed": null, "robots_of": 12}])")}}}};
  Json s = summary(pack);
  EXPECT_EQ(s["agents"], Json::parse(R"([
      {"name": "GPTBot", "assistant": "ChatGPT", "role": "training", "robots_allowed": 10,
       "robots_of": 12, "gets_page": 0, "sampled": 3},
      {"name": "ClaudeBot", "assistant": "", "role": "", "robots_allowed": 0, "robots_of": 12,
       "gets_page": 0, "sampled": 5}])"));
  // The agents were sampled 3 and 5 times; the summary gives 5 and not the sum of 8.
  EXPECT_EQ(s["sampled"], 5);
  EXPECT_EQ(s["checked_on"], "March 5, 2025 at 10:00 AM");
  // 10 of 12 pages allowed is neither none nor all of them, hence "Partly". The second agent's
  // null became 0 of 12, which reads as blocked.
  EXPECT_EQ(robots_word(s["agents"][0]), "Partly blocked");
  EXPECT_EQ(robots_word(s["agents"][1]), "Blocked");
  EXPECT_EQ(robots_word(s["robots_only"][0]), "Blocked") << "a null allowed count is none";
  EXPECT_EQ(served_word(s["agents"][0]), "Never the page");

  Json nameless = {{"bot_view", {{"agents", Json::array({Json{{"sampled", 1}}})}}}};
  // The name is the one field here without a default: an agent that lacks it makes the whole
  // summary throw.
  EXPECT_THROW(summary(nameless), Error);
}

// Both words compare a part with its total. A total of 0 or none is settled first, so 0 of 0 is
// "No HTML page" or "Not checked" and not a block. After that, part equal to total, part 0 and
// anything between give the three other words.
TEST_F(Summary, WordsOfTheCounts) {
  struct Case {
    Json record;
    const char* robots;
    const char* served;
  } cases[] = {
      {{{"robots_of", 0}, {"robots_allowed", 0}, {"sampled", 0}, {"gets_page", 0}},
       "No HTML page",
       "Not checked"},
      {{{"robots_of", 4}, {"robots_allowed", 4}, {"sampled", 3}, {"gets_page", 3}},
       "Allowed",
       "Full page"},
      {{{"robots_of", 4}, {"robots_allowed", 1}, {"sampled", 3}, {"gets_page", 2}},
       "Partly blocked",
       "Not always"},
      {{{"robots_of", 4}, {"robots_allowed", 0}, {"sampled", 3}, {"gets_page", 0}},
       "Blocked",
       "Never the page"},
      {Json::object(), "No HTML page", "Not checked"},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(robots_word(k.record), k.robots) << k.record;
    EXPECT_EQ(served_word(k.record), k.served) << k.record;
  }
  // With a total above 0 the part is required, so a record without it throws; the empty object in
  // the table passes because its total counts as 0.
  EXPECT_THROW(robots_word(Json{{"robots_of", 2}}), Error);
  EXPECT_THROW(served_word(Json{{"sampled", 2}}), Error);
}

TEST_F(Summary, AiSearchChecksFromTheLibrary) {
  Json pack = {{"checks", Json::parse(R"([
                  {"check_id": "IN-001", "title": "Not AI", "state": "found"},
                  {"check_id": "TE-001", "title": "One", "state": "found"},
                  {"check_id": "TE-002", "title": "Two", "state": "clean"},
                  {"check_id": "TE-003", "title": "Three", "state": "cant"},
                  {"check_id": "TE-004", "title": "Four"},
                  {"check_id": "TE-009", "title": "Other case", "state": "found"},
                  {"check_id": "ZZ-999", "title": "Unknown", "state": "found"}])")},
               {"findings", Json::parse(R"([{"check_id": "IN-001"}, {"check_id": "TE-001"},
                  {"check_id": "TE-004"}, {"check_id": "TE-004"}, {"check_id": "TE-009"},
                  {"check_id": "ZZ-999"}])")}};
  // Ran are TE-001, TE-002 and TE-004, which has no state and still counts; TE-003 could not run.
  // Passed is the clean TE-002. TE-004 has two findings and so comes before TE-001 with one.
  // IN-001 and TE-009 have another category, the latter by case alone, and ZZ-999 is not in the
  // library.
  EXPECT_EQ(summary(pack)["ai_checks"], Json::parse(R"({"ran": 3, "passed": 1,
      "flagged": [["TE-004", "Four", 2], ["TE-001", "One", 1]], "not_run": 1})"));
}

// Where the pack says which checks the crawl counts ("counted", as the
// report's table and the window count them), the AI Search line counts
// those alone: a guess the counts leave out ran for none of them, and a
// check that did not apply is neither run nor waiting for a connection.
TEST_F(Summary, AiSearchChecksAreTheChecksTheCrawlCounts) {
  // "review" and "ran" both count as run, which gives 2. TE-003 is the one not run, and TE-004
  // with "not_applicable" appears in neither number. IN-001 is counted by the crawl but is not an
  // AI Search check.
  Json pack = {{"checks", Json::parse(R"([
                  {"check_id": "TE-001", "title": "One", "state": "found"},
                  {"check_id": "TE-002", "title": "Two", "state": "clean"},
                  {"check_id": "TE-003", "title": "Three", "state": "cant"},
                  {"check_id": "TE-004", "title": "Four", "state": "na"},
                  {"check_id": "TE-009", "title": "A guess", "state": "found"}])")},
               {"counted", Json::parse(R"({"TE-001": "review", "TE-002": "ran",
                  "TE-003": "not_run", "TE-004": "not_applicable", "IN-001": "ran"})")},
               {"findings", Json::parse(R"([{"check_id": "TE-001"}, {"check_id": "TE-009"}])")}};
  const Json a = summary(pack)["ai_checks"];
  EXPECT_EQ(a, Json::parse(R"({"ran": 2, "passed": 1, "flagged": [["TE-001", "One", 1]],
      "not_run": 1})"));
  EXPECT_EQ(not_run_words(a), "1 more need a connection or a setting this crawl did not have.");
}

TEST_F(Summary, ABrokenLibraryMeansNoAiSearchChecks) {
  write_atomic(dir / "broken.json", "{not json");
  // Replaces the library that SetUp named, before this test asks for its first summary.
  library_file_for_tests(dir / "broken.json");
  Json pack = {{"checks", Json::parse(R"([{"check_id": "TE-001", "state": "found"}])")},
               {"findings", Json::parse(R"([{"check_id": "TE-001"}])")}};
  // An unreadable library does not throw. No check can be recognised as AI Search then, so TE-001
  // is not counted although it was found.
  EXPECT_EQ(summary(pack)["ai_checks"],
            Json::parse(R"({"ran": 0, "passed": 0, "flagged": [], "not_run": 0})"));
  write_atomic(dir / "broken.json", R"({"checks": {"TE-001": {"category": "AI Search"}}})");
  // The file is valid by now but has not been named again, so the 0 shows that the result of the
  // first reading is kept.
  EXPECT_EQ(summary(pack)["ai_checks"]["ran"], 0) << "read once per process";
}

}  // namespace
}  // namespace zelto::aivis
