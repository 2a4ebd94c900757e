// Reading one sitemap body: the kinds, the entries, the errors, gzip and
// the caps, and XML entities that are never read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "crawl/crawler/crawler.h"
#include "crawl/crawler/sitemaps/url_list.h"
#include "fixture_server.h"

namespace zelto::crawl::test {
namespace {

// Reads a file of the test data whole and in binary, so its bytes reach the parser unchanged. A
// file that cannot be opened gives an empty string, which parse_sitemap would report as kind
// "empty".
std::string data(const std::string& name) {
  std::ifstream in(std::string(ZELTO_TEST_DATA) + "/data/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ParseSitemap, ProtocolExamples) {
  Sitemap urlset = parse_sitemap(data("urlset_example.xml"));
  EXPECT_EQ(urlset.kind, "urlset");
  EXPECT_EQ(urlset.error, "");
  ASSERT_EQ(urlset.urls.size(), 5u);
  // The &amp; that XML requires in the file has become a plain &.
  EXPECT_EQ(urlset.urls[1], "http://www.example.com/catalog?item=12&desc=vacation_hawaii");
  using Pair = std::pair<std::string, std::string>;
  // Four pairs for five addresses: the one with item=12 has no date and is left out. The dates are
  // therefore matched by address and not by position, and their text is kept as written.
  EXPECT_EQ(urlset.lastmods,
            (std::vector<Pair>{
                {"http://www.example.com/", "2005-01-01"},
                {"http://www.example.com/catalog?item=73&desc=vacation_new_zealand", "2004-12-23"},
                {"http://www.example.com/catalog?item=74&desc=vacation_newfoundland",
                 "2004-12-23T18:00:15+00:00"},
                {"http://www.example.com/catalog?item=83&desc=vacation_usa", "2004-11-23"}}));
  // The two shorter calls must agree with the full parse.
  EXPECT_EQ(locs_of(data("urlset_example.xml")), urlset.urls);
  EXPECT_EQ(lastmods_of(data("urlset_example.xml")), urlset.lastmods);

  Sitemap index = parse_sitemap(data("index_example.xml"));
  EXPECT_EQ(index.kind, "index");
  // For an index, the addresses are those of the sitemaps it lists, not of pages.
  EXPECT_EQ(index.urls, (std::vector<std::string>{"http://www.example.com/sitemap1.xml.gz",
                                                  "http://www.example.com/sitemap2.xml.gz"}));
  EXPECT_EQ(index.lastmods.size(), 2u);
}

TEST(ParseSitemap, KindsAndErrors) {
  // error_begins is the start of the expected error, since the rest of an XML error is the
  // parser's wording; empty means there must be none. The cases show that a text file keeps the
  // lines that are URLs and skips the others, that an Atom link with rel="self" is not an entry's
  // address, and that repeated addresses are both kept while an empty loc is dropped.
  struct Case {
    std::string body;
    std::string kind;
    std::vector<std::string> urls;
    std::string error_begins;
  } cases[] = {
      {"", "empty", {}, ""},
      {"  \n\t", "empty", {}, ""},
      {"http://a.test/1\n  https://a.test/2 \r\nnot a url\n",
       "text",
       {"http://a.test/1", "https://a.test/2"},
       ""},
      {"\xEF\xBB\xBFhttp://a.test/bom\n", "text", {"http://a.test/bom"}, ""},
      {"just words\n", "unknown", {}, "not a sitemap (neither XML, a feed nor one URL per line)"},
      {"<rss version=\"2.0\"><channel><item><link>http://a.test/post</link></item>"
       "<item><title>no link</title></item></channel></rss>",
       "feed",
       {"http://a.test/post"},
       ""},
      {"<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
       "xmlns=\"http://purl.org/rss/1.0/\"><item><link>http://a.test/r</link></item></rdf:RDF>",
       "feed",
       {"http://a.test/r"},
       ""},
      {"<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry><link rel=\"self\" "
       "href=\"http://a.test/self\"/><link href=\"http://a.test/e1\"/></entry></feed>",
       "feed",
       {"http://a.test/e1"},
       ""},
      {"<?xml version=\"1.0\"?><foo><loc>http://a.test/</loc></foo>",
       "unknown",
       {},
       "not a sitemap (an XML file whose root is <foo>)"},
      {"<urlset><url><loc>http://a.test/1</loc></url><url><loc>http://a.test/2</loc>",
       "urlset",
       {"http://a.test/1", "http://a.test/2"},
       "not well-formed XML: "},
      // More white space before the first tag than the sniffed head holds.
      {std::string(5000, ' ') + "<urlset><url><loc>http://a.test/late</loc></url></urlset>",
       "urlset",
       {"http://a.test/late"},
       ""},
      {std::string(5000, '\n') + "http://a.test/late\n", "text", {"http://a.test/late"}, ""},
      {"<urlset><url><loc> http://a.test/dup </loc></url><url><loc>http://a.test/dup</loc></url>"
       "<url><loc></loc></url></urlset>",
       "urlset",
       {"http://a.test/dup", "http://a.test/dup"},
       ""},
  };
  for (const auto& c : cases) {
    Sitemap s = parse_sitemap(c.body);
    EXPECT_EQ(s.kind, c.kind) << c.body;
    EXPECT_EQ(s.urls, c.urls) << c.body;
    EXPECT_EQ(s.error.substr(0, c.error_begins.size()), c.error_begins) << c.body;
    // Needed beside the comparison above, because an empty prefix fits any error.
    EXPECT_EQ(s.error.empty(), c.error_begins.empty()) << c.body << ": " << s.error;
  }
}

// A file that fails part-way keeps the entries before the fault, and the
// reason is worded for the site's owner, not as libxml2's advice to its
// callers.
TEST(ParseSitemap, AFaultPartWayKeepsTheEntriesBeforeItAndSaysWhyInPlainWords) {
  const std::string entries =
      "<urlset><url><loc>http://a.test/1</loc></url><url><loc>http://a.test/2</loc></url>";
  // With urlset and url open around them, the 300 elements reach a depth of 302, past the limit of
  // 256.
  std::string deep = entries + "<url>";
  for (int i = 0; i < 300; ++i) deep += "<x>";
  // The second body has an element name of 60,000 characters, more than libxml2 takes without its
  // option for huge files. It stands inside urlset after two complete entries, so these must
  // survive.
  const struct {
    std::string body;
    std::string error;  // empty: only that it names no option of libxml2's
  } kCases[] = {
      {deep, "not well-formed XML: its elements nest deeper than 256 levels"},
      {entries + "<" + std::string(60000, 'n') + "/></urlset>", ""},
  };
  for (const auto& c : kCases) {
    Sitemap s = parse_sitemap(c.body);
    EXPECT_EQ(s.kind, "urlset");
    EXPECT_EQ(s.urls, (std::vector<std::string>{"http://a.test/1", "http://a.test/2"}));
    EXPECT_EQ(s.count, 2);
    EXPECT_EQ(s.error.rfind("not well-formed XML: ", 0), 0u) << s.error;
    // libxml2's own messages about its limits name the option that lifts them, such as
    // XML_PARSE_HUGE, which means nothing to a site's owner.
    EXPECT_EQ(s.error.find("XML_PARSE"), std::string::npos) << s.error;
    if (!c.error.empty()) {
      EXPECT_EQ(s.error, c.error);
    }
  }
}

// libxml2 prints encoding failures whatever the parse options say; what a
// site sends must not reach standard error.
TEST(ParseSitemap, BytesTheDeclaredEncodingCannotReadPrintNothing) {
  // ISO-2022-JP is a seven-bit encoding, so the bytes FF FE cannot be read in it. They come after
  // the first complete entry.
  std::string body =
      "<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?><urlset><url><loc>http://a.test/1</loc>"
      "</url>\xFF\xFE";
  // The length is given because the text begins with two NUL bytes, and a plain append would stop
  // at the first.
  body.append("\0\0<url><loc>http://a.test/2</loc></url></urlset>", 47);
  // The capture works on the file descriptor, so it also catches what a C library prints by
  // itself.
  testing::internal::CaptureStderr();
  Sitemap s = parse_sitemap(body, "https://a.test/sitemap.xml");
  std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed, "");
  EXPECT_EQ(s.kind, "urlset");
  // Reading ends at the bad bytes: the second address lies behind them and is not found.
  EXPECT_EQ(s.urls, std::vector<std::string>{"http://a.test/1"});
  EXPECT_EQ(s.error.rfind("not well-formed XML: ", 0), 0u) << s.error;
}

TEST(ParseSitemap, HtmlAnswersAreToldApart) {
  std::string title;
  // The content type is enough to call this HTML. Without a title element the title is empty.
  EXPECT_TRUE(html_answer("text/html; charset=utf-8", "<p>x</p>", &title));
  EXPECT_EQ(title, "");
  // With no content type the body decides, and the line break before the doctype does not hide it.
  // The title's outer white space is removed and its inner line break becomes one space.
  EXPECT_TRUE(html_answer("", "\n<!DOCTYPE html><title> Not\n found </title>", &title));
  EXPECT_EQ(title, "Not found");
  // The title argument may be left out.
  EXPECT_FALSE(html_answer("application/xml", data("urlset_example.xml")));
}

// Entities are never expanded: neither a local file, nor an address, nor
// an external DTD is read.
TEST(ParseSitemap, ExternalEntitiesAreNotRead) {
  // Serves two of the three baits, the web entity and the external DTD, and would record any
  // request for them. The third is a file on disk.
  testkit::FixtureServer server;
  server.answer("/secret.txt", testkit::Answer::html("SECRET-FROM-SERVER"));
  server.answer("/evil.dtd", testkit::Answer::html("<!ENTITY leak \"SECRET-FROM-DTD\">"));
  // The process number keeps test runs at the same time out of each other's directory.
  auto dir = std::filesystem::temp_directory_path() / ("zelto-xxe-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // The stream is a temporary, so the file is written and closed before the parser runs.
  std::ofstream(dir / "secret.txt") << "SECRET-FROM-FILE";
  // %dtd; is used inside the DOCTYPE, so a parser that loads external DTDs would fetch it there,
  // before it reaches the first url. Only that DTD defines &leak;.
  std::string body =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE urlset [\n"
      "<!ENTITY file SYSTEM \"file://" +
      (dir / "secret.txt").string() +
      "\">\n"
      "<!ENTITY web SYSTEM \"" +
      server.url("/secret.txt") +
      "\">\n"
      "<!ENTITY % dtd SYSTEM \"" +
      server.url("/evil.dtd") +
      "\">\n%dtd;\n]>\n"
      "<urlset><url><loc>http://a.test/&file;</loc></url>"
      "<url><loc>http://a.test/&web;</loc></url>"
      "<url><loc>http://a.test/&leak;</loc></url></urlset>";
  Sitemap s = parse_sitemap(body, server.url("/sitemap.xml"));
  // How an address with an unread entity comes out is left open; what counts is that none carries
  // the content of a bait.
  for (const auto& u : s.urls) EXPECT_EQ(u.find("SECRET"), std::string::npos) << u;
  EXPECT_TRUE(server.requests().empty()) << "the parser asked the network";
  std::filesystem::remove_all(dir);
}

TEST(ListUrls, FirstAddressOfEachLineOnce) {
  auto path = std::filesystem::temp_directory_path() / ("zelto-list-" + std::to_string(getpid()));
  // Each line tries one ending or one reason to skip. An address stops at a comma, a quote, a
  // closing angle bracket, a space, or the no-break space C2 A0. The byte FF, which is not valid
  // UTF-8, must not spoil its line.
  std::ofstream(path, std::ios::binary) << "\xEF\xBB\xBFURL,Title\n"
                                           "https://a.test/one,First\n"
                                           "\"http://a.test/two\";x\n"
                                           "see <https://a.test/three> and http://a.test/four\n"
                                           "HTTP://a.test/upper is not taken\n"
                                           "https://a.test/one again\n"
                                           "bad \xff byte http://a.test/five\xc2\xa0tail\n"
                                           "no address here\n";
  // /four is missing because its line already gave /three, and the second /one because it is a
  // repeat. The header, the upper-case scheme and the last line give nothing.
  EXPECT_EQ(list_urls(path),
            (std::vector<std::string>{"https://a.test/one", "http://a.test/two",
                                      "https://a.test/three", "http://a.test/five"}));
  // With true the first line is taken as a heading and skipped, even though it holds an address.
  std::ofstream(path, std::ios::binary) << "http://a.test/title\nhttp://a.test/x\n";
  EXPECT_EQ(list_urls(path, true), std::vector<std::string>{"http://a.test/x"});
  std::filesystem::remove(path);
  // A missing file is an error for the caller, not an empty list.
  EXPECT_THROW(list_urls(path), FileError);
}

}  // namespace
}  // namespace zelto::crawl::test
