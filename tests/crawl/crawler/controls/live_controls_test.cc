// The live control file: lines appended while a crawl runs change its
// options and its queue, with ledger events, live-change records and
// "@CTL" lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/json.h"
#include "crawl/crawler/driver/live_controls.h"
#include "crawl/crawler/driver/options.h"
#include "crawl/crawler/store/images.h"
#include "crawl/crawler/store/store.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;
using zelto::crawl::LiveControls;
using zelto::crawl::OPTS;
using zelto::crawl::Store;

namespace {

class LiveControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = zelto::testkit::temp_folder("zelto-ctl");
    store = std::make_unique<Store>(dir / "crawl.sqlite");
    OPTS = zelto::crawl::OPTS_DEFAULT;
  }
  void TearDown() override {
    store.reset();
    fs::remove_all(dir);
    OPTS = zelto::crawl::OPTS_DEFAULT;
  }
  LiveControls controls() {
    return LiveControls(
        *store, dir / "control.jsonl", "site.test",
        [this](const std::string& u, const std::string& k, long long d, const std::string& src) {
          added.push_back(u + " " + k + " " + std::to_string(d) + " " + src);
          store->add_url(u, k, d, src);
        });
  }
  void append(const std::string& text) {
    std::ofstream f(dir / "control.jsonl", std::ios::app | std::ios::binary);
    f << text;
  }
  void queue(const std::string& url, const std::string& kind) {
    store->add_url(url, kind, 1, "https://site.test/");
  }
  std::string state(const std::string& url) {
    return store->db.scalar("SELECT state FROM urls WHERE url=?", {url}).as_text();
  }
  std::string apply(LiveControls& c) {
    testing::internal::CaptureStdout();
    c.apply_controls();
    return testing::internal::GetCapturedStdout();
  }

  fs::path dir;
  std::unique_ptr<Store> store;
  std::vector<std::string> added;
};

}  // namespace

TEST_F(LiveControlsTest, LinesWrittenBeforeTheCrawlAreIgnored) {
  append("{\"do\":\"exclude\",\"pattern\":\"/old/\"}\n");
  queue("https://site.test/old/a", "html");
  auto c = controls();
  EXPECT_EQ(apply(c), "");
  EXPECT_EQ(state("https://site.test/old/a"), "queued");
  append("{\"do\":\"exclude\",\"pattern\":\"/old/\"}\n");
  std::string out = apply(c);
  EXPECT_EQ(out,
            "@CTL\texclude\t/old/\t1\n  excluded /old/ while crawling: 1 queued URLs left out\n");
  EXPECT_EQ(state("https://site.test/old/a"), "skipped");
  EXPECT_EQ(OPTS.exclude.size(), 1u);
}

TEST_F(LiveControlsTest, ExclusionLeavesOutPagesAndFilesSkipOnlyFiles) {
  auto c = controls();
  queue("https://site.test/tag/a", "html");
  queue("https://site.test/img/tag/b.png", "resource");
  queue("https://site.test/x.png", "resource");
  queue("https://site.test/y.png", "html");
  append("{\"do\":\"exclude\",\"pattern\":\"/tag/\"}\n{\"do\":\"skip\",\"kind\":\"images\"}\n");
  std::string out = apply(c);
  EXPECT_NE(out.find("@CTL\texclude\t/tag/\t2\n"), std::string::npos) << out;
  EXPECT_NE(out.find("@CTL\tskip\timages\t1\n"), std::string::npos) << out;
  EXPECT_EQ(state("https://site.test/x.png"), "skipped");
  EXPECT_EQ(state("https://site.test/y.png"), "queued");  // a page is never skipped by kind
  auto reasons = store->db.query("SELECT reason FROM urls WHERE state='skipped' ORDER BY url");
  ASSERT_EQ(reasons.size(), 3u);
  auto live = zelto::loads(*store->setting("live_changes"));
  ASSERT_EQ(live.size(), 2u);
  EXPECT_EQ(live[0]["do"], "exclude");
  EXPECT_EQ(live[0]["skipped"], 2);
  EXPECT_EQ(live[1]["value"], "images");
  EXPECT_TRUE(OPTS.skip.count("images"));
  EXPECT_EQ(store->db.scalar("SELECT count(*) FROM ledger_events WHERE url=''").as_int(), 2);
  EXPECT_FALSE(store->db.in_transaction());  // each control is committed
}

TEST_F(LiveControlsTest, BadAndIgnoredLines) {
  auto c = controls();
  append(
      "not json\n\n[1,2]\n{\"do\":\"exclude\",\"pattern\":\"(\"}\n{\"do\":\"exclude\"}\n"
      "{\"do\":\"skip\",\"kind\":\"IMAGES\"}\n{\"do\":\"sample\",\"kind\":\"images\",\"per\":2}\n"
      "{\"do\":\"sample\",\"kind\":\"images\",\"per\":\"05\"}\n"
      "{\"do\":\"sample\",\"kind\":\"images\",\"per\":5.0}\n{\"do\":\"other\"}\n");
  EXPECT_EQ(apply(c), "@CTL\texclude\t(\terror\n");
  EXPECT_TRUE(OPTS.exclude.empty());
  EXPECT_FALSE(store->setting("live_changes").has_value());
}

TEST_F(LiveControlsTest, ThousandsAreGroupedOnlyInThePlainLine) {
  auto c = controls();
  for (int i = 0; i < 1234; ++i) queue("https://site.test/p/" + std::to_string(i), "html");
  store->db.commit();
  append("{\"do\":\"exclude\",\"pattern\":\"/p/\"}");  // no final line break
  std::string out = apply(c);
  EXPECT_NE(out.find("@CTL\texclude\t/p/\t1234\n"), std::string::npos);
  EXPECT_NE(out.find("1,234 queued URLs left out"), std::string::npos);
  EXPECT_EQ(store->db.scalar("SELECT reason FROM ledger_events WHERE url=''").as_text(),
            "excluded while crawling: /p/ (1234 queued URLs)");
}

TEST_F(LiveControlsTest, SampleEveryImagePutsSkippedImagesBack) {
  auto c = controls();
  store->add_url("https://site.test/", "html", 0, "");
  store->set_state("https://site.test/", "fetched", "200");
  store->db.execute("INSERT INTO responses(url,status,content_type) VALUES(?,?,?)",
                    {"https://site.test/", 200, "text/html"});
  store->db.execute("INSERT INTO resources VALUES(?,?)",
                    {"https://site.test/", "https://site.test/new.png"});
  store->db.execute("INSERT INTO resources VALUES(?,?)",
                    {"https://site.test/", "https://other.test/far.png"});
  queue("https://site.test/a.png", "resource");
  append("{\"do\":\"skip\",\"kind\":\"images\"}\n");
  apply(c);
  EXPECT_EQ(state("https://site.test/a.png"), "skipped");
  append("{\"do\":\"sample\",\"kind\":\"images\",\"per\":\"0\"}\n");
  std::string out = apply(c);
  EXPECT_NE(out.find("@CTL\tsample\timages:0\t0\t1\t0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("sampling the images while crawling: every image, 0 queued images left out, "
                     "1 queued again"),
            std::string::npos);
  EXPECT_EQ(state("https://site.test/a.png"), "queued");
  EXPECT_FALSE(OPTS.skip.count("images"));
  // Only the image on this site is offered, from the page that uses it.
  EXPECT_EQ(added,
            std::vector<std::string>{"https://site.test/new.png resource 1 https://site.test/"});
  auto live = zelto::loads(*store->setting("live_changes"));
  EXPECT_EQ(live.back()["back"], 1);
  EXPECT_EQ(live.back()["value"], 0);
}
