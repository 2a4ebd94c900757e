// A page's charset, language and AJAX crawling declarations.
#include <gtest/gtest.h>

#include "site.h"

namespace zelto::checks::indexation {
namespace {

using testing::evidence_of;
using testing::Page;
using testing::Site;

// Each row pairs a check id with one page and the evidence expected there, and an empty string
// stands for no finding. The rows go into a single site, so one audit answers them and each is
// looked up by id and address.
TEST(Declarations, CharsetLanguageAndFragmentMeta) {
  const std::string no_charset =
      "no charset in a BOM, the Content-Type header or a <meta charset> in the first 1024 bytes";
  // Puts tail exactly offset bytes into the body: "<p>" takes 3 and the filler the rest, so offset
  // must be at least 3 or the unsigned subtraction wraps. The 20-byte meta at 1000 ends by byte
  // 1020, inside the first 1024; at 1020 it runs past them, and the row expects no charset.
  auto at = [](std::size_t offset, std::string tail) {
    return "<p>" + std::string(offset - 3, 'x') + tail;
  };
  struct Row {
    const char* id;
    Page page;
    std::string evidence;
  } rows[] = {
      {"IN-053",
       {"https://s.test/hdr",
        "<p>x</p>",
        200,
        {{"Content-Type", "text/html; Charset=UTF-8"}},
        "",
        "text/html"},
       ""},
      {"IN-053", {"https://s.test/bom", "\xEF\xBB\xBF<p>x</p>", 200, {}, "", "text/html"}, ""},
      {"IN-053", {"https://s.test/none", "<p>x</p>", 200, {}, "", "text/html"}, no_charset},
      {"IN-053", {"https://s.test/caps", "<META CHARSET  =utf-8>", 200, {}, "", "text/html"}, ""},
      {"IN-053",
       {"https://s.test/equiv",
        "<meta http-equiv=content-type content=\"text/html; charset=utf-8\">",
        200,
        {},
        "",
        "text/html"},
       ""},
      {"IN-053",
       {"https://s.test/late", at(1020, "<meta charset=utf-8>"), 200, {}, "", "text/html"},
       no_charset},
      {"IN-053",
       {"https://s.test/inside", at(1000, "<meta charset=utf-8>"), 200, {}, "", "text/html"},
       ""},
      {"IN-054",
       {"https://s.test/nolang", "<html><body>x</body></html>"},
       "<html> has no lang attribute"},
      {"IN-054",
       {"https://s.test/blank", "<html lang='  '><body>x</body></html>"},
       "<html lang> is empty"},
      {"IN-054", {"https://s.test/xx", "<html lang=xx><body>x</body></html>"}, ""},
      {"IN-074B",
       {"https://s.test/frag", "<html><head><meta name=FRAGMENT></head></html>"},
       "meta name=fragment content=! (old AJAX crawling scheme)"},
      {"IN-074B", {"https://s.test/xx", "<html lang=xx><body>x</body></html>"}, ""},
  };
  Site site;
  site.pages.push_back({"https://s.test/", "<html lang=en><meta charset=utf-8></html>"});
  for (const auto& r : rows) {
    // Two rows share /xx, so an address is added once. The first row's page wins, which means rows
    // with the same address must carry the same page.
    bool seen = false;
    for (const auto& p : site.pages) seen = seen || p.url == r.page.url;
    if (!seen) site.pages.push_back(r.page);
  }
  auto got = testing::audit(testing::write_site("declarations", site));
  for (const auto& r : rows) {
    EXPECT_EQ(evidence_of(got.at(r.id), r.page.url), r.evidence) << r.id << " " << r.page.url;
  }
  EXPECT_EQ(got.at("IN-053").needs, "raw HTML + headers");
}

}  // namespace
}  // namespace zelto::checks::indexation
