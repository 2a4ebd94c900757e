// The sitemap phase against a loopback site: discovery, indexes, gzip
// copies, retries, the caps and the rows it stores.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>

#include "crawl/crawler/common/crawl_options.h"
#include "crawl/crawler/crawler.h"
#include "crawl/crawler/net/site_requests.h"
#include "crawl/crawler/sitemaps/sitemap_listed.h"
#include "fixture_server.h"

namespace zelto::crawl::test {
namespace {

using testkit::Answer;
using testkit::FixtureServer;
using testkit::ServerOptions;

// Runs the sitemap reader against a loopback HTTP server and checks what it stores, says and
// requests. A test scripts the server's answers, supplies robots.txt through the store's
// robots_txt setting or as a served file, adjusts caps and tries in `tuning`, and then calls
// read(), which goes through read_sitemaps. row() and count() look at the resulting tables, while
// `said` and `slept` hold the messages and the waits. Answers and settings must be in place before
// read(), since the reading happens inside that call. Two tests call sitemap_urls directly: one
// for the page sets it hands out, one for a stop that comes from another thread.
std::string data(const std::string& name) {
  std::ifstream in(std::string(ZELTO_TEST_DATA) + "/data/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The port of the loopback server is not known until it runs, so the data files carry a
// placeholder host that is swapped here. Sizes expected in a test must be taken after this swap,
// because the origin differs in length from the placeholder.
std::string on(const FixtureServer& server, std::string text) {
  const std::string from = "http://www.example.com";
  // The search starts again at the front after each swap; it ends because the server's origin does
  // not contain the placeholder.
  for (std::size_t at; (at = text.find(from)) != std::string::npos;)
    text.replace(at, from.size(), server.origin());
  return text;
}

Answer file(std::string body, std::string type = "application/xml") {
  Answer a = Answer::with_status(200, std::move(body));
  a.content_type = std::move(type);
  return a;
}

class SitemapPhaseTest : public ::testing::Test {
 protected:
  // Identity, clock and options are process-wide, so they are put back to a known state before the
  // store opens; otherwise one test's settings would reach the next.
  void SetUp() override {
    crawl_identity() = Identity{};
    crawl_identity().ua = user_agent_text();
    crawl_identity().host = "127.0.0.1";
    site_clock() = 0;
    OPTS = OPTS_DEFAULT;
    // Process id and test name together keep parallel runs apart; the folder is still removed
    // first, in case an earlier process with the same id left one behind.
    dir = std::filesystem::temp_directory_path() /
          ("zelto-sitemaps-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    st = std::make_unique<Store>(dir / "crawl.sqlite");
    // Waits are added up instead of slept, so retry tests finish quickly and can still check how
    // long the reader meant to wait.
    tuning.sleep = [this](double s) { slept += s; };
    tuning.say = [this](std::string_view line) { said.emplace_back(line); };
  }
  void TearDown() override {
    // The store goes first, so that the database is closed before its folder is deleted.
    st.reset();
    std::filesystem::remove_all(dir);
    // A test may have put a secret header into the shared identity; it must not outlive that test.
    crawl_identity() = Identity{};
    crawl_identity().ua = user_agent_text();
  }
  SitemapPhase read() { return read_sitemaps(*st, server.url("/"), 100, stop, tuning); }
  // One row of `sitemaps` as "status|size|kind|n_urls|error|source".
  std::string row(const std::string& url) {
    // NULL is spelled out so that it differs from an empty text: "404|0||0|status 404|guessed" has
    // an empty kind, not a null one. An address without a row gives "(no row)", which makes the
    // comparison fail with a readable message.
    auto r = st->db.query_one(
        "SELECT status,size,kind,n_urls,error,source FROM sitemaps WHERE url=?", {url});
    if (!r) return "(no row)";
    std::string out;
    for (std::size_t i = 0; i < r->size(); ++i)
      out += (i ? "|" : "") + ((*r)[i].is_null() ? "NULL" : (*r)[i].as_text());
    return out;
  }
  std::int64_t count(const std::string& sql) { return st->db.scalar(sql).as_int(); }

  FixtureServer server;
  std::filesystem::path dir;
  std::unique_ptr<Store> st;
  SitemapOptions tuning;
  // Left empty unless a test sets it, so by default the reading has no stop to ask.
  std::function<bool()> stop;
  double slept = 0;
  std::vector<std::string> said;
};

// robots.txt names the index; the index lists a gzip copy and a plain file
// (both named .xml.gz: gzip is told by its magic bytes, not the name).
TEST_F(SitemapPhaseTest, IndexWithGzipCopyIntoRows) {
  std::string urlset = on(server, data("urlset_example.xml"));
  server.answer("/robots.txt",
                Answer::with_status(200, "User-agent: *\nAllow: /\nSitemap: " +
                                             server.url("/sitemap_index.xml") + "\n"));
  server.answer("/sitemap_index.xml", file(on(server, data("index_example.xml"))));
  server.answer("/sitemap1.xml.gz", file(testkit::gzip_compress(urlset), "application/x-gzip"));
  // Served uncompressed in spite of its name, with the same content as the first file, so both
  // rows must come out with equal size, kind and count.
  server.answer("/sitemap2.xml.gz", file(urlset));

  SitemapPhase phase = read();
  // The index counts as a file, giving 1 + 2 = 3. Both children list the same five addresses, so
  // `urls` is 5 distinct ones, while sitemap_entries below has a row per file and address: 2 x 5 =
  // 10.
  EXPECT_EQ(phase.files, 3);
  EXPECT_EQ(phase.urls, 5);
  EXPECT_FALSE(phase.halted);
  const std::string index = server.url("/sitemap_index.xml");
  const std::string size = std::to_string(urlset.size());
  EXPECT_EQ(row(index), "200|" + std::to_string(on(server, data("index_example.xml")).size()) +
                            "|index|2||robots.txt");
  EXPECT_EQ(row(server.url("/sitemap1.xml.gz")), "200|" + size + "|urlset|5||" + index)
      << "a gzip file's size is its content's";
  EXPECT_EQ(row(server.url("/sitemap2.xml.gz")), "200|" + size + "|urlset|5||" + index);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sitemap_entries"), 10) << "an index adds no entries";
  // XML needs the ampersand of this address escaped, so a match on the plain form shows that the
  // stored address is decoded.
  EXPECT_EQ(count("SELECT COUNT(*) FROM sitemap_entries WHERE sitemap='" +
                  server.url("/sitemap1.xml.gz") + "' AND url='" +
                  server.url("/catalog?item=12&desc=vacation_hawaii") + "'"),
            1);
  // Four of the five entries carry a date, and they are stored for both files: 2 x 4 = 8.
  EXPECT_EQ(count("SELECT COUNT(*) FROM sitemap_lastmod"), 8);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sitemap_lastmod WHERE url='" + server.url("/") +
                  "' AND lastmod='2005-01-01'"),
            2);
  EXPECT_TRUE(server.requests_to("/sitemap.xml").empty()) << "robots.txt named a sitemap";
  // Ten entry rows must come out as five addresses here, so the listing joins what the two files
  // repeat.
  std::vector<std::string> listed;
  each_sitemap_listed(*st, [&](std::string u) { listed.push_back(std::move(u)); });
  EXPECT_EQ(listed.size(), 5u);
  EXPECT_FALSE(st->db.in_transaction()) << "the phase commits";
}

TEST_F(SitemapPhaseTest, GuessedLocationsAndFallbacksWhenRobotsNamesNone) {
  // A stored robots.txt stands in for a request. It names no sitemap, which is what sends the
  // reader to the guessed locations, and its Disallow line is what rules out the second fallback
  // below.
  st->setting("robots_txt", "User-agent: *\nDisallow: /private/\n");
  server.answer("/sitemap.xml", file("http://127.0.0.1/a\n", "text/plain"));
  server.answer("/maps/extra.xml", file("<urlset/>"));
  tuning.fallbacks = {"/maps/extra.xml", "/private/map.xml"};
  tuning.added = {server.url("/added.xml")};
  server.answer("/added.xml", file(""));
  read();
  // A file without content is its own kind, "empty", and not an error.
  EXPECT_EQ(row(server.url("/added.xml")), "200|0|empty|0||added");
  // The test scripts no answer for this address, so the server's 404 is what gets recorded.
  EXPECT_EQ(row(server.url("/sitemap_index.xml")), "404|0||0|status 404|guessed");
  EXPECT_EQ(row(server.url("/sitemap.xml")), "200|19|text|1||guessed");
  EXPECT_EQ(row(server.url("/maps/extra.xml")), "200|9|urlset|0||guessed");
  // Status 0 means that no answer was received; here no request was made at all, which the request
  // check further down confirms.
  EXPECT_EQ(row(server.url("/private/map.xml")),
            "0|0||0|disallowed by robots.txt for ZeltoBot, not fetched|guessed");
  EXPECT_TRUE(server.requests_to("/private/map.xml").empty());
  EXPECT_TRUE(server.requests_to("/robots.txt").empty()) << "the stored robots.txt is used";
}

TEST_F(SitemapPhaseTest, PassingFailuresAreRetriedWithANote) {
  st->setting("robots_txt", "Sitemap: " + server.url("/busy.xml") + "\nSitemap: " +
                                server.url("/down.xml") + "\nSitemap: " + server.url("/wall.xml") +
                                "\nSitemap: " + server.url("/bad.xml.gz") + "\n");
  // The first answer asks for a wait of 5 s and the second is good, so this sitemap needs one
  // retry and ends as a normal row.
  server.answer_sequence("/busy.xml", {Answer::with_status(503).header("Retry-After", "5"),
                                       file(on(server, data("urlset_example.xml")))});
  server.answer("/down.xml", Answer::with_status(500));
  // A page titled like this arrives with status 200, so the status alone would pass it. The reader
  // has to look at the content, and treats it as a failure that may pass.
  server.answer("/wall.xml", Answer::html("<html><title>Just a moment...</title></html>"));
  std::string broken = testkit::gzip_compress("<urlset/>");
  // Twelve bytes are just past gzip's fixed ten-byte header: the file is recognised as gzip but
  // its data breaks off. The error names no tries, unlike those of the two sitemaps before it.
  server.answer("/bad.xml.gz", file(broken.substr(0, 12), "application/gzip"));
  read();
  EXPECT_EQ(row(server.url("/busy.xml")).substr(0, 4), "200|");
  EXPECT_EQ(row(server.url("/down.xml")), "500|0||0|status 500 after 3 tries|robots.txt");
  EXPECT_EQ(row(server.url("/wall.xml")),
            "200|44||0|an HTML page titled \u201cJust a moment...\u201d (text/html; "
            "charset=utf-8, 44 bytes) instead of a sitemap, 3 tries|robots.txt");
  EXPECT_EQ(row(server.url("/bad.xml.gz")),
            "200|12||0|not a readable gzip file: the data ends too early|robots.txt");
  ASSERT_FALSE(said.empty());
  // This relies on busy.xml being named first in robots.txt, as its retry is then the first thing
  // said.
  EXPECT_EQ(said[0], "  Sitemap " + server.url("/busy.xml") +
                         ": status 503; trying again in 5 s (try 2 of 3)");
  // Three tries have two gaps. The sum is the 5 s from Retry-After, then 2 and 6 for down.xml and
  // 2 and 6 for wall.xml: at least 21 s of recorded waits.
  EXPECT_GE(slept, 5 + 2 + 6 + 2 + 6);
}

// The reason a sitemap could not be read, as the window reads it: the
// number of tries in the singular for one, and a reason that is itself "no
// response …" said once.
TEST_F(SitemapPhaseTest, WhyASitemapWasNotReadIsSaidOnceWithItsTriesCounted) {
  // Far below the 5 s delay of slow.xml, so that request times out while the others have time to
  // answer.
  tuning.timeout = 0.3;
  server.answer("/reset.xml", Answer::dropped(testkit::Drop::Reset));
  Answer slow = file("<urlset/>");
  slow.delay = 5;
  server.answer("/slow.xml", slow);
  server.answer("/busy.xml", Answer::with_status(503));
  server.answer("/wall.xml", Answer::html("<title>Home</title>"));
  // The part shared by the HTML cases, placed between the status and the tries.
  // "<title>Home</title>" is 7 + 4 + 8 = 19 bytes.
  const std::string html =
      "|19||0|an HTML page titled \u201cHome\u201d (text/html; charset=utf-8, "
      "19 bytes) instead of a sitemap, ";
  struct Case {
    const char* path;
    int tries;
    std::string robots;  // empty: robots.txt names the path
    std::string row;
  };
  const std::vector<Case> cases = {
      {"/reset.xml", 3, "", "0|0||0|no response (the connection failed) after 3 tries|robots.txt"},
      {"/reset.xml", 1, "", "0|0||0|no response (the connection failed) after 1 try|robots.txt"},
      {"/slow.xml", 1, "", "0|0||0|no response before the timeout after 1 try|robots.txt"},
      {"/busy.xml", 1, "", "503|0||0|status 503 after 1 try|robots.txt"},
      {"/busy.xml", 2, "", "503|0||0|status 503 after 2 tries|robots.txt"},
      {"/wall.xml", 1, "", "200" + html + "1 try|robots.txt"},
      {"/wall.xml", 3, "", "200" + html + "3 tries|robots.txt"},
      // A guessed address is asked for once.
      {"/sitemap.xml", 3, "User-agent: *\n", "200" + html + "1 try|guessed"},
  };
  server.answer("/sitemap.xml", Answer::html("<title>Home</title>"));
  for (const auto& c : cases) {
    // Cases share addresses, so tries and robots.txt are set anew before each reading, and the row
    // compared is the one that reading wrote. With /busy.xml, for example, 1 gives "after 1 try"
    // and 2 gives "after 2 tries".
    tuning.tries = c.tries;
    st->setting("robots_txt",
                c.robots.empty() ? "Sitemap: " + server.url(c.path) + "\n" : c.robots);
    read();
    EXPECT_EQ(row(server.url(c.path)), c.row) << c.path << " asked " << c.tries << " times";
  }
}

// A urlset past the cap (lowered here to 64 KiB): reading stops at the cap,
// the cut is no error, and the entries before the cut are kept.
TEST_F(SitemapPhaseTest, HugeSitemapIsCutAtTheCap) {
  // 64 << 10 is 65,536 bytes, and the body below grows to at least 102,400, so the cut falls well
  // inside the list of entries.
  tuning.max_bytes = 64 << 10;
  std::string body = "<?xml version=\"1.0\"?>\n<urlset>\n";
  for (long i = 0; body.size() < (100u << 10); ++i)
    body += "<url><loc>" + server.url("/page/") + std::to_string(i) + "</loc></url>\n";
  body += "</urlset>\n";
  // Whole entries before the cut; the one the cut splits has its address
  // when its closing </loc> came before the cut.
  std::string kept = body.substr(0, tuning.max_bytes);
  long long whole = 0;
  for (std::size_t at = 0; (at = kept.find("</loc>", at)) != std::string::npos; ++at) ++whole;
  st->setting("robots_txt", "Sitemap: " + server.url("/huge.xml") +
                                "\nSitemap: " + server.url("/huge.xml.gz") + "\n");
  server.answer("/huge.xml", file(body));
  server.answer("/huge.xml.gz", file(testkit::gzip_compress(body), "application/gzip"));
  read();
  for (const char* path : {"/huge.xml", "/huge.xml.gz"}) {
    auto r = st->db.query_one("SELECT size, kind, error, n_urls FROM sitemaps WHERE url=?",
                              {server.url(path)});
    ASSERT_TRUE(r) << path;
    // Both forms must report exactly 65,536, which shows that the cap is applied to the unpacked
    // content of the gzip copy and not to its much smaller transfer.
    EXPECT_EQ((*r)[0].as_int(), 64 << 10) << path;
    EXPECT_EQ((*r)[1].as_text(), "urlset") << path;
    EXPECT_EQ((*r)[2].as_text(), "") << path;
    EXPECT_EQ((*r)[3].as_int(), whole) << path;
  }
}

// Sitemap lists a site can make as large as it likes: each is read up to its
// cap, and the user is told where the reading stopped.
TEST_F(SitemapPhaseTest, OverlongListsAreReadToTheirCapWithANote) {
  // One small limit for each case: eight sitemaps named against 3 allowed, and a file of over
  // 8,192 bytes against 4,096.
  tuning.max_children = 3;
  tuning.max_bytes = 4 << 10;
  std::string big = "<urlset>";
  while (big.size() < (8u << 10)) big += "<url><loc>" + server.url("/p") + "</loc></url>";
  big += "</urlset>";
  server.answer("/big.xml", file(big));
  struct Case {
    std::string robots;
    std::size_t asked;  // sitemap files requested
    std::string note;   // a note that must be said
    const char* what;
  };
  std::string many;
  // None of these has a scripted answer. A 404 is enough, because the case counts requests and not
  // sitemaps that could be read.
  for (int i = 0; i < 8; ++i) many += "Sitemap: " + server.url("/m" + std::to_string(i)) + "\n";
  const std::vector<Case> cases = {
      {many, 3, "names 8 sitemaps; only the first 3 were read", "robots.txt naming 8 sitemaps"},
      {"Sitemap: " + server.url("/big.xml") + "\n", 1,
       "is larger than 4,095 bytes; only the addresses within its first", "a sitemap over the cap"},
  };
  for (const auto& c : cases) {
    // Requests and messages pile up across readings, so both are emptied or the second case would
    // count those of the first.
    server.clear_requests();
    said.clear();
    st->setting("robots_txt", c.robots);
    read();
    std::size_t asked = 0;
    // Counts requests, not distinct addresses: a retried sitemap would raise the number, so 3 also
    // shows that a 404 is asked for once.
    for (const auto& r : server.requests()) asked += r.target != "/robots.txt";
    EXPECT_EQ(asked, c.asked) << c.what;
    bool noted = false;
    for (const auto& line : said) noted = noted || line.find(c.note) != std::string::npos;
    EXPECT_TRUE(noted) << c.what << ": no note saying \"" << c.note << "\"";
  }
}

TEST_F(SitemapPhaseTest, RedirectToAnotherHostLeavesTheAllowListHeaderBehind) {
  FixtureServer other;
  crawl_identity().secret = {{"X-Allow-Crawler", "s3cret"}};
  const std::string there = "http://localhost:" + std::to_string(other.port()) + "/map.xml";
  st->setting("robots_txt", "Sitemap: " + server.url("/map.xml") + "\n");
  server.answer("/map.xml", Answer::redirect(there, 301));
  other.answer("/map.xml", file("<urlset><url><loc>http://x.test/</loc></url></urlset>"));
  read();
  // Must be an ASSERT: the next line indexes the first request, which would be out of range if
  // none came.
  ASSERT_EQ(server.requests_to("/map.xml").size(), 1u);
  EXPECT_EQ(server.requests_to("/map.xml")[0].header("X-Allow-Crawler"), "s3cret");
  ASSERT_EQ(other.requests_to("/map.xml").size(), 1u);
  EXPECT_EQ(other.requests_to("/map.xml")[0].header("X-Allow-Crawler"), "");
  EXPECT_EQ(other.requests_to("/map.xml")[0].header("Accept"), ACCEPT_XML);
  // The row stays under the address robots.txt named, with the status and size of what the
  // redirect led to: 200 and 53 bytes.
  EXPECT_EQ(row(server.url("/map.xml")), "200|53|urlset|1||robots.txt");
}

TEST_F(SitemapPhaseTest, StopWhileReadingIsNoted) {
  st->setting("robots_txt", "Sitemap: " + server.url("/a.xml") + "\n");
  server.answer("/a.xml", file("<urlset/>"));
  // A row left from an earlier crawl; it has to be gone even though this reading stops before it
  // fetches anything.
  st->db.execute("INSERT INTO sitemaps(url) VALUES('http://old.test/')");
  // True from the first time it is asked, so the halt comes ahead of any request, as the empty
  // request list below confirms.
  stop = [] { return true; };
  SitemapPhase phase = read();
  EXPECT_TRUE(phase.halted);
  EXPECT_EQ(st->setting("sitemaps_not_read"),
            "the crawl was stopped by the user while its sitemaps were read");
  EXPECT_EQ(count("SELECT COUNT(*) FROM sitemaps"), 0) << "earlier rows are cleared";
  EXPECT_TRUE(server.requests().empty());
}

// A stop while a sitemap answers slowly ends that request at once: the
// reading halts without waiting for the request's timeout (set here far
// beyond the test's own bound, so a reading that waits for it fails).
// Before, the stop waited for the timeout, half a minute by default.
TEST(SitemapStop, AStopEndsASlowSitemapRequestAtOnce) {
  // Declared before the server, so that they outlive it: its handler uses them from another
  // thread.
  std::mutex mu;
  std::condition_variable cv;
  bool arrived = false, released = false;
  ServerOptions held;
  // Holds back the answer to /slow.xml until `released` is set, after telling the test that the
  // request has arrived. Other paths pass straight through.
  held.before = [&](const testkit::RecordedRequest& r) {
    if (r.path() != "/slow.xml") return;
    std::unique_lock lock(mu);
    arrived = true;
    cv.notify_all();
    cv.wait(lock, [&] { return released; });
  };
  FixtureServer slow(held);
  slow.answer("/slow.xml", file("<urlset/>"));
  // Written by the test's thread and read by the reading thread, hence atomic.
  std::atomic<bool> stopped{false};
  SitemapOptions o;
  o.start = slow.url("/");
  o.robots_txt = "Sitemap: " + slow.url("/slow.xml") + "\n";
  o.timeout = 3600;
  o.sleep = [](double) {};
  o.stop = [&] { return stopped.load(); };
  // The task turns the outcome into a value: true if the reading ended by throwing Halted, false
  // if it returned normally.
  auto reading = std::async(std::launch::async, [&] {
    try {
      sitemap_urls(o, [](const std::set<std::string>&) {});
    } catch (const Halted&) {
      return true;
    }
    return false;
  });
  {
    // The stop must come while the request is in flight. Setting it before the arrival could halt
    // the reading before it asks, and the test would then prove nothing about a slow answer.
    std::unique_lock lock(mu);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(120), [&] { return arrived; }))
        << "the sitemap was never asked for";
  }
  stopped = true;
  const bool ended = reading.wait_for(std::chrono::seconds(120)) == std::future_status::ready;
  {
    // Released whatever the outcome and before the ASSERT below, which may leave the function: the
    // handler would otherwise wait forever, and the future's destructor blocks until the task is
    // done.
    std::lock_guard lock(mu);
    released = true;
    cv.notify_all();
  }
  ASSERT_TRUE(ended) << "the reading still waited for the slow sitemap two minutes after the stop";
  EXPECT_TRUE(reading.get()) << "the reading ended as if it had not been stopped";
}

TEST_F(SitemapPhaseTest, SitemapUrlsYieldsPagesPerFile) {
  server.answer("/robots.txt", Answer::with_status(200, "Sitemap: " + server.url("/s.xml") + "\n"));
  server.answer("/s.xml", file("<urlset><url><loc>" + server.url("/b#frag") +
                               "</loc></url>"
                               "<url><loc>" +
                               server.url("/a") +
                               "</loc></url>"
                               "<url><loc>" +
                               server.url("/logo.png") +
                               "</loc></url>"
                               "<url><loc>mailto:x@y.z</loc></url></urlset>"));
  // A copy of the fixture's options, so that the recorded waits and messages still apply;
  // robots.txt is left unset and therefore comes from the server.
  SitemapOptions o = tuning;
  o.start = server.url("/");
  std::vector<std::set<std::string>> got;
  sitemap_urls(o, [&](const std::set<std::string>& pages) { got.push_back(pages); });
  // One sitemap gives one call. Of its four addresses two remain: /b without its fragment, and /a;
  // the image and the mailto address are not pages.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], (std::set<std::string>{server.url("/a"), server.url("/b")}));
}

}  // namespace
}  // namespace zelto::crawl::test
