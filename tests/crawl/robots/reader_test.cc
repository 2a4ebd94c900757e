// The one robots.txt line reader that the matcher and the checks' lint share:
// where lines end, what a field and a value are, and each line's number.
#include "crawl/robots/reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crawl/robots/robots.h"

namespace zelto::robots {
namespace {

// Writes each call as "<line> <kind> <field>=<value>".
class Transcript : public LineHandler {
 public:
  std::vector<std::string> seen;
  void user_agent(int line, std::string_view v) override { add(line, "user-agent", v); }
  void allow(int line, std::string_view v) override { add(line, "allow", v); }
  void disallow(int line, std::string_view v) override { add(line, "disallow", v); }
  void sitemap(int line, std::string_view v) override { add(line, "sitemap", v); }
  void other(int line, std::string_view field, std::string_view v, std::string_view raw) override {
    if (field.empty()) {
      seen.push_back(std::to_string(line) + " raw " + std::string(raw));
    } else {
      add(line, std::string(field), v);
    }
  }

 private:
  void add(int line, const std::string& kind, std::string_view v) {
    seen.push_back(std::to_string(line) + " " + kind + "=" + std::string(v));
  }
};

std::vector<std::string> read(const std::string& text) {
  Transcript t;
  read_lines(text, t);
  return t.seen;
}

TEST(ReadLines, SplitsAndNamesLinesAsRfc9309Does) {
  struct Case {
    const char* why;
    std::string text;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"LF, CR and CR LF each end a line, and blank lines keep their number",
       "User-agent: a\rDisallow: /x\r\n\nAllow: /y\n",
       {"1 user-agent=a", "2 disallow=/x", "4 allow=/y"}},
      {"a form feed is part of its line",
       "User-agent: a\fDisallow: /x\n",
       {"1 user-agent=a\fDisallow: /x"}},
      {"comments go, fields are lower-cased, values stripped",
       "  USER-agent :  Bot # who\n# whole comment\nSITEMAP: https://s.test/m.xml\n",
       {"1 user-agent=Bot", "3 sitemap=https://s.test/m.xml"}},
      {"other fields and lines that are not field:value",
       "Crawl-delay: 5\nno colon here # x\n",
       {"1 crawl-delay=5", "2 raw no colon here # x"}},
      {"a value may hold further colons",
       "Sitemap: https://s.test:8080/a\n",
       {"1 sitemap=https://s.test:8080/a"}},
      {"byte order marks before the first line are dropped",
       "\xEF\xBB\xBFUser-agent: *",
       {"1 user-agent=*"}},
      {"an empty file has no lines", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.text), c.want) << c.why;
}

TEST(ReadLines, TheMatcherReadsTheSameLines) {
  // A form feed does not end the allow line, so "Disallow: /y" is part of
  // its value and no rule keeps /y out.
  Robots fed("User-agent: *\nAllow: /a\fDisallow: /y\n");
  EXPECT_TRUE(fed.allowed("https://s.test/y", "Googlebot"));
  Robots cr("User-agent: *\rDisallow: /y\r");
  EXPECT_FALSE(cr.allowed("https://s.test/y", "Googlebot"));
}

}  // namespace
}  // namespace zelto::robots
