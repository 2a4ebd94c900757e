// The page collector over stored pages: which elements give annotations,
// what their targets resolve to (the page's <base> wherever it stands,
// references in and out of the normal form), which stand where hreflang
// does not count, and the html lang.
#include <gtest/gtest.h>

#include "audit/groups/hreflang/facts.h"
#include "site.h"

namespace zelto::checks::hreflang {
namespace {

using indexation::testing::Page;
using indexation::testing::Site;

const std::string S = "https://s.test";
const std::string U = S + "/en/a/";

// One page and what the collector must read from it. The expected lang defaults to en because
// page() writes that on its html tag; a row that writes its own tag gives its own value.
struct Case {
  std::string name;
  std::string html;                                      // the page stored at U
  std::vector<std::pair<std::string, std::string>> ann;  // code, target
  std::string mis;
  std::string lang = "en";
};

std::string link(const std::string& code, const std::string& href,
                 const std::string& rel = "alternate") {
  return "<link rel=\"" + rel + "\" hreflang=\"" + code + "\" href=\"" + href + "\">";
}

std::string page(const std::string& head, const std::string& body = "<p>x</p>",
                 const std::string& after = "") {
  return "<!DOCTYPE html><html lang=en><head><title>t</title>" + head + "</head><body>" + body +
         "</body></html>" + after;
}

TEST(Facts, AnnotationsTargetsAndMisplacedMarkup) {
  // Turned into std::string so that they can fill the mis field of the rows.
  const std::string OUT(OUTSIDE_HEAD), WRONG(WRONG_ELEMENT);
  const std::vector<Case> cases = {
      {"absolute targets in normal form and not",
       page(link("de", S + "/de/a/") + link("fr", "  HTTPS://S.test:443/fr/./a/#top ") +
            link("es", "https://s.test/a/../es/") + link("it", "//s.test/it/a")),
       {{"de", S + "/de/a/"}, {"fr", S + "/fr/a/"}, {"es", S + "/es/"}, {"it", S + "/it/a"}},
       ""},
      {"relative targets against the page",
       page(link("de", "../../de/a/") + link("fr", "b")),
       {{"de", S + "/de/a/"}, {"fr", S + "/en/a/b"}},
       ""},
      {"a base after the links still counts",
       page(link("de", "de/") + "<base href=\"https://s.test/x/\">"),
       {{"de", S + "/x/de/"}},
       ""},
      {"the first base with a non-blank href",
       page("<base href=\" \"><base href=\"/y/\"><base href=\"/z/\">" + link("de", "de")),
       {{"de", S + "/y/de"}},
       ""},
      {"a base that gives no address leaves the page",
       page("<base href=\"mailto:a@b\">" + link("de", "de")),
       {{"de", S + "/en/a/de"}},
       ""},
      {"no href, or one of white space",
       page(link("de", "") + link("fr", " \t ")),
       {{"de", ""}, {"fr", ""}},
       ""},
      {"rel words",
       page(link("de", "/de/", "Alternate stylesheet") + link("fr", "/fr/", "alternates")),
       {{"de", S + "/de/"}},
       ""},
      {"hreflang on another rel", page(link("de", "/de/", "canonical")), {}, WRONG},
      {"hreflang on a div, links in an anchor do not count",
       page("", "<div hreflang=de>x</div><a hreflang=fr href=/fr/>y</a>"),
       {},
       WRONG},
      {"markup after the end of the document",
       page(link("de", "/de/"), "<p>x</p>", "<div hreflang=fr>y</div>"),
       {{"de", S + "/de/"}},
       WRONG},
      {"a link in the body is left out",
       page(link("de", "/de/"), "<p>x</p>" + link("fr", "/fr/")),
       {{"de", S + "/de/"}},
       OUT},
      // libxml2 keeps these links in its head; a browser's parser puts them
      // in the body, as the page scan does.
      {"a link after an image in a noscript of the head",
       page("<noscript><img src=a.gif></noscript>" + link("de", "/de/")),
       {},
       OUT},
      {"a link after an end tag of br in the head", page("</br>" + link("de", "/de/")), {}, OUT},
      {"a link after something that ends the head",
       "<html lang=fr><head><title>t</title><span>x</span>" + link("de", "/de/") + "</head>",
       {},
       OUT,
       "fr"},
  };
  for (const auto& c : cases) {
    Site site;
    site.pages = {Page{U, c.html}};
    Crawl crawl(indexation::testing::write_site("facts", site));
    // Fresh stores for each row, so no text collected from an earlier page can influence this one.
    TextBlocks langs;
    EntryTexts texts;
    Facts f = facts(crawl, U, crawl.doc(U).get(), langs, texts);
    // A page with a document has a list even when it is empty, as in the rows that expect no
    // annotations. The missing value is kept for a page without a document, which the next test
    // covers.
    ASSERT_TRUE(f.ann.has_value()) << c.name;
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& e : *f.ann) {
      // Annotations can also come from a Link header; the ones read out of markup must say so.
      EXPECT_EQ(e.method(), "html") << c.name;
      got.emplace_back(e.code(), e.target());
    }
    EXPECT_EQ(got, c.ann) << c.name;
    // Misplaced markup is reported next to the annotations and does not cancel them: the row with
    // one link in the head and one in the body keeps the first and still gives OUT.
    EXPECT_EQ(f.mis, c.mis) << c.name;
    EXPECT_EQ(f.lang, c.lang) << c.name;
  }
}

TEST(Facts, APageWithoutADocumentHasNoAnnotations) {
  Site site;
  site.pages = {Page{U, ""}};
  Crawl crawl(indexation::testing::write_site("facts-empty", site));
  TextBlocks langs;
  EntryTexts texts;
  // The null document is passed on purpose: facts() must accept it and leave ann without a value,
  // so callers have to test ann before they read through it.
  Facts f = facts(crawl, U, nullptr, langs, texts);
  EXPECT_FALSE(f.ann.has_value());
  EXPECT_EQ(f.mis, "");
}

// An annotation holds its href apart only where it differs from the target:
// a relative or padded href is kept as written, an absolute one reads as
// its target, and pages naming the same code and target share one text.
TEST(Facts, AnAnnotationKeepsItsHrefAsWritten) {
  // This local type hides the Case of the namespace inside this test.
  struct Case {
    const char* href;
    std::string written, target;
  } cases[] = {
      {"/de/", "/de/", "https://s.test/de/"},
      {" https://s.test/de/ ", "https://s.test/de/", "https://s.test/de/"},
      {"https://s.test/de/", "https://s.test/de/", "https://s.test/de/"},
      {"de/?a=1", "de/?a=1", "https://s.test/en/a/de/?a=1"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    Site site;
    // The href stands in quotes because one row has blanks around its address and another is
    // empty; unquoted, HTML would drop those blanks before the collector saw them.
    const std::string html = "<html><head><title>t</title><link rel=alternate hreflang=de href=\"" +
                             std::string(c.href) + "\"></head><body>x</body></html>";
    // The same markup at two addresses resolves differently when the href is relative: de/?a=1
    // gives /en/a/de/?a=1 on the first page and /de/?a=1 on the second.
    site.pages = {Page{U, html}, Page{S + "/other", html}};
    Crawl crawl(indexation::testing::write_site("facts-href", site));
    TextBlocks langs;
    EntryTexts texts;
    Facts f = facts(crawl, U, crawl.doc(U).get(), langs, texts);
    // Uses the same langs and texts as the first page, which is what lets the two pages share
    // stored text.
    Facts g = facts(crawl, S + "/other", crawl.doc(S + "/other").get(), langs, texts);
    ASSERT_EQ(f.ann->size(), 1u) << c.href;
    const Entry& e = f.ann->front();
    EXPECT_EQ(e.href(), c.written) << c.href;
    EXPECT_EQ(e.target(), c.target) << c.href;
    EXPECT_EQ(e.code(), "de") << c.href;
    ASSERT_EQ(g.ann->size(), 1u) << c.href;
    // Compares addresses and not characters, so two equal codes stored separately would fail. It
    // has to hold for de/?a=1 too, where the targets of the two pages differ.
    EXPECT_EQ(g.ann->front().code().data(), e.code().data()) << c.href;
  }
}

}  // namespace
}  // namespace zelto::checks::hreflang
