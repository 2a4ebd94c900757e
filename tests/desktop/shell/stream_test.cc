// The engine answers the page reads as they come: the engine process's
// output arrives through the pipe as it is written, a failed process ends
// it with the shell's {"error": text} line (the crawl's lines, and the
// store words that answer for every URL), and a command from another
// view, one that is no streamed command or with a wrong argument is refused
// before any process starts. A reader that goes away ends the process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "fake_engine.h"
#include "shell/stream.h"

namespace zelto::shell {
namespace {

using Json = nlohmann::json;
using testing::FakeEngine;

// Everything the pipe gives until its end.
std::string read_all(int fd) {
  std::string out;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) != 0;) {
    if (got < 0) break;
    out.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return out;
}

TEST(Stream, RelaysTheEngineLinesAndEndsAFailureWithItsSentence) {
  struct Case {
    std::string host, want;
  };
  const Case cases[] = {
      {R"(printf '%s\n' "{\"words\": \"$*\"}" '{"end": true}')",
       "{\"words\": \"crawl-lines run-1\"}\n{\"end\": true}\n"},
      {R"(printf '{"keys": []}\n'; echo 'the crawl database could not be read.' >&2; exit 1)",
       "{\"keys\": []}\n{\"error\":\"the crawl database could not be read.\"}\n"},
      {"exit 4", "{\"error\":\"The engine host ended with status 4.\"}\n"},
  };
  for (const Case& c : cases) {
    FakeEngine fake(c.host);
    Streamed s = start_stream(fake.bridge(), "main", "crawl_lines", Json{{"run", "run-1"}});
    ASSERT_GE(s.fd, 0) << s.error;
    EXPECT_EQ(read_all(s.fd), c.want) << c.host;
  }
}

TEST(Stream, TheLinkScoreOfEveryUrlIsAStoreWordReadAsItComes) {
  FakeEngine fake(R"(printf '%s\n' "{\"words\": \"$*\"}")");
  Streamed s =
      start_stream(fake.bridge(), "main", "store",
                   Json{{"cmd", "linkscore"}, {"action", "get"}, {"arg", "run-1"}, {"input", ""}});
  ASSERT_GE(s.fd, 0) << s.error;
  EXPECT_EQ(read_all(s.fd), "{\"words\": \"linkscore get run-1\"}\n");
}

TEST(Stream, RefusesBeforeAnyProcessStarts) {
  struct Case {
    std::string view, command;
    Json args;
    std::string error;
  };
  const Case cases[] = {
      {"pet", "crawl_lines", {{"run", "r"}}, "did not come from Zelto's main window"},
      {"main", "crawl_data", {{"run", "r"}}, "cannot be read as a stream"},
      {"main", "crawl_lines", Json::object(), "run"},
      {"main",
       "store",
       {{"cmd", "prefs"}, {"action", "get"}, {"arg", ""}, {"input", ""}},
       "cannot be read as a stream"},
  };
  for (const Case& c : cases) {
    FakeEngine fake("touch \"$ZELTO_DATA/started\"");
    Streamed s = start_stream(fake.bridge(), c.view, c.command, c.args);
    EXPECT_EQ(s.fd, -1) << c.command;
    EXPECT_NE(s.error.find(c.error), std::string::npos) << s.error;
    EXPECT_FALSE(fs::exists(fake.data() / "started")) << c.command;
  }
}

// The engine writes far more than a pipe holds and says when it is ended;
// the reader takes one piece and goes away.
TEST(Stream, AReaderThatGoesAwayEndsTheEngine) {
  FakeEngine fake(
      "trap 'touch \"$ZELTO_DATA/ended\"; exit 0' TERM\n"
      "while :; do head -c 65536 /dev/zero | tr '\\0' x; echo; done");
  Streamed s = start_stream(fake.bridge(), "main", "crawl_lines", Json{{"run", "r"}});
  ASSERT_GE(s.fd, 0) << s.error;
  char piece[1024];
  ASSERT_GT(::read(s.fd, piece, sizeof piece), 0);
  ::close(s.fd);
  const fs::path ended = fake.data() / "ended";
  for (int i = 0; i < 600 && !fs::exists(ended); ++i) ::usleep(50000);
  EXPECT_TRUE(fs::exists(ended));
}

}  // namespace
}  // namespace zelto::shell
