// zelto-serve as `make run` uses it: a child process serving a folder.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "child_process.h"
#include "http_get.h"

namespace zelto::testkit {
namespace {

namespace fs = std::filesystem;
const std::string kServe = ZELTO_SERVE_BIN;
const std::string kSite = std::string(ZELTO_TEST_DATA) + "/site";

// Polls every 10 ms until the file has a first line that is not empty, and returns that line
// without its newline. A file that is absent or still empty means another turn; when the time is
// up the result is "", which callers assert against.
std::string wait_for_file(const fs::path& file, double seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    std::ifstream in(file);
    std::string text;
    if (in && std::getline(in, text) && !text.empty()) return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "";
}

TEST(ServeTool, ServesTheFolderAndItsScriptUntilSigterm) {
  TempFolder tmp;
  fs::path port_file = tmp.path() / "port";
  // No --port is passed, so the port file is where the test learns which port to talk to.
  ChildProcess serve(kServe, {"--root", kSite, "--port-file", port_file.string()});
  std::string port = wait_for_file(port_file, 20);
  ASSERT_FALSE(port.empty()) << serve.err();
  std::string origin = "http://127.0.0.1:" + port;

  // The line reaches this process through a pipe read on another thread.
  for (int i = 0; i < 500 && serve.out().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The loop above gives up after 500 turns of 10 ms, five seconds; this then fails on the empty
  // output. The exact comparison also catches extra text on stdout.
  EXPECT_EQ(serve.out(), "Serving " + kSite + " on " + origin + "/\n");
  HttpResult home = http_get(origin + "/");
  EXPECT_EQ(home.status, 200);
  // The port is known only once the server runs, so this link can match only if the origin is
  // filled in when the page is served.
  EXPECT_NE(home.body.find("href=\"" + origin + "/\""), std::string::npos);
  // http_get does not follow redirects, so the 301 itself is seen and not the page it leads to.
  HttpResult old = http_get(origin + "/old");
  EXPECT_EQ(old.status, 301);
  EXPECT_EQ(old.header("Location"), "/about/");
  EXPECT_EQ(http_get(origin + "/gone").status, 410);
  EXPECT_EQ(http_get(origin + "/page.html").header("X-Robots-Tag"), "noindex, nofollow");
  // /loop-a and /loop-b point at each other, so curl follows until http_fetch's limit of 10
  // redirects is passed and reports it in code.
  HttpResult loop = http_fetch({.url = origin + "/loop-a", .follow = true});
  EXPECT_EQ(loop.code, CURLE_TOO_MANY_REDIRECTS);

  serve.signal(SIGTERM);
  // Status 0 means the signal led to an orderly exit; the wait is bounded at 20 seconds so that a
  // stuck server fails the test.
  EXPECT_EQ(serve.wait(20), 0) << serve.err();
}

TEST(ServeTool, SigintStopsItToo) {
  TempFolder tmp;
  // Uses the "--name=value" spelling, where the test above passes name and value as two arguments.
  ChildProcess serve(kServe, {"--root=" + kSite, "--port-file=" + (tmp.path() / "p").string()});
  ASSERT_FALSE(wait_for_file(tmp.path() / "p", 20).empty()) << serve.err();
  serve.signal(SIGINT);
  EXPECT_EQ(serve.wait(20), 0);
}

TEST(ServeTool, FixedPortAndLog) {
  // Find a free port by letting the kernel choose, then ask for it.
  TempFolder tmp;
  std::string port;
  {
    ChildProcess probe(kServe, {"--root", kSite, "--port-file", (tmp.path() / "a").string()});
    port = wait_for_file(tmp.path() / "a", 20);
    probe.signal(SIGTERM);
    // The probe must have ended before its port is asked for again, or the second server could not
    // bind it.
    ASSERT_EQ(probe.wait(20), 0);
  }
  ChildProcess serve(kServe, {"--root", kSite, "--port", port, "--log", "--port-file",
                              (tmp.path() / "b").string()});
  ASSERT_EQ(wait_for_file(tmp.path() / "b", 20), port) << serve.err();
  EXPECT_EQ(http_get("http://127.0.0.1:" + port + "/about/").status, 200);
  serve.signal(SIGTERM);
  EXPECT_EQ(serve.wait(20), 0);
  // Read after wait, when the child has ended and its log lines are written. The log goes to
  // stderr.
  EXPECT_NE(serve.err().find("GET /about/ 200"), std::string::npos) << serve.err();
}

TEST(ServeTool, BadCommandLinesAndScriptsAreClearErrors) {
  TempFolder tmp;
  fs::create_directories(tmp.path() / "bad");
  // The field name is misspelt on purpose; the expected message must quote it as written.
  std::ofstream(tmp.path() / "bad" / "_server.json") << R"({"/x": {"stauts": 301}})";

  // Status 2 is for a command line that is refused, including a root that does not exist; 1 is for
  // a failure met once the arguments were accepted, here a bad script or a port file that cannot
  // be written. message is a part of stderr, not the whole of it.
  struct Case {
    const char* why;
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {"no root", {}, 2, "arguments are required: --root"},
      {"a root that is not there", {"--root", (tmp.path() / "none").string()}, 2, "does not exist"},
      {"a port that is not a number", {"--root", kSite, "--port", "eighty"}, 2, "'eighty'"},
      {"an unknown option", {"--root", kSite, "--verbose"}, 2, "unrecognized arguments: --verbose"},
      {"a script with a typo", {"--root", (tmp.path() / "bad").string()}, 1, "\"stauts\""},
      {"a port file in a missing folder",
       {"--root", kSite, "--port-file", (tmp.path() / "no" / "port").string()},
       1,
       "could not be written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Finished f = run_to_end(kServe, c.args, 20);
    EXPECT_EQ(f.status, c.status);
    EXPECT_NE(f.err.find(c.message), std::string::npos) << f.err;
  }
}

}  // namespace
}  // namespace zelto::testkit
