// A loopback shop whose four product pages share one template, three of
// them with breadcrumb markup and the fourth without: a whole crawl flags
// the fourth for its template's missing type (TE-022) and its family's
// missing search feature (TE-003). A crawl that reached the fourth page
// and not its siblings (stopped while the category page waited, a sample
// of one page a family, a watch of two pages) finds it clean, since it
// has no template to judge it by: set against the whole crawl, it
// resolves neither check, nor calls them new, nor counts them; the site
// did not change. A whole crawl after the fourth page gained its markup
// does resolve both.
#include <gtest/gtest.h>
#include <signal.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine_process.h"
#include "fixture_server.h"
#include "job_records.h"

namespace zelto::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The checks that judge the fourth page by its template's other pages.
const std::set<std::string> kByTheirTemplate = {"TE-022", "TE-003"};
const char* kFourth = "/shop/p4";

// Requests to one path held until the test lets them go, and told when one
// arrives.
struct Held {
  std::mutex mu;
  std::condition_variable cv;
  std::string path;  // "" holds nothing
  bool arrived = false;

  void pass(const testkit::RecordedRequest& r) {
    std::unique_lock lock(mu);
    if (path.empty() || r.path() != path) return;
    arrived = true;
    cv.notify_all();
    cv.wait(lock, [&] { return path.empty(); });
  }
  void hold(const std::string& p) {
    std::lock_guard lock(mu);
    path = p;
    arrived = false;
  }
  bool wait_arrival(std::chrono::seconds timeout) {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, timeout, [&] { return arrived; });
  }
  void open() {
    std::lock_guard lock(mu);
    path.clear();
    cv.notify_all();
  }
};

std::string product(int n, bool marked) {
  const std::string crumbs =
      marked ? R"({"@context": "https://schema.org", "@type": "BreadcrumbList", )"
               R"("itemListElement": [{"@type": "ListItem", "position": 1, "name": "Shop", )"
               R"("item": "/shop/"}]})"
             : R"({"@context": "https://schema.org", "@type": "WebPage", "name": "Tea"})";
  const std::string id = std::to_string(n);
  return "<html lang='en'><head><title>Tea number " + id +
         "</title><meta name='description' content='Loose tea, blend " + id +
         ".'><script type='application/ld+json'>" + crumbs +
         "</script></head><body><header><a href='/'>Home</a></header><main><h1>Tea " + id +
         "</h1><p>A loose-leaf tea from the harbour, blend " + id +
         ".</p></main><footer><a href='/shop/'>Shop</a></footer></body></html>";
}

// How a crawl of part of the shop is made.
enum class Way { Whole, StopAtCategory, Sample, Watch };

struct Part {
  const char* name;
  Way way;
};

const Part kParts[] = {
    // Home, the fourth page; the category page waits, and the crawl is
    // stopped there, before the other three were asked for.
    {"stopped", Way::StopAtCategory},
    // One page of each family: the home page, the fourth page (linked
    // first) and the category page.
    {"sample", Way::Sample},
    // The home page and the fourth page only.
    {"watch", Way::Watch},
};

class TemplateCompare : public ::testing::Test {
 protected:
  TemplateCompare()
      : shop(testkit::ServerOptions{
            .before = [this](const testkit::RecordedRequest& r) { held.pass(r); }}) {}

  void SetUp() override {
    shop.answer("/robots.txt", testkit::Answer::with_status(404));
    shop.answer("/", testkit::Answer::html(
                         "<html lang='en'><head><title>Tea shop</title></head><body>"
                         "<a href='/shop/p4'>Tea 4</a> <a href='/shop/'>Shop</a></body></html>"));
    shop.answer("/shop/", testkit::Answer::html(
                              "<html lang='en'><head><title>All teas</title></head><body><ul>"
                              "<li><a href='/shop/p1'>1</a></li><li><a href='/shop/p2'>2</a></li>"
                              "<li><a href='/shop/p3'>3</a></li><li><a href='/shop/p4'>4</a>"
                              "</li></ul><a href='/'>Home</a></body></html>"));
    for (int n = 1; n <= 4; ++n)
      shop.answer("/shop/p" + std::to_string(n), testkit::Answer::html(product(n, n != 4)));
  }

  std::string crawl(Way way) {
    Words words = {"crawl", shop.url("/"), "--rps", "100"};
    if (way == Way::Sample) words.push_back("--sample=1");
    if (way == Way::Watch) {
      const fs::path list = engine.root() / "watch.txt";
      std::ofstream(list) << shop.url("/") << "\n" << shop.url(kFourth) << "\n";
      words.push_back("--only-list=" + list.string());
    }
    if (way != Way::StopAtCategory) {
      Answer a = engine.run(words);
      EXPECT_EQ(a.status, 0) << a.out << a.err;
      return run_of(a.out);
    }
    held.hold("/shop/");
    JobProcess job(words, engine.env(), "");
    EXPECT_TRUE(held.wait_arrival(240s)) << "the crawl never asked for the category page";
    job.signal(SIGTERM);
    held.open();
    Answer a = job.finish(240s);
    return run_of(a.out);
  }

  Json diff(const std::string& run, const std::string& earlier) {
    Answer a = engine.run({"issuediff", "get", run + "\t" + earlier});
    EXPECT_EQ(a.status, 0) << a.err;
    Json d = Json::parse(a.out, nullptr, false);
    EXPECT_TRUE(d.is_object() && d["known"] == true) << a.out;
    return d;
  }

  Held held;
  testkit::FixtureServer shop;
  Engine engine;
};

std::set<std::string> ids_of(const Json& rows) {
  std::set<std::string> ids;
  for (const Json& r : rows) ids.insert(r[0].get<std::string>());
  return ids;
}

TEST_F(TemplateCompare, APartOfTheSiteResolvesNoCheckOfATemplate) {
  const std::string whole = crawl(Way::Whole);
  ASSERT_FALSE(whole.empty());
  // The whole crawl flags the fourth page for both.
  const Json self = diff(whole, whole);
  for (const std::string& id : kByTheirTemplate)
    ASSERT_EQ(self["was_urls"].value(id, 0), 1) << id << " " << self.dump();
  for (const Part& part : kParts) {
    SCOPED_TRACE(part.name);
    const std::string run = crawl(part.way);
    ASSERT_FALSE(run.empty());
    const Json d = diff(run, whole);
    EXPECT_EQ(d["partial"], true) << d.dump();
    for (const std::string& id : kByTheirTemplate) {
      EXPECT_FALSE(ids_of(d["fixed"]).count(id)) << id << " resolved: " << d.dump();
      EXPECT_FALSE(ids_of(d["new"]).count(id)) << id << " new: " << d.dump();
      EXPECT_FALSE(d["was_urls"].contains(id)) << id << " counted: " << d.dump();
    }
    // Nor does the whole crawl, set against the part, call them new.
    const Json back = diff(whole, run);
    for (const std::string& id : kByTheirTemplate)
      EXPECT_FALSE(ids_of(back["new"]).count(id)) << id << " new: " << back.dump();
  }
}

TEST_F(TemplateCompare, AWholeCrawlOfTheMendedSiteResolvesThem) {
  const std::string whole = crawl(Way::Whole);
  ASSERT_FALSE(whole.empty());
  shop.answer(kFourth, testkit::Answer::html(product(4, true)));
  const std::string mended = crawl(Way::Whole);
  ASSERT_FALSE(mended.empty());
  const Json d = diff(mended, whole);
  EXPECT_EQ(d["partial"], false) << d.dump();
  for (const std::string& id : kByTheirTemplate)
    EXPECT_TRUE(ids_of(d["fixed"]).count(id)) << id << " not resolved: " << d.dump();
}

}  // namespace
}  // namespace zelto::testing
