// File names of exported pages: each row asks for the names of a sequence
// of addresses in one export, in order.
#include <gtest/gtest.h>

#include "outputs/markdown/markdown.h"

namespace zelto::markdown {
namespace {

// Checks how addresses become file names by naming whole sequences of addresses against one shared
// set of used names. Each sequence pairs its addresses with the names expected at the same
// positions, and its reason is printed when they differ. Order is part of the input, because an
// earlier address takes a name and a later one gets a number. Two further tests cover the limits
// on length, in characters and in bytes.
struct Sequence {
  const char* why;
  std::vector<std::string> urls;
  std::vector<std::string> names;
};

// Starts a fresh set for each call, so sequences cannot disturb each other, and passes that set to
// each file_name call, which is how repeats within a sequence are noticed.
std::vector<std::string> names_of(const std::vector<std::string>& urls) {
  NameSet used = new_name_set();
  std::vector<std::string> out;
  for (const std::string& u : urls) out.push_back(file_name(u, used));
  return out;
}

TEST(FileName, FollowsThePathAndNumbersRepeats) {
  const std::string h = "https://e.com";
  // In the last row, /a takes the file a.md, so the folder a.md becomes a.md-2, and /a.md/c goes
  // into that same folder. The other way round, the folder d.md comes first and the file for /d
  // becomes d-2.md. Files are numbered before the ending, folders at their end.
  const std::vector<Sequence> table = {
      {"root pages of two hosts and index.html",
       {h, h + "/", "https://f.com/", h + "/index.html"},
       {"index.md", "index-2.md", "index-3.md", "index-4.md"}},
      {"/blog/ then /blog", {h + "/blog/", h + "/blog"}, {"blog.md", "blog-2.md"}},
      {"letter case is kept but compared without it",
       {h + "/Blog/Post.HTML", h + "/blog/post"},
       {"Blog/Post.md", "blog/post-2.md"}},
      {"only the six endings are cut, and only at the end",
       {h + "/docs/guide.pdf", h + "/a.html/b", h + "/x.PHP", h + "/y.aspx", h + "/z.jsp"},
       {"docs/guide.pdf.md", "a.html/b.md", "x.md", "y.md", "z.md"}},
      {"percent escapes decode; other characters become one hyphen",
       {h + "/a%20b/c", h + "/caf%C3%A9", h + "/%FF", h + "/a!!b"},
       {"a-b/c.md", "caf\xC3\xA9.md", "page.md", "a-b.md"}},
      {"empty and dot segments become page",
       {h + "/a//b", h + "/%2E%2E/x"},
       {"a/page/b.md", "page/x.md"}},
      {"the query joins the name; a bare ? does not",
       {h + "/p?id=5&sort=asc", h + "/q?=&", h + "/r?"},
       {"p-id-5-sort-asc.md", "q-.md", "r.md"}},
      {"the fragment never counts", {h + "/x#part"}, {"x.md"}},
      {"the index file's name is taken from the start", {h + "/_index"}, {"_index-2.md"}},
      {"the same path on two hosts", {h + "/x", "https://f.com/x"}, {"x.md", "x-2.md"}},
      {"a file and a folder never share a name",
       {h + "/a", h + "/a.md/b", h + "/a.md/c", h + "/d.md/e", h + "/d"},
       {"a.md", "a.md-2/b.md", "a.md-2/c.md", "d.md/e.md", "d-2.md"}},
  };
  for (const Sequence& s : table) EXPECT_EQ(names_of(s.urls), s.names) << s.why;
}

TEST(FileName, CutsLongSegmentsAndQueries) {
  std::string letters(100, 'a');
  EXPECT_EQ(names_of({"https://e.com/" + letters}),
            std::vector<std::string>{std::string(80, 'a') + ".md"});
  // The query has its own limit of 40 characters, apart from the 80 of a path segment.
  std::string q(100, 'q');
  EXPECT_EQ(names_of({"https://e.com/p?" + q}),
            std::vector<std::string>{"p-" + std::string(40, 'q') + ".md"});
}

// Eighty letters of a four-byte script are 320 bytes: no component of a
// name may pass the 255 a file system takes, numbered names included.
TEST(FileName, NoComponentPassesTwoHundredFiftyFiveBytes) {
  std::string wide;
  for (int i = 0; i < 100; ++i) wide += "\xF0\x90\x90\x80";  // U+10400, a letter
  // Uses the 400-byte text as folder, as file name and as query, so both components of the name
  // need cutting by bytes.
  std::string url = "https://e.com/" + wide + "/" + wide + "?" + wide;
  std::vector<std::string> names = names_of({url, url, url});
  for (const std::string& n : names) {
    std::size_t start = 0;
    while (true) {
      std::size_t slash = n.find('/', start);
      // At the last component slash is npos, which substr takes as "to the end"; subtracting start
      // from it would give a wrong length.
      std::string part = n.substr(start, slash == std::string::npos ? slash : slash - start);
      EXPECT_LE(part.size(), 255u) << n;
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
  }
  EXPECT_NE(names[0], names[1]);
  // The cut must leave room for the number and the ending. Were the name cut after numbering, the
  // three equal addresses would end up with one name.
  EXPECT_TRUE(names[1].ends_with("-2.md")) << names[1];
  EXPECT_TRUE(names[2].ends_with("-3.md")) << names[2];
}

}  // namespace
}  // namespace zelto::markdown
