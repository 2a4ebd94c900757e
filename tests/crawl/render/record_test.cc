// The audit record: findings under the keep limit, collapsing repeated
// texts, the ASCII JSON form, the rule list and the installed axe-core.
#include <gtest/gtest.h>

#include "browser/page_audit/page_audit.h"

namespace {

using namespace zelto;

Json entry(long long n, std::vector<std::string> items) {
  Json e = Json::object();
  e["n"] = n;
  e["items"] = items;
  return e;
}

TEST(AuditRecord, AddKeepsTenTextsAndCountsEvery) {
  Json rec = Json::object();
  for (int i = 0; i < 13; ++i) audit::add_result(rec, "AC-053", "t" + std::to_string(i));
  EXPECT_EQ(rec["AC-053"]["n"], 13);
  ASSERT_EQ(rec["AC-053"]["items"].size(), 10u);
  EXPECT_EQ(rec["AC-053"]["items"][9], "t9");
  // An entry a page script made is continued.
  Json fromPage = Json::object();
  fromPage["AC-057"] = entry(2, {"a", "b"});
  audit::add_result(fromPage, "AC-057", "c");
  EXPECT_EQ(fromPage["AC-057"], entry(3, {"a", "b", "c"}));
}

TEST(AuditRecord, DedupeKeepsTheCountOnlyWhenTextsWereDropped) {
  EXPECT_EQ(audit::dedupe_results(entry(3, {"a", "b", "a"})), entry(2, {"a", "b"}));
  EXPECT_EQ(audit::dedupe_results(entry(14, {"a", "b", "c", "d", "e", "f", "a", "b", "c", "d"})),
            entry(14, {"a", "b", "c", "d", "e", "f"}));
  EXPECT_TRUE(audit::dedupe_results(Json()).is_null());
}

TEST(AuditRecord, DumpsIsCompactOrderedAscii) {
  Json rec = Json::object();
  rec["v"] = 1;
  rec["axe"] = nullptr;
  EXPECT_EQ(audit::dumps(rec), R"({"v":1,"axe":null})");
  Json named = Json::object();
  named["z"] = 1;
  named["a"] = entry(1, {"button \"Caf\xc3\xa9 \xf0\x9f\x98\x80\""});
  EXPECT_EQ(audit::dumps(named),
            R"({"z":1,"a":{"n":1,"items":["button \"Caf\u00e9 \ud83d\ude00\""]}})");
}

TEST(AuditRecord, RuleListAndInstalledAxe) {
  Json rules = audit::axe_rules_json();
  ASSERT_EQ(rules.size(), 16u);
  EXPECT_EQ(rules.front(), "color-contrast");
  EXPECT_EQ(rules.back(), "page-has-heading-one");
  // The engine's tools folder holds the axe-core the browser program pins.
  auto src = audit::axe_source();
  ASSERT_TRUE(src.has_value()) << audit::axe_path();
  EXPECT_NE(src->find("4.14.1"), std::string::npos);
}

}  // namespace
