// Answers the client cannot use from a site that is up: a body past the
// cap, gzip that does not inflate, bytes that are no HTTP/1 answer (an
// HTTP/2-only server), a status line of a megabyte, a header line past
// libcurl's limit, headers past what browsers read, a body cut short or
// trickling past the timeout after its status line. Each is that page's
// fault, named once: never tried again, never counted toward the site
// being down, so more of them in a row than the failure limit still let
// the next page be fetched.
#include "fetch_fixture.h"
#include "unusable_answers.h"

namespace zelto::crawl::test {
namespace {

using testkit::raw_http;
using testkit::RawAnswers;
using testkit::unusable_answers;
using testkit::UnusableAnswer;

constexpr int kInARow = 12;  // more than the failure limit of 10

// A second for an answer that ends only at the client's timeout: the
// trickle goes on until the client gives up.
double timeout_for(const UnusableAnswer& c) {
  return c.slow ? 1 : 20;
}

TEST_F(FetchTest, AnAnswerTheClientCannotUseIsThatPagesFaultNamedOnce) {
  for (const UnusableAnswer& c : unusable_answers()) {
    SCOPED_TRACE(c.what);
    lines.clear();
    RawAnswers site([&](const std::string& target) {
      return target == "/fine" ? raw_http(200, "text/html", "<title>fine</title>") : c.answer;
    });
    FakeTime clock;
    Fetcher f(100, timeout_for(c), {}, {}, clock.timing());
    capture(f);
    f.internet_up = [] { return true; };
    int retried = 0;
    f.on_retry = [&](const std::string&, const std::string&) { ++retried; };
    for (int i = 0; i < kInARow; ++i) {
      const std::string target = "/bad/" + std::to_string(i);
      Fetched got;
      ASSERT_NO_THROW(got = f.get_now(site.url(target))) << "page " << i;
      EXPECT_EQ(got.status, 0);
      EXPECT_EQ(got.tries, 1);
      EXPECT_NE(got.error.find(site.url(target)), std::string::npos) << got.error;
      EXPECT_NE(got.error.find(c.named), std::string::npos) << got.error;
      EXPECT_EQ(site.asked(target), 1);
    }
    EXPECT_EQ(retried, 0);
    EXPECT_TRUE(tagged("@WAIT").empty()) << "none of them counts toward the site being down";
    Fetched fine = f.get_now(site.url("/fine"));
    EXPECT_EQ(fine.status, 200);
  }
}

// An unusable answer is the site answering, so it ends a run of failures
// toward "the site is down" as a good answer does: nine unanswered tries
// (three pages of three tries), one such page, nine more, and the crawl
// goes on. Counted on from nine, the tenth failure would end it.
TEST_F(FetchTest, AnAnswerTheClientCannotUseEndsARunOfFailures) {
  for (const UnusableAnswer& c : unusable_answers()) {
    SCOPED_TRACE(c.what);
    lines.clear();
    RawAnswers site([&](const std::string& target) {
      if (target.starts_with("/gone/")) return testkit::RawAnswer{};  // closed unanswered
      return c.answer;
    });
    FakeTime clock;
    Fetcher f(100, timeout_for(c), {}, {}, clock.timing());
    capture(f);
    f.internet_up = [] { return true; };
    auto gone = [&](int from) {
      for (int i = from; i < from + 3; ++i) {
        Fetched got;
        ASSERT_NO_THROW(got = f.get_now(site.url("/gone/" + std::to_string(i)))) << "page " << i;
        EXPECT_FALSE(got.answered());
        EXPECT_EQ(got.tries, Fetcher::TRIES);
      }
    };
    gone(0);
    ASSERT_EQ(tagged("@WAIT").back(), "@WAIT\t0\t\t9\t10");
    Fetched bad;
    ASSERT_NO_THROW(bad = f.get_now(site.url("/bad/0")));
    EXPECT_NE(bad.error.find(c.named), std::string::npos) << bad.error;
    const std::size_t before = tagged("@WAIT").size();
    gone(3);
    auto waits = tagged("@WAIT");
    ASSERT_GT(waits.size(), before);
    EXPECT_EQ(waits[before], "@WAIT\t0\t\t1\t10") << "the run starts again after the answer";
    EXPECT_EQ(waits.back(), "@WAIT\t0\t\t9\t10");
  }
}

}  // namespace
}  // namespace zelto::crawl::test
