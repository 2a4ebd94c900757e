// The tees: lines cut from writes, pass-through to the real stream, and
// start() in front of the process's own standard streams.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "folders/runlog/runlog.h"
#include "log_fixture.h"

namespace zelto::runlog {
namespace {
namespace fs = std::filesystem;
using testing::read_lines;
using testing::read_text;
using testing::TempDir;

// The logged lines after the header.
std::vector<std::string> body(const fs::path& file) {
  std::vector<std::string> lines = read_lines(file);
  if (!lines.empty()) lines.erase(lines.begin());
  return lines;
}

TEST(Tee, PassesTextOnAndCompleteLinesToTheLog) {
  TempDir dir;
  RunLog log("job", {});
  log.attach(dir.path());
  std::FILE* real = std::tmpfile();
  Tee tee(&log, real, true);
  EXPECT_EQ(tee.write("a\nb"), 3u);
  EXPECT_EQ(body(dir.path() / "crawl.log"), std::vector<std::string>{"stderr: a"});
  tee.write("c\n");
  tee.write("\n\n");     // two empty standard-error lines
  tee.write("");         // nothing
  tee.write("d\r\n");    // the carriage return reaches the log, which strips it
  tee.write("lone\rx");  // not a line end
  EXPECT_EQ(body(dir.path() / "crawl.log"),
            (std::vector<std::string>{"stderr: a", "stderr: bc", "", "", "stderr: d"}));
  std::rewind(real);
  char buffer[64] = {};
  std::size_t got = std::fread(buffer, 1, sizeof buffer, real);
  EXPECT_EQ(std::string(buffer, got), "a\nbc\n\n\nd\r\nlone\rx");
  std::fclose(real);
}

TEST(Tee, OneWriteOrOneCharacterAtATimeGiveTheSameLines) {
  const std::string text = "one\ntwo\r\n\nthree\n@Q\tskip\nfour";
  std::vector<std::vector<std::string>> results;
  for (bool by_char : {false, true}) {
    TempDir dir;
    RunLog log("job", {});
    log.attach(dir.path());
    Tee tee(&log, nullptr, false);
    if (by_char) {
      for (char c : text) EXPECT_EQ(tee.write(std::string(1, c)), 1u);
    } else {
      EXPECT_EQ(tee.write(text), text.size());
    }
    results.push_back(body(dir.path() / "crawl.log"));
  }
  EXPECT_EQ(results[0], (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(results[0], results[1]);
}

TEST(Tee, ABrokenRealStreamStillFeedsTheLog) {
  ::signal(SIGPIPE, SIG_IGN);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);  // nobody reads: writes fail with EPIPE
  std::FILE* real = ::fdopen(fds[1], "w");
  TempDir dir;
  RunLog log("job", {});
  log.attach(dir.path());
  Tee tee(&log, real, false);
  EXPECT_EQ(tee.write("still logged\n"), 13u);
  tee.flush();
  EXPECT_EQ(body(dir.path() / "crawl.log"), std::vector<std::string>{"still logged"});
  std::fclose(real);
}

// What a child process wrote to its standard output, and how it ended.
// start() replaces the process's streams for good, so it runs in a child;
// the child's standard error goes to /dev/null.
struct ChildRun {
  int status = 0;
  std::string passed;
};

template <typename Body>
ChildRun run_child(Body body) {
  ChildRun run;
  int out[2];
  if (::pipe(out) != 0) return run;
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child < 0) return run;
  if (child == 0) {
    ::close(out[0]);
    ::dup2(out[1], 1);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    body();
    ::_exit(0);
  }
  ::close(out[1]);
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(out[0], buffer, sizeof buffer)) > 0) run.passed.append(buffer, got);
  ::close(out[0]);
  ::waitpid(child, &run.status, 0);
  return run;
}

TEST(Tee, StartPutsTeesInFrontOfStdioAndIostreams) {
  TempDir dir;
  ChildRun run = run_child([&] {
    if (current() != nullptr) ::_exit(10);
    attach(dir.path() / "early");  // before start: nothing
    RunLog& log = start("job", {"--flag", "token=abcd1234"}, "9.9.9");
    if (current() != &log) ::_exit(11);
    std::printf("from printf\n");
    std::cout << "from cout " << 42 << std::endl;
    std::fprintf(stderr, "from stderr\n");
    std::cerr << "from cerr" << std::endl;
    std::printf("@Q\tprogress\nno line feed");
    attach(dir.path() / "run");
    std::printf(" yet\n");
    log.flush();
    ::_exit(fs::exists(dir.path() / "early") ? 12 : 0);
  });
  ASSERT_TRUE(WIFEXITED(run.status));
  ASSERT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_EQ(run.passed, "from printf\nfrom cout 42\n@Q\tprogress\nno line feed yet\n");
  std::vector<std::string> lines = read_lines(dir.path() / "run" / "crawl.log");
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines[0].ends_with(" \u00b7 --flag token=[masked]")) << lines[0];
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
            (std::vector<std::string>{"from printf", "from cout 42", "stderr: from stderr",
                                      "stderr: from cerr", "no line feed yet"}));
}

// An ordinary exit runs exit handlers and static destructors with the tees
// still in front of the streams; what they write still reaches the log.
void say_goodbye() {
  std::printf("from an exit handler\n");
  std::cout << "from cout at exit" << std::endl;
}

TEST(Tee, WritesDuringAnOrdinaryExitStillReachTheLog) {
  TempDir dir;
  ChildRun run = run_child([&] {
    std::atexit(say_goodbye);  // before start, so it runs after start's statics are gone
    start("job", {}, "9.9.9");
    attach(dir.path() / "run");
    std::printf("working\n");
    std::exit(0);
  });
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_EQ(run.passed, "working\nfrom an exit handler\nfrom cout at exit\n");
  EXPECT_EQ(body(dir.path() / "run" / "crawl.log"),
            (std::vector<std::string>{"working", "from an exit handler", "from cout at exit"}));
}

}  // namespace
}  // namespace zelto::runlog
