// The product feed source over real crawl databases, with feeds from files
// and from a server on 127.0.0.1.
#include <gtest/gtest.h>

#include "core/files.h"
#include "fixture_server.h"
#include "google_standin_process.h"
#include "largest_xml_block.h"
#include "scratch_folder.h"
#include "sources/client/source_store.h"
#include "sources/feed/feed.h"

namespace zelto::feed {
namespace {

namespace fs = std::filesystem;
using testkit::Answer;
using testkit::FixtureServer;

// Drives the feed importer against a SQLite file in a folder named after the test and compares
// what it leaves in source_rows and in the source_feed setting. SetUp prepares the folder, the
// endpoints and the tables; run calls feed() with a parsed --feed option, and rows and status read
// back what was stored. Tests write their own feeds with file or serve them from a FixtureServer.
// The database lives for the whole test, so a second run in the same test is seen against the rows
// of the first.
class Feed : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testkit::scratch_folder("feed",
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    testkit::loopback_only_endpoints();
    db_ = std::make_unique<sql::Db>(dir_ / "crawl.sqlite");
    // status reads from this table, so it has to exist before the first run; the source tables
    // come from the program's own SCHEMA and follow its changes.
    db_->script("CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT);");
    db_->script(sources::SCHEMA);
  }
  // The name matters as well as the text, because a successful read puts it in the status, as in
  // "export.csv: 2 products". A name may be written again, as DelimitedExports does for each of
  // its cases.
  fs::path file(const std::string& name, const std::string& text) {
    write_atomic(dir_ / name, text);
    return dir_ / name;
  }
  // An empty address is still passed as --feed with an empty value; the feed then comes from the
  // replay folder, or the run ends as not connected when there is none. Calls is built anew for
  // each run, so nothing it holds passes from one run to the next.
  void run(const std::string& address, std::optional<fs::path> replay = std::nullopt) {
    OptionParser p("t");
    p.option("--feed", "", {.default_value = ""});
    sources::Calls calls({.recorded = replay});
    feed(*db_, dir_.string(), p.parse({"--feed", address}), calls);
  }
  std::string status() {
    return db_->scalar("SELECT value FROM settings WHERE key='source_feed'").as_text();
  }
  // Joins key and data with one space, so a key that itself ends in a blank shows as two spaces
  // before the brace. Sorting by rowid keeps the comparison with a fixed list from depending on
  // the order SQLite happens to choose.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    for (auto& r : db_->query("SELECT key, data FROM source_rows WHERE source='feed' AND "
                              "kind='item' ORDER BY rowid")) {
      out.push_back(r[0].as_text() + " " + r[1].as_text());
    }
    return out;
  }
  fs::path dir_;
  std::unique_ptr<sql::Db> db_;
};

TEST_F(Feed, MerchantCentersRssExampleGivesItsProducts) {
  run(std::string(ZELTO_TEST_DATA) + "/feeds/merchant.xml");
  // The j delimiter is needed here: the title holds (FullHD) followed by a quote, and that pair of
  // characters would end a plain raw string.
  EXPECT_EQ(
      rows(),
      (std::vector<std::string>{
          R"j(http://www.example.com/electronics/tv/22LB4510.html {"id": "TV_123456", "title": "LG 22LB4510 - 22\" LED TV - 1080p (FullHD)", "price": "159.00 USD", "sale_price": "", "availability": "in stock", "link": "http://www.example.com/electronics/tv/22LB4510.html"})j",
          R"j(http://www.example.com/media/dvd/?sku=384616&src=gshopping&lang=en {"id": "DVD-0564738", "title": "Merlin: Series 3 - Volume 2 - 3 DVD Box set", "price": "11.99 USD", "sale_price": "9.99 USD", "availability": "in stock", "link": "http://www.example.com/media/dvd/?sku=384616&src=gshopping&lang=en"})j"}));
  EXPECT_EQ(status(), "merchant.xml: 2 products") << "the item without a link is not counted";
}

TEST_F(Feed, AnExternalEntityLeaksNothing) {
  FixtureServer server;
  server.answer("/leak", Answer::html("LEAKED-OVER-HTTP"));
  auto secret = file("secret.txt", "TOP-SECRET");
  // Three ways out of the document are tried: a local file as an entity, a remote entity, and a
  // remote parameter entity that is used at once inside the document type. The first two are
  // placed in fields that rows would show.
  auto f = file("xxe.xml",
                "<?xml version=\"1.0\"?>\n<!DOCTYPE rss [\n"
                "<!ENTITY local SYSTEM \"file://" +
                    secret.string() +
                    "\">\n"
                    "<!ENTITY remote SYSTEM \"" +
                    server.url("/leak") +
                    "\">\n"
                    "<!ENTITY % dtd SYSTEM \"" +
                    server.url("/dtd") +
                    "\"> %dtd;\n]>\n"
                    "<rss><channel><item><title>&local;</title><g:id xmlns:g=\"x\">&remote;</g:id>"
                    "<link>https://shop.example/1</link></item></channel></rss>");
  run(f.string());
  auto got = rows();
  // The item has to arrive in spite of its entities; otherwise the two searches below would pass
  // on a feed that gave nothing.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].find("TOP-SECRET"), std::string::npos) << got[0];
  EXPECT_EQ(got[0].find("LEAKED"), std::string::npos) << got[0];
  // Catches a parser that fetches the entity and then drops its text, which the row alone would
  // not show.
  EXPECT_TRUE(server.requests().empty()) << "the parser asked the network";
}

// A crowded item, and a document type giving every item 40,000 default
// attributes, reach the parser as little as their twins of the same bytes
// (the names as one attribute's value, the defaults for an element the feed
// does not hold): libxml2 compared each attribute with every one before it.
TEST_F(Feed, ACrowdedItemOrADocumentTypesDefaultsCostWhatTheirTwinsCost) {
  std::string crowd, twin, defaults;
  // The twin leaves out the inner quotes because its names all go inside one quoted attribute,
  // where a quote would end the value.
  for (int i = 0; i < 120000; ++i) {
    crowd += " d" + std::to_string(i) + "=\"1\"";
    twin += " d" + std::to_string(i) + "=1";
  }
  // Each declaration carries an empty default, so a parser that applies defaults would add 40,000
  // attributes to both items without one of them being written in the feed.
  for (int i = 0; i < 40000; ++i) defaults += " a" + std::to_string(i) + " CDATA \"\"";
  const std::string items =
      "<item><title>One</title><link>https://shop.example/1</link></item>"
      "<item><title>Two</title><link>https://shop.example/2</link></item></channel></rss>";
  const struct {
    std::string hostile, plain;
    const char* what;
  } cases[] = {
      {"<rss><channel><item" + crowd +
           "><title>Crowded</title>"
           "<link>https://shop.example/0</link></item>" +
           items,
       "<rss><channel><item data=\"" + twin +
           "\"><title>Crowded</title>"
           "<link>https://shop.example/0</link></item>" +
           items,
       "an item of 120,000 attributes"},
      {"<?xml version=\"1.0\"?><!DOCTYPE rss [<!ATTLIST item" + defaults + ">]><rss><channel>" +
           items,
       "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ATTLIST none" + defaults + ">]><rss><channel>" +
           items,
       "a document type of 40,000 defaults for every item"},
  };
  for (const auto& c : cases) {
    auto hostile = file("hostile.xml", c.hostile);
    auto plain = file("plain.xml", c.plain);
    const std::size_t plain_block = testkit::largest_xml_block([&] { run(plain.string()); });
    // Copied before the delete, because the hostile run writes to the same table. Without the
    // delete, a hostile run that stored nothing would leave the plain rows in place and pass the
    // comparison.
    const std::vector<std::string> plain_rows = rows();
    db_->script("DELETE FROM source_rows");
    const std::size_t hostile_block = testkit::largest_xml_block([&] { run(hostile.string()); });
    EXPECT_EQ(rows(), plain_rows) << c.what;
    // Two empty results would also be equal, so the twin must have given products.
    EXPECT_FALSE(plain_rows.empty()) << c.what;
    // The bound is the twin's own measurement and not a fixed number, so it holds whatever the
    // parser needs for an ordinary feed of this kind.
    EXPECT_LE(hostile_block, plain_block) << c.what << " reached the parser (" << hostile_block
                                          << " bytes against " << plain_block << ")";
    db_->script("DELETE FROM source_rows");
  }
}

// The first entry has its address only in href and no link text, so it gives no row. In the
// second, link and g:link count as the same element and the later one replaces the earlier. Blanks
// around the title are trimmed, and those before the root element do not stop the file from being
// read as XML.
TEST_F(Feed, ProductElementsByLocalNameTheLaterLinkWinning) {
  auto f = file(
      "atom.xml",
      "  <feed xmlns=\"http://www.w3.org/2005/Atom\" xmlns:g=\"http://base.google.com/ns/1.0\">"
      "<entry><title>Href only</title><link href=\"https://shop.example/a\"/></entry>"
      "<entry><title>  Two links  </title><link>https://shop.example/plain</link>"
      "<g:link>https://shop.example/merchant</g:link><g:price>5 EUR</g:price></entry>"
      "</feed>");
  run(f.string());
  EXPECT_EQ(
      rows(),
      (std::vector<std::string>{
          R"j(https://shop.example/merchant {"id": "", "title": "Two links", "price": "5 EUR", "sale_price": "", "availability": "", "link": "https://shop.example/merchant"})j"}));
}

TEST_F(Feed, DelimitedExports) {
  struct Case {
    const char* why;
    std::string text;
    std::vector<std::string> rows;
    const char* products;
  };
  // In the first case the row for Blue has three cells under four headings, so price is null,
  // while sale_price has no column at all and is "". The row of commas has no link and is dropped.
  // In the second case the quoted heading is "ti", a tab and "tle", which is not title, so the
  // title stays empty although the row has a cell there; link is still found as the third column.
  const Case cases[] = {
      {"comma-separated, cells kept as they are, a short row gives null",
       "id,title,link,price\n1, Red ,https://s/1 ,9\n2,Blue,https://s/2\n,,,\n",
       {R"j(https://s/1  {"id": "1", "title": " Red ", "price": "9", "sale_price": "", "availability": "", "link": "https://s/1 "})j",
        R"j(https://s/2 {"id": "2", "title": "Blue", "price": null, "sale_price": "", "availability": "", "link": "https://s/2"})j"},
       "2"},
      {"a tab inside a quoted title on the first line makes it tab-separated",
       "id\t\"ti\ttle\"\tlink\n7\tx\thttps://s/7\n",
       {R"j(https://s/7 {"id": "7", "title": "", "price": "", "sale_price": "", "availability": "", "link": "https://s/7"})j"},
       "1"},
      {"Link is not link", "id,Link\n1,https://s/1\n", {}, "0"},
      {"an XML feed behind a byte-order mark is read as delimited text",
       "\xef\xbb\xbf<rss><item><link>https://s/x</link></item></rss>",
       {},
       "0"},
      {"the same link twice is two rows",
       "link\nhttps://s/d\nhttps://s/d\n",
       {R"j(https://s/d {"id": "", "title": "", "price": "", "sale_price": "", "availability": "", "link": "https://s/d"})j",
        R"j(https://s/d {"id": "", "title": "", "price": "", "sale_price": "", "availability": "", "link": "https://s/d"})j"},
       "2"},
  };
  for (const auto& c : cases) {
    // Nothing is deleted between cases, so each run must also replace the rows of the one before.
    // The third case shows that a feed with no products clears them too.
    run(file("export.csv", c.text).string());
    EXPECT_EQ(rows(), c.rows) << c.why;
    EXPECT_EQ(status(), std::string("export.csv: ") + c.products + " products") << c.why;
  }
}

TEST_F(Feed, FromAnAddressAndWhenItCannotBeRead) {
  FixtureServer server;
  server.answer("/feed.xml", Answer::html("<rss><item><link>https://s/1</link></item></rss>"));
  // hop0 to hop5 each redirect to the next and hop6 answers, so the chain does end, after six
  // redirects. The TooManyRedirects below is therefore about their number and not about a loop.
  for (int i = 0; i < 6; ++i) {
    server.answer("/hop" + std::to_string(i),
                  Answer::redirect("/hop" + std::to_string(i + 1), 302));
  }
  server.answer("/hop6", Answer::html("<rss/>"));
  run(server.url("/feed.xml"));
  EXPECT_EQ(status(), server.url("/feed.xml") + ": 1 products");

  // A second row beside the one just fetched, which makes the expected count after each failed
  // read two.
  sources::put(*db_, "feed", "item", "kept", Json::object());
  struct Case {
    std::string address, said;
  };
  const Case cases[] = {
      {server.url("/missing"), "the read failed: the feed could not be read (HTTPError 404)"},
      {server.url("/hop0"), "the read failed: the feed could not be read (TooManyRedirects)"},
      {(dir_ / "no-such-file.xml").string(),
       "the read failed: the feed could not be read (not a file or an address)"},
  };
  for (const auto& c : cases) {
    // A failed read replaces the status but leaves the rows alone, unlike a feed that is read and
    // holds no products.
    run(c.address);
    EXPECT_EQ(status(), c.said) << c.address;
    EXPECT_EQ(rows().size(), 2u) << "the earlier rows stay";
  }
}

TEST_F(Feed, TheAddressComesFromTheOptionElseTheReplayFolder) {
  run("");
  EXPECT_EQ(status(),
            "not connected: needs your product feed address (--feed; the app has no place to "
            "enter it yet)");
  fs::create_directories(dir_ / "replay");
  write_atomic(dir_ / "replay" / "feed.xml", "<rss><item><link>https://s/r</link></item></rss>");
  // The option is empty, so the feed.xml in the replay folder is read, and its name in the status
  // shows where the product came from.
  run("", dir_ / "replay");
  EXPECT_EQ(status(), "feed.xml: 1 products");
  // Both sources are now present under different file names, so the status tells which one was
  // used.
  auto other = file("other.csv", "link\nhttps://s/o\n");
  run(other.string(), dir_ / "replay");
  EXPECT_EQ(status(), "other.csv: 1 products") << "--feed wins";
}

TEST_F(Feed, BrokenXmlFails) {
  // A feed that can be read but not parsed throws out of feed(), whereas an address that cannot be
  // read only ends up in the status.
  EXPECT_THROW(run(file("broken.xml", "<rss><item>").string()), Error);
}

}  // namespace
}  // namespace zelto::feed
