// URL kinds and subkinds, and folders.
#include <gtest/gtest.h>

#include <string>

#include "core/errors.h"
#include "crawl/url_account/url_account.h"

namespace zelto::acct {
namespace {

// Tables of addresses with the kind and subkind that classify must give, and the folder that
// folder must find. A resource is sorted by the extension of its path. An html address is tested
// for broken forms first, then for traps, then for parameters, and what is left is a page with a
// band of depth. The other tests hold the limits: the cut of long parameter sets, the bounded
// search for repeats and addresses that cannot be split.
struct Case {
  const char* url;
  const char* kind;
  long long depth;
  const char* want_kind;
  const char* want_sub;
};

TEST(Classify, Resources) {
  // Extensions are compared in lower case and need two to five characters, so woff2 counts while q
  // and abcdef give "none". Under /-/media/ and /~/media/ an .ashx ending or none at all means an
  // image, but a .png or .pdf there keeps its own kind.
  const Case cases[] = {
      {"https://e.com/img/Logo.PNG", "resource", 1, "images", "png"},
      {"https://e.com/a/b.JpEg", "", 1, "images", "jpeg"},
      {"https://e.com/s/app.mjs", "resource", 1, "files", "mjs"},
      {"https://e.com/f/a.woff2", "resource", 1, "files", "woff2"},
      {"https://e.com/d/report.PDF", "resource", 1, "docs", "pdf"},
      {"https://e.com/v/clip.webm", "resource", 1, "media", "webm"},
      {"https://e.com/x/file.q", "resource", 1, "other", "none"},       // one character
      {"https://e.com/x/file.abcdef", "resource", 1, "other", "none"},  // six
      {"https://e.com/x/file.tmp", "resource", 1, "other", "tmp"},
      {"https://e.com/x/folder/", "resource", 1, "other", "none"},
      {"https://e.com/get?name=a.png", "resource", 1, "other", "none"},  // path alone
      {"https://e.com/get#a.png", "resource", 1, "other", "none"},
      {"https://e.com/-/media/Images/hero.ashx", "resource", 1, "images", "media handler"},
      {"https://e.com/~/media/site/hero-banner", "resource", 1, "images", "media handler"},
      {"https://e.com/-/media/site/hero.png", "resource", 1, "images", "png"},
      {"https://e.com/-/media/site/brochure.pdf", "resource", 1, "docs", "pdf"},
      {"https://e.com/media/site/hero-banner", "resource", 1, "other", "none"},
      {"https://e.com/a.png", "html", 1, "pages", "0-3"},  // the kind argument decides
  };
  for (const auto& c : cases) {
    auto [k, s] = classify(c.url, c.kind, c.depth);
    EXPECT_EQ(k, c.want_kind) << c.url;
    EXPECT_EQ(s, c.want_sub) << c.url;
  }
}

// The order of the tests shows where an address fits twice: the first one has a space before a
// slash and a session id, and is broken. The depth matters only for plain pages, with bands that
// start at 0, 4, 10 and 20.
TEST(Classify, Pages) {
  // A space breaks an address only before a slash or at the end of the path, so /a%20 is broken
  // and /a%20b is not. A double slash counts in the path alone. Session names must match whole and
  // follow a separator, so sidebar is a plain parameter. Parameter names are put in lower case,
  // sorted and listed once: b, A and a give a&b. A segment has to occur three times to be
  // repeating, as x does in /x/y/x/y/x/.
  const Case cases[] = {
      {"https://e.com/a%20/b;sid=1", "html", 1, "broken", "space"},  // broken beats trap
      {"https://e.com/a /b", "html", 1, "broken", "space"},
      {"https://e.com/a%20", "html", 1, "broken", "space"},
      {"https://e.com/a%20b", "html", 1, "pages", "0-3"},
      {"https://e.com/a//b", "html", 1, "broken", "slash"},
      {"https://e.com/a/b//", "html", 1, "broken", "slash"},
      {"https://e.com/a?next=//b", "html", 1, "params", "next"},
      {"https://e.com/a#//b", "html", 1, "pages", "0-3"},
      {"https://e.com/a%252Fb", "html", 1, "broken", "encoded"},
      {"https://e.com/a;jsessionid=AB12", "html", 1, "trap", "session"},
      {"https://e.com/a?x=1&PHPSESSID=9", "html", 1, "trap", "session"},
      {"https://e.com/a#top;sid=3", "html", 1, "trap", "session"},
      {"https://e.com/a#sid=3", "html", 1, "pages", "0-3"},
      {"https://e.com/a?sidebar=1", "html", 1, "params", "sidebar"},
      {"https://e.com/x/y/x/y/x/", "html", 1, "trap", "repeating"},
      {"https://e.com/x/y/x/", "html", 1, "pages", "0-3"},  // twice is not enough
      {"https://e.com/ab/abc/abcd", "html", 1, "pages", "0-3"},
      {"https://e.com/cal?month=5&year=2020", "html", 1, "trap", "calendar"},
      {"https://e.com/cal?x=1;date=2020", "html", 1, "params", "date&x"},
      {"https://e.com/p?b=1&A=2&a=3", "html", 1, "params", "a&b"},
      {"https://e.com/p?&&;", "html", 1, "params", "?"},
      {"https://e.com/p?=1&b", "html", 1, "params", "&b"},
      {"https://e.com/p", "html", 0, "pages", "0-3"},
      {"https://e.com/p", "html", 3, "pages", "0-3"},
      {"https://e.com/p", "html", 4, "pages", "4-9"},
      {"https://e.com/p", "html", 9, "pages", "4-9"},
      {"https://e.com/p", "html", 10, "pages", "10-19"},
      {"https://e.com/p", "html", 19, "pages", "10-19"},
      {"https://e.com/p", "html", 20, "pages", "20+"},
      {"https://e.com/p", "html", 400, "pages", "20+"},
  };
  for (const auto& c : cases) {
    auto [k, s] = classify(c.url, c.kind, c.depth);
    EXPECT_EQ(k, c.want_kind) << c.url;
    EXPECT_EQ(s, c.want_sub) << c.url;
  }
}

TEST(Classify, ParameterSetIsCutAt80Characters) {
  std::string q;
  // The thirty names have 170 characters, 199 with the ampersands between them, well over the cut.
  for (int i = 0; i < 30; ++i) q += "name" + std::to_string(i) + "=1&";
  auto s = classify("https://e.com/p?" + q, "html", 1).second;
  EXPECT_EQ(s.size(), 80u);
}

TEST(Classify, RepeatSearchesABoundedPrefixAndNeverFails) {
  // A repeat beyond the searched span is not seen; a hostile path of many
  // near-repeats gives an answer rather than a hang or an error.
  std::string far = "https://e.com/" + std::string(3000, 'a') + "/x/x/x";
  EXPECT_EQ(classify(far, "html", 1).first, "pages");
  std::string near = "https://e.com/x/x/x/" + std::string(3000, 'a');
  EXPECT_EQ(classify(near, "html", 1).second, "repeating");
  std::string hostile = "https://e.com";
  // The segments have one to seven letters, and each length returns every seventh time. The test
  // asks only that no exception is thrown and leaves the kind open.
  for (int i = 0; i < 400; ++i) hostile += "/a" + std::string(i % 7, 'a');
  EXPECT_NO_THROW(classify(hostile, "html", 1));
}

TEST(Classify, TheSpaceTestAgreesWithTheRunPattern) {
  // classify looks for one space before "/" or the end; the run pattern
  // finds a match on exactly the same paths.
  const char* paths[] = {"/a%20/b", "/a %20 /b", "/a%20%20", "/a%20b",           "/a %20x", "/ ",
                         "/%2",     "/a\v/",     "/a%20%2/", "/x%20%20%20y%20/", "/",       ""};
  for (const char* p : paths) {
    // The pattern gets the bare path and classify the whole address. Both must agree on a match
    // and on no match alike.
    bool run = SPACE_END.test(p);
    // The subkind is compared too, because a path can be broken for another reason than a space.
    EXPECT_EQ(classify(std::string("https://e.com") + p, "html", 1).first == "broken" &&
                  classify(std::string("https://e.com") + p, "html", 1).second == "space",
              run)
        << p;
  }
}

TEST(Folder, Table) {
  // The last segment is dropped, so /one and /one/ both give the root. One folder is kept, as in
  // /products/, or two after some first segments, as in /en/blog/ and /WP-Content/uploads/, with
  // the case unchanged. Empty segments are skipped and the query is left out: /a//b/c?x=/y/z gives
  // /a/b/.
  const std::pair<const char*, const char*> cases[] = {
      {"https://e.com/", "/"},
      {"https://e.com", "/"},
      {"https://e.com/one", "/"},
      {"https://e.com/one/", "/"},
      {"https://e.com/blog/post", "/blog/"},
      {"https://e.com/en/blog/post", "/en/blog/"},
      {"https://e.com/WP-Content/uploads/2020/a.jpg", "/WP-Content/uploads/"},
      {"https://e.com/products/shoes/red/item", "/products/"},
      {"https://e.com/static/js/app.js", "/static/js/"},
      {"https://e.com/de/", "/"},
      {"https://e.com/a//b/c?x=/y/z", "/a/b/"},
  };
  for (const auto& [u, want] : cases) EXPECT_EQ(folder(u), want) << u;
}

TEST(Classify, AnAddressTheSplitterRefusesIsAnError) {
  // The bracket is never closed. classify lets the splitter's Error through instead of returning a
  // kind, so a caller has to expect it.
  EXPECT_THROW(classify("http://[::1/a", "html", 1), Error);
}

}  // namespace
}  // namespace zelto::acct
