// Fetch rules: retries, waits, redirects and the stored text, first through
// a scripted transport, then against a real server on 127.0.0.1.
#include <gtest/gtest.h>

#include "crawl/robots/robots.h"
#include "fixture_server.h"

using zelto::robots::Fetched;
using zelto::robots::FetchOptions;
using zelto::robots::UNAVAILABLE;
using zelto::testkit::Answer;
using zelto::testkit::Drop;
using zelto::testkit::FixtureServer;

namespace {

// Feeds prepared HTTP answers to the robots fetcher and checks the status, text, rules and waits
// that come back. ScriptedClient takes the place of the transport, and run passes it in through
// FetchOptions and gathers the results into an Outcome. The loopback fixture leaves the transport
// alone and talks to a FixtureServer, whose answers must be set before the fetch that needs them.
// Both paths replace the sleep callback with one that records the seconds asked for, so retry
// timing is checked without waiting.
struct Scripted {
  int status;
  std::string retry_after;
};

// Answers are used up in order, one per request, whatever the address asked for. The script must
// therefore hold at least as many entries as the fetch sends requests.
class ScriptedClient : public zelto::http::Client {
 public:
  explicit ScriptedClient(std::vector<Scripted> answers) : answers_(std::move(answers)) {}
  zelto::http::Response send(const zelto::http::Request& request) override {
    last_headers = request.headers;
    zelto::http::Response r;
    // A request beyond the script makes at() throw std::out_of_range instead of reading past the
    // vector.
    const auto& a = answers_.at(sent++);
    r.status = a.status;
    r.url = request.url;
    // The body is the same for every status, so the empty text expected for a 404 shows that the
    // body of such an answer is dropped.
    r.body = "User-agent: *\nDisallow: /x\n";
    // An empty string leaves the header out altogether, so fetch sees no Retry-After rather than a
    // blank one.
    if (!a.retry_after.empty()) r.headers.add("Retry-After", a.retry_after);
    return r;
  }
  std::size_t sent = 0;
  // Overwritten by each send, so after retries it holds the headers of the last request only.
  zelto::http::Headers last_headers;

 private:
  std::vector<Scripted> answers_;
};

struct Outcome {
  Fetched result;
  std::vector<double> waits;
  std::size_t requests;
};

Outcome run(std::vector<Scripted> answers, std::function<bool()> stop = nullptr) {
  ScriptedClient client(std::move(answers));
  std::vector<double> waits;
  FetchOptions o;
  o.client = &client;
  // Recording by reference works because fetch runs to its end before waits goes out of scope. A
  // case that expects waits of 2 and 6 spends no real seconds.
  o.sleep = [&](double s) { waits.push_back(s); };
  // By default this is an empty std::function, which fetch has to take as "never stop"; the retry
  // cases depend on it.
  o.stop = stop;
  Fetched f = zelto::robots::fetch("http://site.test/robots.txt", "bot", o);
  return {std::move(f), waits, client.sent};
}

}  // namespace

TEST(RobotsFetch, OutcomesThroughAScriptedTransport) {
  struct Case {
    std::vector<Scripted> answers;
    std::string status;
    std::string text;  // "" allows all; starts with "unavailable: " for disallow-all
    // One wait falls between two tries, so three failing answers give two waits, and a single
    // answer that settles the matter gives none.
    std::vector<double> waits;
    const char* why;
  };
  // Holds the plural "tries", so it fits only counts above one. The 429 cases end in other words
  // and are spelled out in full.
  const std::string tail = " tries (unreachable: everything disallowed, RFC 9309 2.3.1.4)";
  // With "120" the table wait of 2 is raised to 120 and then capped, giving {60}. In the last case
  // "inf" gives 60 and "nan" then gives 6, not 2: the table moves on a step with each try, even
  // when the header decided the wait before.
  const Case cases[] = {
      {{{404, ""}}, "404", "", {}, "a missing file allows everything after one request"},
      {{{401, ""}}, "401", "", {}, "401 counts as no file"},
      {{{403, ""}}, "403", "", {}, "403 counts as no file"},
      {{{410, ""}}, "410", "", {}, "410 counts as no file"},
      {{{429, ""}, {429, ""}, {429, ""}},
       "429",
       "unavailable: answered 429 after 3 tries (unreachable: everything disallowed; Google "
       "counts 429 as a server error)",
       {2, 6},
       "a lasting 429 disallows everything"},
      {{{500, ""}, {500, ""}, {500, ""}},
       "500",
       "unavailable: answered 500 after 3" + tail,
       {2, 6},
       "a lasting 500 disallows everything"},
      {{{600, ""}, {600, ""}, {600, ""}},
       "600",
       "unavailable: answered 600 after 3" + tail,
       {2, 6},
       "600 and above count as server errors"},
      {{{503, "120"}, {200, ""}},
       "200",
       "User-agent: *\nDisallow: /x\n",
       {60},
       "Retry-After lengthens the wait up to 60 seconds"},
      {{{503, "1"}, {200, ""}},
       "200",
       "User-agent: *\nDisallow: /x\n",
       {2},
       "a Retry-After below the table wait leaves the table wait"},
      {{{503, "Wed, 21 Oct 2015 07:28:00 GMT"}, {200, ""}},
       "200",
       "User-agent: *\nDisallow: /x\n",
       {2},
       "an HTTP date leaves the table wait"},
      {{{503, "inf"}, {503, "nan"}, {200, ""}},
       "200",
       "User-agent: *\nDisallow: /x\n",
       {60, 6},
       "infinity gives the cap; NaN leaves the table wait"},
  };
  for (const auto& c : cases) {
    Outcome o = run(c.answers);
    EXPECT_EQ(o.result.status, c.status) << c.why;
    EXPECT_EQ(o.result.text, c.text) << c.why;
    EXPECT_EQ(o.waits, c.waits) << c.why;
    // rfind with position 0 can match only at the start, so this is a prefix test. The expected
    // flag follows from the text column: "" gives false, "unavailable: answered 500..." gives
    // true.
    bool disallow = c.text.rfind("unavailable: ", 0) == 0;
    EXPECT_EQ(o.result.rules.disallow_all, disallow) << c.why;
  }
}

TEST(RobotsFetch, StopEndsRetriesAtOnce) {
  // The second answer would succeed, so a final status of 503 shows that it was never asked for.
  // The stop is true from the outset, yet the first request still goes out.
  Outcome o = run({{503, ""}, {200, ""}}, [] { return true; });
  EXPECT_EQ(o.result.status, "503");
  EXPECT_EQ(o.result.text,
            "unavailable: answered 503 after 1 try (unreachable: everything disallowed, RFC "
            "9309 2.3.1.4)");
  EXPECT_TRUE(o.waits.empty());
  EXPECT_EQ(o.requests, 1u);
}

TEST(RobotsFetch, GivenHeadersAreSentAlone) {
  ScriptedClient client({{200, ""}});
  FetchOptions o;
  o.client = &client;
  o.headers.add("User-Agent", "Custom/1.0");
  o.headers.add("X-Allow", "token");
  zelto::robots::fetch("http://site.test/robots.txt", "bot", o);
  // An exact count: a default header added beside the given ones would make it three.
  EXPECT_EQ(client.last_headers.items().size(), 2u);
  EXPECT_EQ(client.last_headers.get("User-Agent"), "Custom/1.0");
}

// GoogleTest builds a new fixture for each test, so the server and waits start fresh. Within one
// test, waits keeps growing over several fetches.
class RobotsFetchLoopback : public ::testing::Test {
 protected:
  FixtureServer server;
  std::vector<double> waits;
  // The options come in by value, so the caller's copy stays as it was. Sleep and timeout are
  // overwritten here; headers, max_body and the rest pass through.
  Fetched fetch(const std::string& path, FetchOptions o = {}) {
    o.sleep = [this](double s) { waits.push_back(s); };
    o.timeout = 5;
    return zelto::robots::fetch(server.url(path), "ZeltoBot", o);
  }
};

TEST_F(RobotsFetchLoopback, ReadsTheFileWithBomAndRecordsTheFinalAddress) {
  server.answer("/robots.txt", Answer::redirect("/real-robots.txt", 301));
  server.answer("/real-robots.txt",
                Answer::with_status(200, "\xEF\xBB\xBFUser-agent: *\nDisallow: /private/\n"));
  Fetched f = fetch("/robots.txt");
  EXPECT_EQ(f.status, "200");
  EXPECT_EQ(f.text, "User-agent: *\nDisallow: /private/\n");
  // The address recorded is the one that answered 200, not the one first asked for.
  EXPECT_EQ(f.rules.final_url, server.url("/real-robots.txt"));
  EXPECT_FALSE(f.rules.allowed(server.url("/private/a"), "ZeltoBot"));
  // No headers were given here, so the agent name passed to fetch becomes the User-Agent.
  EXPECT_EQ(server.requests_to("/robots.txt").at(0).header("User-Agent"), "ZeltoBot");
}

TEST_F(RobotsFetchLoopback, ThreeRefusalsDisallowEverything) {
  server.answer("/robots.txt", Answer::with_status(429));
  Fetched f = fetch("/robots.txt");
  EXPECT_EQ(f.status, "429");
  EXPECT_EQ(f.text,
            "unavailable: answered 429 after 3 tries (unreachable: everything disallowed; Google "
            "counts 429 as a server error)");
  // The outer parentheses are needed: the preprocessor would otherwise split the macro argument at
  // the comma inside the braces.
  EXPECT_EQ(waits, (std::vector<double>{2, 6}));
  EXPECT_EQ(server.requests_to("/robots.txt").size(), 3u);
}

TEST_F(RobotsFetchLoopback, RetryAfterIsCapped) {
  server.answer_sequence("/robots.txt", {Answer::with_status(503).header("Retry-After", "120"),
                                         Answer::with_status(200, "User-agent: *\n")});
  Fetched f = fetch("/robots.txt");
  EXPECT_EQ(f.status, "200");
  // Braces make this a list with the single element 60, not sixty zeros.
  EXPECT_EQ(waits, std::vector<double>{60});
}

TEST_F(RobotsFetchLoopback, FiveRedirectsAreFollowedSixAreTooMany) {
  // Builds the chain /r0 to /r6, each path pointing to the next. From /r1 it takes five hops to
  // reach /r6, from /r0 six.
  for (int i = 0; i < 6; ++i)
    server.answer("/r" + std::to_string(i), Answer::redirect("/r" + std::to_string(i + 1), 302));
  server.answer("/r6", Answer::with_status(200, "User-agent: *\nDisallow: /\n"));
  Fetched five = fetch("/r1");
  EXPECT_EQ(five.status, "200");
  EXPECT_EQ(five.rules.final_url, server.url("/r6"));
  Fetched six = fetch("/r0");
  EXPECT_EQ(six.status, "too many redirects");
  EXPECT_EQ(six.text, "");
  // Too many redirects is treated like a missing file, which allows everything, and not like an
  // unreachable server.
  EXPECT_FALSE(six.rules.disallow_all);
}

TEST_F(RobotsFetchLoopback, AServerThatDropsConnectionsDisallowsEverything) {
  server.answer("/robots.txt", Answer::dropped(Drop::Reset));
  Fetched f = fetch("/robots.txt");
  EXPECT_EQ(f.status.rfind("failed: ", 0), 0u) << f.status;
  EXPECT_NE(f.text.find("(no response after 3 tries; unreachable: everything disallowed, RFC "
                        "9309 2.3.1.4)"),
            std::string::npos)
      << f.text;
  EXPECT_TRUE(f.rules.disallow_all);
}

TEST_F(RobotsFetchLoopback, SecretsDoNotFollowARedirectToAnotherHost) {
  FixtureServer other;
  // 127.0.0.1 and localhost are different hosts to the client.
  std::string elsewhere = "http://localhost:" + std::to_string(other.port()) + "/robots.txt";
  server.answer("/robots.txt", Answer::redirect(elsewhere, 301));
  other.answer("/robots.txt", Answer::with_status(200, "User-agent: *\n"));
  FetchOptions o;
  o.headers.add("User-Agent", "ZeltoBot");
  o.headers.add("Authorization", "Bearer secret");
  o.headers.add("Cookie", "session=1");
  o.headers.add("X-Zelto-Allow", "allow-list-token");
  Fetched f = fetch("/robots.txt", o);
  EXPECT_EQ(f.status, "200");
  auto seen = other.requests_to("/robots.txt");
  // Must be an ASSERT, since the lines below index seen[0].
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].header("Authorization"), "");
  EXPECT_EQ(seen[0].header("Cookie"), "");
  EXPECT_EQ(seen[0].header("X-Zelto-Allow"), "");
  // The User-Agent does cross over, so the blanks above come from a choice of headers and not from
  // losing them all.
  EXPECT_EQ(seen[0].header("User-Agent"), "ZeltoBot");
  // The first host did get the secret, so it was dropped at the redirect rather than never sent.
  EXPECT_EQ(server.requests_to("/robots.txt").at(0).header("Authorization"), "Bearer secret");
}

// A file under the body cap is read whole; one over it is read in its first
// LONG_FILE_READ bytes (whole lines only) instead of blocking the site.
TEST_F(RobotsFetchLoopback, AFileOverTheBodyCapIsReadInItsHead) {
  const std::string head = "User-agent: *\nDisallow: /early\n";
  const std::string late = "Disallow: /late\n";
  struct Case {
    std::size_t cap;
    std::size_t filler;  // bytes of comment lines between the two rules
    bool late_read;
    std::size_t most;  // the longest the stored text may be
    const char* why;
  };
  const std::size_t kRead = zelto::robots::LONG_FILE_READ;
  // In the second case the filler grows to 163 lines of 37 bytes, 6031 in all. After the 31 bytes
  // of head, the late rule starts at offset 6062, past the 4096 read. In the third case the body
  // exceeds its cap, and the read then stops at kRead, not at the larger cap.
  const Case cases[] = {
      {4096, 2000, true, 4096, "a file under the cap is read whole"},
      {4096, 6000, false, 4096, "a file over a small cap is read up to the cap"},
      {kRead + 100000, kRead + 150000, false, kRead,
       "a file over the cap is read in its first 500 KiB"},
      {kRead + 100000, kRead - 1000, true, kRead + 100000,
       "a file over 500 KiB under the cap is whole"},
  };
  for (const auto& c : cases) {
    std::string filler;
    while (filler.size() < c.filler) filler += "# a comment line that fills the file\n";
    server.answer("/robots.txt", Answer::with_status(200, head + filler + late));
    FetchOptions o;
    o.max_body = c.cap;
    Fetched f = fetch("/robots.txt", o);
    EXPECT_EQ(f.status, "200") << c.why;
    EXPECT_FALSE(f.rules.disallow_all) << c.why;
    EXPECT_FALSE(f.rules.allowed(server.url("/early"), "bot")) << c.why;
    // The late rule blocks its path only if it was read, so blocked must equal late_read.
    EXPECT_EQ(!f.rules.allowed(server.url("/late"), "bot"), c.late_read) << c.why;
    EXPECT_LE(f.text.size(), c.most) << c.why;
    // A cut inside a line could leave "Disallow: /la", a shorter rule that blocks more than the
    // file meant.
    EXPECT_EQ(f.text.back(), '\n') << c.why << ": the text ends at a line break";
  }
}
