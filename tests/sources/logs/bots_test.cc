// Which bot a user-agent text names, and which reverse names count for an
// operator.
#include <gtest/gtest.h>

#include "sources/logs/logs.h"

namespace zelto::logs {
namespace {

TEST(Classify, TakesTheFirstRowFoundAnywhereInAnyCase) {
  struct Case {
    const char* ua;
    std::optional<Bot> bot;
  } cases[] = {
      {"", std::nullopt},
      {"-", std::nullopt},
      {"curl/8.5.0", std::nullopt},
      {"Mozilla/5.0 (X11; Linux x86_64) Firefox/128.0", std::nullopt},
      {"Mozilla/5.0 AppleWebKit/537.36 (compatible; GPTBOT/1.2; +https://openai.com/gptbot)",
       Bot{"GPTBot", "OpenAI"}},
      {"meta-externalagent/1.1", Bot{"Meta-ExternalAgent", "Meta"}},
      {"Mozilla/5.0 (Applebot-Extended/0.1)", Bot{"Applebot-Extended", "Apple"}},
      {"Mozilla/5.0 (Applebot/0.1)", Bot{"Applebot", "Apple"}},
      {"GoogleOther Googlebot/2.1", Bot{"GoogleOther", "Google"}},
      {"AdsBot-Google-Mobile (+http://www.google.com/mobile/adsbot.html)",
       Bot{"AdsBot-Google", "Google"}},
      {"Googlebot-Image/1.0", Bot{"Googlebot", "Google"}},
      {"Mozilla/5.0 (compatible; SiteAuditBot/0.97)", Bot{"SemrushBot", "Semrush"}},
      {"AhrefsSiteAudit/6.1", Bot{"AhrefsBot", "Ahrefs"}},
      {"facebookcatalog/1.0", Bot{"facebookexternalhit", "Meta"}},
      {"WhatsApp/2.23.20.0", Bot{"WhatsApp", "Meta"}},
      {"Mozilla/5.0 (compatible; HubSpot Crawler; web-crawlers@hubspot.com)",
       Bot{"HubSpot Crawler", "HubSpot"}},
      {"Sogou web spider/4.0", Bot{"Sogou spider", "Sogou"}},
      {"Mozilla/5.0 (compatible; Claude-User/1.0)", Bot{"Claude-User", "Anthropic"}},
      {"Mozilla/5.0 (compatible; bingbot/2.0)", Bot{"Bingbot", "Microsoft"}},
      {"msnbot/2.0b", Bot{"Bingbot", "Microsoft"}},
      // Not in the table but a bot by its words, also inside other words.
      {"SomeNewSPIDER/1.0", Bot{"Other bot", "Other"}},
      {"Mozilla/5.0 (Linux; Android 13; Robotron 3000)", Bot{"Other bot", "Other"}},
      {"Yahoo! Slurp", Bot{"Other bot", "Other"}},
      {"webcrawler", Bot{"Other bot", "Other"}},
  };
  for (const auto& c : cases) EXPECT_EQ(classify(c.ua), c.bot) << c.ua;
}

TEST(Classify, MemoisesPerDistinctAgent) {
  Classifier classifier;
  EXPECT_EQ(classifier("Googlebot/2.1")->name, "Googlebot");
  EXPECT_EQ(classifier("Googlebot/2.1")->name, "Googlebot");
  EXPECT_FALSE(classifier("curl/8").has_value());
  EXPECT_EQ(classifier.distinct(), 2u);
}

TEST(Keep, IsTheTwoSearchBotsThenTheAiAgentsWithTheirLabels) {
  EXPECT_EQ(keep(), (std::vector<std::string>{"Googlebot", "Bingbot", "ChatGPT-User", "Claude-User",
                                              "Perplexity-User", "OAI-SearchBot", "GPTBot",
                                              "ClaudeBot", "PerplexityBot", "Meta-ExternalAgent"}));
  for (const auto& name : keep()) {
    EXPECT_FALSE(who(name).empty()) << name;
    // Every kept bot is a row of the bot table, or it could never be counted.
    EXPECT_EQ(classify(name)->name, name);
    EXPECT_TRUE(LISTS.contains(classify(name)->operator_)) << name;
  }
  EXPECT_EQ(who("Googlebot"), "Google Search");
  EXPECT_EQ(who("GPTBot"), "ChatGPT training");
  EXPECT_EQ(who("Bingbot"), "Bing and Copilot");
}

TEST(InDomains, TakesTheDomainOrANameBelowItNeverALookAlike) {
  struct Case {
    const char* name;
    const char* operator_name;
    bool in;
  } cases[] = {
      {"crawl-66-249-66-1.googlebot.com", "Google", true},
      {"googlebot.com", "Google", true},
      {"rate-limited-proxy-66-249-90-1.google.com", "Google", true},
      {"CRAWL-1.GOOGLEBOT.COM", "Google", true},
      {"x.googleusercontent.com", "Google", true},
      {"evilgooglebot.com", "Google", false},
      {"googlebot.com.evil.example", "Google", false},
      {"msnbot-157-55-39-1.search.msn.com", "Google", false},
      {"msnbot-157-55-39-1.search.msn.com", "Microsoft", true},
      {"crawl-1.googlebot.com", "OpenAI", false},
      {"", "Google", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(in_domains(c.name, c.operator_name), c.in) << c.name << " / " << c.operator_name;
  EXPECT_FALSE(by_dns({"66.249.66.1", "crawl-1.googlebot.com", false}, "Google"));
  EXPECT_TRUE(by_dns({"66.249.66.1", "crawl-1.googlebot.com", true}, "Google"));
  EXPECT_FALSE(by_dns({"66.249.66.1", "crawl-1.googlebot.com", true}, "Microsoft"));
}

}  // namespace
}  // namespace zelto::logs
