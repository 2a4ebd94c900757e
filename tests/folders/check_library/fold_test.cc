/*
 * Checks how fold_pack merges a pack's alias checks, findings and tickets into their primaries,
 * changing the pack in place. A test parses a JSON pack, folds it with a library and then reads
 * single fields back in order, so the expectations cover sorting as well as content. Check states
 * and the summary are worked out from the folded findings, which is why a state in the input can
 * differ from the one expected. Most packs use the fixture's library; one test writes its own to
 * get two aliases of a primary that has no record in the pack.
 */
#include "library_fixture.h"

namespace zelto::library::test {
namespace {

using Fold = SmallLibrary;

// Lists one field of each item in order, so that a single comparison covers both values and
// sequence. A missing key becomes "(absent)" and keeps its place; the contains test must come
// first, because item is const and cannot be indexed by a key it lacks.
std::vector<std::string> column(const Json& list, const char* key) {
  std::vector<std::string> out;
  for (const Json& item : list) {
    if (!item.contains(key))
      out.push_back("(absent)");
    else
      out.push_back(item[key].is_string() ? item[key].get<std::string>() : dumps(item[key]));
  }
  return out;
}

using Texts = std::vector<std::string>;

TEST_F(Fold, APackWithoutChecksIsUntouched) {
  for (const char* text :
       {R"j({"findings": [{"check_id": "P1", "url": "/a", "evidence": "answers 404"}]})j",
        R"j({"checks": null, "findings": []})j"}) {
    Json pack = loads(text);
    // Compared with a fresh parse, since pack itself is what fold_pack edits. The evidence keeps
    // "answers 404", which shows that wording is not cleaned either when checks is missing or
    // null.
    EXPECT_EQ(dumps(fold_pack(pack, lib)), dumps(loads(text)));
  }
}

TEST_F(Fold, AnEmptyCheckListStillFoldsFindings) {
  Json pack = loads(R"j({"checks": [], "tickets": [{"key": "k", "check_id": "G1"}],
    "findings": [{"check_id": "X1", "url": "/b", "evidence": "answers 404"},
                 {"check_id": "A1", "url": "/a", "evidence": "e", "severity": "review"}]})j");
  fold_pack(pack, lib);
  // A1's finding is filed under P1 and now comes before X1, though it was stored second.
  EXPECT_EQ(column(pack["findings"], "check_id"), (Texts{"P1", "X1"}));
  EXPECT_EQ(column(pack["findings"], "evidence"), (Texts{"e", "returns 404"}));
  EXPECT_EQ(column(pack["findings"], "severity"),
            (Texts{"fail", "(absent)"}));  // library severity of P1
  // G1's ticket stays here because the pack lists no G1 check; TicketsOfGuessChecksAreRemoved has
  // one and loses the ticket.
  EXPECT_EQ(pack["tickets"].size(), 1u);
  EXPECT_EQ(pack["summary"]["checks"], 0);
}

TEST_F(Fold, ChecksFoldByPrimaryId) {
  Json pack = loads(R"j({"checks": [
      {"check_id": "Z9", "state": "clean", "pages_judged": 1},
      {"check_id": "A1", "state": "found", "pages_judged": 2, "not_checkable": 5, "grp": "alias"},
      {"check_id": "P1", "state": "found", "pages_judged": 7, "not_checkable": 1, "grp": "primary"},
      {"check_id": "C1", "state": "clean", "pages_judged": 0, "not_checkable": 4, "grp": "first alias"},
      {"check_id": "W1", "state": "cant", "needs": "feed (the app has no place to enter it)"},
      {"check_id": "Y1", "state": "clean", "pages_judged": 3, "not_checkable": null, "grp": "second"}],
    "findings": [{"check_id": "W1", "url": "/w", "evidence": "x"}]
})j");
  // Y1 stands in for a second alias of B1.
  ScratchFolder other;
  other.write(
      "library.json",
      R"j({"checks": {"P1": {}, "B1": {}}, "aliases": {"A1": "P1", "C1": "B1", "Y1": "B1"}})j");
  Library two(other.path());
  fold_pack(pack, two);
  // P1 takes the place where its alias A1 first stood, and B1 that of C1. W1 is gone because it
  // waits for input the app cannot take, although this library does not know the id.
  EXPECT_EQ(column(pack["checks"], "check_id"), (Texts{"Z9", "P1", "B1"}));
  const Json& p1 = pack["checks"][1];
  // The primary's own record is the base even though the alias came first. The pages are not added
  // up: 2 and 7 give 7.
  EXPECT_EQ(p1["grp"], "primary");
  EXPECT_EQ(p1["pages_judged"], 7);
  EXPECT_EQ(p1["not_checkable"], 1);
  EXPECT_EQ(p1["state"], "clean");  // no folded findings, pages judged
  const Json& b1 = pack["checks"][2];
  // With no record of B1's own, the first alias in the list is the base, but the 3 pages come from
  // the second.
  EXPECT_EQ(b1["grp"], "first alias");
  EXPECT_EQ(b1["pages_judged"], 3);
  // Y1's null gives 0 here, not the 4 of C1.
  EXPECT_EQ(b1["not_checkable"], 0);
  EXPECT_EQ(b1["state"], "clean");
  EXPECT_EQ(column(pack["findings"], "check_id"),
            (Texts{"W1"}));  // the waiting check's findings stay
}

TEST_F(Fold, FindingsUnderAliasesGiveWay) {
  Json pack = loads(
      R"j({"checks": [{"check_id": "P1", "state": "cant"}, {"check_id": "Z1", "state": "found"},
                                   {"check_id": "Q1", "state": "found", "pages_judged": 5}],
    "findings": [
      {"check_id": "A1", "url": "/a", "evidence": "alias first", "severity": "review"},
      {"check_id": "P1", "url": "/a", "evidence": "primary", "severity": "review"},
      {"check_id": "P1", "url": "/a", "evidence": "primary again", "severity": "review"},
      {"check_id": "A2", "url": "/c", "evidence": "second alias", "severity": "review"},
      {"check_id": "A1", "url": "/c", "evidence": "first alias", "severity": "review"},
      {"check_id": "A1", "url": "/b", "evidence": "only alias", "severity": "review"}]})j");
  fold_pack(pack, lib);
  // On /a the alias gives way to the primary, whose two findings both stay. On /c two aliases meet
  // and neither text contains the other, so the one stored first wins. That turns 6 findings into
  // 4.
  EXPECT_EQ(column(pack["findings"], "url"), (Texts{"/a", "/a", "/b", "/c"}));
  EXPECT_EQ(column(pack["findings"], "evidence"),
            (Texts{"primary", "primary again", "only alias", "second alias"}));
  // The primary's findings keep their stored severity, while those that came from an alias take
  // the library's severity for P1.
  EXPECT_EQ(column(pack["findings"], "severity"), (Texts{"review", "review", "fail", "fail"}));
  EXPECT_EQ(pack["checks"][0]["findings"], 4);
  // The stored state gives way to the findings: P1 was cant and has four, so it is found. Z1 and
  // Q1 have none; Z1 judged no pages and becomes na, Q1 judged 5 and becomes clean.
  EXPECT_EQ(pack["checks"][0]["state"], "found");
  EXPECT_EQ(pack["checks"][1]["state"], "na");
  EXPECT_EQ(pack["checks"][2]["state"], "clean");
  EXPECT_EQ(pack["summary"]["flags"], 4);
}

// An older run stored each alias apart: folded, a page both flag keeps the
// evidence that says all the other does and more.
TEST_F(Fold, APageBothAliasesFlagSaysAllTheyFound) {
  Json pack = loads(
      R"j({"checks": [{"check_id": "A1", "state": "found"}, {"check_id": "A2", "state": "found"}],
    "findings": [
      {"check_id": "A1", "url": "/a", "evidence": "2 images without alt attribute"},
      {"check_id": "A2", "url": "/a",
       "evidence": "2 images without alt attribute; 1 image whose alt text is a generic word, a number or a file name: \"Logo\""},
      {"check_id": "A2", "url": "/b", "evidence": "1 image without alt attribute"}]})j");
  fold_pack(pack, lib);
  // A2 was stored second on /a, yet its text wins because it contains all of A1's. This is the
  // exception to the first one stored winning.
  EXPECT_EQ(column(pack["findings"], "url"), (Texts{"/a", "/b"}));
  EXPECT_EQ(column(pack["findings"], "evidence"),
            (Texts{"2 images without alt attribute; 1 image whose alt text is a generic word, a "
                   "number or a file name: \"Logo\"",
                   "1 image without alt attribute"}));
}

TEST_F(Fold, TicketsOfGuessChecksAreRemoved) {
  Json pack = loads(
      R"j({"checks": [{"check_id": "G1", "state": "found"}, {"check_id": "P1", "state": "clean"}],
    "findings": [{"check_id": "G1", "url": "/a", "evidence": "page reads as thin"}],
    "tickets": [{"key": "1", "check_id": "G1"}, {"key": "2", "check_id": "G2"}, {"key": "3", "check_id": "P1"}]})j");
  fold_pack(pack, lib);
  // G1's ticket goes with its guess check. G2's stays, as tickets are matched by the id they were
  // stored under.
  EXPECT_EQ(column(pack["tickets"], "key"), (Texts{"2", "3"}));
  EXPECT_EQ(pack["findings"][0]["evidence"], "Page reads as thin");
  EXPECT_TRUE(pack["checks"][0]["guess"].get<bool>());
  // The guess's flag is counted under ai, and the check count of 1 is P1 alone.
  EXPECT_EQ(pack["summary"]["ai"]["flags"], 1);
  EXPECT_EQ(pack["summary"]["checks"], 1);
}

TEST_F(Fold, MissingRequiredFieldsAreErrors) {
  // A check needs its check_id, and a finding needs both url and evidence, even when the list of
  // checks is empty.
  for (const char* text :
       {R"j({"checks": [{"state": "clean"}]})j",
        R"j({"checks": [], "findings": [{"check_id": "P1", "url": "/a"}]})j",
        R"j({"checks": [], "findings": [{"check_id": "P1", "evidence": "e"}]})j"}) {
    Json pack = loads(text);
    EXPECT_THROW(fold_pack(pack, lib), Error) << text;
  }
}

}  // namespace
}  // namespace zelto::library::test
