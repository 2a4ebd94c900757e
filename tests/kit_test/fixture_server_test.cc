// The fixture server, asked over real loopback connections with libcurl.
#include "fixture_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "core/errors.h"
#include "http_get.h"

namespace zelto::testkit {
namespace {

const std::string kSite = std::string(ZELTO_TEST_DATA) + "/site";

// Binary mode keeps the bytes as they are on disk, which the image and length comparisons below
// need. A file that cannot be opened reads as an empty string, not as an error.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// ---- static folder ------------------------------------------------------

struct StaticCase {
  // Printed by SCOPED_TRACE beside a failure, so it is clear which row of the table broke.
  const char* why;
  const char* path;
  long status;
  const char* type;      // Content-Type prefix, "" to skip
  const char* contains;  // body part, "" to skip
  const char* location;  // "" when none
};

const StaticCase kStaticCases[] = {
    {"the root is the folder's index.html", "/", 200, "text/html", "<h1>Home page</h1>", ""},
    {"a folder with a slash is its index.html", "/about/", 200, "text/html", "About us", ""},
    {"a folder without the slash is sent to it", "/about", 301, "", "", "/about/"},
    {"the slash redirect keeps the query", "/about?x=1", 301, "", "", "/about/?x=1"},
    {"style sheets", "/style.css", 200, "text/css", "color", ""},
    {"images", "/img/dot.png", 200, "image/png", "PNG", ""},
    {"plain text", "/notes.txt", 200, "text/plain", "Plain notes", ""},
    {"a missing file gets the folder's 404.html", "/missing.html", 404, "text/html",
     "custom page says", ""},
    {"the server script is never served", "/_server.json", 404, "", "custom page says", ""},
    {"hidden files are not served", "/.hidden", 404, "", "", ""},
    {"a file is not a folder", "/index.html/", 404, "", "", ""},
    {"a parent reference cannot leave the folder", "/../CMakeLists.txt", 404, "", "", ""},
    {"nor an escaped one", "/%2e%2e/CMakeLists.txt", 404, "", "", ""},
};

TEST(FixtureServerStatic, ServesTheFolderLikeAWebServer) {
  FixtureServer server;
  server.serve_folder(kSite);
  for (const auto& c : kStaticCases) {
    SCOPED_TRACE(c.why);
    HttpResult r = http_get(server.url(c.path));
    // ASSERT ends the whole test here, later rows included, because a failed transfer has no
    // status or headers worth comparing. The EXPECT lines below let the other rows run on.
    ASSERT_EQ(r.code, CURLE_OK) << curl_easy_strerror(r.code);
    EXPECT_EQ(r.status, c.status);
    // rfind with position 0 looks only at the start, so this is a prefix test: "text/html" matches
    // "text/html; charset=utf-8".
    EXPECT_EQ(r.header("Content-Type").rfind(c.type, 0), 0u) << r.header("Content-Type");
    EXPECT_NE(r.body.find(c.contains), std::string::npos) << r.body;
    EXPECT_EQ(r.header("Location"), c.location);
    // Checked on every row: a path that climbs out of the folder must not bring back the text of a
    // CMakeLists.txt, whatever status comes with it.
    EXPECT_EQ(r.body.find("cmake_minimum_required"), std::string::npos);
  }
}

TEST(FixtureServerStatic, FillsInTheOriginInTextFilesOnly) {
  FixtureServer server;
  server.serve_folder(kSite);
  // The server's port is known only at run time, so the page can hold this URL only if the server
  // wrote it in while answering.
  EXPECT_NE(http_get(server.url("/")).body.find("href=\"" + server.url("/") + "\""),
            std::string::npos);
  EXPECT_NE(http_get(server.url("/notes.txt")).body.find(server.url("/notes.txt")),
            std::string::npos);
  // Binary files go byte for byte.
  EXPECT_EQ(http_get(server.url("/img/dot.png")).body, read_file(kSite + "/img/dot.png"));
}

TEST(FixtureServerStatic, HeadSendsTheLengthWithoutTheBody) {
  FixtureServer server;
  server.serve_folder(kSite);
  HttpResult r = http_fetch({.url = server.url("/style.css"), .method = "HEAD"});
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "");
  // Compared with the size on disk, so the style sheet must stay free of {{origin}}: text filled
  // in while serving could change the length.
  EXPECT_EQ(r.header("Content-Length"), std::to_string(read_file(kSite + "/style.css").size()));
}

TEST(FixtureServerStatic, WithoutAFolderEverythingIsNotFound) {
  FixtureServer server;
  HttpResult r = http_get(server.url("/"));
  EXPECT_EQ(r.status, 404);
  EXPECT_NE(r.body.find("404 Not Found"), std::string::npos);
}

TEST(FixtureServerStatic, RefusesAFolderThatDoesNotExist) {
  FixtureServer server;
  // The bad folder is reported by serve_folder itself, before a request is made, so a mistyped
  // path does not show up later as a row of 404 answers.
  EXPECT_THROW(server.serve_folder(kSite + "/no-such-folder"), zelto::Error);
}

// ---- scripted answers ---------------------------------------------------

TEST(FixtureServerAnswers, StatusHeadersAndBody) {
  FixtureServer server;
  // The two Link values must reach the client as two header lines. Keeping the headers in a map by
  // name would lose one of them, which the count at the end catches.
  server.answer("/teapot", Answer::html("<p>short and stout</p>", 418)
                               .header("X-One", "1")
                               .header("Link", "</a>; rel=preload")
                               .header("Link", "</b>; rel=preload"));
  HttpResult r = http_get(server.url("/teapot"));
  EXPECT_EQ(r.status, 418);
  EXPECT_EQ(r.body, "<p>short and stout</p>");
  EXPECT_EQ(r.header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(r.header("X-One"), "1");
  EXPECT_EQ(r.header_count("Link"), 2u) << "repeated headers are all sent";
}

TEST(FixtureServerAnswers, RedirectsCarryTheirStatusAndLocation) {
  FixtureServer server;
  for (int status : {301, 302, 303, 307, 308}) {
    SCOPED_TRACE(status);
    std::string path = "/r" + std::to_string(status);
    server.answer(path, Answer::redirect("/target?from=" + std::to_string(status), status));
    // The client must not follow the redirect: /target has no answer, so following it would give
    // 404 in place of the status being tested.
    HttpResult r = http_get(server.url(path));
    EXPECT_EQ(r.status, status);
    EXPECT_EQ(r.header("Location"), "/target?from=" + std::to_string(status));
  }
  // The origin is filled in inside header values too, which lets a test script an absolute
  // redirect before it knows the port.
  server.answer("/abs", Answer::redirect("{{origin}}/x"));
  EXPECT_EQ(http_get(server.url("/abs")).header("Location"), server.url("/x"));
}

TEST(FixtureServerAnswers, RetryAfterAndDefaultErrorPage) {
  FixtureServer server;
  // No body is given, so the text checked at the end is the error page the server makes up from
  // the status.
  Answer busy = Answer::with_status(503);
  busy.retry_after = "7";
  server.answer("/busy", busy);
  HttpResult r = http_get(server.url("/busy"));
  EXPECT_EQ(r.status, 503);
  EXPECT_EQ(r.header("Retry-After"), "7");
  EXPECT_NE(r.body.find("503 Service Unavailable"), std::string::npos);
}

TEST(FixtureServerAnswers, DelayHoldsTheAnswerBack) {
  FixtureServer server;
  Answer late = Answer::html("late");
  late.delay = 0.3;
  server.answer("/late", late);
  HttpResult r = http_get(server.url("/late"));
  EXPECT_EQ(r.body, "late");
  EXPECT_GE(r.seconds, 0.3);
  // A client that gives up sooner sees its own timeout.
  late.delay = 5;
  server.answer("/later", late);
  // 200 ms against a delay of 5 s leaves a wide margin, so a slow machine does not turn the
  // expected timeout into an answer.
  EXPECT_EQ(http_fetch({.url = server.url("/later"), .timeout_ms = 200}).code,
            CURLE_OPERATION_TIMEDOUT);
}

TEST(FixtureServerAnswers, GzipIsSentCompressedAndOnlyOnce) {
  FixtureServer server;
  std::string text(2000, 'z');
  Answer zipped = Answer::html(text);
  zipped.gzip = true;
  server.answer("/zipped", zipped);
  server.answer("/plain", Answer::html(text));

  // Fetched without decode, so the body is the compressed bytes as sent and can be checked
  // directly.
  HttpResult raw = http_get(server.url("/zipped"));
  EXPECT_EQ(raw.header("Content-Encoding"), "gzip");
  ASSERT_GE(raw.body.size(), 2u);
  // 0x1f 0x8b are the two bytes that open a gzip stream. The ASSERT above keeps the indexing
  // within the body.
  EXPECT_EQ(static_cast<unsigned char>(raw.body[0]), 0x1f);
  EXPECT_EQ(static_cast<unsigned char>(raw.body[1]), 0x8b);
  // The length counts the compressed bytes on the wire, not the 2000 characters of the text.
  EXPECT_EQ(raw.header("Content-Length"), std::to_string(raw.body.size()));

  // A client that accepts gzip and br gets the same single encoding, and
  // plain answers stay plain: the server never compresses on its own.
  HttpResult decoded = http_fetch({.url = server.url("/zipped"), .decode = true});
  // A second Content-Encoding header would mean the body had been compressed twice, or that the
  // client was told so.
  EXPECT_EQ(decoded.header_count("Content-Encoding"), 1u);
  EXPECT_EQ(decoded.body, text);
  HttpResult plain = http_fetch({.url = server.url("/plain"), .decode = true});
  EXPECT_EQ(plain.header("Content-Encoding"), "");
  EXPECT_EQ(plain.body, text);
}

TEST(FixtureServerAnswers, ChunkedTransfer) {
  FixtureServer server;
  Answer a = Answer::html("one two three four five six");
  a.chunked = true;
  server.answer("/chunked", a);
  HttpResult r = http_get(server.url("/chunked"));
  EXPECT_EQ(r.header("Transfer-Encoding"), "chunked");
  EXPECT_EQ(r.header("Content-Length"), "");
  EXPECT_EQ(r.body, "one two three four five six");

  // The same Answer is used again with chunked still set, so both layers apply: the text is
  // compressed first and the result is cut into chunks. The client undoes them in the opposite
  // order.
  a.gzip = true;  // gzip inside chunks, as servers that stream compressed pages do
  server.answer("/chunked-gzip", a);
  HttpResult z = http_fetch({.url = server.url("/chunked-gzip"), .decode = true});
  EXPECT_EQ(z.header("Transfer-Encoding"), "chunked");
  EXPECT_EQ(z.body, "one two three four five six");
}

TEST(FixtureServerAnswers, SlowDripSendsPiecesWithPauses) {
  FixtureServer server;
  std::string body = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (bool chunked : {false, true}) {
    SCOPED_TRACE(chunked ? "chunked" : "with a length");
    Answer a = Answer::html(body);
    a.drip_bytes = 9;
    a.drip_pause = 0.1;
    a.chunked = chunked;
    // Registering the path again replaces the answer of the first pass, as the length check below
    // shows by expecting a different header each time.
    server.answer("/drip", a);
    HttpResult r = http_get(server.url("/drip"));
    EXPECT_EQ(r.body, body);
    // 36 characters at 9 a piece make 4 pieces. The 3 pauses of 0.1 s between them give the lower
    // bound of 0.3 s.
    EXPECT_GE(r.seconds, 0.3) << "four pieces, three pauses";
    // At least two, not exactly four, because TCP may join neighbouring pieces before the client
    // reads them.
    EXPECT_GE(r.pieces, 2u);
    EXPECT_EQ(r.header("Content-Length"), chunked ? "" : std::to_string(body.size()));
  }
}

TEST(FixtureServerAnswers, DroppedConnectionsAndTheServerGoesOn) {
  FixtureServer server;
  server.answer("/close", Answer::dropped(Drop::Close));
  server.answer("/reset", Answer::dropped(Drop::Reset));
  server.answer("/fine", Answer::html("fine"));
  // The two drops look different to a client: a plain close before any byte is an empty reply,
  // while a reset breaks the read with an error.
  EXPECT_EQ(http_get(server.url("/close")).code, CURLE_GOT_NOTHING);
  EXPECT_EQ(http_get(server.url("/reset")).code, CURLE_RECV_ERROR);
  // Asked several times after both drops, to show that neither of them took the server down.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(http_get(server.url("/fine")).body, "fine");
}

TEST(FixtureServerAnswers, SequenceForRepeatedRequests) {
  FixtureServer server;
  Answer limited = Answer::with_status(429, "slow down");
  limited.retry_after = "1";
  server.answer_sequence("/rate", {limited, limited, Answer::html("ok")});
  std::vector<long> statuses;
  for (int i = 0; i < 4; ++i) statuses.push_back(http_get(server.url("/rate")).status);
  EXPECT_EQ(statuses, (std::vector<long>{429, 429, 200, 200})) << "the last answer repeats";
}

TEST(FixtureServerAnswers, MethodAndQueryChooseTheAnswer) {
  FixtureServer server;
  server.answer("POST", "/form", Answer::redirect("/thanks", 303));
  server.answer("GET", "/form", Answer::html("the form"));
  server.answer("/list", Answer::html("any page"));
  server.answer("/list?page=2", Answer::html("page two"));

  struct Case {
    const char* why;
    const char* method;
    const char* path;
    long status;
    const char* body;
  } cases[] = {
      {"POST has its own answer", "POST", "/form", 303, ""},
      {"GET its own", "GET", "/form", 200, "the form"},
      {"HEAD takes GET's", "HEAD", "/form", 200, ""},
      {"a method with none gets 404", "PUT", "/form", 404, "404 Not Found"},
      {"an exact query wins", "GET", "/list?page=2", 200, "page two"},
      {"another query falls back to the path", "GET", "/list?page=3", 200, "any page"},
  };
  // All the answers are registered before the loop, so each row shows a choice between rivals.
  // /list?page=3 has no entry of its own and gets the one for /list, while /list?page=2 does not.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    HttpResult r = http_fetch({.url = server.url(c.path), .method = c.method});
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.body.find(c.body), std::string::npos) << r.body;
  }
}

TEST(FixtureServerAnswers, AnswerWithoutBodyDressesTheStaticFile) {
  FixtureServer server;
  server.serve_folder(kSite);
  // The body is left unset, which is what makes the server take it from the folder. The status and
  // the extra header still come from this answer.
  Answer a;
  a.status = 410;
  a.header("X-Robots-Tag", "noindex");
  server.answer("/about/", a);
  HttpResult r = http_get(server.url("/about/"));
  EXPECT_EQ(r.status, 410);
  EXPECT_EQ(r.header("X-Robots-Tag"), "noindex");
  EXPECT_NE(r.body.find("About us"), std::string::npos);
}

// ---- recording, addresses, stopping ------------------------------------------------

TEST(FixtureServerRecording, RecordsEveryRequest) {
  FixtureServer server;
  server.serve_folder(kSite);
  // Wall-clock seconds since 1970, not the steady clock used for durations elsewhere, because the
  // recorded times are compared with it directly.
  double before =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  http_fetch({.url = server.url("/about/?q=1&r=2"), .headers = {"X-Probe: yes"}});
  http_fetch({.url = server.url("/missing"), .method = "HEAD"});
  auto seen = server.requests();
  // ASSERT, since the lines below index both entries.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].method, "GET");
  // The target keeps the query as it was sent, and path() cuts it off.
  EXPECT_EQ(seen[0].target, "/about/?q=1&r=2");
  EXPECT_EQ(seen[0].path(), "/about/");
  // Sent as X-Probe and looked up in lower case: header names compare without regard to case.
  EXPECT_EQ(seen[0].header("x-probe"), "yes");
  EXPECT_EQ(seen[0].header("Host"), "127.0.0.1:" + std::to_string(server.port()));
  EXPECT_GE(seen[0].time, before);
  // Not strictly less, since two quick requests may fall on the same clock reading.
  EXPECT_LE(seen[0].time, seen[1].time);
  EXPECT_EQ(seen[1].method, "HEAD");
  EXPECT_EQ(server.requests_to("/missing").size(), 1u);
  server.clear_requests();
  EXPECT_TRUE(server.requests().empty());
}

TEST(FixtureServerRecording, KeepsAcceptEncodingInTheRecord) {
  FixtureServer server;
  http_fetch({.url = server.url("/"), .decode = true});
  // The request gets a 404 as nothing is registered, yet it is still recorded. at(0) throws on an
  // empty list, so a lost record fails the test cleanly.
  EXPECT_NE(server.requests().at(0).header("Accept-Encoding").find("gzip"), std::string::npos);
}

TEST(FixtureServerRecording, CountsConcurrentRequests) {
  FixtureServer server;
  server.answer("/n", Answer::html("n"));
  std::vector<std::thread> clients;
  std::atomic<int> ok{0};
  for (int t = 0; t < 8; ++t)
    clients.emplace_back([&] {
      // The comparison adds 1 or 0. The threads only count and the checks run after the joins, 8
      // clients with 5 requests each making 40.
      for (int i = 0; i < 5; ++i) ok += http_get(server.url("/n")).status == 200;
    });
  for (auto& c : clients) c.join();
  EXPECT_EQ(ok.load(), 40);
  EXPECT_EQ(server.requests().size(), 40u);
}

TEST(FixtureServerAddress, UrlsNameTheEphemeralPort) {
  FixtureServer a, b;
  EXPECT_GT(a.port(), 0);
  // Both servers are alive at once, so the system cannot hand the same port to the two of them.
  EXPECT_NE(a.port(), b.port());
  EXPECT_EQ(a.url("/x?y=1"), "http://127.0.0.1:" + std::to_string(a.port()) + "/x?y=1");
  EXPECT_EQ(a.url(), a.origin() + "/");
}

TEST(FixtureServerAddress, ATakenPortIsAClearError) {
  FixtureServer first;
  try {
    FixtureServer second({.port = first.port()});
    // Reached only if the constructor did not throw. FAIL returns from the test and throws nothing
    // by default, so the handler below does not swallow it.
    FAIL() << "a second server bound the same port";
  } catch (const zelto::Error& e) {
    EXPECT_NE(std::string(e.what()).find("could not listen"), std::string::npos);
  }
}

TEST(FixtureServerStop, StopsWithoutWaitingOutDelaysOrDrips) {
  auto started = std::chrono::steady_clock::now();
  // Declared outside the inner block so that the thread outlives the server, whose destructor at
  // the end of that block is what is being timed.
  std::thread client;
  bool arrived = false;
  {
    FixtureServer server;
    Answer stuck = Answer::html("never");
    stuck.delay = 60;
    server.answer("/stuck", stuck);
    // The URL is worked out before the thread starts and captured by value, so the thread never
    // touches a server that may already be going away.
    client = std::thread([url = server.url("/stuck")] { http_get(url); });
    // Waits up to 2000 × 5 ms = 10 s for the request to be recorded. Stopping the server before
    // that would prove nothing about an answer held back.
    for (int i = 0; i < 2000 && !arrived; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      arrived = !server.requests().empty();
    }
  }
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // Joined before the ASSERT, which may return early: destroying a thread that is still joinable
  // ends the whole program.
  client.join();
  ASSERT_TRUE(arrived) << "the request never reached the server";
  // 30 s leaves room for the wait of up to 10 s above and is still half of the delay, so only a
  // destructor that sat out the delay, or something close to it, fails here.
  EXPECT_LT(took, 30) << "the destructor waited out the 60 s delay";
}

}  // namespace
}  // namespace zelto::testkit
