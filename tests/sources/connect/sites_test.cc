// The per-site choices file in a scratch runs folder.
#include <thread>

#include "connect_fixture.h"
#include "core/files.h"
#include "folders/secrets/secrets.h"
#include "sources/clarity/clarity.h"
#include "sources/connect/connect.h"

namespace zelto::connect {
namespace {

using Sites = testing::Scratch;

TEST_F(Sites, HostsAndValuesAsStored) {
  struct Case {
    const char* why;
    std::string host;
    std::string input;
    std::string key;
    Json stored;
  };
  const std::string long_gsc(250, 'g');
  const Case cases[] = {
      {"lower case, one www. removed, missing members empty", "WWW.Example.COM",
       R"({"gsc": "sc-domain:example.com"})", "example.com",
       Json{{"gsc", "sc-domain:example.com"}, {"ga4", ""}, {"account", ""}}},
      {"only one www.", "www.www.a.com", "{}", "www.a.com",
       Json{{"gsc", ""}, {"ga4", ""}, {"account", ""}}},
      {"a scheme stays, so its www. does too", "https://www.b.com", "{}", "https://www.b.com",
       Json{{"gsc", ""}, {"ga4", ""}, {"account", ""}}},
      {"numbers as digits, empty values as nothing", "c.com",
       R"({"gsc": null, "ga4": 123456, "account": false, "other": 1})", "c.com",
       Json{{"gsc", ""}, {"ga4", "123456"}, {"account", ""}}},
      {"cut to 200 characters", "d.com", R"({"gsc": ")" + long_gsc + R"("})", "d.com",
       Json{{"gsc", std::string(200, 'g')}, {"ga4", ""}, {"account", ""}}},
      {"an empty host", "", R"({"account": "a@x"})", "",
       Json{{"gsc", ""}, {"ga4", ""}, {"account", "a@x"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(site_set(c.host, c.input), Json({{"ok", true}})) << c.why;
    EXPECT_EQ(sites_record()["sites"][c.key], c.stored) << c.why;
  }
}

// A choice made before the first crawl, when the runs folder is not there
// yet, is kept: the folder is made.
TEST_F(Sites, AFirstChoiceBeforeAnyCrawlMakesTheRunsFolder) {
  std::filesystem::remove_all(dir_ / "runs");
  EXPECT_EQ(site_set("a.com", R"({"gsc": "sc-domain:a.com"})"), Json({{"ok", true}}));
  EXPECT_EQ(sites_record()["sites"]["a.com"]["gsc"], "sc-domain:a.com");
}

TEST_F(Sites, ASecondChoiceReplacesTheSiteWholeAndKeepsItsPlace) {
  site_set("a.com", R"({"gsc": "g", "account": "me@x"})");
  site_set("b.com", "{}");
  site_set("a.com", R"({"ga4": "p1"})");
  Json sites = sites_record()["sites"];
  EXPECT_EQ(sites.begin().key(), "a.com");
  EXPECT_EQ(sites["a.com"], Json({{"gsc", ""}, {"ga4", "p1"}, {"account", ""}}));
}

TEST_F(Sites, TheFileKeepsOtherMembersAndIsIndentedAscii) {
  write_atomic(dir_ / "runs" / "_connections.json", R"({"version": 3, "sites": {}})");
  site_set("caf\xc3\xa9.com", "{}");
  std::string text = read_file(dir_ / "runs" / "_connections.json");
  EXPECT_EQ(text,
            "{\n \"version\": 3,\n \"sites\": {\n  \"caf\\u00e9.com\": {\n   \"gsc\": \"\",\n   "
            "\"ga4\": \"\",\n   \"account\": \"\"\n  }\n }\n}");
}

// Bad input is refused and touches nothing; a damaged file is told by
// status, in a sentence, and refused by a change rather than written over.
TEST_F(Sites, BadInputAndDamagedFilesAreRefusedAndKept) {
  EXPECT_THROW(site_set("a.com", "not json"), Refusal);
  EXPECT_THROW(site_set("a.com", "[1]"), Refusal);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "runs" / "_connections.json"))
      << "refused input touches nothing";
  EXPECT_FALSE(status().contains("say")) << "no file is no trouble";
  const std::string file = (dir_ / "runs" / "_connections.json").string();
  for (const char* bad : {"{broken", "[1, 2]", R"({"sites": []})", "\xFF{"}) {
    write_atomic(dir_ / "runs" / "_connections.json", bad);
    const std::string said =
        "The sites' Google choices in " + file +
        " are damaged (the file is not the JSON object Zelto writes), so no site has a Search "
        "Console or Analytics property chosen; move the file away and choose them again.";
    EXPECT_EQ(status().value("say", ""), said) << bad;
    try {
      site_set("a.com", "{}");
      ADD_FAILURE() << "taken over " << bad;
    } catch (const Refusal& e) {
      EXPECT_EQ(std::string(e.what()), said);
    }
    EXPECT_EQ(read_file(dir_ / "runs" / "_connections.json"), bad) << "left as it was";
  }
  write_atomic(dir_ / "runs" / "_connections.json", R"({"sites": {}})");
  EXPECT_FALSE(status().contains("say"));
  EXPECT_EQ(site_set("a.com", "{}"), Json({{"ok", true}}));
}

TEST_F(Sites, TwoWindowsSettingSitesAtOnceBothKeepTheirs) {
  std::vector<std::thread> writers;
  for (int i = 0; i < 8; ++i) {
    writers.emplace_back([i] { site_set("s" + std::to_string(i) + ".com", R"({"gsc": "g"})"); });
  }
  for (auto& t : writers) t.join();
  EXPECT_EQ(sites_record()["sites"].size(), 8u);
}

TEST_F(Sites, StatusGivesTheSitesAsStored) {
  site_set("a.com", R"({"gsc": "g"})");
  Json st = status();
  EXPECT_EQ(st["sites"], sites_record()["sites"]);
  EXPECT_EQ(Json::parse(answer({"site-set", "--host", "b.com"}, "{}")), Json({{"ok", true}}))
      << "the window names the site in --host";
  EXPECT_TRUE(sites_record()["sites"].contains("b.com"));
}

// No key is built into the program, whatever the user saved; the Clarity
// projects show by site and name, never with their token.
TEST_F(Sites, StatusNamesNoBuiltInKeyAndEachClarityProjectWithoutItsToken) {
  EXPECT_EQ(status()["builtin"], Json::array());
  EXPECT_EQ(status()["clarity"], Json::array());
  ASSERT_TRUE(secrets::secret_set("zelto-crux-key", "crux-secret", "Zelto Chrome UX Report key"));
  ASSERT_TRUE(clarity::tokens_write({Json{{"name", "Shop"}, {"key", "tok-1"}, {"host", "shop.com"}},
                                     Json{{"name", "Blog"}, {"key", "tok-2"}, {"host", ""}}}));
  Json st = status();
  EXPECT_EQ(st["builtin"], Json::array());
  EXPECT_EQ(st["keys"]["crux"], true);
  EXPECT_EQ(st["clarity"],
            Json({{{"host", "shop.com"}, {"name", "Shop"}}, {{"host", ""}, {"name", "Blog"}}}));
  EXPECT_EQ(st.dump().find("tok-"), std::string::npos);
  EXPECT_EQ(st.dump().find("crux-secret"), std::string::npos);
}

}  // namespace
}  // namespace zelto::connect
