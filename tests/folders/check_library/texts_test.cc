// The words every implemented check ships with: the check library's title,
// meaning, fix and rule, and the definitions list's row with its acceptance
// text and reference, for every id that a built group's EXPECT names.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "audit/driver/driver.h"
#include "core/text.h"
#include "folders/check_library/check_library.h"

namespace zelto::checks {
namespace {

namespace fs = std::filesystem;

const fs::path kApp = fs::path(ZELTO_ENGINE_DIR) / "app";

// A title that only names a family and an id ("Security Check SE-001").
const std::regex kStandIn(R"(\bCheck [A-Z]{2}-\d{3}[BC]?$)");

std::string text(const Json& j, const char* key) {
  return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : "";
}

// The checklist phrase stuck on the end of the title, closing a
// parenthesis or after a colon ("… Another AMP URL (Missing Canonical to
// Non-AMP)", "… Without a Label (Form Fields Must Have Labels)").
bool glued(const std::string& title, const std::string& phrase) {
  if (phrase.empty()) return false;
  std::string t = lower(title), p = lower(phrase);
  return t.ends_with(p + ")") || t.ends_with(": " + p);
}

std::string listed(const std::vector<std::string>& ids) {
  std::string out;
  for (const auto& id : ids) out += (out.empty() ? "" : ", ") + id;
  return out;
}

class Texts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    loaded = new std::vector<GroupEntry>(groups(kApp));
    expect = new Table(union_expect(*loaded));
  }
  static void TearDownTestSuite() {
    delete expect;
    delete loaded;
  }
  static std::vector<GroupEntry>* loaded;
  static Table* expect;
};
std::vector<GroupEntry>* Texts::loaded = nullptr;
Table* Texts::expect = nullptr;

TEST_F(Texts, EveryBuiltGroupIsLoaded) {
  // The texts below are only as complete as the groups that were found.
  EXPECT_GE(loaded->size(), 15u);
  EXPECT_GT(expect->size(), 400u);
}

TEST_F(Texts, EveryImplementedCheckIsDefinedInWords) {
  const library::Library& lib = library::shared();
  std::vector<std::string> unknown, stand_in, with_phrase, no_means, no_fix, no_rule, no_note;
  for (const auto& [id, phrase] : *expect) {
    const Json& e = lib.entry(id);
    if (!library::is_set(e)) {
      unknown.push_back(id);
      continue;
    }
    const std::string title = text(e, "title");
    if (title.empty() || std::regex_search(title, kStandIn)) stand_in.push_back(id);
    if (glued(title, phrase)) with_phrase.push_back(id + " (" + title + ")");
    if (text(e, "means").empty()) no_means.push_back(id);
    if (text(e, "fix").empty()) no_fix.push_back(id);
    if (text(e, "rule").empty()) no_rule.push_back(id);
    // The library's rule replaces the stored acceptance text, advisory note
    // and all, so a rule of a tool-default limit must say so itself.
    if (TOOL_DEFAULT.count(id) && !text(e, "rule").ends_with(TOOL_NOTE)) no_note.push_back(id);
  }
  EXPECT_TRUE(unknown.empty()) << "not in the check library: " << listed(unknown);
  EXPECT_TRUE(stand_in.empty()) << "no title or a stand-in title: " << listed(stand_in);
  EXPECT_TRUE(with_phrase.empty())
      << "checklist phrase glued on the title: " << listed(with_phrase);
  EXPECT_TRUE(no_means.empty()) << "no means: " << listed(no_means);
  EXPECT_TRUE(no_fix.empty()) << "no fix: " << listed(no_fix);
  EXPECT_TRUE(no_rule.empty()) << "no rule: " << listed(no_rule);
  EXPECT_TRUE(no_note.empty()) << "tool-default limit whose rule lacks the note: "
                               << listed(no_note);
}

TEST_F(Texts, TheShippedListGivesEveryImplementedCheckItsOwnRow) {
  Definitions defs = load_definitions(kApp / "checks.json");
  std::vector<std::string> none, other, no_accept, no_source;
  for (const auto& [id, phrase] : *expect) {
    auto [row, n] = pick(defs, id, *expect, kApp);
    if (!row) {
      none.push_back(id);
      continue;
    }
    // A longer id's row (IN-029B for IN-029) would give the check another
    // check's acceptance text and reference.
    if (text(*row, "id") != id) other.push_back(id + " (got " + text(*row, "id") + ")");
    if (text(*row, "accept").empty()) no_accept.push_back(id);
    if (!text(*row, "refA").starts_with("https://")) no_source.push_back(id);
  }
  EXPECT_TRUE(none.empty()) << "no row in checks.json: " << listed(none);
  EXPECT_TRUE(other.empty()) << "the lookup picks another check's row: " << listed(other);
  EXPECT_TRUE(no_accept.empty()) << "no acceptance text: " << listed(no_accept);
  EXPECT_TRUE(no_source.empty()) << "no https reference: " << listed(no_source);
}

TEST_F(Texts, AnAliasRowIsItsChecksRowUnderItsOwnId) {
  Definitions defs = load_definitions(kApp / "checks.json");
  auto row_of = [&](const std::string& id) {
    for (const auto& [k, rows] : defs) {
      if (k == id) return rows.front();
    }
    return Row();
  };
  const library::Library& lib = library::shared();
  for (const auto& [alias, target] : lib.aliases().items()) {
    Row a = row_of(alias), p = row_of(target.get<std::string>());
    ASSERT_TRUE(a.is_object()) << alias;
    EXPECT_EQ(text(a, "id"), alias);
    for (const char* field : {"title", "accept", "refA", "severity"})
      EXPECT_EQ(text(a, field), text(p, field)) << alias << " " << field;
  }
}

}  // namespace
}  // namespace zelto::checks
