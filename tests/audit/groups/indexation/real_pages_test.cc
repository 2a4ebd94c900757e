// Pages of the kinds real documentation sites serve, each where a check
// once raised a false or repeated finding: a Sphinx page with a file://
// canonical and NULL in <code>, a page linking other people's github.io
// sites, error pages, many pages linking one missing bookmark.
#include <gtest/gtest.h>

#include "site.h"

namespace zelto::checks::indexation {
namespace {

using testing::evidence_of;
using testing::Page;
using testing::Site;

// A page as Sphinx writes one: the canonical it was built with, and a
// function's signature and body text naming values in code markup.
std::string sphinx_page(const std::string& canonical_link, const std::string& body) {
  return "<!DOCTYPE html><html lang=en><head><meta charset=utf-8><title>os - Python</title>" +
         canonical_link +
         "</head><body><div class=body role=main><dl class=\"py function\">"
         "<dt class=\"sig sig-object py\" id=os.getcwd><span class=\"sig-prename "
         "descclassname\"><span class=pre>os.</span></span><span class=\"sig-name descname\">"
         "<span class=pre>getcwd</span></span><span class=sig-paren>(</span><em class=sig-param>"
         "<span class=n><span class=pre>default</span></span><span class=o><span class=pre>=</span>"
         "</span><span class=default_value><span class=pre>None</span></span></em>"
         "<span class=sig-paren>)</span></dt><dd><p>Return the current folder.</p></dd></dl>" +
         body + "</div></body></html>";
}

// A canonical that is there is never missing: IN-052 judges presence,
// IN-010 whether it is a well-formed address. A link whose rel holds more
// than the one word is no canonical to the crawl, nor to IN-052; white
// space around the word and its letter case do not count.
TEST(RealPages, ACanonicalThatExistsIsNeverMissing) {
  struct Row {
    const char* what;
    std::string head;
    bool missing;     // IN-052
    std::string bad;  // IN-010's evidence, "" = passes
  } rows[] = {
      {"a file:// canonical",
       "<link rel=canonical href=\"file:///usr/share/doc/python3/html/library/os.html\">", false,
       "canonical not a well-formed absolute URL (HTML): "
       "file:///usr/share/doc/python3/html/library/os.html"},
      {"an empty canonical", "<link rel=canonical href=\"\">", false,
       "canonical with empty href (HTML)"},
      {"a canonical without href", "<link rel=canonical>", false,
       "canonical with empty href (HTML)"},
      {"a canonical to itself", "<link rel=canonical href=\"https://docs.s.test/os.html\">", false,
       ""},
      {"no canonical", "", true, ""},
      // The rel read as the crawl reads a canonical: the one word, in any
      // case; "canonical alternate" names none.
      {"a canonical written in capitals",
       "<link rel=CANONICAL href=\"https://docs.s.test/os.html\">", false, ""},
      {"a rel of two words",
       "<link rel=\"canonical alternate\" href=\"https://docs.s.test/os.html\">", true, ""},
      // The one word with white space around it is still the one word.
      {"a rel padded with spaces",
       "<link rel=\" canonical \" href=\"https://docs.s.test/os.html\">", false, ""},
      {"a rel padded with a tab and a line break",
       "<link rel=\"\tCanonical\n\" href=\"https://docs.s.test/os.html\">", false, ""},
      {"a padded rel of two words",
       "<link rel=\" canonical  alternate \" href=\"https://docs.s.test/os.html\">", true, ""},
  };
  for (const auto& r : rows) {
    Site site;
    // A crawl that kept the response headers, so the Link header is known.
    site.pages = {{"https://docs.s.test/os.html",
                   sphinx_page(r.head, ""),
                   200,
                   {{"Content-Type", "text/html; charset=utf-8"}}}};
    auto got = testing::audit(testing::write_site("canonical-present", site));
    EXPECT_EQ(evidence_of(got.at("IN-052"), "https://docs.s.test/os.html"),
              r.missing ? "no canonical in the HTML or the Link header" : "")
        << r.what;
    EXPECT_EQ(evidence_of(got.at("IN-010"), "https://docs.s.test/os.html"), r.bad) << r.what;
  }
}

// Values named in code, keyboard, sample, variable and signature markup
// are program text, not template code left on the page.
TEST(RealPages, CodeMarkupIsNoTemplateLeak) {
  struct Row {
    const char* what;
    std::string body;
    std::string evidence;  // IN-121's, "" = passes
  } rows[] = {
      {"NULL in <code>",
       "<p>Returns <code class=\"docutils literal notranslate\"><span class=pre>NULL</span>"
       "</code> on failure.</p>",
       ""},
      {"undefined in <kbd>", "<p>Type <kbd><kbd>undefined</kbd></kbd>.</p>", ""},
      {"NaN in <samp>", "<p>It prints <samp><span>NaN</span></samp>.</p>", ""},
      {"null in <var>", "<p>Set <var>null</var> to skip.</p>", ""},
      {"None in a signature", "", ""},
      {"a placeholder in <pre>", "<pre><span class=n>{{ user.name }}</span></pre>", ""},
      {"NULL named by the page's own text", "<p><span>NULL</span></p>", ""},
      {"null as a program prints it", "<p><span>null</span></p>",
       "shown on the page: <span>null</span>"},
      {"a placeholder in prose", "<p>Hello {{ user.name }}</p>",
       "shown on the page: {{ user.name }}"},
  };
  for (const auto& r : rows) {
    Site site;
    const std::string self = "<link rel=canonical href=\"https://docs.s.test/c-api.html\">";
    site.pages = {{"https://docs.s.test/c-api.html", sphinx_page(self, r.body)}};
    auto got = testing::audit(testing::write_site("code-markup", site));
    EXPECT_EQ(evidence_of(got.at("IN-121"), "https://docs.s.test/c-api.html"), r.evidence)
        << r.what;
  }
}

// github.io is a public suffix: numpy.github.io is numpy's own site, no
// staging host of the Python docs. A host named after the site, or with an
// environment label, still is.
TEST(RealPages, OtherPeoplesGithubIoSitesAreNoStagingHosts) {
  struct Row {
    const char* target;
    bool staging;
  } rows[] = {
      {"https://numpy.github.io/numpydoc/", false},
      {"https://pypa.github.io/pip/", false},
      {"https://sphinx-doc.github.io/", false},
      {"https://someone.netlify.app/", false},
      {"https://python-docs-preview.netlify.app/3/", true},
      {"https://python.github.io/", true},
      {"https://dev.numpy.github.io/", false},
      {"https://qa.debian.org/developer.php", false},
      {"https://dev.python.org/", true},
      {"https://staging.python.org/", true},
      {"https://site.wpengine.com/", true},
  };
  for (const auto& r : rows) {
    Site site;
    site.pages = {{"https://docs.python.org/3/", "<p>See the link.</p>"}};
    site.links = {{"https://docs.python.org/3/", r.target, ""}};
    auto got = testing::audit(testing::write_site("github-io", site));
    EXPECT_EQ(got.at("IN-122").findings.size(), r.staging ? 1u : 0u) << r.target;
  }
}

// The server's 404 and 500 pages are error answers, reported as such
// (IN-001B); only the checks about errors read their bodies.
TEST(RealPages, ErrorPagesAreJudgedOnlyByTheChecksAboutErrors) {
  const std::string php_error =
      "<p>Fatal error: Uncaught Error: Call to undefined function f() in /var/www/index.php on "
      "line 3</p>";
  struct Row {
    const char* what;
    int status;
    std::string body;
    const char* check;
    bool flagged;
  } rows[] = {
      {"a 404 page saying undefined", 404, "<p><span>undefined</span></p>", "IN-121", false},
      {"a 200 page saying undefined", 200, "<p><span>undefined</span></p>", "IN-121", true},
      {"a 404 page without canonical", 404, "<p>Not Found</p>", "IN-052", false},
      {"a 410 page linking a staging host", 410, "<a href=https://dev.s.test/>x</a>", "IN-122",
       false},
      {"a 500 page printing a PHP error", 500, php_error, "IN-118", true},
      {"a 200 page printing a PHP error", 200, php_error, "IN-118", true},
  };
  for (const auto& r : rows) {
    Site site;
    const std::string u = "https://s.test/page";
    site.pages = {{"https://s.test/", "<a href=/page>x</a>"},
                  {u, "<html><body>" + r.body + "</body></html>", r.status}};
    site.links = {{"https://s.test/", u, ""}, {u, "https://dev.s.test/", ""}};
    auto got = testing::audit(testing::write_site("error-pages", site));
    EXPECT_EQ(evidence_of(got.at(r.check), u).empty(), !r.flagged) << r.what;
  }
}

// Fifteen pages of a manual link one bookmark its target lacks: a finding
// on each of them, where the link is mended, naming the target; the target
// itself, whose ids are what they should be, is clean.
TEST(RealPages, MissingBookmarkOnEachLinkingPage) {
  Site site;
  site.pages = {{"https://s.test/glossary.html",
                 "<body><dl><dt id=term-module>module</dt><dd>x</dd></dl></body>"}};
  for (int i = 1; i <= 15; ++i) {
    site.pages.push_back({"https://s.test/page" + std::to_string(i) + ".html",
                          "<body><a href=glossary.html#term-bytecode>bytecode</a>"
                          "<a href=glossary.html#term-module>module</a></body>"});
  }
  auto got = testing::audit(testing::write_site("bookmark-15", site));
  const Final& f = got.at("IN-027B");
  ASSERT_EQ(f.findings.size(), 15u);
  for (const auto& x : f.findings) {
    EXPECT_NE(x.url, "https://s.test/glossary.html");
    EXPECT_EQ(x.evidence,
              "1 links to a #fragment with no matching id in the target's raw HTML, first "
              "https://s.test/glossary.html#term-bytecode")
        << x.url;
  }
  EXPECT_EQ(f.judged, 16);
}

}  // namespace
}  // namespace zelto::checks::indexation
