// The growth report's choice of groups and its lines, on a real crawl
// database with a queue made for each case.
#include <gtest/gtest.h>

#include "core/json.h"
#include "core/text.h"
#include "crawl/crawler/address/groups.h"
#include "crawl/crawler/driver/crawl_reports.h"
#include "crawl/crawler/store/store.h"
#include "crawl/url_account/acct.h"
#include "crawl_runner.h"

namespace {

namespace fs = std::filesystem;
using namespace zelto::crawl;
using zelto::Json;

// The two JSON lines one growth report prints, parsed. A field keeps its default value when its
// line was not printed, so a missing line shows up as a failed comparison in the test.
struct Report {
  Json grow;
  Json acct;
};

// Each test builds its own state through `queue` and `found`, then reads it back through `report`.
// The store, the growth counter and the account are separate objects fed side by side, so an
// address reaches the last two only when a test sends it there.
class GrowReport : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = crawltest::scratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
    st_ = std::make_unique<Store>(dir_ / "crawl.sqlite");
    g_ = Growth::start();
  }

  // Puts the address in the store alone: it counts as queued but never as new.
  void queue(const std::string& url, const std::string& kind = "html", long long depth = 1) {
    st_->add_url(url, kind, depth, "https://e.com/");
  }
  // Feeds all three objects the same address, kind and depth, so it is both queued and new.
  void found(const std::string& url, const std::string& kind = "html", long long depth = 1) {
    queue(url, kind, depth);
    g_.met(url, kind, depth);
    acct_.add(url, kind, depth, "https://e.com/");
  }

  // Runs the real report and picks its lines out of the captured output. Both prefixes are six
  // characters long, tab included, which is why the JSON starts at 6.
  Report report() {
    ::testing::internal::CaptureStdout();
    grow_report(g_, acct_, *st_);
    std::string out = ::testing::internal::GetCapturedStdout();
    Report r;
    for (const auto& line : zelto::splitlines(out)) {
      if (line.rfind("@GROW\t", 0) == 0) r.grow = zelto::loads(line.substr(6));
      if (line.rfind("@ACCT\t", 0) == 0) r.acct = zelto::loads(line.substr(6));
    }
    return r;
  }

  std::vector<std::string> keys(const Report& r) {
    std::vector<std::string> out;
    for (const auto& g : r.grow["groups"]) out.push_back(g["key"].get<std::string>());
    return out;
  }

  fs::path dir_;
  std::unique_ptr<Store> st_;
  Growth g_;
  Acct acct_{[](std::string_view u) { return address_group(u); }};
};

TEST_F(GrowReport, AnEmptyCrawlStillReportsAndStoresTheAccount) {
  Report r = report();
  // Only the start of the text is compared: it pins `secs` as the first key without depending on
  // its value.
  EXPECT_EQ(zelto::dumps(r.grow).substr(0, 9), "{\"secs\": ");
  EXPECT_EQ(r.grow["new"], 0);
  EXPECT_EQ(r.grow["got"], 0);
  EXPECT_EQ(r.grow["queued"], 0);
  EXPECT_EQ(r.grow["groups"], Json::array());
  EXPECT_EQ(r.acct["total"], 0);
  EXPECT_FALSE(r.acct.contains("offsite"));
  EXPECT_EQ(zelto::loads(*st_->setting("acct")), r.acct);
}

TEST_F(GrowReport, AQueueWithoutNewsIsAGroupFromTwoHundredOrWithATrapFlag) {
  // 150 addresses stay under the threshold and 200 just reach it; the single cart address gets in
  // by its flag alone. All 351 still count in the queued total.
  for (int i = 0; i < 150; ++i) queue("https://e.com/item/a" + std::to_string(i));
  for (int i = 0; i < 200; ++i) queue("https://e.com/post/a" + std::to_string(i));
  queue("https://e.com/cart/x?sessionid=abc");
  Report r = report();
  auto k = keys(r);
  EXPECT_EQ(std::count(k.begin(), k.end(), "/item/*"), 0);
  EXPECT_EQ(std::count(k.begin(), k.end(), "/post/*"), 1);
  ASSERT_EQ(k.size(), 2u);
  const Json& session = r.grow["groups"][1];
  EXPECT_EQ(session["flags"], Json::array({"session"}));
  EXPECT_EQ(session["queued"], 1);
  EXPECT_EQ(r.grow["queued"], 351);
}

// Section sK gets K+1 pages, so s8 has 9 and the total is 1+2+...+9 = 45. Nine sections compete
// for eight places, yet the total still includes the one left out.
TEST_F(GrowReport, AtMostEightGroupsMostNewFirst) {
  for (int k = 0; k < 9; ++k)
    for (int i = 0; i <= k; ++i)
      found("https://e.com/s" + std::to_string(k) + "/p" + std::to_string(i));
  Report r = report();
  auto k = keys(r);
  ASSERT_EQ(k.size(), 8u);
  EXPECT_EQ(k.front(), "/s8/*");
  EXPECT_EQ(r.grow["groups"][0]["new"], 9);
  EXPECT_EQ(r.grow["new"], 45);
  // The next report counts only what is new since this one.
  Report again = report();
  EXPECT_EQ(again.grow["new"], 0);
  EXPECT_EQ(again.acct["rows"][0]["new"], 0);
}

// The extension is lowercased in the key (`.JPG` gives `*.jpg`). The dot in `/v1.2/` belongs to a
// folder, so that address has no extension and falls to `other`.
TEST_F(GrowReport, FileGroupsTakeTheirKindFromTheExtension) {
  found("https://e.com/img/a.JPG", "resource");
  found("https://e.com/js/app.mjs", "resource");
  found("https://e.com/v1.2/thing", "resource");
  found("https://e.com/docs/a.pdf", "resource");
  Report r = report();
  std::map<std::string, std::string> kinds;
  for (const auto& g : r.grow["groups"]) kinds[g["key"]] = g["kind"];
  EXPECT_EQ(kinds["/img/*.jpg"], "images");
  EXPECT_EQ(kinds["/js/*.mjs"], "js");
  EXPECT_EQ(kinds["/docs/*.pdf"], "pdf");
  EXPECT_EQ(kinds["/v1.2/*"], "other");
  EXPECT_EQ(r.acct["total"], 4);
}

}  // namespace
