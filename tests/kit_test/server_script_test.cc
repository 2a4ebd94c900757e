// The "_server.json" reader, and a served folder that scripts its answers.
#include "server_script.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "fixture_server.h"
#include "http_get.h"

namespace zelto::testkit {
namespace {

const std::string kSite = std::string(ZELTO_TEST_DATA) + "/site";

struct BadScript {
  const char* why;
  const char* text;
  const char* message;  // part of the sentence
};

// A row breaks one rule, and its message part shows which rule refused it. A file outside the
// folder and a file that does not exist share one sentence, so the answer does not tell whether
// something exists outside.
const BadScript kBadScripts[] = {
    {"not JSON at all", "{\"/x\": ", "it is not JSON"},
    {"a list at the top", "[]", "must be one JSON object"},
    {"a key without a slash", R"({"old": {}})", "the key \"old\""},
    {"a lower-case method", R"({"post /x": {}})", "the key \"post /x\""},
    {"a number as the answer", R"({"/x": 5})", "must be an answer object"},
    {"an empty sequence", R"({"/x": []})", "non-empty list"},
    {"a sequence of numbers", R"({"/x": [1]})", "not an answer object"},
    {"a misspelt field", R"({"/x": {"stauts": 301}})", "unknown field \"stauts\""},
    {"a status out of range", R"({"/x": {"status": 1000}})", "from 100 to 999"},
    {"a status as text", R"({"/x": {"status": "301"}})", "from 100 to 999"},
    {"a negative delay", R"({"/x": {"delay": -1}})", "\"delay\" that is not a number"},
    {"a header that is a number", R"({"/x": {"headers": {"A": 1}}})", "header \"A\""},
    {"an unknown drop", R"({"/x": {"drop": "later"}})", "use \"close\" or \"reset\""},
    {"a drip of no bytes", R"({"/x": {"drip": {"bytes": 0}}})", "\"bytes\" above 0"},
    {"a drip with a typo", R"({"/x": {"drip": {"bytes": 1, "pasue": 1}}})", "\"pasue\""},
    {"body and file", R"({"/x": {"body": "a", "file": "style.css"}})", "both"},
    {"a file outside the folder", R"({"/x": {"file": "../CMakeLists.txt"}})",
     "not a file inside the folder"},
    {"a missing file", R"({"/x": {"file": "nope.html"}})", "not a file inside the folder"},
    {"gzip as text", R"({"/x": {"gzip": "yes"}})", "not true or false"},
    {"retry_after as a list", R"({"/x": {"retry_after": [1]}})", "retry_after"},
};

// Besides the wording, the shape of the sentence is held: it opens with "The server script " and
// ends in a full stop. An exception of another type is not caught here and fails the test.
TEST(ServerScript, RejectsMistakesWithASentenceNamingThem) {
  for (const auto& c : kBadScripts) {
    SCOPED_TRACE(c.why);
    try {
      // The folder matters for the rows with "file", whose paths are looked up under kSite.
      parse_server_script(c.text, kSite);
      // Reached only when parsing did not throw; it records the failure and lets the remaining
      // rows run.
      ADD_FAILURE() << "accepted";
    } catch (const zelto::ParseError& e) {
      std::string message = e.what();
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
      EXPECT_EQ(message.rfind("The server script ", 0), 0u) << message;
      EXPECT_EQ(message.back(), '.') << message;
    }
  }
}

// Entries are checked by index, so this also holds that they come back in the order the script
// lists them.
TEST(ServerScript, ReadsEveryField) {
  auto entries = parse_server_script(R"({
    "/moved": {"location": "/new"},
    "PUT /thing": [{"status": 429, "retry_after": 3}, {"status": 204}],
    "/x": {"status": 200, "headers": {"Link": ["<a>", "<b>"], "X-Robots-Tag": "noindex"},
           "body": "hi", "content_type": "text/plain", "delay": 0.5, "gzip": true,
           "chunked": true, "drip": {"bytes": 2, "pause": 0.25}},
    "/f": {"file": "style.css"},
    "/d": {"drop": "reset", "retry_after": "Wed, 21 Oct 2015 07:28:00 GMT"}
  })",
                                     kSite);
  // An ASSERT, because the lines below index up to entries[4] and must not run on a shorter list.
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].path, "/moved");
  EXPECT_EQ(entries[0].answers[0].status, 302) << "a location alone means 302";
  EXPECT_EQ(entries[0].answers[0].location, "/new");
  EXPECT_EQ(entries[1].method, "PUT");
  // The key "PUT /thing" is split at the blank into method and path, and its list gives two
  // answers to be served in turn.
  EXPECT_EQ(entries[1].path, "/thing");
  ASSERT_EQ(entries[1].answers.size(), 2u);
  // The number 3 is kept as the text "3", since the same field also holds an HTTP date, as in the
  // last entry.
  EXPECT_EQ(entries[1].answers[0].retry_after, "3");
  EXPECT_EQ(entries[1].answers[1].status, 204);
  const Answer& x = entries[2].answers[0];
  // A list of values becomes one pair for each value under the same name: "Link" with two values
  // gives two pairs, in order, before "X-Robots-Tag".
  EXPECT_EQ(x.headers, (std::vector<std::pair<std::string, std::string>>{
                           {"Link", "<a>"}, {"Link", "<b>"}, {"X-Robots-Tag", "noindex"}}));
  EXPECT_EQ(x.body, "hi");
  EXPECT_EQ(x.content_type, "text/plain");
  EXPECT_DOUBLE_EQ(x.delay, 0.5);
  EXPECT_TRUE(x.gzip && x.chunked);
  EXPECT_EQ(x.drip_bytes, 2u);
  EXPECT_DOUBLE_EQ(x.drip_pause, 0.25);
  // Parsing already reads the file into body, and the content type follows from the ".css" ending,
  // as the entry gives none.
  EXPECT_EQ(entries[3].answers[0].body, "body { color: #222; }\n");
  EXPECT_EQ(entries[3].answers[0].content_type, "text/css; charset=utf-8");
  EXPECT_EQ(entries[4].answers[0].drop, Drop::Reset);
  EXPECT_EQ(entries[4].answers[0].retry_after, "Wed, 21 Oct 2015 07:28:00 GMT");
}

TEST(ServerScript, AFolderWithoutAScriptHasNoEntries) {
  // A folder with no script is an ordinary static folder, so the result is empty and nothing is
  // thrown.
  EXPECT_TRUE(load_server_script(std::string(ZELTO_TEST_DATA) + "/site/about").empty());
}

// The fixture site's own _server.json, asked over HTTP.
struct ServedCase {
  const char* why;
  const char* method;
  const char* path;
  long status;
  const char* header;  // "Name: value" expected, "" to skip
  const char* body;    // part of the body, "" to skip
};

// "{{origin}}" in an expected header stands for the address of the running server, whose port
// differs from run to run; the test fills it in before comparing.
const ServedCase kServedCases[] = {
    {"a permanent redirect", "GET", "/old", 301, "Location: /about/", ""},
    {"an absolute redirect names this server", "GET", "/absolute", 308,
     "Location: {{origin}}/about/", ""},
    {"one end of a redirect loop", "GET", "/loop-a", 302, "Location: /loop-b", ""},
    {"the other end", "GET", "/loop-b", 302, "Location: /loop-a", ""},
    {"gone without a body gets a status page", "GET", "/gone", 410, "", "410 Gone"},
    {"a server error with its own body", "GET", "/broken", 500, "", "Something broke"},
    {"maintenance with Retry-After", "GET", "/maintenance", 503, "Retry-After: 120", ""},
    {"headers over a static page", "GET", "/page.html", 200, "X-Robots-Tag: noindex, nofollow",
     "extra headers"},
    {"a canonical Link header naming this server", "GET", "/page.html", 200,
     "Link: <{{origin}}/about/>; rel=\"canonical\"", ""},
    {"gzip over a static page", "GET", "/zipped.html", 200, "Content-Encoding: gzip", ""},
    {"a body from another file", "GET", "/from-file", 200, "Content-Type: text/html; charset=utf-8",
     "About us"},
    {"a method-only answer", "POST", "/form", 303, "Location: /about/", ""},
    {"the method-only answer leaves GET alone", "GET", "/form", 404, "", "custom page says"},
    {"a chunked feed", "GET", "/feed", 200, "Content-Type: application/rss+xml", "<rss/>"},
    {"a slow drip", "GET", "/slow", 200, "Content-Length: 14", "drip drip drip"},
};

// One server answers the whole table, so rows should use paths whose answer does not change from
// one request to the next. Sequences such as /busy are tested below on a server of their own.
TEST(ServerScript, TheServedFolderFollowsItsScript) {
  FixtureServer server;
  server.serve_folder(kSite);
  for (const auto& c : kServedCases) {
    SCOPED_TRACE(c.why);
    // follow stays false, so the two loop rows each see their own 302 and do not run into the
    // redirect limit.
    HttpResult r = http_fetch({.url = server.url(c.path), .method = c.method});
    // Stops at the first transport failure, as status, headers and body would say nothing about
    // the script then.
    ASSERT_EQ(r.code, CURLE_OK) << curl_easy_strerror(r.code);
    EXPECT_EQ(r.status, c.status);
    std::string header = c.header;
    if (!header.empty()) {
      size_t colon = header.find(": ");
      std::string value = header.substr(colon + 2);
      if (size_t at = value.find("{{origin}}"); at != std::string::npos)
        value.replace(at, 10, server.origin());
      bool found = false;
      // Goes through the whole list, since a header may occur more than once and header() gives
      // just the first. The name is compared with its exact case here.
      for (const auto& [k, v] : r.headers) found |= k == header.substr(0, colon) && v == value;
      EXPECT_TRUE(found) << "no header " << header.substr(0, colon) << ": " << value;
    }
    // An empty expected body is found at position 0 of whatever came back, which is how "" skips
    // the check.
    EXPECT_NE(r.body.find(c.body), std::string::npos) << r.body;
  }
}

// The order of requests matters: /busy steps through its list, so the first request gets the 429
// and the second gets "ok now". A new server makes sure the sequence starts at its beginning.
TEST(ServerScript, ScriptedSequencesDropsAndGzipOverHttp) {
  FixtureServer server;
  server.serve_folder(kSite);
  HttpResult first = http_get(server.url("/busy"));
  EXPECT_EQ(first.status, 429);
  EXPECT_EQ(first.header("Retry-After"), "1");
  EXPECT_EQ(http_get(server.url("/busy")).body, "ok now");
  // Two ways to lose a connection look different to curl: closed before a byte was sent is
  // CURLE_GOT_NOTHING, a reset is CURLE_RECV_ERROR.
  EXPECT_EQ(http_get(server.url("/hangup")).code, CURLE_GOT_NOTHING);
  EXPECT_EQ(http_get(server.url("/reset")).code, CURLE_RECV_ERROR);
  // decode makes curl unpack the answer; otherwise body would hold gzip bytes and the text search
  // below could not match.
  HttpResult zipped = http_fetch({.url = server.url("/zipped.html"), .decode = true});
  EXPECT_NE(zipped.body.find("It links to " + server.url("/about/")), std::string::npos)
      << "the origin is filled in before compressing";
}

}  // namespace
}  // namespace zelto::testkit
