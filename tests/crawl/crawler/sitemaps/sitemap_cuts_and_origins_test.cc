// Sitemaps from a hostile site: a file cut at the size cap keeps no address
// the cut went through, an index's sitemaps on other sites are recorded and
// never fetched, a sitemap on another port obeys that port's robots.txt, and
// the caps on sitemaps per index and addresses per sitemap are noted.
#include <gtest/gtest.h>

#include <filesystem>

#include "crawl/crawler/common/crawl_options.h"
#include "crawl/crawler/crawler.h"
#include "crawl/crawler/net/site_requests.h"
#include "fixture_server.h"
#include "hostile_sitemaps.h"

namespace zelto::crawl::test {
namespace {

using testkit::Answer;
using testkit::FixtureServer;

// Checks how the sitemap reader copes with sitemaps that are cut short, point to other origins or
// list too much. The first test calls without_cut_entry directly on small strings; the others
// serve sitemaps from loopback servers, set robots_txt in the store, lower limits in `tuning` and
// run read(). They then compare the stored entries, the error of a row, the notes said and the
// requests the servers saw. Since robots.txt comes from the store, a test must set it before
// read() to lead the reader to its sitemap.
Answer xml(std::string body) {
  Answer a = Answer::with_status(200, std::move(body));
  a.content_type = "application/xml";
  return a;
}

// Addresses go in unescaped, so callers must pass ones without characters that XML reserves, such
// as an ampersand.
std::string urlset(const std::vector<std::string>& locs) {
  std::string out = "<urlset>";
  for (const auto& l : locs) out += "<url><loc>" + l + "</loc></url>";
  return out + "</urlset>";
}

std::string index_of(const std::vector<std::string>& locs) {
  std::string out = "<sitemapindex>";
  for (const auto& l : locs) out += "<sitemap><loc>" + l + "</loc></sitemap>";
  return out + "</sitemapindex>";
}

TEST(SitemapCut, TheEntryTheCutWentThroughIsDropped) {
  // `kept` is the exact text expected back: the closing root tag is not added, so the result may
  // be an unfinished document.
  struct Case {
    const char* body;
    const char* kept;
    const char* why;
  };
  // What goes is the text from the start of the unfinished entry. In the first case the second
  // <url> never closes, so the text ends after the first </url>. In the third no entry is open at
  // the cut, so even the broken "</urls" stays. A text list has no closing tags, so a last line
  // without a line break counts as cut, even when it looks like a full address.
  const Case cases[] = {
      {"<urlset><url><loc>http://a.test/1</loc></url><url><loc>http://a.test/2",
       "<urlset><url><loc>http://a.test/1</loc></url>", "cut inside a loc"},
      {"<urlset><url><loc>http://a.test/1</loc></url><url><loc>http://a.test/2</loc></ur",
       "<urlset><url><loc>http://a.test/1</loc></url>", "cut inside the closing tag"},
      {"<urlset><url><loc>http://a.test/1</loc></url></urls",
       "<urlset><url><loc>http://a.test/1</loc></url></urls", "cut after the last entry"},
      {"<sm:urlset><sm:url><sm:loc>http://a.test/1</sm:loc></sm:url><sm:url><sm:loc>http://a",
       "<sm:urlset><sm:url><sm:loc>http://a.test/1</sm:loc></sm:url>", "prefixed names"},
      {"<sitemapindex><sitemap><loc>http://a.test/s1.xml</loc></sitemap><sitemap><loc>http:",
       "<sitemapindex><sitemap><loc>http://a.test/s1.xml</loc></sitemap>", "an index"},
      {"<feed><entry><link href='http://a.test/1'/></entry><entry><link href='http://a",
       "<feed><entry><link href='http://a.test/1'/></entry>", "an Atom feed"},
      {"<urlset><url><loc>http://a.test/1", "<urlset>", "the only entry was cut"},
      {"http://a.test/1\nhttp://a.test/2\nhttp://a.te", "http://a.test/1\nhttp://a.test/2\n",
       "a text list ends at its last line break"},
      {"http://a.test/1", "", "a text list of one cut line keeps nothing"},
  };
  for (const auto& c : cases) EXPECT_EQ(without_cut_entry(c.body), c.kept) << c.why;
}

class HostileSitemaps : public ::testing::Test {
 protected:
  // Identity, clock and options are shared by the whole process and are reset before each test, as
  // is the scratch folder, so that neither settings nor rows carry over.
  void SetUp() override {
    crawl_identity() = Identity{};
    crawl_identity().ua = user_agent_text();
    crawl_identity().host = "127.0.0.1";
    site_clock() = 0;
    OPTS = OPTS_DEFAULT;
    dir = std::filesystem::temp_directory_path() /
          ("zelto-hostile-sitemaps-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    st = std::make_unique<Store>(dir / "crawl.sqlite");
    // Waits are skipped and not recorded, as these tests do not check them.
    tuning.sleep = [](double) {};
    tuning.say = [this](std::string_view line) { said.emplace_back(line); };
  }
  void TearDown() override {
    // Closes the database before its folder is deleted.
    st.reset();
    std::filesystem::remove_all(dir);
  }
  // The empty braces pass no stop function, so these readings run to their end.
  void read() { read_sitemaps(*st, server.url("/"), 1000, {}, tuning); }
  // An empty result means a row without an error; "(no row)" keeps an address that was never
  // recorded from looking like a success.
  std::string error_of(const std::string& url) {
    auto r = st->db.query_one("SELECT error FROM sitemaps WHERE url=?", {url});
    return r ? (*r)[0].as_text() : "(no row)";
  }
  // Rows come back in the order they were inserted, so the comparisons also check the order in
  // which addresses were stored.
  std::vector<std::string> entries() {
    std::vector<std::string> out;
    st->db.each("SELECT url FROM sitemap_entries ORDER BY rowid", {}, [&](const sql::Row& r) {
      out.push_back(r[0].as_text());
      return true;
    });
    return out;
  }
  // Keeps the messages that begin with the note marker; other progress lines go through the same
  // hook and would upset an exact comparison.
  std::vector<std::string> notes() {
    std::vector<std::string> out;
    for (const auto& s : said)
      if (s.rfind("@NOTE\t", 0) == 0) out.push_back(s);
    return out;
  }

  FixtureServer server;
  std::filesystem::path dir;
  std::unique_ptr<Store> st;
  SitemapOptions tuning;
  std::vector<std::string> said;
};

// Each cut file of the test kit served whole, read with the cap at its mark.
TEST_F(HostileSitemaps, EveryCutFileKeepsOnlyItsWholeEntries) {
  int n = 0;
  for (const auto& c : testkit::cut_sitemaps()) {
    const auto served = testkit::served_cut(c, server.origin());
    // The cut position is marked in the test data. Without a mark the cap would be the largest
    // possible size, nothing would be cut and the case would test nothing.
    ASSERT_NE(served.cap, std::string::npos) << c.what << ": no cut marked";
    const std::string path = "/cut-" + std::to_string(n++);
    Answer a = Answer::with_status(200, served.body);
    a.content_type = c.content_type;
    server.answer(path, a);
    // Entries of the previous file must not mix with those of this one, since entries() returns
    // the whole table.
    st->db.execute("DELETE FROM sitemap_entries");
    st->setting("robots_txt", "Sitemap: " + server.url(path) + "\n");
    // The server sends the whole body; it is this cap that makes the cut, at the marked byte.
    tuning.max_bytes = served.cap;
    read();
    std::vector<std::string> want;
    for (const auto& p : c.kept) want.push_back(server.url(p));
    EXPECT_EQ(entries(), want) << c.what;
    EXPECT_EQ(error_of(server.url(path)), "") << c.what << ": a cut file is no error";
  }
}

TEST_F(HostileSitemaps, IndexChildrenOffTheSiteAreRecordedNotFetched) {
  FixtureServer elsewhere;  // "localhost" is another host than 127.0.0.1
  const std::string off = "http://localhost:" + std::to_string(elsewhere.port()) + "/s.xml";
  // Gives the other site something to find: had it been fetched, /joined would turn up among the
  // entries.
  elsewhere.answer("/s.xml", xml(urlset({"http://localhost/joined"})));
  st->setting("robots_txt", "Sitemap: " + server.url("/index.xml") + "\n");
  server.answer("/index.xml", xml(index_of({off, server.url("/own.xml")})));
  server.answer("/own.xml", xml(urlset({server.url("/a")})));
  read();
  EXPECT_TRUE(elsewhere.requests().empty());
  // The sitemap that was left out still has a row, with the reason as its error, so it can be told
  // from one that was never listed.
  EXPECT_EQ(error_of(off), OFF_SITE);
  EXPECT_EQ(error_of(server.url("/own.xml")), "");
  EXPECT_EQ(entries(), std::vector<std::string>{server.url("/a")});
}

TEST_F(HostileSitemaps, ASitemapOnAnotherPortObeysThatPortsRobotsTxt) {
  FixtureServer port2;  // the same host: the same site, another origin
  // Forbids one of the two sitemaps on this port and leaves the other open, so a reader that
  // ignored these rules, or refused the whole port, would fail.
  port2.answer("/robots.txt", Answer::with_status(200, "User-agent: *\nDisallow: /maps/\n"));
  port2.answer("/maps/s.xml", xml(urlset({port2.url("/p")})));
  port2.answer("/open/s.xml", xml(urlset({port2.url("/q")})));
  // The first origin allows everything, so the refusal below can come only from the rules of the
  // second port.
  st->setting("robots_txt", "User-agent: *\nAllow: /\nSitemap: " + server.url("/index.xml") + "\n");
  server.answer("/index.xml", xml(index_of({port2.url("/maps/s.xml"), port2.url("/open/s.xml")})));
  read();
  EXPECT_EQ(error_of(port2.url("/maps/s.xml")),
            "disallowed by robots.txt for ZeltoBot, not fetched");
  EXPECT_TRUE(port2.requests_to("/maps/s.xml").empty());
  // Two sitemaps on this origin and a single request for its robots.txt: the rules are kept after
  // the first look.
  EXPECT_EQ(port2.requests_to("/robots.txt").size(), 1u) << "read once for the origin";
  EXPECT_EQ(entries(), std::vector<std::string>{port2.url("/q")});
}

TEST_F(HostileSitemaps, CapsOnSitemapsPerIndexAndAddressesPerSitemapAreNoted) {
  // Both limits are below what is served: an index of 4 sitemaps against 2, and a sitemap of 5
  // addresses against 3.
  tuning.max_children = 2;
  tuning.max_urls = 3;
  std::vector<std::string> children, pages;
  for (int i = 0; i < 4; ++i) {
    children.push_back(server.url("/s" + std::to_string(i) + ".xml"));
    server.answer("/s" + std::to_string(i) + ".xml", xml(urlset({server.url("/one")})));
  }
  for (int i = 0; i < 5; ++i) pages.push_back(server.url("/p" + std::to_string(i)));
  server.answer("/big.xml", xml(urlset(pages)));
  st->setting("robots_txt", "Sitemap: " + server.url("/index.xml") +
                                "\nSitemap: " + server.url("/big.xml") + "\n");
  server.answer("/index.xml", xml(index_of(children)));
  read();
  // With a limit of 2 the reader takes the index in its listed order: s0 and s1 are within it, s2
  // and s3 are not asked for.
  EXPECT_EQ(server.requests_to("/s1.xml").size(), 1u);
  EXPECT_TRUE(server.requests_to("/s2.xml").empty());
  EXPECT_TRUE(server.requests_to("/s3.xml").empty());
  auto big = st->db.query_one("SELECT n_urls FROM sitemaps WHERE url=?", {server.url("/big.xml")});
  ASSERT_TRUE(big);
  // The row keeps the full count of 5 while 3 entries are stored, so n_urls must not be taken for
  // the number of entry rows.
  EXPECT_EQ((*big)[0].as_int(), 5) << "the count is of what the file lists";
  EXPECT_EQ(
      st->db
          .scalar("SELECT count(*) FROM sitemap_entries WHERE sitemap=?", {server.url("/big.xml")})
          .as_int(),
      3);
  // The whole list is compared, so an extra note would fail too. The order follows robots.txt,
  // which names the index before the big sitemap.
  EXPECT_EQ(notes(), (std::vector<std::string>{
                         "@NOTE\tsitemap\tThe sitemap index " + server.url("/index.xml") +
                             " lists 4 sitemaps; only the first 2 were read.",
                         "@NOTE\tsitemap\tThe sitemap " + server.url("/big.xml") +
                             " lists 5 addresses; only the first 3 were read."}));
}

}  // namespace
}  // namespace zelto::crawl::test
