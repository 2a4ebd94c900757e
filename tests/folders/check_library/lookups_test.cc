/*
 * Checks how a Library answers lookups from library.json, retired.json and library_addr.json. The
 * tests write those files to a scratch folder, build a Library on its path and ask for entries,
 * titles, primaries, guesses, retired ids and addresses. Text that does not parse counts as empty,
 * while valid JSON of the wrong shape throws. What an instance took in at its first lookups stays,
 * so files must be there before it is asked.
 */
#include "library_fixture.h"

namespace zelto::library::test {
namespace {

TEST(LibraryFiles, MissingFilesGiveTheEmptyLibrary) {
  ScratchFolder folder;
  Library lib(folder.path());
  EXPECT_EQ(dumps(lib.lib()), R"({"aliases": {}, "checks": {}, "categories": []})");
  EXPECT_TRUE(lib.entry("IN-001").empty());
  EXPECT_EQ(lib.title("IN-018B", "x"), "x");
  EXPECT_TRUE(lib.guess_ids().empty());
  EXPECT_TRUE(lib.retired_ids().empty());
  EXPECT_EQ(lib.address("IN-001"), "");
  EXPECT_EQ(lib.primary("IN-001"), "IN-001");
}

// Covers text that does not parse and, for retired.json, an object without an "ids" list. These
// end as empty lookups, not as an Error.
TEST(LibraryFiles, BrokenFilesCountAsEmpty) {
  struct Case {
    const char* library;
    const char* retired;
  };
  const Case cases[] = {
      {"{not json", "[1, 2"},
      {"\xff\xfe{}", R"({"other": []})"},
      {"", "{}"},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    folder.write("library.json", c.library);
    folder.write("retired.json", c.retired);
    folder.write("library_addr.json", "nope");
    Library lib(folder.path());
    EXPECT_TRUE(lib.lib()["checks"].empty()) << c.library;
    EXPECT_TRUE(lib.retired_ids().empty()) << c.retired;
    EXPECT_EQ(lib.address("P1"), "");
  }
}

TEST(LibraryFiles, WrongFormFailsTheLookup) {
  // These forms parse, yet the lookup throws: a list at the top, an object without "aliases", and
  // an entry that is text instead of an object.
  const char* forms[] = {R"([1, 2])", R"({"checks": {}})",
                         R"({"aliases": {}, "checks": {"X": "text"}})"};
  for (const char* form : forms) {
    ScratchFolder folder;
    folder.write("library.json", form);
    // Built outside EXPECT_THROW, so the Error must come from the lookup and not from the
    // constructor.
    Library lib(folder.path());
    EXPECT_THROW(lib.entry("X"), Error) << form;
  }
  ScratchFolder folder;
  folder.write("library_addr.json", R"(["/checks/a/b"])");
  EXPECT_THROW(Library(folder.path()).address("X"), Error);
}

TEST(LibraryFiles, FileCreatedAfterFirstUseIsNotRead) {
  ScratchFolder folder;
  Library lib(folder.path());
  // These two calls make the instance take both files as missing, which is why the later writes
  // change nothing for it.
  EXPECT_EQ(lib.title("P1", "none"), "none");
  EXPECT_FALSE(lib.retired("P1"));
  folder.write("library.json", kSmallLibrary);
  folder.write("retired.json", R"({"ids": ["P1"]})");
  EXPECT_EQ(lib.title("P1", "none"), "none");
  EXPECT_FALSE(lib.retired("P1"));
  EXPECT_EQ(Library(folder.path()).title("P1", "none"), "Primary one");
}

using Lookups = SmallLibrary;

// Asked for directly, B1 is an alias and gives "Zed one"; reached from C1 it is the end of the
// step and gives "Bee one".
TEST_F(Lookups, AliasesResolveInOneStep) {
  struct Case {
    const char* id;
    const char* primary;
    const char* title;
    bool guess;
  };
  const Case cases[] = {
      {"P1", "P1", "Primary one", false}, {"A1", "P1", "Primary one", false},
      {"A2", "P1", "Primary one", false}, {"G1", "G1", "Guess one", true},
      {"G2", "G1", "Guess one", true},    {"C1", "B1", "Bee one", false},
      {"B1", "Z1", "Zed one", false},     {"E0", "E0", "fb", false},
      {"E1", "E1", "fb", false},          {"E2", "E2", "fb", false},
      {"E3", "E3", "fb", false},          {"NOPE", "NOPE", "fb", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lib.primary(c.id), c.primary) << c.id;
    EXPECT_EQ(lib.title(c.id, "fb"), c.title) << c.id;
    EXPECT_EQ(lib.is_guess(c.id), c.guess) << c.id;
  }
  // C1 -> B1 stops at B1, whose entry under "checks" is its own, not Z1's.
  EXPECT_EQ(lib.entry("C1")["title"], "Bee one");
  EXPECT_TRUE(lib.entry("E3").empty());
}

// G2 counts as a guess in is_guess through G1, but it is not listed here.
TEST_F(Lookups, GuessIdsHoldPrimariesOnly) {
  EXPECT_EQ(lib.guess_ids(), (std::set<std::string>{"G1"}));
}

TEST_F(Lookups, RetiredGoesByTheIdItself) {
  EXPECT_EQ(lib.retired_ids(), (std::set<std::string>{"A1", "R1"}));
  EXPECT_TRUE(lib.retired("A1"));
  EXPECT_FALSE(lib.retired("A2"));  // alias of P1, not listed itself
  EXPECT_FALSE(lib.retired("P1"));  // primary of a retired alias
}

// A2 has an address of its own, which wins over P1's; A1 has none and gets P1's.
TEST_F(Lookups, AddressTriesTheIdThenItsPrimary) {
  struct Case {
    const char* id;
    bool full;
    const char* want;
  };
  const std::string site(SITE);
  const Case cases[] = {
      {"P1", true, "/checks/links/primary-one/"},
      {"P1", false, "/checks/links/primary-one"},
      {"A1", true, "/checks/links/primary-one/"},
      {"A2", false, "/checks/links/own-page"},
      {"G1", true, ""},
      {"G1", false, ""},
      {"NOPE", true, ""},
  };
  for (const Case& c : cases) {
    std::string want = c.want;
    // The full form has the site in front and a slash at the end; an id without an address stays
    // empty, with no bare site.
    if (c.full && !want.empty()) want = site + want;
    EXPECT_EQ(lib.address(c.id, c.full), want) << c.id;
  }
}

// A list or object is judged by having members, not by what they are, so [0] is true although 0 is
// false.
TEST(IsSet, FollowsTheTruthOfAValue) {
  const std::pair<const char*, bool> cases[] = {
      {"null", false}, {"false", false}, {"0", false},   {"0.0", false},      {"\"\"", false},
      {"[]", false},   {"{}", false},    {"true", true}, {"2", true},         {"-1", true},
      {"0.5", true},   {"\"x\"", true},  {"[0]", true},  {"{\"a\":0}", true},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(is_set(loads(text)), want) << text;
  EXPECT_FALSE(is_set(nullptr));
}

}  // namespace
}  // namespace zelto::library::test
