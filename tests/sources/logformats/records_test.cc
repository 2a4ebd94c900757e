// The record stream over documented example lines of each format, and the
// line-by-line rules: what is counted, what is bad, when a source is read
// as CSV or as one JSON array.
#include <gtest/gtest.h>

#include "core/regex.h"
#include "log_files.h"

namespace zelto::logformats {
namespace {

using namespace testing;

// Each producer's own example line, with the facts its documentation gives.
TEST(Records, ReadsTheDocumentedExampleOfEachFormat) {
  // The producer only labels a failure; text goes whole to read_text, and the other fields are
  // what its single record must hold. format is the tally key in Stats, so both AWS load balancers
  // share "alb". time is in Unix seconds: 13:55:36 -0700 is 20:55:36 UTC, 971211336. An empty host
  // means the line gives none. In the IIS row each plus of the agent reads as a space, so "++http"
  // becomes two spaces and the link's own plus is lost.
  struct Case {
    const char* producer;
    std::string text;
    const char* format;
    const char* ip;
    std::int64_t status;
    const char* ua;
    double time;
    const char* path;
    const char* host;
  } cases[] = {
      {"Apache httpd mod_log_config, combined",
       "127.0.0.1 - frank [10/Oct/2000:13:55:36 -0700] \"GET /apache_pb.gif HTTP/1.0\" 200 2326 "
       "\"http://www.example.com/start.html\" \"Mozilla/4.08 [en] (Win98; I ;Nav)\"\n",
       "combined", "127.0.0.1", 200, "Mozilla/4.08 [en] (Win98; I ;Nav)", 971211336.0,
       "/apache_pb.gif", ""},
      {"nginx combined",
       "192.0.2.10 - - [19/Dec/2026:10:00:00 +0000] \"GET /a?b=1 HTTP/1.1\" 404 153 \"-\" "
       "\"Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)\"\n",
       "combined", "192.0.2.10", 404,
       "Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)", 1797674400.0,
       "/a?b=1", ""},
      {"AWS Application Load Balancer",
       "http 2018-07-02T22:23:00.186641Z app/my-loadbalancer/50dc6c495c0c9188 "
       "192.168.131.39:2817 10.0.0.1:80 0.000 0.001 0.000 200 200 34 366 "
       "\"GET http://www.example.com:80/ HTTP/1.1\" \"curl/7.46.0\" - - "
       "arn:aws:elasticloadbalancing:us-east-2:123456789012:targetgroup/my-targets/"
       "73e2d6bc24d8a067 \"Root=1-58337262-36d228ad5d99923122bbe354\" \"-\" \"-\" 0 "
       "2018-07-02T22:22:48.364000Z \"forward\" \"-\" \"-\" \"10.0.0.1:80\" \"200\" \"-\" \"-\"\n",
       "alb", "192.168.131.39", 200, "curl/7.46.0", 1530570180.186641, "/", "www.example.com"},
      {"AWS Classic Load Balancer",
       "2015-05-13T23:39:43.945958Z my-loadbalancer 192.168.131.39:2817 10.0.0.1:80 0.000073 "
       "0.001048 0.000057 200 200 0 29 \"GET http://www.example.com:80/ HTTP/1.1\" "
       "\"curl/7.38.0\" - -\n",
       "alb", "192.168.131.39", 200, "curl/7.38.0", 1431560383.945958, "/", "www.example.com"},
      {"Amazon CloudFront standard log",
       "#Version: 1.0\n"
       "#Fields: date time x-edge-location sc-bytes c-ip cs-method cs(Host) cs-uri-stem "
       "sc-status cs(Referer) cs(User-Agent) cs-uri-query cs(Cookie) x-edge-result-type "
       "x-edge-request-id x-host-header cs-protocol cs-bytes time-taken x-forwarded-for "
       "ssl-protocol ssl-cipher x-edge-response-result-type cs-protocol-version fle-status "
       "fle-encrypted-fields c-port time-to-first-byte x-edge-detailed-result-type "
       "sc-content-type sc-content-len sc-range-start sc-range-end\n"
       "2019-12-04\t21:02:31\tLAX1\t392\t192.0.2.100\tGET\td111111abcdef8.cloudfront.net\t"
       "/index.html\t200\t-\tMozilla/5.0%20(Windows%20NT%2010.0;%20Win64;%20x64)%20"
       "AppleWebKit/537.36%20(KHTML,%20like%20Gecko)%20Chrome/78.0.3904.108%20Safari/537.36\t-\t"
       "-\tHit\tSOX4xwn4XV6Q4rgb7XiVGOHms_BGlTAC4KyHmureZmBNrjGdRLiNIQ==\t"
       "d111111abcdef8.cloudfront.net\thttps\t23\t0.001\t-\tTLSv1.2\t"
       "ECDHE-RSA-AES128-GCM-SHA256\tHit\tHTTP/2.0\t-\t-\t11040\t0.001\tHit\ttext/html\t78\t-\t-\n",
       "w3c", "192.0.2.100", 200,
       "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
       "Chrome/78.0.3904.108 Safari/537.36",
       1575493351.0, "/index.html", "d111111abcdef8.cloudfront.net"},
      {"IIS W3C extended",
       "#Software: Microsoft Internet Information Services 10.0\n#Version: 1.0\n"
       "#Date: 2024-05-01 10:00:00\n"
       "#Fields: date time s-ip cs-method cs-uri-stem cs-uri-query s-port cs-username c-ip "
       "cs(User-Agent) cs(Referer) sc-status sc-substatus sc-win32-status time-taken\n"
       "2024-05-01 10:00:00 192.0.2.1 GET /default.htm - 80 - 203.0.113.5 "
       "Mozilla/5.0+(compatible;+bingbot/2.0;++http://www.bing.com/bingbot.htm) - 200 0 0 15\n",
       "w3c", "203.0.113.5", 200,
       "Mozilla/5.0 (compatible; bingbot/2.0;  http://www.bing.com/bingbot.htm)", 1714557600.0,
       "/default.htm", ""},
      {"Cloudflare http_requests (Logpush JSON lines)",
       "{\"ClientIP\":\"203.0.113.9\",\"ClientRequestHost\":\"example.com\","
       "\"ClientRequestMethod\":\"GET\",\"ClientRequestURI\":\"/a?b=1\","
       "\"ClientRequestProtocol\":\"HTTP/2\",\"ClientRequestUserAgent\":\"Mozilla/5.0\","
       "\"EdgeResponseStatus\":301,\"EdgeStartTimestamp\":\"2024-01-02T03:04:05Z\"}\n",
       "json", "203.0.113.9", 301, "Mozilla/5.0", 1704164645.0, "/a?b=1", "example.com"},
      {"Google Cloud httpRequest",
       "{\"httpRequest\":{\"requestMethod\":\"GET\",\"requestUrl\":\"https://example.com/p?q=1\","
       "\"status\":404,\"userAgent\":\"Googlebot\",\"remoteIp\":\"198.51.100.7\","
       "\"protocol\":\"HTTP/1.1\"},\"timestamp\":\"2024-01-02T03:04:05.5Z\"}\n",
       "json", "198.51.100.7", 404, "Googlebot", 1704164645.5, "/p?q=1", "example.com"},
  };
  for (const auto& c : cases) {
    Stats stats;
    auto got = read_text(c.text, stats);
    // Stops the test on a wrong count, since got[0] below would reach past the end of an empty
    // vector.
    ASSERT_EQ(got.size(), 1u) << c.producer;
    const Record& r = got[0];
    EXPECT_EQ(r.ip, c.ip) << c.producer;
    EXPECT_EQ(r.status, c.status) << c.producer;
    EXPECT_EQ(r.ua, c.ua) << c.producer;
    // The time is dereferenced unchecked because a line without a time is bad and yields no
    // record. A double near 1.5 billion has steps of about 0.00000024, so the microseconds of
    // 1530570180.186641 still fall within the tolerance.
    EXPECT_NEAR(*r.time, c.time, 1e-6) << c.producer;
    EXPECT_EQ(r.path, c.path) << c.producer;
    EXPECT_EQ(r.host, c.host) << c.producer;
    EXPECT_EQ(stats.count(c.format), 1) << c.producer;
    EXPECT_EQ(stats.lines, 1) << c.producer << ": comments and directives are not lines";
  }
}

// Holds no line break, so each user adds its own LF or CRLF, or puts a word in front. Its first 20
// characters also serve as the head of an overlong line.
const std::string kLine =
    "1.2.3.4 - - [02/Jan/2024:03:04:05 +0000] \"GET /a HTTP/1.1\" 200 5 \"-\" \"bot\"";

TEST(Records, CountsEveryLineAsReadOrBad) {
  // formats is compared as a vector, so order counts: in the row with two formats w3c stands
  // before combined, as in its text. A tally is not a count of records: the common line adds one
  // to its format and is still bad, whereas the load balancer line without a status adds to none.
  struct Case {
    std::string text;
    std::int64_t lines, bad, read;
    std::vector<std::pair<std::string, std::int64_t>> formats;
    const char* why;
  } cases[] = {
      {"\n  \n# note\n" + kLine + "\r\n" + kLine + "\n",
       2,
       0,
       2,
       {{"combined", 2}},
       "blank and comment lines are not counted; CRLF reads as LF"},
      {"vhost.example " + kLine + "\n",
       1,
       0,
       1,
       {{"combined", 1}},
       "a leading virtual-host word is passed over"},
      {"1.2.3.4 - - [02/Jan/2024:03:04:05 +0000] \"GET / HTTP/1.1\" 200 5\n",
       1,
       1,
       0,
       {{"common", 1}},
       "a common line is bad but tallied"},
      {"2015-05-13T23:39:43.945958Z lb 1.2.3.4:1 - -1 -1 -1 - - 0 0 \"GET / HTTP/1.1\" \"x\"\n",
       1,
       1,
       0,
       {},
       "a load balancer line without a status"},
      {" {\"ip\":\"1.1.1.1\",\"url\":\"/\",\"status\":200,\"ua\":\"x\",\"time\":1704153600}\n",
       1,
       1,
       0,
       {},
       "white space before { is no JSON line"},
      {"{\"ip\":\"1.1.1.1\",\"url\":\"/\",\"status\":200,\"ua\":\"x\"}\n",
       1,
       1,
       0,
       {},
       "a record without a time is bad"},
      {"[{\"ip\":\"a\",\"url\":\"/\",\"status\":200,\"ua\":\"x\",\"time\":1704153600},\n"
       " {\"ip\":\"b\",\"url\":\"/\",\"status\":200,\"ua\":\"x\"},\n"
       " {\"ip\":\"c\",\"url\":\"/\",\"status\":200,\"ua\":\"x\",\"time\":1704153601}]\n",
       3,
       1,
       2,
       {{"json", 2}},
       "a JSON array: each element is a line"},
      {"[\nnot json\n" + kLine + "\n",
       3,
       2,
       1,
       {{"combined", 1}},
       "a bracket before no object opens no array: each line is read as a line"},
      {"[{\"ip\":\"a\",\"url\":\"/\",\"status\":200,\"ua\":\"x\",\"time\":1704153600},"
       "{\"ip\": broken},{\"ip\":\"c\",\"url\":\"/\",\"status\":200,\"ua\":\"x}\",\"time\":1}",
       3,
       1,
       2,
       {{"json", 2}},
       "a broken element is one bad line; a brace in a string ends nothing; an unclosed array "
       "ends with its text"},
      {"[{\"ip\":\"a\",\"url\":\"/\",\"pad\":\"" + std::string(kMaxLine, 'x') +
           "\"}, {\"ip\":\"a\",\"url\":\"/\",\"status\":200,\"ua\":\"x\",\"time\":1}]",
       2,
       1,
       1,
       {{"json", 1}},
       "a compact array on one line past the line cap: the long element is bad, the next read"},
      {"[{\"ip\":\"a\",\"url\":\"/\",\"status\":200,\"ua\":\"x\",\"time\":1}}}, 1]",
       4,
       3,
       1,
       {{"json", 1}},
       "a stray closing brace where an element belongs is one bad element, and the array ends"},
      {"[::1] - - [02/Jan/2024:03:04:05 +0000] \"GET /a HTTP/1.1\" 200 5 \"-\" \"bot\"\n",
       1,
       0,
       1,
       {{"combined", 1}},
       "a bracketed IPv6 address is no JSON array"},
      {"ip,ua,url,status,time\n1.1.1.1,x,/a,200,1704153600\n1.1.1.1,x,/a,200\n" + kLine + "\n",
       3,
       2,
       1,
       {{"csv", 1}},
       "rows of the wrong width and later combined lines are bad CSV rows"},
      {"# export\nip,ua,url,status,time\n1.1.1.1,x,/a,200,1704153600\n",
       2,
       2,
       0,
       {},
       "a header after a comment is no header"},
      {"ip,url,status,time\n1.1.1.1,/a,200,1704153600\n",
       2,
       2,
       0,
       {},
       "a header without a user-agent column is an ordinary line"},
      {"#Fields: c-ip sc-status cs(user-agent) date time\n1.1.1.1 200 x 2024-01-02 00:00:00\n"
       "#FIELDS:\n" +
           kLine + "\n",
       2,
       0,
       2,
       {{"w3c", 1}, {"combined", 1}},
       "an empty directive ends W3C reading"},
      {"\xEF\xBB\xBF{\"ip\":\"1.1.1.1\",\"url\":\"/\",\"status\":200,\"ua\":\"x\",\"time\":1}\n",
       1,
       0,
       1,
       {{"json", 1}},
       "the byte-order mark of a plain file is removed"},
      {kLine.substr(0, 20) + std::string(kMaxLine + 10, 'x') + "\n" + kLine + "\n",
       2,
       1,
       1,
       {{"combined", 1}},
       "a line past the cap is bad and the next is read"},
  };
  // A CSV header is not itself a line: under the valid header come a full row, a short row and a
  // combined line, so lines is 3 and bad is 2. When the header is refused, as after a comment or
  // without a user-agent column, it counts as a bad line together with the row below it, giving 2
  // and 2.
  for (const auto& c : cases) {
    Stats stats;
    auto got = read_text(c.text, stats);
    // In an array the elements are counted, whatever the line breaks: the array with stray braces
    // is one line of text but counts 4, the object, the two extra braces and the number 1.
    EXPECT_EQ(stats.lines, c.lines) << c.why;
    // In an array the length cap falls on a single element, not on the line of text: the element
    // padded with kMaxLine characters is bad, and the short one after it is still read.
    EXPECT_EQ(stats.bad, c.bad) << c.why;
    EXPECT_EQ(std::int64_t(got.size()), c.read) << c.why;
    // Refused rows leave no mark here: of the three lines under the valid CSV header one adds to
    // csv, and the combined line adds to nothing, because the header fixes how the rest of that
    // source is read.
    EXPECT_EQ(stats.formats, c.formats) << c.why;
    // Ties the reader's own figures together, apart from the table: no line may be lost or counted
    // twice. The CSV text with a short row gives 3 = 1 + 2.
    EXPECT_EQ(stats.lines, std::int64_t(got.size()) + stats.bad) << c.why;
  }
}

// Most combined lines are read without the pattern; every line must read
// as the pattern reads it. The oracle is the combined pattern on the PCRE2
// wrapper, tried on the line and then past its first space.
TEST(Records, CombinedLinesReadAsTheirPatternReadsThem) {
  // The groups are 1 address, 2 time, 3 request, 4 status, 5 size, 6 referer and 7 user agent.
  // Only the start is anchored, so text after the agent's closing quote, such as rt=0.012, is
  // ignored. The agent stops at the first quote, even one behind a backslash. The re delimiter is
  // needed because the pattern contains a closing parenthesis followed by a quote, which would end
  // a plain raw string.
  const Regex pattern(
      R"re(^(\S+) \S+ \S+ \[([^\]]+)\] "([^"]*)" (\d{3}) (\S+) "([^"]*)" "([^"]*)")re");
  const std::string t = "[02/Jan/2024:03:04:05 +0000]";
  // Lines on both sides of the pattern's edges. A second space before the bracket, a tab after the
  // address or a status of two or four digits must not match, since the pattern wants single
  // spaces and exactly three digits. An empty request matches because its group may be empty;
  // empty time brackets do not, because that group needs a character.
  const std::string lines[] = {
      kLine,
      "vhost.example " + kLine,
      " " + kLine,
      "1.2.3.4\t- - " + t + " \"GET /a HTTP/1.1\" 200 5 \"-\" \"bot\"",
      "1.2.3.4 - - " + t + " \"GET /a HTTP/1.1\" 2000 5 \"-\" \"bot\"",
      "1.2.3.4 - - " + t + " \"GET /a HTTP/1.1\" 20 5 \"-\" \"bot\"",
      "1.2.3.4 - - " + t + " \"GET /a HTTP/1.1\" 304 - \"-\" \"bot\"",
      "1.2.3.4 - - " + t + " \"\" 400 0 \"-\" \"-\"",
      "1.2.3.4 - - " + t + " \"GET /a HTTP/1.1\" 200 5 \"-\"",
      "1.2.3.4 - - " + t + " \"GET /a HTTP/1.1\" 200 5 \"-\" \"bot\" rt=0.012 \"x\"",
      "1.2.3.4 - - [] \"GET /a HTTP/1.1\" 200 5 \"-\" \"bot\"",
      "1.2.3.4 - - [02/Jan/2024:03:04:05 +0000 \"GET /a HTTP/1.1\" 200 5 \"-\" \"bot\"",
      "1.2.3.4 - - " + t + " \"GET /a]b HTTP/1.1\" 200 5 \"-\" \"bot \\\"quoted\\\" 1.0\"",
      "1.2.3.4 - -  " + t + " \"GET /a HTTP/1.1\" 200 5 \"-\" \"bot\"",
      "1.2.3.4\v5 - - " + t + " \"GET /a HTTP/1.1\" 200 5 \"-\" \"bot\"",
      "[2001:db8::1]:443 - alice " + t +
          " \"GET https://Shop.example/p?q=1 HTTP/2\" 200 5 "
          "\"https://ref.example/\" \"Mozilla/5.0 (X11)\"",
      "1.2.3.4 - - " + t + " \"GET /caf\xc3\xa9 HTTP/1.1\" 200 5 \"-\" \"bot \xe2\x80\x94 2\"",
      "1.2.3.4\xc2\xa0x - - " + t + " \"GET /a HTTP/1.1\" 200 5 \"-\" \"bot\"",
      "1.2.3.4 - - [02/Jan/2024:03:04:05 +0000] \"GET /a HTTP/1.1\" 200 5 \"-\" \"",
  };
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    auto m = pattern.match(line);
    // The second try drops everything up to the first space, which lets "vhost.example" or a
    // leading space stand before the address. Without the check for a space, find would give npos,
    // and npos + 1 wraps to 0, trying the whole line again.
    if (!m && line.find(' ') != std::string::npos) {
      m = pattern.match(std::string_view(line).substr(line.find(' ') + 1));
    }
    Stats stats;
    auto got = read_text(line + "\n", stats);
    EXPECT_EQ(stats.count("combined"), m ? 1 : 0);
    if (!m) continue;
    ASSERT_EQ(got.size(), 1u);
    // The group keeps brackets and port, so it goes through bare_ip first: [2001:db8::1]:443 must
    // come out as 2001:db8::1.
    EXPECT_EQ(got[0].ip, bare_ip(m->group(1)));
    EXPECT_EQ(got[0].time, when(m->group(2)));
    EXPECT_EQ(got[0].request, m->group(3));
    EXPECT_EQ(got[0].path, split_url(m->group(3)).first);
    EXPECT_EQ(got[0].host, "");
    // stoll cannot throw here, as group 4 is exactly three digits.
    EXPECT_EQ(got[0].status, std::stoll(m->group(4)));
    EXPECT_EQ(got[0].ua, m->group(7));
  }
}

TEST(Records, CsvTakesTheLaterOfTwoEqualColumnsAndQuotedCells) {
  Stats stats;
  auto got = read_text(
      "ip\tua\tip \turl\tstatus\ttime\n1.1.1.1\t\"a\"\"b\"\t2.2.2.2\t/x\t200\t1704153600\n", stats);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].ip, "2.2.2.2");
  EXPECT_EQ(got[0].ua, "a\"b");
}

TEST(Records, TwoReadingsAddUpInOneStats) {
  ScratchDir dir;
  write_bytes(dir / "a.log", kLine + "\n");
  write_bytes(dir / "b.log", kLine + "\n" + kLine + "\n");
  Stats stats;
  read_all(dir / "a.log", stats);
  read_all(dir / "b.log", stats);
  EXPECT_EQ(stats.lines, 3);
  EXPECT_EQ(stats.files, (std::vector<std::string>{"a.log", "b.log"}));
  EXPECT_EQ(said(stats), "Apache or Nginx combined (3 lines)");
}

TEST(Said, WordsTheFormatsLargestFirst) {
  // Stored order does not decide: common is stored first but has 3 lines against 1,200, so it is
  // said second. A key with no wording of its own, such as odd, is shown as it stands, and a
  // single line still reads "1 lines".
  struct Case {
    std::vector<std::pair<std::string, std::int64_t>> formats;
    const char* words;
  } cases[] = {
      {{}, "no format Zelto reads"},
      {{{"common", 3}, {"combined", 1200}},
       "Apache or Nginx combined (1,200 lines), Apache common (no user agent) (3 lines)"},
      {{{"json", 1}}, "JSON (1 lines)"},
      {{{"alb", 2}, {"w3c", 2}, {"odd", 1234567}},
       "odd (1,234,567 lines), Amazon load balancer (2 lines), W3C extended (IIS, CloudFront) (2 "
       "lines)"},
  };
  for (const auto& c : cases) {
    Stats stats;
    stats.formats = c.formats;
    EXPECT_EQ(said(stats), c.words);
  }
}

}  // namespace
}  // namespace zelto::logformats
