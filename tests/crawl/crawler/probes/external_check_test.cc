// The external link check on fixture servers at 127.0.0.2 and 127.0.0.3,
// reached through a resolve table: no name ever goes to DNS.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>

#include "../../../folders/paths/scratch.h"
#include "crawl/crawler/crawler.h"
#include "crawl/crawler/net/external_check.h"
#include "fixture_server.h"
#include "inward_addresses.h"

namespace zelto::crawl::test {
namespace {

namespace fs = std::filesystem;
using testkit::Answer;
using testkit::FixtureServer;
using testkit::ServerOptions;

// A clock that moves only when the loop sleeps; servers read it to stamp
// the moment each request arrived.
struct FakeClock {
  // Atomic because the hooks handed to the fixture servers read it while the check may be moving
  // it.
  std::atomic<double> t{1000};
  http::Timing timing() {
    // Both functions keep a pointer to this clock, so it has to outlive the options they are put
    // in.
    return {[this] { return t.load(); },
            [this](double s) {
              // A wait of zero or less leaves the time as it is, so it never runs backwards. The
              // load and the store are two steps, which counts on one sleeper at a time.
              if (s > 0) t.store(t.load() + s);
            }};
  }
};

// Each test gets a fresh store, clock and name table. A test fills in links with link(), runs the
// check once through check(), then reads what was stored with row(). The table is looked up when a
// name is resolved, so a test may add names until it calls check().
class ExternalCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    // The identity is shared by the whole process, so whatever an earlier test put there is
    // cleared first.
    crawl_identity() = Identity{};
    crawl_identity().ua = user_agent_text();
    st = std::make_unique<Store>(dir.path() / "crawl.sqlite");
  }
  void link(const std::string& dst) {
    st->db.execute("INSERT INTO links(src,dst) VALUES(?,?)", {"http://127.0.0.1/", dst});
  }
  ExternalOptions options() {
    ExternalOptions o;
    o.timing = clock.timing();
    o.resolve = [this](const std::string& host) {
      auto it = table.find(host);
      // An unknown name throws instead of giving an empty list. The text ends up in the error
      // column, where the nowhere.test case looks for it.
      if (it == table.end())
        throw http::RequestError("ConnectError", "Name or service not known: " + host);
      return std::vector<std::string>{it->second};
    };
    return o;
  }
  // Runs the check and answers the lines it printed.
  std::vector<std::string> check(const std::string& root = "127.0.0.1",
                                 std::function<bool()> stop = {}) {
    ::testing::internal::CaptureStdout();
    check_external(*st, root, std::move(stop), options());
    std::string out = ::testing::internal::GetCapturedStdout();
    std::vector<std::string> lines;
    // Splits at line ends: "a\nb" and "a\nb\n" both give a and b. For a last line with no end,
    // find gives npos, and the huge length passed to substr just takes what is left.
    for (std::size_t at = 0; at < out.size();) {
      auto nl = out.find('\n', at);
      lines.push_back(out.substr(at, nl - at));
      at = nl == std::string::npos ? out.size() : nl + 1;
    }
    return lines;
  }
  struct Row {
    int status = 0;
    std::string final_url;
    int final_status = 0, hops = 0;
    std::string error, type;
  };
  Row row(const std::string& url) {
    auto r = st->db.query_one(
        "SELECT status, final_url, final_status, hops, error, content_type FROM external WHERE "
        "url=?",
        {url});
    // Sets the status alone and leaves the rest at their defaults. -1 means there is no row at
    // all, while 0 is what the check stores for an address that gave no answer.
    if (!r) return {-1};
    return {
        static_cast<int>((*r)[0].as_int()), (*r)[1].as_text(), static_cast<int>((*r)[2].as_int()),
        static_cast<int>((*r)[3].as_int()), (*r)[4].as_text(), (*r)[5].as_text()};
  }

  // Declared before the store so that it is destroyed after it: the database is closed before its
  // directory goes.
  zelto::testing::ScratchDir dir;
  std::unique_ptr<Store> st;
  FakeClock clock;
  std::map<std::string, std::string> table{{"a.test", "127.0.0.2"}, {"b.test", "127.0.0.3"}};
};

// What curl says of the same chain: "<redirects> <effective url>".
std::string curl_says(const std::string& url, int port) {
  // --resolve pins a.test to the fixture server, so curl needs no DNS either. With the body sent
  // to /dev/null, the -w text is all that is printed. The URL stands in single quotes for the
  // shell, so it must not hold one itself.
  std::string cmd = "curl -sI -L --max-redirs 10 --resolve a.test:" + std::to_string(port) +
                    ":127.0.0.2 -o /dev/null -w '%{num_redirects} %{url_effective}' '" + url + "'";
  // The exit status is dropped: curl ends with an error once the redirect limit is passed, as it
  // is from /c0, and its output is still what gets compared. If popen fails the result is empty
  // and the comparison fails.
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[512];
  while (p && std::fgets(buf, sizeof buf, p)) out += buf;
  if (p) pclose(p);
  return out;
}

TEST_F(ExternalCheck, ChainsLoopsAndRefusedHeadMatchCurl) {
  FixtureServer a(ServerOptions{.host = "127.0.0.2"});
  const std::string base = "http://a.test:" + std::to_string(a.port());
  // /c0 leads to /c1 and so on up to /c10, which leads to /c11. That is eleven redirects from /c0
  // and ten from /c1, one on each side of the limit.
  for (int i = 0; i < 11; ++i)
    a.answer("/c" + std::to_string(i), Answer::redirect("/c" + std::to_string(i + 1), 302));
  a.answer("/c11", Answer::html("<p>end</p>"));
  a.answer("/self", Answer::redirect("/self", 301));
  // One step of this loop has an absolute Location and the other a relative one, so both forms
  // have to be resolved to the same address before the loop can be noticed.
  a.answer("/x", Answer::redirect(base + "/y", 301));
  a.answer("/y", Answer::redirect("/x", 302));
  // The answers differ by method, so the page is found to work only if the check asks again with
  // GET after the refused HEAD.
  a.answer("HEAD", "/nohead", Answer::with_status(405));
  a.answer("GET", "/nohead", Answer::html("<p>ok</p>").header("Content-Type", "x"));
  a.answer("/typed", Answer::html("ok").header("X-Note", "1"));
  for (const char* p : {"/c1", "/c0", "/self", "/x", "/nohead"}) link(base + p);
  link("http://nowhere.test/page");
  // Same host as the root given to check(), so it is not external although the port differs.
  // Neither this link nor the mailto one gets a row.
  link("http://127.0.0.1:9/same-site-other-port");
  link("mailto:someone@a.test");

  check();

  // Ten redirects end at 200; eleven stop at the tenth target.
  for (const char* start : {"/c1", "/c0"}) {
    SCOPED_TRACE(start);
    Row r = row(base + start);
    std::string said = curl_says(base + start, a.port());
    // For /c0 both sides read "10 <base>/c10", for /c1 "10 <base>/c11".
    EXPECT_EQ(std::to_string(r.hops) + " " + r.final_url, said);
    // status keeps the first answer of the chain, final_status the last one.
    EXPECT_EQ(r.status, 302);
    EXPECT_EQ(r.error, "");
  }
  EXPECT_EQ(row(base + "/c1").final_status, 200);
  // /c10 is itself a redirect. Stopping there is not an error, so the 302 is the sign that the
  // chain was cut.
  EXPECT_EQ(row(base + "/c0").final_status, 302);

  Row self = row(base + "/self");
  EXPECT_EQ(self.hops, 1);
  EXPECT_EQ(self.final_url, base + "/self");
  EXPECT_EQ(self.error, "redirect loop");
  Row loop = row(base + "/x");
  // /x to /y is one hop and /y back to /x the second. The final status is the 302 of /y, not the
  // 301 of /x: the loop is seen from the target, without asking /x again.
  EXPECT_EQ(loop.hops, 2);
  EXPECT_EQ(loop.final_url, base + "/x");
  EXPECT_EQ(loop.final_status, 302);
  EXPECT_EQ(loop.error, "redirect loop");

  Row nohead = row(base + "/nohead");
  // The GET answer replaces the 405 in both columns, so a server that refuses HEAD does not look
  // like a broken link.
  EXPECT_EQ(nohead.status, 200);
  EXPECT_EQ(nohead.final_status, 200);
  auto gets = a.requests_to("/nohead");
  ASSERT_EQ(gets.size(), 2u);
  EXPECT_EQ(gets[0].method, "HEAD");
  EXPECT_EQ(gets[1].method, "GET");

  Row none = row("http://nowhere.test/page");
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.final_status, 0);
  EXPECT_EQ(none.final_url, "http://nowhere.test/page");
  EXPECT_NE(none.error.find("Name or service not known"), std::string::npos) << none.error;
  EXPECT_EQ(row("http://127.0.0.1:9/same-site-other-port").status, -1);
  // Eight links were stored: the five on a.test and the one on nowhere.test get rows, the other
  // two do not.
  EXPECT_EQ(st->db.scalar("SELECT count(*) FROM external").as_int(), 6);
  EXPECT_EQ(st->setting("external"), std::nullopt);  // the crawl writes that, not the check
}

TEST_F(ExternalCheck, OneHostsRequestsStartASecondApartOthersAtOnce) {
  std::mutex m;
  std::map<std::string, std::vector<double>> seen;
  // The host is captured by value because the returned hook outlives this call. The rest is
  // captured by reference, so the mutex and the map are declared before the servers that use them.
  auto stamp = [&](const std::string& host) {
    return [&, host](const testkit::RecordedRequest& r) {
      // Two servers may call their hooks at the same moment, and both write to one map.
      std::lock_guard lock(m);
      seen[host + r.path()].push_back(clock.t.load());
    };
  };
  FixtureServer a(ServerOptions{.host = "127.0.0.2", .before = stamp("a")});
  FixtureServer b(ServerOptions{.host = "127.0.0.3", .before = stamp("b")});
  a.answer("/1", Answer::html("one"));
  a.answer("/2", Answer::html("two"));
  b.answer("/1", Answer::html("one"));
  a.answer("HEAD", "/refuse", Answer::with_status(405));
  a.answer("GET", "/refuse", Answer::html("ok"));
  const std::string pa = "http://a.test:" + std::to_string(a.port());
  const std::string pb = "http://b.test:" + std::to_string(b.port());
  for (const std::string& u : {pa + "/1", pa + "/2", pa + "/refuse", pb + "/1"}) link(u);

  // Read before the check starts, as its waits move the clock.
  double t0 = clock.t.load();
  check();

  std::vector<double> a_times;
  for (const char* p : {"a/1", "a/2", "a/refuse"})
    for (double t : seen[p]) a_times.push_back(t);
  // The order in which the pages are asked is left open, so the times are sorted and just the gaps
  // are tested. The GET that follows a refused HEAD has to wait its second like any other request.
  std::sort(a_times.begin(), a_times.end());
  ASSERT_EQ(a_times.size(), 4u);  // two pages, then HEAD and GET of the refused one
  for (std::size_t i = 1; i < a_times.size(); ++i) EXPECT_GE(a_times[i] - a_times[i - 1], 1.0);
  EXPECT_EQ(a_times[0], t0);
  ASSERT_EQ(seen["b/1"].size(), 1u);
  EXPECT_EQ(seen["b/1"][0], t0);  // another host does not wait for a.test
}

TEST_F(ExternalCheck, ResumeCountsRowsOfBeforeAndPrintsTens) {
  FixtureServer a(ServerOptions{.host = "127.0.0.2"});
  const std::string base = "http://a.test:" + std::to_string(a.port());
  // Counting from 100 gives names of equal length, /p100 to /p142.
  auto url = [&](int i) { return base + "/p" + std::to_string(100 + i); };
  for (int i = 0; i < 43; ++i) {
    link(url(i));
    a.answer("/p" + std::to_string(100 + i), Answer::html("ok"));
  }
  for (int i = 0; i < 25; ++i)
    st->db.execute("INSERT INTO external(url,status) VALUES(?,200)", {url(i)});
  // No link points to this address. It is left out of the 25 counted as checked before, and the
  // check removes its row.
  st->db.execute("INSERT INTO external(url,status) VALUES('http://gone.test/',200)");
  // Each request a second apart on one host: the fake clock skips the waits.
  auto lines = check();
  std::vector<std::string> ext;
  for (const auto& l : lines)
    if (l.rfind("@EXT\t", 0) == 0) ext.push_back(l);
  EXPECT_EQ(lines.front(),
            "  checking the 43 addresses this site links to on other sites (25 checked before)");
  // The count opens at 25, the rows already there, then shows at each full ten and at the end.
  // Eighteen requests pass a second apart on the fake clock without extra lines, so the
  // once-a-second count does not go by that clock.
  EXPECT_EQ(ext, (std::vector<std::string>{"@EXT\t25\t43", "@EXT\t30\t43", "@EXT\t40\t43",
                                           "@EXT\t43\t43"}));
  EXPECT_EQ(lines.back(), "  external links: 43 addresses checked");
  // 43 addresses less the 25 with a row already.
  EXPECT_EQ(a.requests().size(), 18u);
  EXPECT_EQ(row("http://gone.test/").status, -1);
}

// Slow addresses do not keep the count still until the last one: it is
// told again once a second has passed, not only every tenth address.
TEST_F(ExternalCheck, SlowAddressesAreCountedAsTheyEnd) {
  FixtureServer a(ServerOptions{.host = "127.0.0.2"});
  const std::string base = "http://a.test:" + std::to_string(a.port());
  for (int i = 0; i < 3; ++i) {
    link(base + "/slow" + std::to_string(i));
    Answer slow = Answer::html("ok");
    // Just over the second after which the count is told again, so a line is due before the last
    // address ends.
    slow.delay = 1.1;
    a.answer("/slow" + std::to_string(i), slow);
  }
  std::vector<std::string> ext;
  for (const auto& l : check())
    if (l.rfind("@EXT\t", 0) == 0) ext.push_back(l);
  // An assertion that ends the test, because ext[1] is read below. At the least there is the
  // opening 0, one count on the way and the closing 3.
  ASSERT_GE(ext.size(), 3u) << ::testing::PrintToString(ext);
  EXPECT_EQ(ext.front(), "@EXT\t0\t3");
  EXPECT_EQ(ext.back(), "@EXT\t3\t3");
  EXPECT_EQ(ext[1].rfind("@EXT\t", 0), 0u);
  EXPECT_NE(ext[1], "@EXT\t3\t3") << "the count moved only at the end";
}

TEST_F(ExternalCheck, InwardTargetsOfAnOutwardSiteAreNotAsked) {
  FixtureServer a(ServerOptions{.host = "127.0.0.2"});
  table["site.test"] = "203.0.113.9";
  link("http://a.test:" + std::to_string(a.port()) + "/inside");
  // A bare address, so it is judged without the table.
  link("http://10.1.2.3/admin");
  check("site.test");
  EXPECT_TRUE(a.requests().empty());
  Row r = row("http://a.test:" + std::to_string(a.port()) + "/inside");
  // The refusal is still stored as a row, with the name and the address it resolved to in the
  // error.
  EXPECT_EQ(r.error.rfind("NotAsked: a.test resolves to 127.0.0.2", 0), 0u) << r.error;
  EXPECT_EQ(row("http://10.1.2.3/admin").error.rfind("NotAsked: ", 0), 0u);

  for (const char* in : {"127.0.0.1", "10.0.0.1", "172.16.5.4", "192.168.1.1", "169.254.0.9", "::1",
                         "fe80::1", "fd00::5", "::ffff:10.0.0.1"})
    EXPECT_TRUE(inward_address(in)) << in;
  for (const char* out : {"203.0.113.9", "8.8.8.8", "172.32.0.1", "2001:db8::1"})
    EXPECT_FALSE(inward_address(out)) << out;
}

TEST(InwardAddress, EachRangeEndsAtItsEdges) {
  // An empty kind in the table marks an address that is not inward.
  for (const auto& [a, kind] : testkit::INWARD_EDGES)
    EXPECT_EQ(inward_address(std::string(a)), !kind.empty()) << a;
}

// The resolve table tests and the demo use, so no name they link to is
// put to a resolver: a listed name answers from the table (any case), "none"
// fails as an unknown name does, and an unlisted name goes to the system.
TEST(ExternalResolveTable, ListedNamesNeverReachTheResolver) {
  // Entries are parted by spaces or tabs and the addresses in one by commas. A name ends at its
  // first colon, since fd00::1 has colons of its own. The word "bad" has no colon and must not
  // spoil the entries before it.
  ASSERT_EQ(
      setenv("ZELTO_EXTERNAL_RESOLVE", " Gone.Example:none\ttwo.example:10.0.0.1,fd00::1 bad ", 1),
      0);
  try {
    table_resolve("gone.example");
    ADD_FAILURE() << "a name listed as none resolved";
  } catch (const http::RequestError& e) {
    EXPECT_EQ(std::string(e.kind()), "ConnectError");
    // The message carries the name as it was asked, not as the table spells it.
    EXPECT_NE(std::string(e.what()).find("Name or service not known: gone.example"),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(table_resolve("TWO.example"), (std::vector<std::string>{"10.0.0.1", "fd00::1"}));
  const std::vector<std::string> local = table_resolve("localhost");  // from /etc/hosts
  ASSERT_FALSE(local.empty());
  EXPECT_TRUE(inward_address(local.front())) << local.front();
}

TEST_F(ExternalCheck, AStopLeavesTheRestForResume) {
  FixtureServer a(ServerOptions{.host = "127.0.0.2"});
  const std::string base = "http://a.test:" + std::to_string(a.port());
  for (int i = 0; i < 5; ++i) link(base + "/s" + std::to_string(i));
  int asked = 0;
  // Answers false three times and true from the fourth call on. How many addresses are done by
  // then depends on how often the check asks, so the test requires fewer than five and builds the
  // expected lines from the stored rows.
  auto lines = check("127.0.0.1", [&] { return ++asked > 3; });
  long long rows = st->db.scalar("SELECT count(*) FROM external").as_int();
  EXPECT_LT(rows, 5);
  // A stopped run ends with the sentence and then the count line, whereas a finished one ends with
  // its sentence.
  EXPECT_EQ(lines[lines.size() - 2], "  external links: stopped after " + std::to_string(rows) +
                                         " of 5 addresses; Resume checks the rest");
  EXPECT_EQ(lines.back(), "@EXT\t" + std::to_string(rows) + "\t5");
}

}  // namespace
}  // namespace zelto::crawl::test
