// Definitions: the JSON list, new definitions, overrides, the row choice,
// default severities and the advisory note.
#include <gtest/gtest.h>

#include "audit/driver/driver.h"
#include "core/files.h"
#include "fixture.h"

namespace zelto::checks {
namespace {

namespace fs = std::filesystem;

class Definitions_ : public ::testing::Test {
 protected:
  // The checks folder starts empty, so a test sees no new definitions and no overrides until it
  // writes them through file().
  void SetUp() override {
    folder = testing::temp_folder("defs");
    fs::create_directories(folder / "checks");
  }
  void TearDown() override { fs::remove_all(folder); }

  // Rewrites the same list.json on each call, and lets an exception from the load pass through to
  // the caller, which the EXPECT_THROW lines rely on.
  Definitions list(const std::string& json) {
    write_atomic(folder / "list.json", json);
    return load_definitions(folder / "list.json");
  }
  // Makes the parent folder first, because SetUp creates checks but not checks/overrides.
  void file(const fs::path& rel, const std::string& text) {
    fs::create_directories((folder / rel).parent_path());
    write_atomic(folder / rel, text);
  }
  std::string title_of(const std::pair<std::optional<Row>, int>& r) {
    return r.first ? (*r.first)["title"].get<std::string>() : "<none>";
  }

  fs::path folder;
};

TEST_F(Definitions_, JsonListRowsHaveFiveFieldsFiledUnderTheirName) {
  // The name and the row's id are separate values. CO-001 gives no id and its row keeps an empty
  // one, while IN-001 holds a row whose id is IN-001B.
  auto defs = list(R"({"checks": {"CO-001": {"title": "T"}, "IN-001": {"id": "IN-001B",
                       "title": "U", "extra": 1}}})");
  ASSERT_EQ(defs.size(), 2u);
  // Comparing the dumped text pins the order of the fields as well as their values.
  EXPECT_EQ(dumps(defs[0].second[0]),
            R"({"id": "", "title": "T", "accept": "", "refA": "", "severity": ""})");
  EXPECT_EQ(defs[1].first, "IN-001");
  EXPECT_EQ(defs[1].second[0]["id"], "IN-001B");
}

TEST_F(Definitions_, BadListsAreRefusedWithASentence) {
  EXPECT_THROW(list(R"({"nochecks": {}})"), ParseError);
  EXPECT_THROW(list(R"({"checks": {"A": 1}})"), ParseError);
  EXPECT_THROW(list("not json"), ParseError);
  // A file that does not exist raises FileError, while one that is there with bad content raises
  // ParseError.
  EXPECT_THROW(load_definitions(folder / "missing.json"), FileError);
  // A workbook (any path not ending in ".json", ".JSON" included) cannot be read yet.
  EXPECT_THROW(load_definitions(folder / "list.JSON"), Error);
}

TEST_F(Definitions_, PickPrefersThePhraseThenLongerIdsThenTheFirstRow) {
  Definitions defs = {
      {"ON-037", {Json{{"title", "First"}}, Json{{"title", "Title OVER 60 chars"}}}},
      {"IN-029", {Json{{"title", "Language declared"}}}},
      {"IN-030", {Json{{"title", "Other"}}}},
      {"IN-030B", {Json{{"title", "Hreflang return"}}}},
      {"D12", {Json{{"title", "D twelve"}}}},
  };
  Table expect = {{"ON-037", "over 60"},
                  {"IN-029B", "language"},
                  {"IN-030", "hreflang"},
                  {"IN-031", "x"},
                  {"D12", ""}};
  struct Case {
    const char* id;
    const char* title;
    // The count covers the rows considered, not those that carry the phrase. IN-030 gives 2: its
    // own row "Other" plus the row of IN-030B, though only the latter contains "hreflang".
    int n;
  } cases[] = {
      {"ON-037", "Title OVER 60 chars", 2},  // the phrase in other letter case
      {"IN-029B", "Language declared", 1},   // through LIST_ID
      {"IN-030", "Hreflang return", 2},      // a longer id's row carries the phrase
      {"IN-031", "<none>", 0},               // no rows at all
      {"D12", "D twelve", 1},                // the empty phrase: the first row
  };
  for (const auto& k : cases) {
    auto r = pick_checks(defs, k.id, expect, folder);
    EXPECT_EQ(title_of(r), k.title) << k.id;
    EXPECT_EQ(r.second, k.n) << k.id;
  }
  // Rows without the phrase and a new definition: nothing, the caller takes the new one.
  Table miss = {{"IN-030B", "nothing like it"}};
  // The same call is made before and after new_definitions.json is written. Without the file a
  // missed phrase falls back to the first row; with it the row is empty but the count stays 1. The
  // second call must therefore notice a file that was absent during the first.
  EXPECT_EQ(title_of(pick_checks(defs, "IN-030B", miss, folder)), "Hreflang return");
  file("checks/new_definitions.json", R"({"checks": {"IN-030B": {"title": "New"}}})");
  auto r = pick_checks(defs, "IN-030B", miss, folder);
  EXPECT_FALSE(r.first);
  EXPECT_EQ(r.second, 1);
}

TEST_F(Definitions_, OverridesApplyWholeFilesInNameOrder) {
  file("checks/overrides/10-base.json", R"({"ON-037": {"title": "Base", "accept": "A"}})");
  file("checks/overrides/20-fix.json", R"({"ON-037": {"title": "Fix", "note": "Mine."}})");
  // This name sorts after 20-fix.json, so its title "Never" would win if files without the .json
  // ending were read too.
  file("checks/overrides/notes.txt", R"({"ON-037": {"title": "Never"}})");
  // The row's accept differs from the "A" in 10-base.json, so the result shows which of the two
  // survived.
  Definitions defs = {{"ON-037", {Json{{"id", "ON-037"}, {"title", "Row"}, {"accept", "Row"}}}}};
  auto [row, n] = pick(defs, "ON-037", {}, folder);
  ASSERT_TRUE(row);
  EXPECT_EQ((*row)["title"], "Fix");
  EXPECT_EQ((*row)["accept"], "Row");  // 20-fix.json replaced 10-base.json whole
  EXPECT_EQ(n, 1);
  // No row: the stub under the override.
  file("checks/overrides/30-new.json", R"({"XX-1": {"severity": "review"}})");
  // The count is 0 although a row comes back, so a caller can tell a stub from a listed row. The
  // stub uses the id as its title until an override gives another.
  auto [stub, zero] = pick(defs, "XX-1", {}, folder);
  EXPECT_EQ(dumps(*stub),
            R"({"id": "XX-1", "title": "XX-1", "accept": "", "refA": "", "severity": "review"})");
  EXPECT_EQ(zero, 0);
  // The override's note replaces the tool-default note.
  Row adv = advisory("ON-037", Json{{"accept", "Fail: long.  "}}, folder);
  // The two trailing spaces are trimmed before the note is joined with a single space.
  EXPECT_EQ(adv["accept"], "Fail: long. Mine.");
  EXPECT_EQ(adv["severity"], "advisory");
  EXPECT_EQ(dumps(advisory("ON-037", adv, folder)), dumps(adv));  // never appended twice
}

TEST_F(Definitions_, AdvisoryLeavesOtherChecksAlone) {
  Row d = Json{{"accept", "x"}};
  // The whole row is compared, so adding a severity or a note to a check that is not advisory
  // would fail here.
  EXPECT_EQ(dumps(advisory("IN-001", d, folder)), dumps(d));
  // With an empty accept the note stands alone, without a leading space. No override is written in
  // this test, so the default note applies.
  EXPECT_EQ(advisory("ON-038", Json{{"accept", ""}}, folder)["accept"], TOOL_NOTE);
}

// The prefixes ignore letter case but must end at a word boundary: "info:" gives review while
// "information" gives fail.
TEST(SeverityOf, PrefixesAndTheEarlyReviewFlag) {
  // The phrase "review flag" is 11 characters long and has to lie within the first 60. After 49
  // letters it ends at character 60 and counts; after 60 letters it starts at 61 and does not.
  // With 48 letters and "é" it ends at character 60 but at byte 61, so a count in bytes would miss
  // it.
  struct Case {
    std::string accept;
    const char* severity;
  } cases[] = {
      {"REVIEW the page and more", "review"},
      {"info: something", "review"},
      {"information about", "fail"},
      {"FLAG when", "review"},
      {"", "fail"},
      {std::string(49, 'x') + "review flag", "review"},        // characters 50 to 60
      {std::string(60, 'x') + "review flag", "fail"},          // characters 61 to 71
      {std::string(48, 'x') + "é" + "review flag", "review"},  // counted in characters
  };
  for (const auto& k : cases) EXPECT_EQ(severity_of(k.accept), k.severity) << k.accept;
}

TEST(CheckTree, CurrentCategoryNames) {
  EXPECT_EQ(current_category("Hreflang"), "International");
  EXPECT_EQ(current_category("Log files"), "Log Files");
  // A name that is not in the table comes back unchanged, and the leading space is enough to make
  // it unknown.
  EXPECT_EQ(current_category(" Hreflang"), " Hreflang");
}

}  // namespace
}  // namespace zelto::checks
