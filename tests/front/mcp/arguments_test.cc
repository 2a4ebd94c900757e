// The tool table and the argument check: the sixteen tools in their order
// with schemas derived from their parameters, and coerce's conversions and
// refusals.
#include <gtest/gtest.h>

#include <cmath>

#include "core/json.h"
#include "front/mcp/mcp.h"

namespace zelto::mcp_test {
namespace {

using mcp::coerce;
using mcp::find_tool;
using mcp::ToolError;

// Turns a refusal into its message so that tables can compare text; an accepted call gives
// "(accepted)", which matches none of the expected messages. Only ToolError is caught, so any
// other exception still fails the test. The result of find_tool is dereferenced unchecked, so the
// name must be one in the table.
std::string refusal(const std::string& tool, const Json& args) {
  try {
    coerce(*find_tool(tool), args);
  } catch (const ToolError& e) {
    return e.what();
  }
  return "(accepted)";
}

// The order of the names matters beyond this comparison, because the checks below pick rows by
// position.
TEST(ToolTable, SixteenToolsInTheirOrderWithHints) {
  Json table = mcp::tool_table();
  std::vector<std::string> names;
  for (const Json& row : table) names.push_back(row["name"]);
  EXPECT_EQ(names,
            (std::vector<std::string>{"list_crawls", "crawl_summary", "pages", "page", "findings",
                                      "tickets", "alerts", "templates", "checks_catalogue", "watch",
                                      "get_settings", "set_settings", "start_crawl", "stop_crawl",
                                      "delete_crawl", "diagnose_crawl"}));
  // Rows 0 to 8 run from list_crawls to checks_catalogue. The whole annotations object is
  // compared, so an extra hint fails as surely as a missing one.
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(table[i]["annotations"], Json({{"readOnlyHint", true}})) << names[i];
  }
  // Row 9 is watch and row 14 is delete_crawl; inserting a tool before them means changing these
  // indexes.
  EXPECT_EQ(table[9]["annotations"], Json({{"readOnlyHint", false}, {"openWorldHint", true}}));
  EXPECT_EQ(table[14]["annotations"], Json({{"readOnlyHint", false}, {"destructiveHint", true}}));
  EXPECT_TRUE(table[2]["description"].get<std::string>().ends_with("how many more exist. " +
                                                                   std::string(mcp::DATA_NOTE)));
  // A tool without parameters still has an empty properties object, and has no "required" key.
  EXPECT_EQ(table[0]["inputSchema"], Json({{"type", "object"}, {"properties", Json::object()}}));
}

// Most checks compare dumped text rather than values, which also pins the key order and the
// difference between 2 and 2.0.
TEST(ToolTable, SchemasFollowTheParameters) {
  Json pages = mcp::schema_of(*find_tool("pages"));
  EXPECT_EQ(dumps(pages["properties"]["crawl_id"]), R"({"type": "string"})");
  // A parameter that may be null lists its type beside null, while limit, which has a plain
  // default of 50, does not admit null.
  EXPECT_EQ(dumps(pages["properties"]["status"]),
            R"({"anyOf": [{"type": "integer"}, {"type": "null"}], "default": null})");
  EXPECT_EQ(dumps(pages["properties"]["limit"]), R"({"type": "integer", "default": 50})");
  EXPECT_EQ(pages["required"], Json({"crawl_id"}));
  Json set = mcp::schema_of(*find_tool("set_settings"));
  EXPECT_EQ(dumps(set["properties"]["exclude"]),
            R"({"anyOf": [{"type": "array", "items": {"type": "string"}}, {"type": "null"}], )"
            R"("default": null})");
  EXPECT_EQ(dumps(set["properties"]["changes"]),
            R"({"anyOf": [{"type": "object"}, {"type": "null"}], "default": null})");
  // With nothing required the key is left out, not written as an empty array.
  EXPECT_FALSE(set.contains("required"));
  Json watch = mcp::schema_of(*find_tool("watch"));
  EXPECT_EQ(dumps(watch["properties"]["rps"]), R"({"type": "number", "default": 2.0})");
}

TEST(Coerce, ConvertsTextsToTheDeclaredNumbers) {
  struct Case {
    const char* tool;
    Json args;
    const char* key;
    Json expected;
  };
  // Rows for findings and watch carry their required arguments so that only the value under test
  // decides the outcome. Surrounding white space is dropped and "1_000" reads as 1000.0. The
  // exclude row shows that elements are not checked: {1, 2} passes although the schema declares
  // strings.
  const std::vector<Case> cases = {
      {"findings", {{"crawl_id", "c"}, {"limit", "12"}}, "limit", 12},
      {"findings", {{"crawl_id", "c"}, {"limit", "-3"}}, "limit", -3},
      {"findings", {{"crawl_id", "c"}, {"limit", " 7\t"}}, "limit", 7},
      {"findings", {{"crawl_id", "c"}, {"limit", "\xD9\xA3"}}, "limit", 3},  // Arabic-Indic 3
      {"watch",
       {{"site_url", "s"}, {"watch_list_path", "w"}, {"previous_crawl_id", "p"}, {"rps", 2}},
       "rps",
       2.0},
      {"watch",
       {{"site_url", "s"}, {"watch_list_path", "w"}, {"previous_crawl_id", "p"}, {"rps", "1.5"}},
       "rps",
       1.5},
      {"watch",
       {{"site_url", "s"}, {"watch_list_path", "w"}, {"previous_crawl_id", "p"}, {"rps", " 2 "}},
       "rps",
       2.0},
      {"watch",
       {{"site_url", "s"}, {"watch_list_path", "w"}, {"previous_crawl_id", "p"}, {"rps", "1_000"}},
       "rps",
       1000.0},
      {"set_settings", {{"exclude", {1, 2}}}, "exclude", {1, 2}},
      {"set_settings", {{"exclude", nullptr}}, "exclude", nullptr},
  };
  for (const Case& c : cases) {
    Json out = coerce(*find_tool(c.tool), c.args);
    EXPECT_EQ(out[c.key], c.expected) << c.tool << " " << dumps(c.args);
    // JSON equality treats 2 and 2.0 as the same, so the stored type needs its own check: an
    // integer rps of 2 must come out as a float.
    if (c.expected.is_number_float()) {
      EXPECT_TRUE(out[c.key].is_number_float());
    }
  }
  // NaN is unequal even to itself, so it cannot be a row in the table above.
  Json nan = coerce(
      *find_tool("watch"),
      {{"site_url", "s"}, {"watch_list_path", "w"}, {"previous_crawl_id", "p"}, {"rps", "NaN"}});
  EXPECT_TRUE(std::isnan(nan["rps"].get<double>()));
}

TEST(Coerce, RefusesWithOneSentence) {
  const Json base = {{"crawl_id", "c"}};
  // Works on a copy, so each row starts from the same valid crawl_id.
  auto with = [&](const char* key, Json v) {
    Json a = base;
    a[key] = std::move(v);
    return a;
  };
  const char* limit = "limit must be an integer";
  struct Case {
    const char* tool;
    Json args;
    const char* message;
  };
  // A whole float such as 12.0 is refused for an integer, and true does not count as 1. The last
  // rows fix precedence: an unknown sort is reported before the bad limit and the absent crawl_id,
  // and with both offset and limit bad, limit is named because it is declared first.
  const std::vector<Case> cases = {
      {"findings", with("limit", "+3"), limit},
      {"findings", with("limit", "1.5"), limit},
      {"findings", with("limit", "1e3"), limit},
      {"findings", with("limit", "0x1A"), limit},
      {"findings", with("limit", "--5"), limit},
      {"findings", with("limit", "-"), limit},
      {"findings", with("limit", ""), limit},
      {"findings", with("limit", 12.0), limit},
      {"findings", with("limit", true), limit},
      {"findings", with("limit", nullptr), limit},
      {"watch",
       {{"site_url", "s"}, {"watch_list_path", "w"}, {"previous_crawl_id", "p"}, {"rps", "abc"}},
       "rps must be a number"},
      {"watch",
       {{"site_url", "s"}, {"watch_list_path", "w"}, {"previous_crawl_id", "p"}, {"rps", true}},
       "rps must be a number"},
      {"tickets", with("detail", "true"), "detail must be a boolean"},
      {"tickets", with("detail", 1), "detail must be a boolean"},
      {"set_settings", {{"exclude", "x"}}, "exclude must be an array"},
      {"set_settings", {{"changes", "x"}}, "changes must be an object"},
      {"findings", Json::object(), "crawl_id is required"},
      {"findings", Json::array(), "arguments must be an object"},
      {"findings", nullptr, "arguments must be an object"},
      {"findings",
       {{"sort", 1}, {"limit", "x"}},
       "unknown argument sort; the tool takes crawl_id, check_id, template, url, limit, offset"},
      {"list_crawls", {{"x", 1}}, "unknown argument x; the tool takes no arguments"},
      {"findings", {{"offset", "x"}, {"limit", "y"}, {"crawl_id", "c"}}, limit},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal(c.tool, c.args), c.message) << c.tool << " " << dumps(c.args);
  }
}

// Defaults are not filled in: limit is absent from the result, while an explicit null for url is
// kept.
TEST(Coerce, KeepsOnlyWhatWasGivenInDeclarationOrder) {
  Json out = coerce(*find_tool("findings"), {{"offset", 2}, {"crawl_id", "c"}, {"url", nullptr}});
  EXPECT_EQ(dumps(out), R"({"crawl_id": "c", "url": null, "offset": 2})");
  EXPECT_EQ(coerce(*find_tool("checks_catalogue"), Json::object()), Json::object());
}

// The caller passes the time in seconds, so expiry is tested without waiting.
TEST(Tokens, WorkOnceForTheirActionWithinTheirLife) {
  mcp::Tokens t;
  const std::string expired =
      "this token is not valid (they work once, for 10 minutes): call delete_crawl without a "
      "token again and ask the person";
  std::string a = t.token_for("delete_crawl", "run-a", 1000);
  EXPECT_EQ(a.size(), 8u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  // Issued at 1000 with a life of 600 seconds, the token is still good at 1600, and using it
  // returns the text it was issued for.
  EXPECT_EQ(t.use_token(a, "delete_crawl", 1000 + 600), "run-a")
      << "exactly at its end still works";
  // Time 1001 is well within the token's life, so this refusal comes from the earlier use alone.
  // The inner catch checks the wording, then rethrows so that EXPECT_THROW still sees the
  // exception.
  EXPECT_THROW(
      {
        try {
          t.use_token(a, "delete_crawl", 1001);
        } catch (const ToolError& e) {
          EXPECT_EQ(std::string(e.what()), expired);
          throw;
        }
      },
      ToolError);
  // A token presented for another action is refused and also consumed, so the correct action one
  // second later fails too.
  std::string b = t.token_for("start_crawl", "x", 2000);
  EXPECT_THROW(t.use_token(b, "delete_crawl", 2001), ToolError);
  EXPECT_THROW(t.use_token(b, "start_crawl", 2002), ToolError) << "a refused use spends it";
  std::string c = t.token_for("delete_crawl", "y", 3000);
  // Half a second past the end at 3600 is already too late.
  EXPECT_THROW(t.use_token(c, "delete_crawl", 3600.5), ToolError);
  // "old" ends at 4600, so issuing "new" at 4700 removes it; the earlier tokens are spent or
  // expired by then, leaving one pending.
  t.token_for("delete_crawl", "old", 4000);
  t.token_for("delete_crawl", "new", 4700);
  EXPECT_EQ(t.pending(), 1u) << "issuing sweeps the expired ones";
}

}  // namespace
}  // namespace zelto::mcp_test
