// The head checks over the raw HTML scan, and whether they agree with
// parse5 (scripting off) on pages whose title, meta or canonical link
// end up outside the head.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>

#include "core/json.h"
#include "scratch_folder.h"
#include "site.h"

namespace zelto::checks::indexation {
namespace {

using testing::evidence_of;
using testing::Page;
using testing::Site;

// Follows the evidence when it was something inside <noscript> that ended the head, because a
// parser with scripting on would not end it there. The rows where a plain <div> ends the head
// expect no such note.
const std::string NOTE =
    " (for a parser without scripting; with scripting on, as in a browser, <noscript> content is "
    "text and the head goes on; Google does not say which its first pass uses)";

// Each row is one page and the evidence a single check must give for it. The empty rows mark the
// limits of the rules: a stylesheet link and a style may stand in a head's <noscript>, an <img>
// there after the title is no IN-002 finding, and a page with no <head> tag passes IN-092 as long
// as its title and meta still parse into the implied head.
TEST(Head, EachRuleOnItsPages) {
  struct Row {
    const char* id;
    std::string html;
    std::string evidence;
  } rows[] = {
      {"IN-001", "<head><noscript><link rel=stylesheet href=a><style></style></noscript></head>",
       ""},
      {"IN-001", "<head><noscript><iframe></iframe><img src=x></noscript></head>",
       "<noscript> in <head> holds <iframe>"},
      {"IN-001", "<head><noscript>text</noscript><title>T</title></head>",
       "<noscript> in <head> holds text"},
      {"IN-002", "<head><noscript><img src=x></noscript><title>T</title></head><body></body>",
       "<img> inside <noscript> in <head> before <title>: a parser without scripting ends the "
       "head there"},
      {"IN-002", "<head><title>T</title><noscript><img src=x></noscript></head><body></body>", ""},
      // A tracking pixel's noscript in the body ends no head.
      {"IN-002",
       "<head><title>T</title></head><body><noscript><img src=px></noscript>"
       "<link rel=canonical href=/c></body>",
       ""},
      {"IN-004",
       "<head><title>T</title><div>x</div><meta name=robots content=noindex><meta "
       "http-equiv=refresh content=5>"
       "<link rel=canonical href=/c><meta name=description content=d></head><body></body>",
       "head ended early by <div>; then outside <head>: meta name=robots, meta name=, link "
       "rel=canonical"},
      {"IN-004", "<head><noscript>text</noscript><title>T</title></head>",
       "head ended early by text inside <noscript>; then outside <head>: title" + NOTE},
      {"IN-004", "<head><noscript><img src=x></noscript><title>T</title></head><body></body>",
       "head ended early by <img> inside <noscript>; then outside <head>: title" + NOTE},
      {"IN-004", "<head><title>T</title><div>x</div><meta name=robots content=noindex>", ""},
      {"IN-005", "<title></title><title></title>", "2 title elements"},
      {"IN-005", "<title>One</title>", ""},
      {"IN-006", "<html><meta charset=utf-8><head></head></html>", "<meta> comes before <head>"},
      {"IN-069", "<body><p>x</p><head></head>", "<body> comes before <head>"},
      {"IN-006", "<html><html><head><title>T</title></head>", ""},
      {"IN-006", "<meta charset=utf-8><title>T</title>", ""},
      {"IN-015", "<head><noscript><p>x</p></noscript><link rel=canonical href=/c></head>",
       "canonical link element outside <head>" + NOTE},
      {"IN-047", "<head><div></div><meta name=robots content=noindex></head>",
       "meta robots outside <head>"},
      {"IN-057", "<body><p>x</p><body>", "2 <body> start tags"},
      {"IN-058",
       "<head><title>T</title></head><body><head><link rel=canonical href=/c>"
       "<meta name=robots content=noindex><meta name=description content=d></head></body>",
       "2 <head> tags, and link, meta after the second, outside the head"},
      {"IN-058", "<head><title>T</title></head><head></head><body></body>", ""},
      {"IN-091",
       "<html><head><title>T</title></head><p>x</p><meta name=robots content=noindex>"
       "<title>U</title><link rel=canonical href=/c>",
       "no <body> start tag, and link, meta, title parse outside <head>"},
      {"IN-092", "<html><p>x</p><title>T</title></html>",
       "no <head> start tag, and title parse outside <head>"},
      {"IN-092", "<title>T</title><meta name=robots content=noindex><p>x</p>", ""},
  };
  Site site;
  site.pages.push_back({"https://s.test/", "<html><head><title>Home</title></head></html>"});
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    // The row number is the address, so rows with the same HTML but different ids each keep their
    // own page.
    site.pages.push_back({"https://s.test/" + std::to_string(i), rows[i].html});
  }
  auto got = testing::audit(testing::write_site("head", site));
  // The numbering must match the loop that added the pages: row i is looked up at /i. The home
  // page was added apart and belongs to no row.
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(evidence_of(got.at(rows[i].id), "https://s.test/" + std::to_string(i)),
              rows[i].evidence)
        << rows[i].id << ": " << rows[i].html;
  }
  EXPECT_EQ(got.at("IN-091").needs, "raw HTML");
}

// Four pages, of which the noindex one is not judged, leaving 3. The meta's name matches in any
// case, as "Viewport" on the home page shows, but "WIDTH=" in the content does not count as
// width=, so /caps is reported beside /scale.
TEST(Head, ViewportOnIndexablePages) {
  auto page = [](std::string u, std::string head) {
    return Page{std::move(u), "<html><head>" + head + "</head><body>x</body></html>"};
  };
  Site site;
  site.pages = {
      page("https://s.test/", "<meta name=Viewport content=\"width=device-width\">"),
      page("https://s.test/scale", "<meta name=viewport content=\"initial-scale=1\">"),
      page("https://s.test/caps", "<meta name=viewport content=\"WIDTH=device-width\">"),
      page("https://s.test/hidden", "<meta name=robots content=noindex>"),
  };
  auto got = testing::audit(testing::write_site("viewport", site));
  const Final& f = got.at("IN-093");
  // The expected order is not the order in which the pages were added: /caps comes before /scale.
  EXPECT_EQ(testing::urls(f),
            (std::vector<std::string>{"https://s.test/caps", "https://s.test/scale"}));
  EXPECT_EQ(evidence_of(f, "https://s.test/scale"), "no viewport meta with width=");
  EXPECT_EQ(f.judged, 3);
}

// Pages on which a parser without scripting may or may not leave the
// title, a meta or the canonical link outside the head.
const std::vector<std::string> kCorpus = {
    "<html><head><noscript><img src=x></noscript><title>T</title></head><body>x</body></html>",
    "<html><head><title>T</title><div>x</div><meta name=robots content=noindex></head><body>"
    "</body></html>",
    "<title>T</title><meta name=robots content=noindex><p>x</p>",
    "<html><p>intro</p><title>T</title></html>",
    "text<html><head><title>T</title></head><body></body></html>",
    "<!DOCTYPE html><html><head><title>T</title><link rel=canonical href=/c></head><body></body>"
    "</html>",
    "<html><head><noscript><link rel=stylesheet href=a></noscript><title>T</title></head>"
    "</html>",
    "<html><head><meta name=robots content=noindex><noscript><p>x</p></noscript>"
    "<link rel=canonical href=/c></head></html>",
    "<html><head><title>T</title></head><p>x</p><meta name=description content=d></html>",
    "<html><head><title>T</title></head>\n<meta name=description content=d><body></body></html>",
};

// Runs the same pages through parse5 and through the audit, then asks of each page whether
// something left the head. In the corpus a description after "</head><p>x</p>" lands in the body,
// while one that directly follows "</head>" is put back into the head by the HTML parsing rules,
// so both answers occur.
TEST(Head, AgreesWithParse5OnWhatLeavesTheHead) {
  const std::string node_dir = std::string(ZELTO_SOURCE_DIR) + "/tests/crawl/stored_crawl/node";
  // An absent package skips the test, since without the reference parser there is nothing to
  // compare with.
  if (!std::ifstream(node_dir + "/node_modules/parse5/package.json")) {
    GTEST_SKIP() << "parse5 is not installed in tests/crawl/stored_crawl/node; run scripts/setup.";
  }
  const std::string dir = testkit::scratch_folder("zelto-indexation", "head_test").string();
  { std::ofstream(dir + "/head-corpus.json") << dumps(Json(kCorpus)); }
  // The corpus file is complete by now, as the temporary stream closed at the end of its
  // statement. The helper reads it on stdin and writes its answer to a second file, and the quotes
  // keep paths with spaces whole.
  std::string cmd = "node '" + node_dir + "/placements.js' < '" + dir + "/head-corpus.json' > '" +
                    dir + "/head-placed.json'";
  int status = std::system(cmd.c_str());
  // std::system returns a wait status and not the exit code, so WIFEXITED must hold before
  // WEXITSTATUS means anything. A helper that was killed or returned non-zero stops the test
  // before its output is read.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the parse5 helper failed";
  std::ifstream in(dir + "/head-placed.json");
  Json placed = loads(std::string(std::istreambuf_iterator<char>(in), {}));
  // The answers are matched to the pages by position, so a short or long list would pair them
  // wrongly or index past the end.
  ASSERT_EQ(placed.size(), kCorpus.size());

  Site site;
  for (std::size_t i = 0; i < kCorpus.size(); ++i) {
    site.pages.push_back({"https://s.test/" + std::to_string(i), kCorpus[i]});
  }
  auto got = testing::audit(testing::write_site("head-parse5", site));
  for (std::size_t i = 0; i < kCorpus.size(); ++i) {
    bool left = false;  // the corpus has no link outside the head but canonicals
    // Each entry starts with a tag name and the part of the document it was placed in; a title,
    // meta or link placed in the body means that it left the head.
    for (const auto& e : placed[i]) {
      std::string tag = e[0].get<std::string>();
      if ((tag == "title" || tag == "meta" || tag == "link") && e[1] == "body") left = true;
    }
    bool flagged = false;
    // One finding from any of these six checks is enough. The comparison is about whether a page
    // is flagged, not about which check says so.
    for (const char* id : {"IN-001", "IN-002", "IN-004", "IN-047", "IN-091", "IN-092"}) {
      if (!evidence_of(got.at(id), "https://s.test/" + std::to_string(i)).empty()) flagged = true;
    }
    // Fails both ways: for a page parse5 faults and the checks miss, and for a page they flag
    // although parse5 keeps everything in the head.
    EXPECT_EQ(flagged, left) << kCorpus[i];
  }
}

}  // namespace
}  // namespace zelto::checks::indexation
