// Display texts: every code has a head and a text, every step key a text,
// the evidence is reworded and the given record is left alone.
#include <gtest/gtest.h>

#include "crawl/access/access.h"

namespace zelto::access {
namespace {

TEST(Describe, HeadAndTextForEveryCode) {
  struct Row {
    const char* code;
    Json status;
    const char* vendor;
    const char* head;
  };
  const Row rows[] = {
      {"blocked", 403, "Akamai", "Blocked by Akamai bot protection (403)"},
      {"blocked", 403, nullptr, "Blocked by bot protection (403)"},
      {"challenge", 503, "Cloudflare", "Cloudflare shows a browser check (503)"},
      {"interactive", 403, nullptr, "The site shows a CAPTCHA (403)"},
      {"robots", nullptr, nullptr, "robots.txt disallows this user agent"},
      {"rate_limited", 429, nullptr, "Rate limited (429): the server requested fewer requests"},
      {"geo", 451, nullptr, "Blocked in this country or region (451)"},
      {"geo", nullptr, nullptr, "Blocked in this country or region"},
      {"refused", 403, nullptr, "The site blocked the crawl (403)"},
      {"unreachable", 0, nullptr, "No response from the site"},
      {"robots_unreachable", 503, nullptr, "robots.txt unreachable: crawl stopped"},
      {"no_chrome", nullptr, nullptr, "Fetch with Chrome failed to start"},
      {"not_verified", nullptr, nullptr, "Not verified: challenge not solved before the timeout"},
      {"unavailable", 503, nullptr, "The site is unavailable (503)"},
      {"auth", 401, nullptr, "The site asks for a login (401)"},
      {"not_found", 404, nullptr, "The start address was not found (404)"},
      {"server_error", 500, nullptr, "The site failed with a server error (500)"},
      {"", 403, nullptr, "The site blocked the crawl (403)"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.code);
    Json rec = {{"code", r.code},
                {"vendor", r.vendor ? Json(r.vendor) : Json(nullptr)},
                {"status", r.status}};
    if (std::string(r.code).empty()) rec.erase("code");
    Json d = describe(rec, "https://www.Example.org/shop");
    EXPECT_EQ(d["head"], r.head);
    std::string text = d["text"];
    EXPECT_NE(text.find("example.org"), std::string::npos) << text;
    EXPECT_EQ(text.find("www."), std::string::npos) << text;
  }
}

TEST(Describe, StepsFollowNextWithRobotsFirst) {
  for (const char* key : {"chrome", "allowlist", "agent", "slower", "none", "shopify", "retry",
                          "check_url", "robots", "auth"}) {
    auto s = step_for(key);
    ASSERT_TRUE(s) << key;
    EXPECT_FALSE((*s)["text"].get<std::string>().empty()) << key;
  }
  Json d =
      describe({{"code", "robots"}, {"status", 0}, {"next", {"agent", "unknown", "allowlist"}}});
  std::vector<std::string> keys;
  for (const Json& s : d["steps"]) keys.push_back(s["key"]);
  EXPECT_EQ(keys, (std::vector<std::string>{"robots", "agent", "allowlist"}));
  EXPECT_TRUE(d["status"].is_null());
  EXPECT_EQ(d["text"].get<std::string>().rfind("The site", 0), 0u);
}

TEST(Describe, EvidenceRewordedOriginalUntouched) {
  const Json rec = {{"code", "refused"},
                    {"evidence", "status 403 answer; status code 404; answers stay"},
                    {"url", "http://shop.test:8080/a"},
                    {"agent", "Googlebot Desktop"}};
  Json d = describe(rec);
  EXPECT_EQ(d["evidence"], "status code 403 response; status code 404; answers stay");
  EXPECT_EQ(rec["evidence"], "status 403 answer; status code 404; answers stay");
  EXPECT_EQ(d["agent"], "Googlebot Desktop");
  EXPECT_NE(d["text"].get<std::string>().find("shop.test"), std::string::npos);
  std::vector<std::string> keys;
  for (auto& [k, v] : d.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"code", "evidence", "url", "agent", "head", "text",
                                            "steps"}));
  Json empty = describe(nullptr);
  EXPECT_EQ(empty["evidence"], "");
  EXPECT_EQ(empty["agent"], "ZeltoBot");
  EXPECT_EQ(empty["head"], "The site blocked the crawl");
}

// A crawl that named itself ZeltoBot (or a browser) is offered no
// re-crawl as ZeltoBot; one that named itself after a bot the site can
// verify is. The site is named by host and port, as the window names it.
TEST(Describe, TheAgentStepOnlyForACrawlPosingAsABot) {
  struct Row {
    const char* agent;
    bool offered;
  };
  const Row rows[] = {
      {"ZeltoBot", false},       {"Chrome Desktop", false},
      {"my-monitor/1.0", false}, {"Googlebot Desktop", true},
      {"GPTBot", true},          {"Mozilla/5.0 (compatible; bingbot/2.0)", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.agent);
    for (const char* code : {"refused", "robots"}) {
      Json d = describe({{"code", code},
                         {"status", 403},
                         {"agent", row.agent},
                         {"next", {"chrome", "agent", "allowlist"}}},
                        "http://127.0.0.1:44687/");
      bool offered = false;
      for (const Json& s : d["steps"]) offered = offered || s["key"] == "agent";
      EXPECT_EQ(offered, row.offered) << code;
      EXPECT_EQ(d["text"].get<std::string>().rfind("127.0.0.1:44687", 0), 0u) << d["text"];
    }
  }
}

TEST(Agents, EveryListedKeyHasItsPublishedAgent) {
  int groups = 0;
  for (const AgentRow& r : agent_table()) {
    if (r.key == "#") {
      ++groups;
      continue;
    }
    SCOPED_TRACE(std::string(r.key));
    EXPECT_FALSE(r.label.empty());
    bool own = r.key == "zeltobot" || r.key == "custom";
    EXPECT_EQ(r.ua.empty(), own);
    if (!r.token.empty() && !own) {
      EXPECT_NE(r.ua.find(r.token), std::string_view::npos);
    }
  }
  EXPECT_EQ(groups, 6);
  EXPECT_FALSE(agent_row("#"));
  EXPECT_EQ(agent_row("gptbot")->token, "GPTBot");
  EXPECT_FALSE(agent_row("nobody"));
}

}  // namespace
}  // namespace zelto::access
