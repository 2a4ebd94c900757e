/*
 * Checks merge_results, which folds outcomes stored under alias ids into the outcome of their
 * primary id and leaves its input as it was. Order counts: a primary already in the list keeps its
 * place, and one that is missing is added at the end. Folded findings lose their severity, while
 * the primary's own keep theirs.
 */
#include "library_fixture.h"

namespace zelto::library::test {
namespace {

Finding F(std::string url, std::string evidence,
          std::optional<std::string> severity = std::nullopt) {
  return Finding{std::move(url), std::move(evidence), std::move(severity)};
}

std::vector<std::string> ids(const Results& r) {
  std::vector<std::string> out;
  for (const auto& [id, _] : r) out.push_back(id);
  return out;
}

// Returns a reference into r, so r must outlive it. An id that is not found throws, which fails
// the test.
const Outcome& of(const Results& r, const std::string& id) {
  for (const auto& [k, v] : r)
    if (k == id) return v;
  throw std::runtime_error("no outcome for " + id);
}

using Merge = SmallLibrary;

TEST_F(Merge, WithoutAliasIdsNothingChanges) {
  Results r{{"Z9", {{F("/a", "e", "fail")}, 1, 2, "n"}}, {"P1", {{}, 3, 0, ""}}};
  EXPECT_EQ(merge_results(r, lib), r);
  // In an empty library A1 is no alias, so it stays, severity included.
  ScratchFolder empty;
  Results with_alias{{"A1", {{F("/a", "e", "fail")}, 1, 0, ""}}};
  EXPECT_EQ(merge_results(with_alias, Library(empty.path())), with_alias);
}

TEST_F(Merge, AliasWithoutItsPrimaryMovesToTheEnd) {
  Results r{{"A1", {{F("/a", "e1", "fail"), F("/a", "e2")}, 4, 1, "alias needs"}},
            {"Z9", {{}, 0, 0, ""}}};
  Results before = r;
  Results out = merge_results(r, lib);
  EXPECT_EQ(r, before);
  EXPECT_EQ(ids(out), (std::vector<std::string>{"Z9", "P1"}));
  EXPECT_EQ(of(out, "P1"), (Outcome{{F("/a", "e1"), F("/a", "e2")}, 4, 1, "alias needs"}));
}

// P1 already flags /a, so A1's finding there is dropped and "main" stands. A1's two findings for
// /b both stay, since the primary had none for that page.
TEST_F(Merge, PrimaryKeepsItsPlaceAndFindings) {
  Results r{
      {"P1", {{F("/a", "main", "review"), F("/a", "main 2", "fail")}, 2, 0, "main needs"}},
      {"Z9", {{}, 0, 0, ""}},
      {"A1",
       {{F("/a", "alias", "fail"), F("/b", "b1", "fail"), F("/b", "b2")}, 1, 0, "alias needs"}},
      {"A2", {{F("/c", "c")}, 0, 0, ""}}};
  Results out = merge_results(r, lib);
  EXPECT_EQ(ids(out), (std::vector<std::string>{"P1", "Z9"}));
  EXPECT_EQ(of(out, "P1").findings,
            (std::vector<Finding>{F("/a", "main", "review"), F("/a", "main 2", "fail"),
                                  F("/b", "b1"), F("/b", "b2"), F("/c", "c")}));
}

// IM-002 gathers the missing alt texts of ON-014 and the missing and
// telling-nothing alt texts of TE-029: on a page both flag, the evidence
// that says all the other does and more stands.
TEST_F(Merge, APageBothFlagKeepsTheEvidenceThatSaysMore) {
  const std::string none = "2 images without alt attribute";
  const std::string both =
      "2 images without alt attribute; 1 image whose alt text is a generic word, a number or a "
      "file name: \"Logo\"";
  struct Row {
    std::string main, alias, merged;
  } rows[] = {
      {none, both, both}, {both, none, both},
      {none, none, none}, {none, "1 image without alt attribute", none},
      {"", "x", "x"},
  };
  for (const auto& r : rows) {
    // P1 is not in the input: A1 is folded first and creates it, then A2 meets A1's finding on /a.
    // In the fourth row neither text contains the other ("1 image" against "2 images"), so the
    // first stands.
    Results in{{"A1", {{F("/a", r.main)}, 1, 0, ""}}, {"A2", {{F("/a", r.alias)}, 1, 0, ""}}};
    EXPECT_EQ(of(merge_results(in, lib), "P1").findings, (std::vector<Finding>{F("/a", r.merged)}))
        << r.main << " | " << r.alias;
    EXPECT_EQ(merged_evidence(r.main, r.alias), r.merged);
  }
}

// In these rows judged is the larger of the two. Not checkable is the smaller when something was
// judged, else the larger: 5 and 2 with 3 judged give 2, but 4 and 7 with none judged give 7. The
// alias's needs are taken when the primary judged nothing and the alias did; 2 judged against 5
// keeps "main".
TEST_F(Merge, CountsAndNeeds) {
  struct Case {
    std::int64_t main_judged, main_nc, alias_judged, alias_nc;
    std::int64_t judged, nc;
    const char* needs;
  };
  const Case cases[] = {
      {0, 5, 3, 2, 3, 2, "alias"}, {0, 4, 0, 7, 0, 7, "main"},  {10, 0, 0, 6, 10, 0, "main"},
      {4, 3, 4, 3, 4, 3, "main"},  {0, 6, 0, 6, 0, 6, "main"},  {2, 9, 5, 1, 5, 1, "main"},
      {0, 0, 0, 0, 0, 0, "main"},  {0, 1, 2, 5, 2, 1, "alias"},
  };
  for (const Case& c : cases) {
    Results r{{"P1", {{}, c.main_judged, c.main_nc, "main"}},
              {"A1", {{}, c.alias_judged, c.alias_nc, "alias"}}};
    // Kept in a variable because o refers into it; a temporary would be gone after the next
    // statement.
    Results merged = merge_results(r, lib);
    const Outcome& o = of(merged, "P1");
    EXPECT_EQ(o.judged, c.judged) << c.main_judged << "/" << c.alias_judged;
    EXPECT_EQ(o.not_checkable, c.nc) << c.main_nc << "/" << c.alias_nc;
    EXPECT_EQ(o.needs, c.needs);
  }
}

// Aliases are applied in file order. With A -> B first, A's finding moves to B and then on to C.
// With B -> C first, B is already folded when A -> B runs, so B is made anew at the end and stays.
TEST(MergeOrder, ChainsFollowTheOrderOfTheAliasMap) {
  ScratchFolder ab_then_bc, bc_then_ab, self;
  ab_then_bc.write("library.json", R"({"checks": {"C": {}}, "aliases": {"A": "B", "B": "C"}})");
  bc_then_ab.write("library.json", R"({"checks": {"C": {}}, "aliases": {"B": "C", "A": "B"}})");
  self.write("library.json", R"({"checks": {}, "aliases": {"S": "S"}})");
  Results r{
      {"A", {{F("/a", "a", "fail")}, 1, 0, ""}}, {"B", {{F("/b", "b")}, 1, 0, ""}}, {"X", {}}};
  EXPECT_EQ(ids(merge_results(r, Library(ab_then_bc.path()))),
            (std::vector<std::string>{"X", "C"}));
  EXPECT_EQ(of(merge_results(r, Library(ab_then_bc.path())), "C").findings.size(), 2u);
  EXPECT_EQ(ids(merge_results(r, Library(bc_then_ab.path()))),
            (std::vector<std::string>{"X", "C", "B"}));

  // An alias of itself is still folded: S moves behind X and its finding loses its severity, while
  // counts and needs stay.
  Results s{{"S", {{F("/s", "s", "fail")}, 2, 1, "n"}}, {"X", {}}};
  Results out = merge_results(s, Library(self.path()));
  EXPECT_EQ(ids(out), (std::vector<std::string>{"X", "S"}));
  EXPECT_EQ(of(out, "S"), (Outcome{{F("/s", "s")}, 2, 1, "n"}));
}

// What a test failure shows of a folded outcome: its findings, counts and
// basis, not the object's bytes.
TEST(MergePrint, AnOutcomeShowsWhatItHolds) {
  EXPECT_EQ(testing::PrintToString(Outcome{{F("/s", "s", "review"), F("/t", "t")}, 2, 1, "n"}),
            "Outcome{findings 2 [{/s | s | review}, {/t | t}], judged 2, not checkable 1, "
            "needs \"n\"}");
}

}  // namespace
}  // namespace zelto::library::test
