// A loopback site crawled twice through the real engine host with its
// pages rendered in Chrome: once whole, once with the rendering ended as
// stuck before its first page (a request only Chrome makes is held). The
// site did not change, so the flag comparison of the two names no check
// new or resolved either way: a check that reads the rendered page judged
// the raw HTML where the rendering was left, and that is no change of the
// site. The crawl left that way is still the next crawl's comparison base
// for the checks that do not read the rendering.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "engine_process.h"
#include "fixture_server.h"
#include "job_records.h"

namespace zelto::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// A form field whose label only the page's script gives it: AC-002 flags
// its raw HTML and not its rendered page.
constexpr const char* kCheck = "AC-002";
constexpr const char* kChromium = "/usr/bin/chromium";
// Seconds without progress before Zelto ends a rendering as stuck.
constexpr const char* kWholeStallS = "300";
constexpr const char* kHeldStallS = "4";

std::string page(const std::string& title, const std::string& body) {
  return "<!doctype html><html lang=\"en\"><head><title>" + title +
         "</title><link rel=icon href=\"data:,\"></head><body><main><h1>" + title + "</h1>" + body +
         "</main></body></html>";
}

// Chrome's request of /hold (made only by the page's script) held until
// let go.
struct Hold {
  std::mutex mu;
  std::condition_variable cv;
  bool held = false;
  void pass(const testkit::RecordedRequest& r) {
    if (r.path() != "/hold") return;
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return !held; });
  }
  void set(bool on) {
    std::lock_guard lock(mu);
    held = on;
    cv.notify_all();
  }
};

class RenderingLeft : public ::testing::Test {
 protected:
  RenderingLeft()
      : site(testkit::ServerOptions{
            .before = [this](const testkit::RecordedRequest& r) { hold.pass(r); }}) {}
  void SetUp() override {
    site.answer("/robots.txt", testkit::Answer::with_status(404));
    site.answer("/", testkit::Answer::html(
                         page("Harbor tea",
                              "<form><input type=text id=q></form><a href=\"/about\">About</a>"
                              "<script>document.getElementById('q').setAttribute('aria-label', "
                              "'Search'); fetch('/ho' + 'ld');</script>")));
    site.answer("/about", testkit::Answer::html(page("About the tea", "<a href=\"/\">Home</a>")));
    site.answer("/hold", testkit::Answer::with_status(200, "held"));
    engine.env()["ZELTO_LIGHTHOUSE"] = "off";
  }
  ~RenderingLeft() override { hold.set(false); }

  // A crawl whose rendering Zelto ends once it has made no progress for
  // `stall_s`: short where the rendering is held, long where it must end
  // whole on a busy machine.
  std::string crawl(const char* stall_s = kWholeStallS) {
    engine.env()["ZELTO_RENDER_STALL_S"] = stall_s;
    Answer a = engine.run({"crawl", site.url("/"), "--rps", "20", "--render=all"});
    EXPECT_EQ(a.status, 0) << a.out << a.err;
    return run_of(a.out);
  }
  Json diff(const std::string& run, const std::string& earlier) {
    Answer a = engine.run({"issuediff", "get", run + "\t" + earlier});
    EXPECT_EQ(a.status, 0) << a.err;
    return Json::parse(a.out, nullptr, false);
  }
  Json entry(const std::string& run) {
    for (const Json& s : Json::parse(engine.run({"sites"}).out))
      for (const Json& c : s["crawls"])
        if (c["run"] == run) return c;
    return Json();
  }

  Hold hold;
  testkit::FixtureServer site;
  Engine engine;
};

TEST_F(RenderingLeft, ARenderingEndedAsStuckChangesNoCheckOfTheRenderedPages) {
  if (!fs::exists(kChromium)) GTEST_SKIP() << kChromium << " is not installed";
  const std::string whole = crawl();
  ASSERT_FALSE(whole.empty());
  ASSERT_EQ(entry(whole)["render"].value("done", -1), entry(whole)["render"].value("of", -2))
      << entry(whole).dump();
  hold.set(true);
  const std::string stuck = crawl(kHeldStallS);
  hold.set(false);
  ASSERT_FALSE(stuck.empty());
  const Json left = entry(stuck);
  ASSERT_EQ(left["render"].value("done", -1), 0) << left.dump();
  ASSERT_FALSE(left.value("stalled", Json::array()).empty()) << left.dump();
  // The raw HTML has the field without its label; the rendered page gives it one.
  Json self = diff(stuck, stuck);
  ASSERT_TRUE(self["was_urls"].contains(kCheck)) << self.dump();
  EXPECT_FALSE(diff(whole, whole)["was_urls"].contains(kCheck));

  // Either way round, the rendering left reads as no change of the site.
  struct Way {
    const char* what;
    std::string run, earlier;
  };
  for (const Way& way : {Way{"the crawl left against the whole one", stuck, whole},
                         Way{"the whole crawl against the one left", whole, stuck}}) {
    SCOPED_TRACE(way.what);
    const Json d = diff(way.run, way.earlier);
    ASSERT_EQ(d["known"], true) << d.dump();
    EXPECT_FALSE(check_ids(d["new"]).contains(kCheck)) << d.dump();
    EXPECT_FALSE(check_ids(d["fixed"]).contains(kCheck)) << d.dump();
    EXPECT_EQ(d["flags"], d["was_flags"]) << "the same site, the same flags: " << d.dump();
  }
  // The crawl left is still the base of the next one: its other checks
  // judged the whole site.
  const std::string next = crawl();
  ASSERT_FALSE(next.empty());
  EXPECT_EQ(entry(next).value("compared_with", Json()), stuck) << entry(next).dump();
}

}  // namespace
}  // namespace zelto::testing
