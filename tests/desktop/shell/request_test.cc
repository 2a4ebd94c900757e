// One engine process run to its end: answers, error texts, input.
#include <gtest/gtest.h>

#include "fake_engine.h"
#include "shell/engine_request.h"

namespace zelto::shell {
namespace {

using testing::FakeEngine;

// Runs small shell scripts in the engine's place as real child processes and checks what read and
// read_with_input make of them. An Outcome carries ok and one text: the standard output on
// success, the trimmed error output on failure, or a message of the shell's own when the process
// cannot start. A FakeEngine holds the script, and its bridge() is what gets started.
TEST(EngineRequest, OutcomeTable) {
  struct Case {
    std::string script;
    bool ok;
    std::string text;
    const char* why;
  } cases[] = {
      {"printf '{\"a\": 1}\\n'", true, "{\"a\": 1}\n", "the answer is not trimmed"},
      {"printf 'answer'; echo oops >&2; exit 1", false, "oops", "a failure drops the answer"},
      {"echo only-stderr >&2", true, "", "status 0 with only stderr: empty answer"},
      {"printf '  \\n\\n' >&2; exit 1", false, "", "white-space stderr: empty error"},
      {"printf '\\n  line one\\nline two \\n\\n' >&2; exit 3", false, "line one\nline two",
       "trimmed at both ends, inner breaks kept"},
      {"printf 'a\\xffb'", true,
       "a\xEF\xBF\xBD"
       "b",
       "invalid UTF-8 becomes U+FFFD"},
      {"printf '{}'; kill -TERM $$", false, "", "killed by a signal: an error"},
  };
  for (const auto& c : cases) {
    FakeEngine fake(c.script);
    Outcome o = read(fake.bridge(), {"sites"});
    EXPECT_EQ(o.ok, c.ok) << c.why;
    EXPECT_EQ(o.text, c.text) << c.why;
  }
}

TEST(EngineRequest, MissingEngineCannotStart) {
  FakeEngine fake;
  // Only the program to start is removed, so the start itself fails; both entry points must report
  // it in the same words.
  fs::remove(fake.dir() / "app" / "bridge");
  Outcome o = read(fake.bridge(), {"sites"});
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.text, "cannot start the engine: No such file or directory");
  o = read_with_input(fake.bridge(), {"prefs", "put"}, "{}");
  EXPECT_EQ(o.text, "cannot start the engine: No such file or directory");
}

TEST(EngineRequest, WordsArriveAsSeparateArguments) {
  FakeEngine fake("for w in \"$@\"; do printf '[%s]' \"$w\"; done");
  Outcome o = read(fake.bridge(), {"ask", "--question=two words \"quoted\"", "", "-x", "$HOME"});
  EXPECT_EQ(o.text, "[ask][--question=two words \"quoted\"][][-x][$HOME]");
}

TEST(EngineRequest, InputReachesStdinAndLargeStreamsDoNotDeadlock) {
  // The engine writes a large answer and a large error output before it
  // reads its input: a shell that wrote all input first would hang.
  FakeEngine fake(
      "head -c 300000 /dev/zero | tr '\\0' e >&2; head -c 300000 /dev/zero | tr '\\0' o;"
      " wc -c");
  std::string input(1 << 20, 'i');
  Outcome o = read_with_input(fake.bridge(), {"store"}, input);
  ASSERT_TRUE(o.ok);
  // After the 300000 letters, wc -c prints 1048576 and a line break: 300000 + 7 + 1 = 300008
  // bytes.
  EXPECT_EQ(o.text.size(), 300000u + std::to_string(input.size()).size() + 1);
  EXPECT_EQ(o.text.substr(300000), std::to_string(input.size()) + "\n");
}

TEST(EngineRequest, EmptyInputIsAnImmediateEnd) {
  FakeEngine fake("cat; echo end");
  EXPECT_EQ(read_with_input(fake.bridge(), {"x"}, "").text, "end\n");
  // cat ends only at end of file, so getting an answer at all shows that the input was closed
  // after its last byte.
  EXPECT_EQ(read_with_input(fake.bridge(), {"x"}, "abc").text, "abcend\n");
  EXPECT_EQ(read(fake.bridge(), {"x"}).text, "end\n") << "no input: the null device";
}

TEST(EngineRequest, EngineThatIgnoresItsInputStillAnswers) {
  FakeEngine fake("echo done");
  // The script exits without reading, and 4 MiB is more than a default pipe holds, so the write
  // breaks off midway. That must neither turn the answer into a failure nor end the caller through
  // SIGPIPE.
  std::string input(4 << 20, 'x');
  Outcome o = read_with_input(fake.bridge(), {"x"}, input);
  EXPECT_TRUE(o.ok);
  EXPECT_EQ(o.text, "done\n");
}

}  // namespace
}  // namespace zelto::shell
