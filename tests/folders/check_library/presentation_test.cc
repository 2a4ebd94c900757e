/*
 * Checks dress, which changes a check record in place with the library's wording and returns it,
 * and awaits_input, which tells from a state and a needs text whether a check waits for input the
 * app cannot take yet. The records use ids of the small library, plus X1, which it does not know.
 */
#include "library_fixture.h"

namespace zelto::library::test {
namespace {

using Dress = SmallLibrary;

// Without a library title the record's own is used, less a parenthesis that holds a tool's hint or
// the word "default"; "(defaults)" and the WCAG reference stay. With no title at all the id stands
// in.
TEST_F(Dress, TitlesWithoutALibraryTitle) {
  const std::pair<const char*, const char*> cases[] = {
      {R"j({"check_id": "X1", "title": "Title longer than 60 characters (Screaming Frog default)"})j",
       "Title longer than 60 characters"},
      {R"j({"check_id": "X1", "title": "Missing alt text (WCAG 1.1.1)"})j",
       "Missing alt text (WCAG 1.1.1)"},
      {R"j({"check_id": "X1", "title": "Slow (Sitebulb) and big (Botify hint)"})j", "Slow and big"},
      {R"j({"check_id": "X1", "title": "Not a (defaults) match"})j", "Not a (defaults) match"},
      {R"j({"check_id": "X1"})j", "X1"},
      {R"j({"check_id": "X1", "title": ""})j", "X1"},
      {R"j({"check_id": "E0", "title": "Own (default)"})j", "Own"},
      {R"j({"check_id": "A1", "title": "Own"})j", "Primary one"},
  };
  for (const auto& [record, want] : cases) {
    Json c = loads(record);
    EXPECT_EQ(dress(c, lib)["title"], want) << record;
  }
}

// Compared as text, so key order counts: keys the record had keep their place and new ones follow.
// check_id stays A2 although the words are P1's.
TEST_F(Dress, LibraryWordingIsWritten) {
  Json c = loads(R"j({"check_id": "A2", "state": "found", "acceptance": "old", "severity": "review",
                     "needs": "this Mac answers 404", "findings": 3})j");
  dress(c, lib);
  const char* want =
      R"j({"check_id": "A2", "state": "found", "acceptance": "r", "severity": "fail", "needs": "this computer returns 404", "findings": 3, "title": "Primary one", "means": "m", "fix": "f", "rule": "r", "category": "Links", "guess": false})j";
  EXPECT_EQ(dumps(c), want);
}

TEST_F(Dress, UnknownChecksKeepTheirOwnAcceptanceAndSeverity) {
  Json c = loads(R"j({"check_id": "X1", "acceptance": "a", "severity": "review"})j");
  dress(c, lib);
  EXPECT_EQ(c["acceptance"], "a");
  EXPECT_EQ(c["severity"], "review");
  EXPECT_EQ(c["rule"], "");
  EXPECT_EQ(c["means"], "");
  EXPECT_EQ(c["category"], "Other");
  EXPECT_EQ(c["needs"], "");
  EXPECT_FALSE(c.contains("ai_note"));
}

// The note and the guess flag reach G2 through its primary G1.
TEST_F(Dress, GuessChecksGetANote) {
  Json c = loads(R"j({"check_id": "G2"})j");
  dress(c, lib);
  EXPECT_TRUE(c["guess"].get<bool>());
  EXPECT_EQ(c["needs"], "");
  EXPECT_EQ(c["ai_note"],
            "Read by a local AI model. Each flag is a suggestion for a person to confirm.");
}

TEST_F(Dress, ARecordWithoutCheckIdIsRefused) {
  Json c = loads(R"j({"title": "x"})j");
  EXPECT_THROW(dress(c, lib), Error);
  // The refusal must come before any change to the record.
  EXPECT_EQ(dumps(c), R"j({"title": "x"})j");
}

TEST(AwaitsInput, OnlyNotRunChecksWithTheMarker) {
  const std::string needs =
      "not connected: needs your product feed address (--feed; the app has no place to enter it "
      "yet)";
  EXPECT_TRUE(awaits_input("cant", needs));
  EXPECT_FALSE(awaits_input("cant", std::nullopt));
  EXPECT_FALSE(awaits_input("cant", "needs Google"));
  // The marker is matched with its case, so the same words in capitals do not count.
  EXPECT_FALSE(awaits_input("cant", "The App Has No Place"));
  for (const char* state : {"found", "clean", "na", "partial", ""})
    EXPECT_FALSE(awaits_input(state, needs)) << state;
}

}  // namespace
}  // namespace zelto::library::test
