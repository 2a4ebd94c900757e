// The crawl's platform record: what reaches detection, what is stored and
// when, the Shopify flag and the access advice.
#include <gtest/gtest.h>

#include "core/json.h"
#include "crawl/crawler/driver/platform_seen.h"
#include "crawl/crawler/net/fetcher.h"
#include "crawl/crawler/store/store.h"
#include "crawl_runner.h"

namespace zelto::crawl {
namespace {

namespace fs = std::filesystem;

// Holds two WordPress markers, the asset path and the generator tag. The storing test below relies
// on that number: one marker from robots.txt plus these two makes the three it expects.
constexpr const char* kWordPress =
    R"(<link href="/wp-content/a.css"><meta name="generator" content="WordPress 6.4">)";

// Headers are taken by value so a test can pass its own set, then moved into the result.
Fetched answer(int status, const std::string& body, http::Headers h = {}) {
  Fetched f;
  f.status = status;
  f.body = body;
  // Added only when the caller gave no type, so the JSON case keeps application/json and the other
  // answers count as HTML.
  if (!h.get("Content-Type")) h.add("Content-Type", "text/html; charset=utf-8");
  f.headers = std::move(h);
  return f;
}

// The platform record is one object shared by the whole process, so each test begins with a fresh
// start on its own store.
class PlatformRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = crawltest::scratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
    st_ = std::make_unique<Store>(dir_ / "crawl.sqlite");
    platform_start(*st_, false);
    // Must follow platform_start, which installs the crawl's own storing handler; set earlier,
    // this counting one would be replaced.
    platform_record().on_found = [this](const platforms::Hits& fresh) {
      ++calls_;
      for (const auto& h : fresh) announced_.push_back(h.key);
    };
  }
  fs::path dir_;
  std::unique_ptr<Store> st_;
  int calls_ = 0;
  std::vector<std::string> announced_;
};

TEST_F(PlatformRecordTest, OnlyTheFirstFiveHtmlPagesAnsweredWithTwoHundredAreRead) {
  platform_answer(answer(404, kWordPress), "https://site.test/missing");
  http::Headers json;
  json.add("Content-Type", "application/json");
  platform_answer(answer(200, kWordPress, json), "https://site.test/data.json");
  EXPECT_EQ(calls_, 0);
  // The 404 and the JSON answer used up none of the five reads, so these plain pages spend exactly
  // the whole allowance.
  for (int i = 0; i < 5; ++i) platform_answer(answer(200, "<p>plain</p>"), "https://site.test/");
  http::Headers drupal;
  drupal.add("X-Drupal-Cache", "HIT");
  platform_answer(answer(200, kWordPress, drupal), "https://site.test/sixth");
  // The sixth page's text is not read, its headers are.
  EXPECT_EQ(announced_, std::vector<std::string>{"drupal"});
  EXPECT_EQ(platform_record().html, 5);
}

// The second answer carries the same markers and so nothing new: the handler runs once, with both
// keys in that one call.
TEST_F(PlatformRecordTest, NewPlatformsAreAnnouncedOnceInOneCallInResultOrder) {
  const std::string both =
      std::string(kWordPress) + R"(<link href="/wp-content/plugins/woocommerce/x.css">)";
  platform_answer(answer(200, both), "https://shop.test/");
  platform_answer(answer(200, both), "https://shop.test/again");
  EXPECT_EQ(calls_, 1);
  EXPECT_EQ(announced_, (std::vector<std::string>{"woocommerce", "wordpress"}));
}

TEST_F(PlatformRecordTest, TheCrawlHandlerStoresEveryRecordAndAResumeReadsThemBack) {
  // Replaces the counting handler from SetUp, so what is found now goes to the store.
  platform_start(*st_, false);  // the crawl's own handler
  platform_robots("User-agent: *\nDisallow: /wp-admin/\n", "https://notes.test/");
  EXPECT_TRUE(platform_record().keys.empty());  // one weak marker is not enough
  platform_answer(answer(200, kWordPress), "https://notes.test/");
  Json stored = loads(st_->setting("platforms").value_or(""));
  ASSERT_EQ(stored.size(), 1u);
  // The robots.txt marker was kept although it named no platform by itself: 1 from there and 2
  // from the page.
  EXPECT_EQ(stored[0]["markers"].size(), 3u);

  // With true the start is a resume, which fills the record from the stored setting instead of
  // leaving it empty.
  platform_start(*st_, true);
  EXPECT_EQ(platform_record().keys, std::set<std::string>{"wordpress"});
  EXPECT_EQ(platform_record().html,
            kPlatformPages);  // no page text on a resume that knows its platform

  // Stored text that is not an array of objects must neither throw nor count as a known platform;
  // the page count stays 0, so a resumed crawl reads pages again.
  for (const char* bad : {"", "not json", R"({"key": "wordpress"})", R"(["wordpress"])"}) {
    st_->setting("platforms", bad);
    platform_start(*st_, true);
    EXPECT_TRUE(platform_record().keys.empty()) << bad;
    EXPECT_EQ(platform_record().html, 0) << bad;
  }
}

TEST_F(PlatformRecordTest, ShopifyIsForgottenAtTheNextCrawlStart) {
  http::Headers shop;
  shop.add("X-ShopId", "7");
  // The body is empty, so the header alone sets the flag.
  platform_answer(answer(200, "", shop), "https://shop.test/");
  EXPECT_TRUE(shopify_seen());
  // Another site in the same process is not Shopify.
  platform_start(*st_, false);
  EXPECT_FALSE(shopify_seen());
}

TEST_F(PlatformRecordTest, AFailingHandlerKeepsThePlatformsRecorded) {
  // The throw must not leave platform_answer, and the key has to stay in the record even though
  // its handler failed.
  platform_record().on_found = [](const platforms::Hits&) { throw Error("database is locked"); };
  platform_answer(answer(200, kWordPress), "https://notes.test/");
  EXPECT_EQ(platform_record().keys, std::set<std::string>{"wordpress"});
  // An address detection cannot split records nothing and raises nothing.
  platform_seen({{"X-Drupal-Cache", "HIT"}}, "https://[::1/");
  EXPECT_EQ(platform_record().keys, std::set<std::string>{"wordpress"});
}

TEST(IsShopify, ShopifysOwnHeaders) {
  const std::vector<std::pair<platforms::Pairs, bool>> cases = {
      {{{"Powered-By", "Shopify"}}, true},
      {{{"X-ShopId", "1"}}, true},
      {{{"Shopify-Complexity-Score", "0"}}, true},
      {{{"X-Shopify-Stage", "production"}}, true},
      {{{"X-Powered-By", "Shopify"}}, false},
      {{{"Server", "cloudflare"}}, false},
      {{}, false},
  };
  for (const auto& [headers, want] : cases) {
    // The empty case has no first header to name, hence the test before indexing.
    EXPECT_EQ(is_shopify(headers), want) << (headers.empty() ? "" : headers[0].first);
  }
}

TEST(PlatformAdvice, AemBeforeMagentoAndNothingWithoutAListedPlatform) {
  // A reference to the shared record, not a copy; without the fixture, this test has to clear it
  // before and after itself.
  PlatformRecord& P = platform_record();
  P = PlatformRecord{};
  Json untouched = Json{{"code", "refused"}};
  EXPECT_EQ(platform_advice(untouched), (Json{{"code", "refused"}}));
  P.keys = {"shopify"};
  EXPECT_FALSE(platform_advice(untouched).contains("platform"));
  // The found list puts Magento first, so AEM's precedence does not come from that list's order.
  P.keys = {"magento", "aem"};
  P.found = Json::array({Json{{"key", "magento"}, {"name", "Magento / Adobe Commerce"}},
                         Json{{"key", "aem"}, {"name", "Adobe Experience Manager"}}});
  Json d = Json::object();
  // The result is dropped because the advice is also written into the object passed in.
  platform_advice(d);
  EXPECT_EQ(d["platform"], "Adobe Experience Manager");
  EXPECT_TRUE(d["platform_text"].get<std::string>().starts_with(
      "This site runs on Adobe Experience Manager"));
  P = PlatformRecord{};
}

}  // namespace
}  // namespace zelto::crawl
