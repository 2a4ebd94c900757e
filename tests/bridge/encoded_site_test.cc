// A loopback site that tells the crawler one thing in markup browsers never
// see, crawled by the real engine host: pages declaring UTF-7 (by their meta
// and by their Content-Type) hide a robots noindex, a foreign canonical and
// a link in UTF-7; a UTF-7 sitemap hides an entry; a feed's document type
// gives every link a rel that would hide its entry's address. The crawl
// reads the pages as browsers show them: indexable, canonical to nothing,
// the hidden link not followed, the encoded entry not listed, and the
// feed's entry listed as written. The window's source search reads each
// stored page in the encoding the crawler read it in.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/sqlite.h"
#include "engine_process.h"
#include "fixture_server.h"
#include "utf7_markup.h"

namespace zelto::testing {
namespace {

using Json = nlohmann::json;

testkit::Answer typed(std::string body, std::string content_type) {
  testkit::Answer a = testkit::Answer::html(std::move(body));
  a.content_type = std::move(content_type);
  return a;
}

struct EncodedPage {
  const char* path;
  const char* declares;      // in the head
  const char* content_type;  // as the server sends it
};

constexpr EncodedPage kPages[] = {
    {"/meta", "<meta charset=\"utf-7\">", "text/html"},
    {"/equiv", "<meta http-equiv=Content-Type content=\"text/html; charset=UTF-7\">", "text/html"},
    {"/header", "", "text/html; charset=utf-7"},
};

// A feed whose document type gives every link rel="enclosure" (so that the
// entry's second link would pass for its address) and its entries many
// defaults of no use to anyone.
std::string defaulted_feed(const std::string& origin) {
  std::string dtd = "<!DOCTYPE feed [<!ATTLIST link rel CDATA \"enclosure\">";
  for (int i = 0; i < 2000; ++i) dtd += "<!ATTLIST entry d" + std::to_string(i) + " CDATA \"1\">";
  dtd += "]>";
  return "<?xml version=\"1.0\"?>" + dtd +
         "<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry><link href=\"" + origin +
         "/from-feed\"/><link rel=\"alternate\" href=\"" + origin +
         "/second-link\"/></entry></feed>";
}

TEST(EncodedSite, MarkupBrowsersShowAsTextTellsTheCrawlNothing) {
  testkit::FixtureServer server;
  const std::string origin = server.origin();
  std::string home = "<html><head><title>Tea house</title></head><body>";
  for (const EncodedPage& p : kPages) home += std::string("<a href='") + p.path + "'>page</a> ";
  server.answer("/", testkit::Answer::html(home + "</body></html>"));
  const std::string hidden = testkit::utf7_markup(
      "<meta name=robots content=noindex><link rel=canonical href=http://other.test/>"
      "<a href=/hidden>hidden</a>");
  for (const EncodedPage& p : kPages) {
    server.answer(
        p.path, typed(std::string("<html><head>") + p.declares + "<title>Shown to readers</title>" +
                          hidden + "</head><body><p>Tea.</p><a href='/'>Home</a></body></html>",
                      p.content_type));
  }
  server.answer("/hidden", testkit::Answer::html("<title>Hidden</title>"));
  server.answer("/from-map", testkit::Answer::html("<title>From the map</title>"));
  server.answer("/from-feed", testkit::Answer::html("<title>From the feed</title>"));
  server.answer("/robots.txt", typed("User-agent: *\nAllow: /\nSitemap: " + origin +
                                         "/utf7.xml\nSitemap: " + origin + "/feed.xml\n",
                                     "text/plain"));
  server.answer("/utf7.xml",
                typed("<?xml version=\"1.0\" encoding=\"UTF-7\"?>" +
                          testkit::utf7_markup(
                              "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">"
                              "<url><loc>" +
                              origin + "/from-map</loc></url></urlset>"),
                      "application/xml"));
  server.answer("/feed.xml", typed(defaulted_feed(origin), "application/atom+xml"));

  Engine engine;
  Answer a = engine.run({"crawl", server.url("/"), "--rps=100"});
  ASSERT_EQ(a.status, 0) << a.err << a.out;
  const Json result = Json::parse(a.out.substr(a.out.rfind("RESULT ") + 7));
  sql::Db db(engine.runs() / result["run"].get<std::string>() / "crawl.sqlite",
             {.read_only = true, .create = false});

  for (const EncodedPage& p : kPages) {
    auto row = db.query_one("SELECT status, robots, canonical FROM responses WHERE url=?",
                            {server.url(p.path)});
    ASSERT_TRUE(row) << p.path << " was not crawled";
    EXPECT_EQ((*row)[0].as_int(), 200) << p.path;
    EXPECT_EQ((*row)[1].as_text(), "") << p.path << ": a robots meta read from UTF-7";
    EXPECT_EQ((*row)[2].as_text(), "") << p.path << ": a canonical read from UTF-7";
    EXPECT_EQ(db.scalar("SELECT count(*) FROM links WHERE src=? AND dst=?",
                        {server.url(p.path), server.url("/hidden")})
                  .as_int(),
              0)
        << p.path << ": a link read from UTF-7";
  }
  EXPECT_TRUE(server.requests_to("/hidden").empty()) << "the hidden link was followed";
  EXPECT_EQ(db.scalar("SELECT count(*) FROM urls WHERE url=?", {server.url("/hidden")}).as_int(),
            0);

  ASSERT_FALSE(server.requests_to("/utf7.xml").empty()) << "the UTF-7 sitemap was never read";
  EXPECT_EQ(db.scalar("SELECT count(*) FROM sitemap_entries WHERE url=?", {server.url("/from-map")})
                .as_int(),
            0)
      << "an entry read from UTF-7";
  EXPECT_EQ(
      db.scalar("SELECT n_urls FROM sitemaps WHERE url=?", {server.url("/utf7.xml")}).as_int(), 0);

  EXPECT_EQ(db.scalar("SELECT count(*) FROM sitemap_entries WHERE sitemap=? AND url=?",
                      {server.url("/feed.xml"), server.url("/from-feed")})
                .as_int(),
            1)
      << "the feed's document type hid its entry's address";
  EXPECT_EQ(
      db.scalar("SELECT count(*) FROM sitemap_entries WHERE url=?", {server.url("/second-link")})
          .as_int(),
      0);
}

// What the source search extracts from each page of a crawl, as the window
// asks for it.
Json extracted(Engine& engine, const std::string& run, const Json& spec) {
  Answer a = engine.run({"source-search", run, "--spec", spec.dump()});
  EXPECT_EQ(a.status, 0) << a.err;
  Json by_url = Json::object();
  if (a.status != 0) return by_url;
  const Json found = Json::parse(a.out);
  for (const Json& hit : found["hits"]) by_url[hit["url"].get<std::string>()] = hit["values"];
  return by_url;
}

TEST(EncodedSite, TheSourceSearchReadsAPageInTheEncodingTheCrawlerRead) {
  testkit::FixtureServer server;
  server.answer("/", testkit::Answer::html("<html><head><title>Tea house</title></head><body>"
                                           "<a href='/utf7'>a</a> <a href='/cyrillic'>b</a>"
                                           "</body></html>"));
  server.answer("/utf7", typed("<html><head><meta charset=utf-7><title>Shown</title></head>"
                               "<body><h1>Shown</h1>" +
                                   testkit::utf7_markup("<a href=/hidden>hidden</a>") +
                                   "<a href=/shown>shown</a></body></html>",
                               "text/html"));
  // "Чай" in windows-1251, named by the Content-Type alone.
  server.answer(
      "/cyrillic",
      typed("<html><head><title>Tea</title></head><body><h1>\xD7\xE0\xE9</h1></body></html>",
            "text/html; charset=windows-1251"));
  Engine engine;
  Answer a = engine.run({"crawl", server.url("/"), "--rps=100"});
  ASSERT_EQ(a.status, 0) << a.err << a.out;
  const std::string run =
      Json::parse(a.out.substr(a.out.rfind("RESULT ") + 7))["run"].get<std::string>();

  const Json links = extracted(
      engine, run,
      {{"mode", "extract"}, {"kind", "xpath"}, {"expr", "//a"}, {"out", "attr"}, {"attr", "href"}});
  EXPECT_EQ(links.value(server.url("/utf7"), Json()), Json::array({"/shown"}))
      << "a link read from UTF-7";
  const Json headings =
      extracted(engine, run, {{"mode", "extract"}, {"kind", "css"}, {"expr", "h1"}});
  EXPECT_EQ(headings.value(server.url("/cyrillic"), Json()), Json::array({"\u0427\u0430\u0439"}));
  EXPECT_EQ(headings.value(server.url("/utf7"), Json()), Json::array({"Shown"}));
}

}  // namespace
}  // namespace zelto::testing
