// The credential carry over a scratch secrets file: what may move, the
// parts and endings of saved values, what is sent, the Google sign-ins,
// and the checks and writes of the receiving side.
#include "connect_fixture.h"
#include "core/base64.h"
#include "core/files.h"
#include "folders/secrets/secrets.h"
#include "sources/bing/bing.h"
#include "sources/connect/connect.h"
#include "sources/google/google.h"

namespace zelto::connect {
namespace {

using Carry = testing::Scratch;

std::string list_form(const Json& entries) {
  return "zelto-keys:" + base64_encode(entries.dump());
}

std::string tracker(const Json& record) {
  return base64_encode(record.dump());
}

TEST_F(Carry, TheTableHoldsTheServicesThenJiraAndBarsTheTokens) {
  ASSERT_EQ(carry_table().size(), 19u);
  EXPECT_EQ(carry_table().front().service, "bing");
  EXPECT_EQ(carry_table().back().service, "jira");
  ASSERT_NE(carry_item("jira"), nullptr);
  EXPECT_EQ(carry_item("jira")->item, "zelto-jira");
  EXPECT_EQ(carry_item("jira")->label, "Zelto Jira");
  EXPECT_EQ(carry_item("google"), nullptr);
  EXPECT_EQ(carry_item("Bing"), nullptr);
  const std::pair<const char*, bool> items[] = {
      {"zelto-google-token", true},  {"zelto-online-token", true}, {"zelto-mirror-token", true},
      {"zelto-companion-key", true}, {"zelto-follow-", true},      {"zelto-follow-live", true},
      {"zelto-google-key", false},   {"zelto-follow", false},      {"zelto-online-token-2", false},
  };
  for (const auto& [item, barred] : items) EXPECT_EQ(never_moves(item), barred) << item;
}

TEST_F(Carry, PartsAndEndingsOfSavedValues) {
  const std::string long_a = "aaaaaaaaaaaaWXYZ", long_b = "bbbbbbbbbbbb1234";
  struct Case {
    const char* why;
    std::string service, value;
    std::size_t count;
    std::string end;
  };
  const Case cases[] = {
      {"a plain key", "bing", long_a, 1, "WXYZ"},
      {"a Bing list, one entry without key", "bing",
       list_form(Json::parse(R"([{"name":"a","key":"aaaaaaaaaaaaWXYZ"},{"name":"b"},
                                        {"name":"c","key":"bbbbbbbbbbbb1234"}])")),
       3, "WXYZ, , 1234"},
      {"a Clarity list whose base64 is broken", "clarity", "zelto-keys:@@@", 1, ":@@@"},
      {"the list prefix on another service", "ahrefs", list_form(Json::array({{{"key", "k"}}})), 1,
       list_form(Json::array({{{"key", "k"}}}))
           .substr(list_form(Json::array({{{"key", "k"}}})).size() - 4)},
      {"an empty list", "bing", list_form(Json::array()), 0, ""},
      {"a Jira record", "jira", tracker({{"site", "s"}, {"token", long_b}}), 1, "1234"},
      {"a Jira record without token", "jira", tracker({{"site", "s"}}), 1, ""},
      {"a Jira value that is not base64 JSON", "jira", "not-base64-at-all!", 1, "all!"},
      {"exactly 11 characters show nothing", "ahrefs", "12345678901", 1, ""},
      {"12 characters show four", "ahrefs", "123456789012", 1, "9012"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(carry_parts(c.service, c.value).size(), c.count) << c.why;
    EXPECT_EQ(carry_end(c.service, c.value), c.end) << c.why;
  }
  EXPECT_EQ(
      carry_end("bing", list_form(Json::parse(R"([{"key":"short"},{"key":")" + long_a + R"("}])"))),
      "WXYZ")
      << "a short part first leaves no leading comma";
}

TEST_F(Carry, HaveAndGetReadWhatIsSaved) {
  EXPECT_EQ(carry_have(), Json::object());
  secrets::secret_set("zelto-ahrefs-key", "ahrefs-key-123456", "l");
  secrets::secret_set("zelto-semrush-key", "   ", "l");
  bing::bing_keys_write({Json{{"name", "a"}, {"key", "bing-key-aaaa1111"}},
                         Json{{"name", "b"}, {"key", "bing-key-bbbb2222"}}});
  Json have = carry_have();
  EXPECT_EQ(have.size(), 2u) << have;
  EXPECT_EQ(have["bing"], Json({{"end", "1111, 2222"}, {"count", 2}}));
  EXPECT_EQ(have["ahrefs"], Json({{"end", "3456"}, {"count", 1}}));
  Json got = carry_get(Json::parse(R"(["ahrefs", "google", "ahrefs", 7, "semrush"])"));
  EXPECT_EQ(got, Json({{"values", {{"ahrefs", "ahrefs-key-123456"}}},
                       {"missing", {"semrush"}},
                       {"refused", {"google"}}}));
  EXPECT_EQ(
      carry_get(Json::array()),
      Json({{"values", Json::object()}, {"missing", Json::array()}, {"refused", Json::array()}}));
}

TEST_F(Carry, GoogleSignInsMoveOnlyUnderTheirClient) {
  Json st{{"accounts",
           {{"a@x",
             {{"client_id", "cid"},
              {"client_secret", "s"},
              {"refresh_token", "r-a"},
              {"email", "a@x"},
              {"extra", 1}}},
            {"b@x", {{"client_id", "other"}, {"refresh_token", "r-b"}, {"email", "b@x"}}},
            {"c@x", {{"client_id", "cid"}, {"refresh_token", ""}, {"email", "c@x"}}}}},
          {"default", "a@x"}};
  google::google_store_write(st);
  EXPECT_EQ(carry_google("cid"), Json::parse(R"([{"email": "a@x", "usable": true},
      {"email": "b@x", "usable": false}, {"email": "c@x", "usable": true}])"));
  EXPECT_EQ(carry_google(""), Json::parse(R"([{"email": "a@x", "usable": false},
      {"email": "b@x", "usable": false}, {"email": "c@x", "usable": false}])"));
  EXPECT_EQ(carry_google("cid", std::vector<std::string>{"c@x", "b@x", "a@x", "a@x", "z@x"}),
            Json::parse(R"({"a@x": {"client_id": "cid", "client_secret": "s",
                "refresh_token": "r-a", "email": "a@x"}})"));
  EXPECT_EQ(carry_google("CID", std::vector<std::string>{"a@x"}), Json::object());
  EXPECT_EQ(carry_google("cid", std::vector<std::string>{}), Json::object());
}

TEST_F(Carry, CarriedValuesAreCheckedAsConnectionsWouldTakeThem) {
  const std::string bad = "not a value Connections would take";
  Json good_jira{{"site", "s"}, {"email", "e"}, {"token", "t"}, {"project", 7}};
  Json blank_project = good_jira;
  blank_project["project"] = " \t";
  std::string padded = tracker(good_jira);
  std::string unpadded = padded;
  while (unpadded.ends_with("=")) unpadded.pop_back();
  struct Case {
    const char* why;
    std::string service;
    Json value;
    std::string reason;
  };
  const Case cases[] = {
      {"a plain key", "ahrefs", "k-123", ""},
      {"a space inside", "ahrefs", "k 123", bad},
      {"a line break at the end", "ahrefs", "k-123\n", bad},
      {"a double quote", "ahrefs", "k\"1", bad},
      {"an apostrophe", "ahrefs", "k'1", bad},
      {"a backslash", "ahrefs", "k\\1", bad},
      {"an ideographic space", "ahrefs", "k\u30001", bad},
      {"empty", "ahrefs", "", bad},
      {"a number", "ahrefs", 7, bad},
      {"null", "ahrefs", nullptr, bad},
      {"4000 characters", "ahrefs", std::string(4000, 'k'), ""},
      {"4001 characters", "ahrefs", std::string(4001, 'k'), bad},
      {"4000 characters, not bytes", "ahrefs",
       [] {
         std::string s;
         for (int i = 0; i < 4000; ++i) s += "\xc3\xa9";
         return s;
       }(),
       ""},
      {"a full Jira record", "jira", padded, ""},
      {"a Jira project of white space", "jira", tracker(blank_project), bad},
      {"Jira without its padding", "jira", unpadded.size() == padded.size() ? "x" : unpadded, bad},
      {"Jira as a JSON list", "jira", tracker(Json::array({1})), bad},
      {"a Bing list of good keys", "bing",
       list_form(Json::parse(R"([{"key": "a"}, {"key": "b"}])")), ""},
      {"a Bing list with an empty key", "bing",
       list_form(Json::parse(R"([{"key": "a"}, {"key": ""}])")), bad},
      {"a Bing list that does not decode", "bing", "zelto-keys:@@@@", ""},
      {"not a Slack webhook", "slack", "https://example.org/hook",
       "not a webhook address of Slack"},
      {"not a Teams webhook", "teams", "https://example.org/hook",
       "not a webhook address of Microsoft Teams"},
  };
  for (const Case& c : cases) EXPECT_EQ(carry_ok(c.service, c.value), c.reason) << c.why;
}

TEST_F(Carry, PutWritesOnlyWhatItMay) {
  secrets::secret_set("zelto-ahrefs-key", "have-ahrefs", "l");
  secrets::secret_set("zelto-semrush-key", "have-semrush", "l");
  secrets::secret_set("zelto-moz-token", "same-moz", "l");
  Json values{{"ahrefs", "new-ahrefs"}, {"semrush", "new-semrush"}, {"moz", "same-moz"},
              {"google", "x"},          {"openai", "bad key"},      {"gemini", "new-gemini"}};
  Json out = carry_put(values, {"semrush", "moz"});
  EXPECT_EQ(out, Json({{"written", {"semrush", "gemini"}},
                       {"kept", {"ahrefs"}},
                       {"same", {"moz"}},
                       {"refused", {"google"}},
                       {"failed", {{"openai", "not a value Connections would take"}}}}));
  EXPECT_EQ(secrets::secret_get("zelto-ahrefs-key"), "have-ahrefs");
  EXPECT_EQ(secrets::secret_get("zelto-semrush-key"), "new-semrush");
  EXPECT_EQ(secrets::secret_get("zelto-gemini-key"), "new-gemini");
  EXPECT_EQ(secrets::secret_get("zelto-openai-key"), std::nullopt);
  EXPECT_EQ(carry_put(nullptr), Json({{"written", Json::array()},
                                      {"kept", Json::array()},
                                      {"same", Json::array()},
                                      {"refused", Json::array()},
                                      {"failed", Json::object()}}));
}

TEST_F(Carry, AStoreThatCannotWriteIsNamedInFailed) {
  // The data folder lies under a plain file: the fallback file cannot be
  // written there.
  write_atomic(dir_ / "blocked", "a file where a folder should be");
  setenv("ZELTO_DATA", (dir_ / "blocked" / "data").c_str(), 1);
  Json out = carry_put(Json{{"ahrefs", "new-ahrefs"}});
  ASSERT_TRUE(out["failed"].contains("ahrefs")) << out;
  EXPECT_TRUE(out["failed"]["ahrefs"].get<std::string>().starts_with("Zelto cannot write ")) << out;
  EXPECT_EQ(out["written"], Json::array());
}

}  // namespace
}  // namespace zelto::connect
