// The progress reporter: throttling, the record's fields, the file and lines.
#include <gtest/gtest.h>

#include "audit/driver/driver.h"
#include "core/files.h"
#include "fixture.h"

namespace zelto::checks {
namespace {

namespace fs = std::filesystem;

// Drives the progress reporter with a clock that moves only when a test changes t, then compares
// the tagged lines it prints with exact JSON text. Each test captures stdout before the calls and
// picks out the lines through chk_lines. The function from fn() holds a pointer to its Clock, so
// the Clock must stay in place and outlive the reporter that uses it.
struct Clock {
  double t = 1000.0;
  std::function<double()> fn() {
    return [this] { return t; };
  }
};

// Returns the text after each five-character tag up to the newline. For "@CHK\t{}\n" the tag is at
// 0 and the newline at 7, so substr(5, 2) gives "{}". Without a last newline the rest is taken and
// the next search ends the loop.
std::vector<std::string> chk_lines(const std::string& out) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while ((at = out.find("@CHK\t", at)) != std::string::npos) {
    std::size_t end = out.find('\n', at);
    lines.push_back(out.substr(at + 5, end - at - 5));
    at = end;
  }
  return lines;
}

TEST(Progress, ThrottlesUnforcedReportsAndKeepsEveryField) {
  auto run = testing::temp_folder("progress");
  Clock clock;
  Json tree = Json{{"Indexability", Json{{"indexation", 2}}}};
  Progress report(run, tree, clock.fn());
  ::testing::internal::CaptureStdout();
  report(false, Json{{"st", "prep"}, {"prep", Json::array({0, 1})}});  // first: always written
  clock.t += 1.0;
  // One second after the first line is still too soon for an unforced report, but its st and p
  // must turn up in the next line written.
  report(false, Json{{"st", "pages"}, {"p", Json::array({1, 9})}});  // dropped, but merged
  clock.t += 0.25;
  report(true, Json{{"g", Json::object()}});  // forced
  clock.t += 0.25;
  report(false, Json{{"p", Json::array({2, 9})}});  // dropped
  clock.t += 0.25;
  report(true, Json{{"st", "done"}});
  std::string out = ::testing::internal::GetCapturedStdout();
  auto lines = chk_lines(out);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0],
            R"({"st":"prep","prep":[0,1],"at":1000.0,"tree":{"Indexability":{"indexation":2}}})");
  // The forced call passed only g; st and p come from the dropped report and prep from the first.
  // The tree is left out of this line, while the first and last carry it.
  EXPECT_EQ(lines[1], R"({"st":"pages","prep":[0,1],"p":[1,9],"g":{},"at":1001.25})");
  EXPECT_EQ(lines[2], R"({"st":"done","prep":[0,1],"p":[2,9],"g":{},"at":1001.75,)"
                      R"("tree":{"Indexability":{"indexation":2}}})");
  // The file always carries the tree.
  EXPECT_EQ(read_file(run / "checks_progress.json"), lines[2]);
  // Five calls, two of them dropped, so the count is of lines written and not of calls.
  EXPECT_EQ(report.written(), 3);
  fs::remove_all(run);
}

TEST(Progress, WithoutAFolderOrAWritableOneLinesStillCome) {
  Clock clock;
  Progress none("", Json::object(), clock.fn());
  ::testing::internal::CaptureStdout();
  none(true, Json{{"st", "prep"}});
  EXPECT_EQ(chk_lines(::testing::internal::GetCapturedStdout()).size(), 1u);

  // A run folder that does not exist: no file, no error, the line comes.
  Progress missing("/nonexistent/zelto-run", Json::object(), clock.fn());
  ::testing::internal::CaptureStdout();
  missing(true, Json{{"st", "prep"}});
  EXPECT_EQ(chk_lines(::testing::internal::GetCapturedStdout()).size(), 1u);

  // A folder no one can make files in, root included.
  Progress ro("/proc", Json::object(), clock.fn());
  ::testing::internal::CaptureStdout();
  ro(true, Json{{"st", "prep"}});
  EXPECT_EQ(chk_lines(::testing::internal::GetCapturedStdout()).size(), 1u);
  EXPECT_FALSE(fs::exists("/proc/checks_progress.json"));
}

TEST(Progress, NonAsciiIsEscaped) {
  Clock clock;
  Progress p("", Json::object(), clock.fn());
  ::testing::internal::CaptureStdout();
  p(true, Json{{"order", Json::array({"café"})}});
  auto lines = chk_lines(::testing::internal::GetCapturedStdout());
  ASSERT_EQ(lines.size(), 1u);
  // The raw literal looks for a backslash, u00e9 in plain characters, not for the accented letter.
  EXPECT_NE(lines[0].find(R"(["caf\u00e9"])"), std::string::npos) << lines[0];
}

}  // namespace
}  // namespace zelto::checks
