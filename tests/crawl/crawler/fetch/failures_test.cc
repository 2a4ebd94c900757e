// A site that stops answering: retries, the failure count, the test of
// the internet connection, waiting offline, and the end of the crawl.
#include "fetch_fixture.h"
#include "fixture_server.h"

namespace zelto::crawl::test {
namespace {

using testkit::Answer;
using testkit::Drop;
using testkit::FixtureServer;

constexpr int kFailures = 10;  // FAILURES with no ZELTO_FAILURES set

// Fetches /0, /1… until the fetcher throws; returns how many it finished.
template <class Stop>
int fetch_until_stop(Fetcher& f, FixtureServer& server, Stop& caught) {
  // Twenty URLs leave ample room, since the callers expect a stop by the fourth. The bound also
  // ends the loop when the fetcher never throws, and -1 then fails any caller that checks the
  // result.
  for (int i = 0; i < 20; ++i) {
    try {
      // The query gives each pass a new URL with tries of its own, while the server still replies
      // with what was set for "/".
      f.get_now(server.url("/?n=" + std::to_string(i)));
    } catch (const Stop& e) {
      // The exception is copied out because it ends with the handler. An exception of another type
      // is not caught here and leaves the function. The URL that threw is not counted in the
      // result.
      caught = e;
      return i;
    }
  }
  return -1;
}

// The failure count runs on from one URL to the next: /?n=0 to /?n=2 use three tries each, which
// makes nine, and the first try of /?n=3 is the tenth.
TEST_F(FetchTest, UnansweredRequestsWhileOnlineEndTheCrawlAsUnreachable) {
  ASSERT_EQ(Fetcher::failure_limit(), kFailures);
  FixtureServer server;
  server.answer("/", Answer::dropped(Drop::Reset));
  FakeTime clock;
  Fetcher f(10, 5, {}, {}, clock.timing());
  capture(f);
  int asked = 0;
  // The comma operator counts the call and then returns true, so the fetcher takes the computer to
  // be online and the silence to be the site's.
  f.internet_up = [&] { return ++asked, true; };
  std::vector<std::string> retried;
  f.on_retry = [&](const std::string& url, const std::string& why) {
    retried.push_back(url + " " + why);
  };

  // This empty diagnosis is only a starting value, which fetch_until_stop overwrites with the stop
  // it catches.
  ChallengeStop caught(Json::object());
  int finished = fetch_until_stop(f, server, caught);
  EXPECT_EQ(finished, 3) << "three URLs fail after three tries each, the fourth ends it";
  EXPECT_EQ(asked, 1) << "the connection is tested once, at the tenth failure";
  EXPECT_EQ(caught.diagnosis["code"], "unreachable");
  EXPECT_EQ(caught.diagnosis["status"], 0);
  EXPECT_EQ(caught.diagnosis["evidence"], "no response (the connection failed)");
  EXPECT_EQ(server.requests().size(), static_cast<std::size_t>(kFailures));
  // Each failure gives one line, the last one included: status 0 for no answer, an empty field,
  // the failures in a row so far, and the limit.
  auto waits = tagged("@WAIT");
  ASSERT_EQ(waits.size(), static_cast<std::size_t>(kFailures));
  EXPECT_EQ(waits[0], "@WAIT\t0\t\t1\t10");
  EXPECT_EQ(waits.back(), "@WAIT\t0\t\t10\t10");
  ASSERT_FALSE(retried.empty());
  EXPECT_EQ(retried[0], server.url("/?n=0") + " ReadError");
  // Three URLs at 8 seconds each make 24. The bound is a minimum because FakeTime adds up every
  // sleep of the loop, not just the back-off.
  EXPECT_GE(clock.slept, 3 * (2 + 6)) << "back-off of 2 then 6 seconds per URL";
}

TEST_F(FetchTest, ATimeOutIsAFailureToo) {
  FixtureServer server;
  // The lambda is called on the spot, so that the delay can be set on the answer before the server
  // gets it.
  server.answer("/slow", [] {
    Answer a = Answer::html("late");
    a.delay = 3;
    return a;
  }());
  FakeTime clock;  // the back-off between tries costs no real time
  Fetcher quick(10, 0.3, {}, {}, clock.timing());
  capture(quick);
  quick.internet_up = [] { return true; };
  // Three time-outs stay below the limit of ten, so the call returns an unanswered result instead
  // of throwing.
  Fetched r = quick.get_now(server.url("/slow"));
  EXPECT_FALSE(r.answered());
  EXPECT_EQ(r.error_kind, "ReadTimeout");
  EXPECT_EQ(r.tries, Fetcher::TRIES);
  EXPECT_EQ(zelto_access_reason(r.error), "no response before the timeout");
}

// FAILURES in a row that all timed out after connecting: the site is slow,
// not down, and the connection is never tested; one refused connection
// among them makes it the site's silence again.
TEST_F(FetchTest, TimeOutsInARowAreASlowSiteNotADownOne) {
  Answer late = Answer::html("late");
  late.delay = 1;  // past the fetcher's 0.2 s
  struct Run {
    const char* what;
    std::vector<Answer> answers;  // the answers in turn, the last again and again
    bool slow;
  };
  // Nine late answers and then a reset put the one failure of another kind exactly at the tenth
  // place, where the fetcher has to decide between slow and down.
  std::vector<Answer> reset_last(kFailures - 1, late);
  reset_last.push_back(Answer::dropped(Drop::Reset));
  const Run runs[] = {
      {"every failure a time-out", {late}, true},
      {"the last a refused connection", reset_last, false},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.what);
    // A new server and fetcher for each run start the answer sequence and the failure count from
    // the beginning.
    FixtureServer server;
    server.answer_sequence("/", run.answers);
    FakeTime clock;
    Fetcher f(10, 0.2, {}, {}, clock.timing());
    capture(f);
    int asked = 0;
    f.internet_up = [&] { return ++asked, true; };
    std::string said;
    // The loop ends as soon as either stop has been noted. If neither comes within twenty URLs,
    // said stays empty and the comparison below fails.
    for (int i = 0; i < 20 && said.empty(); ++i) {
      try {
        f.get_now(server.url("/?n=" + std::to_string(i)));
      } catch (const SlowStop& e) {
        said = std::string("slow: ") + e.what();
      } catch (const ChallengeStop& e) {
        said = "down: " + e.diagnosis["code"].get<std::string>();
      }
    }
    EXPECT_EQ(said, run.slow ? "slow: The site took the connections, but 10 requests in a row got "
                               "no answer within the 0.2-second timeout."
                             : "down: unreachable");
    // A slow site is recognised by the kind of its failures alone, so internet_up is never called
    // for it. The mixed run calls it once.
    EXPECT_EQ(asked, run.slow ? 0 : 1);
  }
}

TEST_F(FetchTest, OfflineWaitsForTheConnectionAndGoesOn) {
  FixtureServer server;
  // The ten resets are used up by nine tries of the first three URLs and the first try of /?n=3.
  // The eleventh request gets the page.
  std::vector<Answer> answers(kFailures, Answer::dropped(Drop::Reset));
  answers.push_back(Answer::html("<p>back</p>"));
  server.answer_sequence("/", answers);
  FakeTime clock;
  Fetcher f(10, 5, {}, {}, clock.timing());
  capture(f);
  int checks = 0;
  f.internet_up = [&] { return ++checks > 3; };  // offline for three tests

  for (int i = 0; i < 3; ++i)
    EXPECT_FALSE(f.get_now(server.url("/?n=" + std::to_string(i))).answered());
  Fetched back = f.get_now(server.url("/?n=3"));
  EXPECT_EQ(back.status, 200) << "the URL that met the lost connection is asked again";
  // The number is the seconds waited so far. Checks one to three fail at 0, 5 and 10 seconds, and
  // the fourth succeeds, which is told as -1.
  EXPECT_EQ(tagged("@OFFLINE"), (std::vector<std::string>{"@OFFLINE\t0", "@OFFLINE\t5",
                                                          "@OFFLINE\t10", "@OFFLINE\t-1"}));
}

TEST_F(FetchTest, OfflineTooLongEndsTheCrawl) {
  FixtureServer server;
  server.answer("/", Answer::dropped(Drop::Reset));
  FakeTime clock;
  Fetcher f(10, 5, {}, {}, clock.timing());
  capture(f);
  f.internet_up = [] { return false; };
  ChallengeStop caught(Json::object());
  fetch_until_stop(f, server, caught);
  EXPECT_EQ(caught.diagnosis["code"], "unreachable");
  EXPECT_EQ(caught.diagnosis["evidence"],
            "no internet connection on this computer for 1800 seconds");
  auto offline = tagged("@OFFLINE");
  EXPECT_EQ(offline.back(), "@OFFLINE\t1800");
  // One line at 0 and one every 5 seconds up to 1800 make 360 + 1 = 361.
  EXPECT_EQ(offline.size(), 1800u / 5 + 1);
}

TEST_F(FetchTest, StopWhileOfflineIsAUserStop) {
  FixtureServer server;
  server.answer("/", Answer::dropped(Drop::Reset));
  FakeTime clock;
  bool stop = false;
  Fetcher f(
      10, 5, {}, [&] { return stop; }, clock.timing());
  capture(f);
  int checks = 0;
  f.internet_up = [&] {
    // The stop is raised from inside the third check, while the fetcher is already waiting
    // offline. A count of exactly three shows that it was noticed before another check was made.
    if (++checks == 3) stop = true;
    return false;
  };
  UserStop caught;
  fetch_until_stop(f, server, caught);
  EXPECT_EQ(checks, 3);
}

}  // namespace
}  // namespace zelto::crawl::test
