// Pacing, adaptive rate and refusals of the page fetcher against a real
// loopback server.
#include <algorithm>
#include <chrono>
#include <vector>

#include "fetch_fixture.h"
#include "fixture_server.h"

namespace zelto::crawl::test {
namespace {

using testkit::Answer;
using testkit::FixtureServer;

// The pacing runs on the fake clock: a send's time is the clock when its
// answer is handed over, as no fake time passes while a request is out.
TEST_F(FetchTest, TwoRequestsPerSecondKeepHalfSecondGaps) {
  FixtureServer server;
  FakeTime clock;
  Fetcher f(2, 10, {}, {}, clock.timing());
  capture(f);
  std::vector<double> at;
  for (int i = 0; i < 6; ++i) {
    server.answer("/p" + std::to_string(i), Answer::html("<p>ok</p>"));
    f.get(server.url("/p" + std::to_string(i)), [&](Fetched r, std::exception_ptr e) {
      EXPECT_FALSE(e);
      EXPECT_EQ(r.status, 200);
      at.push_back(clock.t);
    });
  }
  f.run();
  ASSERT_EQ(at.size(), 6u);
  EXPECT_EQ(server.requests().size(), 6u);
  for (std::size_t i = 1; i < at.size(); ++i)
    EXPECT_DOUBLE_EQ(at[i] - at[i - 1], 0.5) << "gap before request " << i;
  EXPECT_TRUE(tagged("@RATE").empty()) << "fast answers keep the asked rate";
}

// A slow answer handler makes a planned send late; the next send still
// waits a whole interval after it instead of keeping its planned time.
TEST_F(FetchTest, ALateSendPushesTheNextOneBack) {
  FixtureServer server;
  FakeTime clock;
  Fetcher f(2, 10, {}, {}, clock.timing());
  capture(f);
  std::vector<double> at;
  for (int i = 0; i < 4; ++i) {
    server.answer("/p" + std::to_string(i), Answer::html("<p>ok</p>"));
    f.get(server.url("/p" + std::to_string(i)), [&, i](Fetched, std::exception_ptr e) {
      EXPECT_FALSE(e);
      at.push_back(clock.t);
      if (i == 0) clock.t += 0.75;  // the handler takes 0.75 s
    });
  }
  f.run();
  ASSERT_EQ(at.size(), 4u);
  EXPECT_EQ(server.requests().size(), 4u);
  EXPECT_DOUBLE_EQ(at[1] - at[0], 0.75) << "the second send is late";
  for (std::size_t i = 2; i < at.size(); ++i)
    EXPECT_DOUBLE_EQ(at[i] - at[i - 1], 0.5) << "gap before request " << i;
}

TEST_F(FetchTest, RequestsCarryTheCrawlIdentity) {
  FixtureServer server;
  server.answer("/", Answer::html("<p>ok</p>"));
  crawl_identity().host = "127.0.0.1";
  crawl_identity().secret = {{"X-Allow-Crawler", "token-1"}};
  Fetcher f(50, 10);
  capture(f);
  f.get_now(server.url("/"));
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].header("User-Agent"), user_agent_text());
  EXPECT_EQ(seen[0].header("Accept"), ACCEPT_HTML);
  EXPECT_EQ(seen[0].header("X-Allow-Crawler"), "token-1");
}

TEST_F(FetchTest, RedirectIsReportedNotFollowed) {
  FixtureServer server;
  server.answer("/old", Answer::redirect("/new", 301));
  Fetcher f(50, 10);
  capture(f);
  Fetched r = f.get_now(server.url("/old"));
  EXPECT_EQ(r.status, 301);
  EXPECT_EQ(r.redirect_to, server.url("/new"));
  EXPECT_TRUE(server.requests_to("/new").empty());
}

// 429 with Retry-After: 3 everywhere. The fetcher slows down, waits what
// the server asks, retries, and after REFUSALS refusals in a row ends the
// crawl with the refusal record.
TEST_F(FetchTest, TooManyRequestsSlowsWaitsAndStopsAfterRefusals) {
  FixtureServer server;
  server.answer("/", Answer::with_status(429).header("Retry-After", "3"));
  crawl_identity().host = "127.0.0.1";
  FakeTime clock;
  Fetcher f(4, 10, {}, {}, clock.timing());
  capture(f);
  std::vector<std::string> retried;
  f.on_retry = [&](const std::string& url, const std::string& why) {
    retried.push_back(url + " " + why);
  };

  Fetched first = f.get_now(server.url("/?a"));
  EXPECT_EQ(first.status, 429) << "a URL gives its last answer after its tries";
  EXPECT_EQ(first.tries, Fetcher::TRIES);
  try {
    f.get_now(server.url("/?b"));
    FAIL() << "the sixth refusal in a row must end the crawl";
  } catch (const ChallengeStop& stop) {
    EXPECT_EQ(stop.diagnosis["code"], "rate_limited");
    EXPECT_EQ(stop.diagnosis["status"], 429);
    EXPECT_EQ(stop.diagnosis["evidence"], "status code 429");
  }
  EXPECT_EQ(server.requests().size(), static_cast<std::size_t>(Fetcher::refusal_limit()));
  EXPECT_GE(clock.slept, 3.0 * 5) << "each retry waited the 3 seconds the server asked";

  auto rates = tagged("@RATE");
  ASSERT_FALSE(rates.empty());
  EXPECT_EQ(rates[0], "@RATE\t2\t127.0.0.1 returned 429, wait 3 seconds");
  EXPECT_EQ(rates[1], "@RATE\t1\t127.0.0.1 returned 429, wait 3 seconds");
  EXPECT_EQ(rates.back(), "@RATE\t0.5\t127.0.0.1 returned 429, wait 3 seconds")
      << "never below MIN_RPS";
  auto waits = tagged("@WAIT");
  ASSERT_EQ(waits.size(), 6u);
  EXPECT_EQ(waits[0], "@WAIT\t429\t3\t1\t6");
  EXPECT_EQ(waits[5], "@WAIT\t429\t3\t6\t6");
  EXPECT_EQ(retried.size(), 4u);  // two retries of /a, two of /b... the last ends the crawl
  EXPECT_EQ(retried[0], server.url("/?a") + " status 429");

  // Once ended, every later fetch ends the same way without a request.
  EXPECT_THROW(f.get_now(server.url("/?c")), ChallengeStop);
  EXPECT_EQ(server.requests().size(), 6u);
}

TEST_F(FetchTest, GoodAnswersInARowRaiseTheRateBackUpToTheAsked) {
  FixtureServer server;
  server.answer_sequence("/", {Answer::with_status(503), Answer::html("<p>ok</p>")});
  FakeTime clock;
  Fetcher f(4, 10, {}, {}, clock.timing());
  capture(f);
  for (int i = 0; i < 1 + 2 * Fetcher::CALM_RUN + 20; ++i) f.get_now(server.url("/"));
  auto rates = tagged("@RATE");
  ASSERT_EQ(rates.size(), 4u);
  EXPECT_EQ(rates[0], "@RATE\t2\tthe site returned 503");
  EXPECT_EQ(rates[1], "@RATE\t2.6\t20 good answers in a row");
  EXPECT_EQ(rates[2], "@RATE\t3.38\t20 good answers in a row");
  EXPECT_EQ(rates[3], "@RATE\t4\t20 good answers in a row") << "capped at the asked rate";
  EXPECT_DOUBLE_EQ(f.rps(), 4);
}

TEST_F(FetchTest, ForbiddenIsARefusalButNotRetried) {
  FixtureServer server;
  server.answer("/", Answer::with_status(403));
  Fetcher f(50, 10);
  capture(f);
  Fetched r = f.get_now(server.url("/?x"));
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(tagged("@WAIT"), std::vector<std::string>{"@WAIT\t403\t2\t1\t6"});
}

TEST_F(FetchTest, StopTestEndsFetchesWithUserStop) {
  FixtureServer server;
  bool stop = true;
  Fetcher f(50, 10, {}, [&] { return stop; });
  capture(f);
  EXPECT_THROW(f.get_now(server.url("/")), UserStop);
  EXPECT_TRUE(server.requests().empty());
}

// A stop asked while an answer is on its way ends that answer at once:
// neither a server slow to answer nor a body dripping in holds the crawl.
TEST_F(FetchTest, AStopEndsTheAnswerInFlight) {
  struct Case {
    const char* what;
    Answer answer;
  };
  Answer drip = Answer::html(std::string(400, 'x'));
  drip.drip_bytes = 20;
  drip.drip_pause = 0.5;  // ten seconds in all
  Answer late = Answer::html("<p>late</p>");
  late.delay = 10;
  const std::vector<Case> cases = {{"a body dripping in", drip},
                                   {"an answer ten seconds late", late}};
  for (const Case& c : cases) {
    FixtureServer server;
    server.answer("/", c.answer);
    const auto began = std::chrono::steady_clock::now();
    auto stop = [&] {
      return std::chrono::steady_clock::now() - began > std::chrono::milliseconds(300);
    };
    Fetcher f(50, 30, {}, stop);
    capture(f);
    EXPECT_THROW(f.get_now(server.url("/")), UserStop) << c.what;
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    EXPECT_LT(took, 3.0) << c.what;
    EXPECT_TRUE(tagged("@WAIT").empty()) << c.what << ": a stop is no failure of the site";
  }
}

TEST_F(FetchTest, PoliteSpacesSideRequestsOnTheSiteClock) {
  FakeTime clock;
  http::Timing timing = clock.timing();
  std::vector<double> sleeps;
  timing.sleep = [&, sleep = timing.sleep](double s) {
    sleeps.push_back(s);
    sleep(s);
  };
  polite(2, timing);  // the first request of the process does not wait
  polite(2, timing);  // 0.5 s after the first
  clock.t += 0.25;    // time the request itself took counts
  polite(2, timing);
  clock.t += 1;
  polite(2, timing);  // already long enough ago
  polite(0, timing);  // no rate: one request every 10 seconds
  ASSERT_EQ(sleeps.size(), 3u);
  EXPECT_DOUBLE_EQ(sleeps[0], 0.5);
  EXPECT_DOUBLE_EQ(sleeps[1], 0.25);
  EXPECT_DOUBLE_EQ(sleeps[2], 10);
  EXPECT_DOUBLE_EQ(site_clock(), clock.t) << "stamped with the time after the wait";
}

}  // namespace
}  // namespace zelto::crawl::test
