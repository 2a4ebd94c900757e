// Which standard-output lines the run log keeps, and how "@URL" shortens.
#include <gtest/gtest.h>

#include "folders/runlog/runlog.h"

namespace zelto::runlog {
namespace {

// An out of nullopt means the line is left out of the log.
struct Case {
  const char* why;
  std::string in;
  std::optional<std::string> out;
};

// An "@URL" line is cut at its tabs. In the first case, counting the tag as field 0, field 1 gives
// the status 200, field 3 the time 35 and field 6 the address; the other fields are dropped. An
// empty or absent field adds nothing. Some tags are dropped on their prefix alone ("@GROWTH"),
// others only before a tab ("@CHG") or before a tab or space ("@Q").
const std::vector<Case> CASES = {
    {"full URL line", "@URL\t200\ttext/html\t35\t5120\t1\thttps://x.test/\tHome",
     "URL 200 35 ms https://x.test/"},
    {"tag alone", "@URL\t", "URL "},
    {"four fields: status and time", "@URL\t301\ttext/html\t12", "URL 301 12 ms"},
    {"empty time gives no ms", "@URL\t404\ttext/html\t\t0\t1\thttps://x.test/a",
     "URL 404 https://x.test/a"},
    {"@URL with a space stays whole", "@URL 200", "@URL 200"},
    {"queue tab", "@Q\t3\t4", std::nullopt},
    {"queue space", "@Q 3", std::nullopt},
    {"@Q followed by another character", "@QUIT", "@QUIT"},
    {"change tab", "@CHG\tx", std::nullopt},
    {"change space stays", "@CHG x", "@CHG x"},
    {"growth and longer tags", "@GROWTH 5", std::nullopt},
    {"checks", "@CHK{\"n\": 1}", std::nullopt},
    {"account", "@ACCT\t{}", std::nullopt},
    {"diff", "@DIFFS", std::nullopt},
    {"external tab", "@EXT\t1", std::nullopt},
    {"external space stays", "@EXT 1", "@EXT 1"},
    {"tag after a space stays", " @Q\t1", " @Q\t1"},
    {"other tags", "@STAGE\tlinks", "@STAGE\tlinks"},
    {"plain text", "Crawl finished.", "Crawl finished."},
};

TEST(Shown, KeepsShortensOrDrops) {
  for (const Case& c : CASES) EXPECT_EQ(shown(c.in), c.out) << c.why;
}

}  // namespace
}  // namespace zelto::runlog
