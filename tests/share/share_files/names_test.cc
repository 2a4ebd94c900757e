// Member names from another computer: which may be used at all, and the
// name each part of a path gets so that every common file system takes it.
#include <gtest/gtest.h>

#include "share/share_files/share_files.h"

namespace share = zelto::share;

// Checks the rules for names that arrive in a share file, without touching the disk. Three
// functions split the work: _safe decides whether a member path may be used at all, portable
// rewrites a single part of a path, and run_name_ok and host_ok check the two kinds of name a
// manifest holds. Each test is a table or list of inputs, so a new rule is covered by adding a
// row.
TEST(Portable, EachPartBecomesANameEveryFileSystemTakes) {
  const struct {
    std::string part, want, why;
  } cases[] = {
      {"a:b?c", "a-b-c", "each Windows-bad character becomes a hyphen of its own"},
      {"x*y", "x-y", ""},
      {"<>", "--", "runs are not merged"},
      {"name. .", "name", "trailing dots and blanks go"},
      {"...", "-", "nothing left gives a hyphen"},
      {"", "-", ""},
      {" ", "-", ""},
      {"CON", "CON-", "a reserved device name, any case"},
      {"con.txt", "con.txt-", "the hyphen goes after the extension"},
      {"Com1.json", "Com1.json-", ""},
      {"Lpt9", "Lpt9-", ""},
      {"aux.tar.gz", "aux.tar.gz-", "the text before the first dot decides"},
      {"nul.", "nul-", "the dot goes first, then the name is reserved"},
      {"con ", "con-", ""},
      {"con:", "con-", "the colon becomes a hyphen, so the stem is con-"},
      {"com10", "com10", "two digits are no device"},
      {"lpt0", "lpt0", "nor is the digit 0"},
      {".con", ".con", "the stem before the first dot is empty"},
      {"a\tb", "a-b", "control characters"},
      {"a\x7f"
       "b",
       "a-b", "DEL is a control character too"},
      {"crawl-2024-05-01T10:00:00", "crawl-2024-05-01T10-00-00", "a run name with colons"},
  };
  for (const auto& c : cases) EXPECT_EQ(share::portable(c.part), c.want) << c.part << ": " << c.why;
}

// Empty, "." and ".." parts are refused, while "..." is an ordinary name. A colon is refused only
// after a single leading letter, as in "c:x"; "1:x" and "ab:c" pass.
TEST(Safe, NamesThatCouldReachOutsideTheirFolderAreRefused) {
  const struct {
    std::string name;
    bool ok;
  } cases[] = {
      {"runs/abc/crawl.sqlite", true},
      {"runs/.hidden/x", true},
      {"runs/...", true},
      {"data/a:b", true},
      {"1:x", true},
      {"ab:c", true},
      {"/runs/x", false},
      {"runs\\x", false},
      {"runs//x", false},
      {"runs/x/", false},
      {"runs/./x", false},
      {"runs/../x", false},
      {"runs/x/..", false},
      {"", false},
      {"C:/x", false},
      {"c:x", false},
      {"z:", false},
      {"../x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(share::_safe(c.name), c.ok) << c.name;
}

TEST(Patterns, RunNamesAndHostsAsTheManifestChecksThem) {
  EXPECT_TRUE(share::run_name_ok("a"));
  // 160 characters is the longest run name taken, so 161 fails.
  EXPECT_TRUE(share::run_name_ok(std::string(160, 'a')));
  EXPECT_FALSE(share::run_name_ok(std::string(161, 'a')));
  for (const char* bad : {".a", "-a", "a/b", "a b", "a\n", ""})
    EXPECT_FALSE(share::run_name_ok(bad)) << bad;
  EXPECT_TRUE(share::run_name_ok("shop.example.com_2024-05-01T10:00:00"));
  for (const char* good : {"a.b", "-a.b-", "shop.example.co.uk"})
    EXPECT_TRUE(share::host_ok(good)) << good;
  // A host needs at least two lower-case labels. The trailing newline in "a.b\n" must fail too, so
  // the whole text has to match and not just its first line.
  for (const char* bad : {"A.b", "localhost", "a..b", "a.b.", "a.b\n", ".a.b", "a_b.c"})
    EXPECT_FALSE(share::host_ok(bad)) << bad;
}
