// The stored form of a Lighthouse result: what is kept, cut and counted.
#include <gtest/gtest.h>

#include <string>

#include "sources/lighthouse/lighthouse.h"

namespace zelto::lighthouse {
namespace {

Json rows(int n) {
  Json items = Json::array();
  for (int i = 0; i < n; ++i) items.push_back({{"url", "https://e.test/" + std::to_string(i)}});
  return items;
}

TEST(Compact, AnEmptyResultGivesTheEightMembersEmpty) {
  EXPECT_EQ(
      dumps(compact(Json::object())),
      R"({"v": "", "requested": "", "final": "", "main": "", "ff": "", "cats": {}, "a": {}, "warn": []})");
}

TEST(Compact, TopLevelFactsAndCategories) {
  const Json lhr = {{"lighthouseVersion", "12.8.2"},
                    {"requestedUrl", "https://e.test/"},
                    {"finalDisplayedUrl", ""},
                    {"finalUrl", "https://e.test/home"},
                    {"configSettings", {{"formFactor", "mobile"}}},
                    {"categories", {{"performance", {{"score", 0.42}}}, {"seo", Json::object()}}},
                    {"runWarnings", {"1", "2", "3", "4", "5", "6", "7"}}};
  const Json c = compact(lhr);
  EXPECT_EQ(c["final"], "https://e.test/home");
  EXPECT_EQ(c["ff"], "mobile");
  EXPECT_EQ(dumps(c["cats"]), R"({"performance": 0.42, "seo": null})");
  EXPECT_EQ(c["warn"].size(), 5u);
}

struct AuditCase {
  const char* name;
  Json audit;
  std::string record;  // the audit record as stored; empty: the table case below
};

TEST(Compact, AuditRecords) {
  const std::string d250(250, 'd'), d200(200, 'd');
  const AuditCase cases[] = {
      {"score 0 is kept", {{"score", 0}}, R"({"s": 0})"},
      {"a null score gives no member",
       {{"score", nullptr}, {"scoreDisplayMode", "manual"}},
       R"({"m": "manual"})"},
      {"an empty entry stays listed", Json::object(), "{}"},
      {"display text cut to 200", {{"displayValue", d250}}, R"({"d": ")" + d200 + "\"}"},
      {"three warnings of five",
       {{"warnings", {"a", "b", "c", "d", "e"}}},
       R"({"w": ["a", "b", "c"]})"},
      {"a table keeps 10 rows and counts all",
       {{"details",
         {{"type", "table"}, {"headings", {1}}, {"debugData", {{"a", 1}}}, {"items", rows(25)}}}},
       ""},
  };
  for (const AuditCase& k : cases) {
    const Json c = compact(Json{{"audits", {{"x-audit", k.audit}}}});
    const Json& rec = c["a"]["x-audit"];
    if (!k.record.empty()) {
      EXPECT_EQ(dumps(rec), k.record) << k.name;
    } else {
      EXPECT_EQ(rec["c"], 25) << k.name;
      EXPECT_EQ(rec["x"]["items"].size(), 10u) << k.name;
      EXPECT_FALSE(rec["x"].contains("headings")) << k.name;
      EXPECT_FALSE(rec["x"].contains("debugData")) << k.name;
    }
  }
}

TEST(Compact, DroppedAuditsAreLeftOutWhole) {
  const Json c = compact(Json{{"audits",
                               {{"final-screenshot", {{"score", 1}}},
                                {"network-requests", {{"score", 0}}},
                                {"speed-index", {{"score", 1}}}}}});
  EXPECT_EQ(dumps(c["a"]), R"({"speed-index": {"s": 1}})");
}

TEST(Compact, RowCountsOfLists) {
  const Json list = {
      {"type", "list"},
      {"items",
       {{{"type", "table"}, {"items", rows(4)}},
        {{"type", "list-section"}, {"value", {{"type", "opportunity"}, {"items", rows(6)}}}},
        {{"type", "checklist"}, {"items", rows(3)}},
        {{"type", "list"}, {"items", {{{"type", "table"}, {"items", rows(2)}}}}}}}};
  EXPECT_EQ(count_rows(list), 10);
  EXPECT_EQ(count_rows(Json{{"type", "table"}}), 0);
  EXPECT_EQ(count_rows(Json::array()), 0);
}

TEST(Trim, TextsListsPicturesAndDepth) {
  const std::string t301(301, 't'), t300(300, 't');
  EXPECT_EQ(trim(t301), t300);
  EXPECT_EQ(trim(t300), t300);
  const Json shot = {{"type", "screenshot"}, {"data", "base64"}, {"timing", 3}};
  EXPECT_EQ(dumps(trim(Json{{"inner", shot}})), R"({"inner": {"type": "screenshot"}})");
  EXPECT_EQ(dumps(trim(shot)), R"({"type": "screenshot", "timing": 3})");
  EXPECT_TRUE(trim(Json(5), 11).is_null());
  EXPECT_EQ(dumps(trim(Json{1, 2}, 10)), "[null, null]");
}

TEST(Trim, NetworkTreesKeepTheirLongestChain) {
  const Json empty = {{"type", "network-tree"}, {"chains", Json::object()}};
  EXPECT_EQ(dumps(trim(empty)), R"({"type": "network-tree", "longest": []})");
  auto chain3 = [](const std::string& p) {
    return Json{
        {"url", p + "1"},
        {"children", {{"b", {{"url", p + "2"}, {"children", {{"c", {{"url", p + "3"}}}}}}}}}};
  };
  const Json tree = {{"type", "network-tree"},
                     {"chains", {{"r1", chain3("a")}, {"r2", chain3("b")}}}};
  EXPECT_EQ(dumps(trim(tree)["longest"]), R"(["a1", "a2", "a3"])");
}

TEST(Compact, StoredTextIsAsciiJsonInOneZstdFrame) {
  const std::string frame = encode(compact(Json{{"requestedUrl", "https://e.test/\u00e9"}}));
  ASSERT_GE(frame.size(), 4u);
  EXPECT_EQ(static_cast<unsigned char>(frame[0]), 0x28);
  EXPECT_EQ(static_cast<unsigned char>(frame[3]), 0xFD);
}

TEST(Compact, ShapesLighthouseNeverWritesAreErrors) {
  EXPECT_THROW(compact(Json::array()), Error);
  EXPECT_THROW(compact(Json{{"audits", "x"}}), Error);
  EXPECT_THROW(compact(Json{{"audits", {{"a", {{"displayValue", 5}}}}}}), Error);
}

}  // namespace
}  // namespace zelto::lighthouse
