// RunLog: waiting lines, the header, attaching, rotation and end lines.
#include <gtest/gtest.h>

#include <cstdlib>

#include "folders/runlog/runlog.h"
#include "log_fixture.h"

namespace zelto::runlog {
namespace {
namespace fs = std::filesystem;
using testing::read_lines;
using testing::read_text;
using testing::TempDir;

// Read once by the module; every test of this binary shares it.
const int cap_set = ::setenv("ZELTO_RUNLOG_CAP", "1000", 1);

// Sets the given variables for one scope and puts the former values back at its end. A null value
// unsets the variable. List a name only once: a second entry would save what the first had just
// set, and that value would be restored last.
class EnvGuard {
 public:
  explicit EnvGuard(std::vector<std::pair<const char*, const char*>> values) {
    for (auto [name, value] : values) {
      const char* old = std::getenv(name);
      // The old value is copied because the setenv or unsetenv below may invalidate the pointer
      // from getenv. An empty optional means the variable was not set, which differs from set to
      // an empty string.
      saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
      if (value) {
        ::setenv(name, value, 1);
      } else {
        ::unsetenv(name);
      }
    }
  }
  ~EnvGuard() {
    for (auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name, value->c_str(), 1);
      } else {
        ::unsetenv(name);
      }
    }
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(RunLog, CapComesFromTheEnvironment) {
  ASSERT_EQ(cap_set, 0);
  EXPECT_EQ(cap(), testing::TEST_CAP);
}

TEST(RunLog, LinesWaitUntilAttachThenFollowTheHeader) {
  // Both variables are cleared so that the header says "window" whatever environment the tests run
  // in.
  EnvGuard env({{"ZELTO_STARTED_BY", nullptr}, {"ZELTO_ONLINE", nullptr}});
  TempDir dir;
  RunLog log("crawl", {"https://x.test/", "--rps", "2"}, "1.2.3");
  log.line("first");
  log.line("", false);     // empty standard-output line: not logged
  log.line(" \t", false);  // blank standard-output line: not logged
  log.line("", true);      // empty standard-error line: logged bare
  log.line("careful", true);
  log.line("ends in returns\r\r");
  log.line("keeps blanks  ");
  log.line("@GROW 5");        // progress: left out
  log.line("@GROW 5", true);  // the same on standard error: kept
  log.note("note with password=abcdefg");
  EXPECT_FALSE(fs::exists(dir.path() / "run" / "crawl.log"));

  log.attach(dir.path() / "run");
  std::vector<std::string> lines = read_lines(dir.path() / "run" / "crawl.log");
  // Ten calls, less the empty and the blank output line and the progress line, leave seven lines;
  // the header makes eight.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0].rfind("=== ", 0), 0u);
  EXPECT_NE(lines[0].find(" crawl started by window \u00b7 Zelto 1.2.3 \u00b7 "), std::string::npos)
      << lines[0];
  EXPECT_TRUE(lines[0].ends_with(" \u00b7 https://x.test/ --rps 2")) << lines[0];
  EXPECT_EQ(
      std::vector<std::string>(lines.begin() + 1, lines.end()),
      (std::vector<std::string>{"first", "", "stderr: careful", "ends in returns", "keeps blanks  ",
                                "stderr: @GROW 5", "note with password=[masked]"}));
  log.line("after attach");
  // The file is read with no flush in between, so a line logged after attach must reach it at
  // once.
  EXPECT_EQ(read_lines(dir.path() / "run" / "crawl.log").back(), "after attach");
}

TEST(RunLog, HeaderNamesTheStarter) {
  struct Case {
    const char* by;
    const char* online;
    const char* expect;
  };
  const Case cases[] = {
      {nullptr, nullptr, " started by window "},
      {"mcp", nullptr, " started by mcp "},
      {"", nullptr, " started by window "},  // empty counts as unset
      {nullptr, "1", " started by Zelto Online "},
      {nullptr, "true", " started by window "},  // only exactly "1"
      {"mcp", "1", " started by mcp "},          // the starter wins
  };
  for (const Case& c : cases) {
    // The guard is declared before the log and so outlives it: the variables hold both when the
    // log is built and when header() is called.
    EnvGuard env({{"ZELTO_STARTED_BY", c.by}, {"ZELTO_ONLINE", c.online}});
    RunLog log("crawl", {});
    EXPECT_NE(log.header().find(c.expect), std::string::npos) << log.header();
  }
  RunLog unknown("crawl", {}, "");
  EXPECT_NE(unknown.header().find(" Zelto unknown \u00b7 "), std::string::npos);
}

TEST(RunLog, HeaderArgumentsAreMaskedThenCutTo600Characters) {
  std::string many;
  for (int i = 0; i < 700; ++i) many += "\u00e9";  // two bytes each
  RunLog log("crawl", {"--secret", "x", many});
  std::string header = log.header();
  // The separator is four bytes long, as its middle dot takes two in UTF-8; the arguments start
  // after the last one.
  std::string args = header.substr(header.rfind(" \u00b7 ") + 4);
  EXPECT_EQ(args.rfind("--secret x ", 0), 0u);
  // The limit counts characters, not bytes: "--secret x " takes 11, which leaves 589 two-byte
  // letters, so 11 + 1178 = 1189 bytes.
  EXPECT_EQ(args.size(), 11u + (600u - 11u) * 2u);

  // A "[masked]" that straddles the cut is cut too.
  RunLog cut("crawl", {std::string(595, 'a'), "password=abcdefgh"});
  std::string h = cut.header();
  std::string tail = h.substr(h.rfind(" \u00b7 ") + 4);
  EXPECT_EQ(tail.size(), 600u);
  // The 595 letters and the joining space use 596 characters, which leaves four for the masked
  // argument: "pass".
  EXPECT_TRUE(tail.ends_with(" pass")) << tail.substr(590);
}

TEST(RunLog, KeepsTheLast5000WaitingLines) {
  TempDir dir;
  RunLog log("crawl", {});
  for (int i = 0; i < 6000; ++i) log.line("line " + std::to_string(i));
  log.attach(dir.path());
  // The cap of these tests rotates the file many times; the last file's
  // last line is the last line written.
  std::vector<std::string> lines = read_lines(dir.path() / "crawl.log");
  EXPECT_EQ(lines.back(), "line 5999");
}

TEST(RunLog, AttachingTwiceOrElsewhereWritesOneHeader) {
  TempDir dir;
  RunLog log("crawl", {});
  log.attach("");  // nothing happens, lines keep waiting
  log.line("a");
  fs::path blocked = dir.path() / "a-file";
  std::ofstream(blocked) << "x";
  log.attach(blocked / "run");  // cannot be created: nothing changes
  log.attach(dir.path() / "one");
  log.attach(dir.path() / "one");
  log.line("b");
  log.attach(dir.path() / "two");
  log.line("c");
  std::vector<std::string> one = read_lines(dir.path() / "one" / "crawl.log");
  // The header, "a" and "b": "a" outlived both the empty and the failed attach, and the second
  // attach to the same folder added no header.
  ASSERT_EQ(one.size(), 3u);
  EXPECT_EQ(one[1], "a");
  EXPECT_EQ(one[2], "b");
  // Moving to another folder carries over neither the header nor the earlier lines.
  EXPECT_EQ(read_lines(dir.path() / "two" / "crawl.log"), std::vector<std::string>{"c"});
  EXPECT_EQ(log.path(), dir.path() / "two" / "crawl.log");
}

TEST(RunLog, HeaderFollowsTextAlreadyInTheFile) {
  TempDir dir;
  std::ofstream(dir.path() / "crawl.log") << "older line\n";
  RunLog log("resume", {});
  log.attach(dir.path());
  std::vector<std::string> lines = read_lines(dir.path() / "crawl.log");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "older line");
  EXPECT_NE(lines[1].find(" resume started by "), std::string::npos);
}

TEST(RunLog, RotatesOnlyWhenTheCapWouldBePassed) {
  TempDir dir;
  RunLog log("crawl", {});
  log.attach(dir.path());
  fs::path file = dir.path() / "crawl.log";
  // The header's length can vary, so it is measured. After a header of 100 bytes, 889 letters and
  // their line feed would bring the file to 990.
  long long size = static_cast<long long>(fs::file_size(file));
  // Fill to 990 bytes, then a 9-byte line reaches the cap exactly.
  log.line(std::string(static_cast<std::size_t>(990 - size - 1), 'f'));
  ASSERT_EQ(fs::file_size(file), 990u);
  // Nine digits and the line feed: 990 + 10 = 1000, and reaching the cap is not passing it.
  log.line("123456789");
  EXPECT_EQ(fs::file_size(file), 1000u);
  EXPECT_FALSE(fs::exists(dir.path() / "crawl.log.1"));
  // Five more bytes would make 1005, so the full file is moved aside before this line is written.
  log.line("next");
  ASSERT_TRUE(fs::exists(dir.path() / "crawl.log.1"));
  EXPECT_EQ(fs::file_size(dir.path() / "crawl.log.1"), 1000u);
  std::vector<std::string> lines = read_lines(file);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("=== ", 0), 0u);
  // The cap is given in megabytes here, and 1000 bytes come out as 0.
  EXPECT_TRUE(lines[0].ends_with(" the log went past 0 MB: the lines before are in crawl.log.1"))
      << lines[0];
  EXPECT_EQ(lines[1], "next");

  // A line larger than the cap rotates and is then written whole.
  std::string huge(1500, 'h');
  log.line(huge);
  lines = read_lines(file);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], huge);
  // The second rotation replaced crawl.log.1, which now holds the file that ended with "next".
  EXPECT_EQ(read_lines(dir.path() / "crawl.log.1").back(), "next");
}

TEST(RunLog, EndLinesSayHowTheJobStopped) {
  TempDir dir;
  RunLog log("crawl", {});
  log.attach(dir.path());
  // An exit code of zero and a missing one both write no end line.
  log.failed(Ending::exit(0));
  log.failed(Ending::exit(std::nullopt));
  log.failed(Ending::exit(2));
  log.failed(Ending::exit_text("no pages"));
  log.failed(Ending::interrupt());
  // The crash text is masked and split into lines; blank ones are dropped, and the indentation of
  // the others stays.
  log.failed(Ending::crash("Error: it broke with password=abcdefg\n  in fetch\n\n  "));
  std::vector<std::string> lines = read_lines(dir.path() / "crawl.log");
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
            (std::vector<std::string>{"=== stopped: 2", "=== stopped: no pages", "=== interrupted",
                                      "=== crashed:", "Error: it broke with password=[masked]",
                                      "  in fetch"}));
}

}  // namespace
}  // namespace zelto::runlog
