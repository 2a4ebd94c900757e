// The head scan: what ended the head, where elements land, and the same
// placements as parse5 with scripting off.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/json.h"
#include "crawl/stored_crawl/scan.h"
#include "scratch_folder.h"

namespace zelto::checks {
namespace {

// The pages both the table and the parse5 comparison use.
const std::vector<std::string> kPages = {
    "<!DOCTYPE html><html><head><title>A</title><meta name=robots content=noindex></head>"
    "<body><p>x</p></body></html>",
    "<head><title>A</title><div>x</div><meta name=robots content=noindex></head><body></body>",
    "<head><noscript><link rel=stylesheet href=a.css></noscript><meta name=a></head>",
    "<head><noscript><img src=a.gif></noscript><meta name=robots content=noindex></head>",
    "<head><title>A</title>stray text<link rel=canonical href=/a></head>",
    "<html><head></head><meta name=robots content=noindex><body><p>x</p>",
    "<title>A</title><meta name=description content=d><p>text</p><link rel=canonical href=/b>",
    "<head><title><meta name=robots content=noindex></title></head>",
    "<head><script>document.write('</head><div>')</script><meta charset=utf-8></head>",
    "<!-- c --><!DOCTYPE html><HTML><HEAD><META NAME=Robots CONTENT=NOINDEX></HEAD></HTML>",
    "\xEF\xBB\xBF  <!DOCTYPE html><head><base href=/x/><link rel=canonical href=y></head>"
    "<body><link rel=canonical href=z></body>",
    "<head><template><div>x</div></template><meta name=robots content=noindex></head>",
    "<head><iframe src=a></iframe><meta name=robots content=noindex></head>",
    "<head><!-- never closed <meta name=robots content=noindex>",
    "<html><head><title>a</title></head><head><meta name=x></head><body>",
    "<head><br><meta name=a></head>",
    "<head></br><meta name=a></head>",
    "<head><noscript><style>a{}</style><div>d</div></noscript><meta name=robots></head>",
    "<body><noscript><meta name=robots content=noindex></noscript><p>x</p></body>",
    "<!DOCTYPE html><p>text</p><title>x</title>",
    "hello<html><head><meta name=a></head>",
    "<head><style>a{}</style><script>if(a<b){}</script><meta charset=utf-8></head>",
    "<head><meta name=a content='it&apos;s &amp; &#x41;'><object></object><meta name=b></head>"
    "</head><body></body>",
    "<head><title>a</title><link rel=canonical href=/a></head></head><body></body>",
    "<head><noscript><noscript><meta name=a></noscript></noscript></head>",
    "<head><meta name=a><textarea><meta name=b></textarea><meta name=c></head>",
    "<head><meta name=a><noscript></noscript>text<meta name=b></head>",
    "<html><body><head><meta name=robots content=noindex></head><p>x</p>",
    "<head><title>x</title></head>\n<!-- c -->\n<script src=a></script><body><p>y</p>",
    "<head><meta name=a></head> text <meta name=b>",
    "<head><input type=hidden name=t><meta name=a></head>",
    "<head><svg><title>x</title></svg><meta name=a></head>",
    "<HEAD><Title>x</TITLE><Meta Name=robots content=none></head>",
    "<head><meta name=\"a\" content=\"x>y\"><meta name=b></head>",
    "<head><meta name=a/><link/><meta name=b></head>",
    "<head></head><noscript><meta name=a></noscript><body>",
    "<head><noframes><meta name=a></noframes><meta name=b></head>",
    "<head><meta charset=utf-8><p>para<meta name=b>",
    "<head><template><template><p>x</p></template><meta name=a></template><meta name=b></head>",
    "<!doctype html><head><link rel=alternate hreflang=en href=/en><span>x</span>"
    "<link rel=alternate hreflang=de href=/de></head>",
    // An inline SVG icon with its accessible name, and MathML: their title,
    // style and script elements are SVG and MathML ones.
    "<!DOCTYPE html><html><head><title>Doc</title></head><body><p>x<svg role=img>"
    "<title>Icon</title><style>.a{}</style><path d=M0 /></svg></p><math><mi>x</mi>"
    "<title>m</title></math><meta name=a></body></html>",
    "<head><title>Doc</title></head><body><svg><title>i</title><p>back</p><title>t</title>",
    "<head><title>Doc</title></head><body><svg/><title>t</title>",
    "<body><svg><g><title>i</title></svg><title>t</title><svg><script>a<b</script></svg>",
    // A Javadoc class page: its noscript notice stands in the body, after a script.
    "<!DOCTYPE HTML>\n<html lang=\"en\">\n<head>\n<title>Num (Calc API)</title>\n"
    "<link rel=\"stylesheet\" type=\"text/css\" href=\"../stylesheet.css\" title=\"Style\">\n"
    "<script type=\"text/javascript\" src=\"../script.js\"></script>\n</head>\n"
    "<body class=\"class-declaration-page\">\n<script type=\"text/javascript\">var pathtoroot = "
    "\"../\";\nloadScripts(document, 'script');</script>\n<noscript>\n"
    "<div>JavaScript is disabled on your browser.</div>\n</noscript>\n"
    "<div class=\"flex-box\"><header role=\"banner\"></header></div>\n</body>\n</html>\n",
};

struct Expect {
  std::size_t page;
  std::string first_thing, closed_by;
  bool head_end_after_close;
  std::set<std::string> robots_places;
};

TEST(Scan, HeadEndsAndRobotsMetaPlaces) {
  std::vector<Expect> cases = {
      {0, "doctype", "", false, {"head"}},
      {1, "head", "<div>", true, {"body"}},  // a div ends the head; its </head> comes later
      {3,
       "head",
       "<img> inside <noscript>",
       true,
       {"body"}},                              // an img in head noscript ends the head
      {5, "html", "", false, {"after-head"}},  // moved back into the head
      {7, "head", "", false, {}},              // title content is text
      {8, "head", "", false, {}},              // script content is text
      {9, "doctype", "", false, {"head"}},     // comments before the doctype are nothing
      {11, "head", "", false, {"head"}},       // template content is scanned
      {12, "head", "<iframe>", true, {"body"}},
      {13, "head", "", false, {}},                              // an open comment swallows the rest
      {17, "head", "<div> inside <noscript>", true, {"body"}},  // noscript closed, then the head
      {18, "body", "<body>", false, {"body"}},                  // the implied head ends at <body>
  };
  for (const auto& c : cases) {
    Scan s = scan_html(kPages[c.page]);
    EXPECT_EQ(s.first_thing, c.first_thing) << kPages[c.page];
    EXPECT_EQ(s.closed_by, c.closed_by) << kPages[c.page];
    EXPECT_EQ(s.head_end_after_close, c.head_end_after_close) << kPages[c.page];
    EXPECT_EQ(s.landed([](const std::string& t, const Attrs& a) {
      for (const auto& [k, v] : a) {
        if (t == "meta" && k == "name" && (v == "robots" || v == "Robots")) return true;
      }
      return false;
    }),
              c.robots_places)
        << kPages[c.page];
  }
}

TEST(Scan, LateDoctypeAndHtmlTagAreKept) {
  struct Case {
    const char* html;
    const char* first_thing;
    const char* doctype;
    bool seen_html;
    bool text_before_html;
  };
  const std::vector<Case> cases = {
      {"hello<!DOCTYPE html><html><body>x", "text", "DOCTYPE html", true, true},
      {"<p>x</p><!doctype html>", "p", "doctype html", false, false},
      {"<!DOCTYPE a><!DOCTYPE b><html>", "doctype", "DOCTYPE a", true, false},
      {"<body>x<html lang=en>", "body", "", true, false},
  };
  for (const auto& c : cases) {
    Scan s = scan_html(c.html);
    EXPECT_EQ(s.first_thing, c.first_thing) << c.html;
    EXPECT_EQ(s.doctype, c.doctype) << c.html;
    EXPECT_EQ(s.seen_html, c.seen_html) << c.html;
    EXPECT_EQ(s.text_before_html, c.text_before_html) << c.html;
  }
}

TEST(Scan, RecordFields) {
  Scan s = scan_html(kPages[9]);
  EXPECT_EQ(s.doctype, "DOCTYPE html");
  EXPECT_TRUE(s.seen_html);
  EXPECT_EQ(s.head_tags, 1);
  EXPECT_FALSE(s.seen_body);
  ASSERT_FALSE(s.events.empty());
  EXPECT_EQ(s.events.back().tag, "meta");
  EXPECT_EQ(s.events.back().attr("name"), "Robots");  // names lower case, values as written

  Scan t = scan_html(kPages[20]);
  EXPECT_TRUE(t.text_before_html);
  EXPECT_EQ(t.first_thing, "text");
  EXPECT_EQ(t.closed_by, "text");  // the implied head ends at the text

  Scan u = scan_html(kPages[14]);
  EXPECT_EQ(u.head_tags, 2);
  EXPECT_EQ(u.body_tags, 1);

  Scan v = scan_html(kPages[22]);
  EXPECT_EQ(v.events[1].attr("content"), "it's & A");
  EXPECT_EQ(v.closed_by, "<object>");
  EXPECT_TRUE(v.head_end_after_close);

  Scan w = scan_html(kPages[2]);
  ASSERT_EQ(w.events.size(), 4u);  // head, noscript, link, meta
  EXPECT_TRUE(w.events[2].in_noscript);
  EXPECT_FALSE(w.events[3].in_noscript);
  EXPECT_EQ(w.events[3].place, "head");
  // A noscript of the body holds body content: no element of it is flagged.
  for (const char* html : {"<body><noscript><meta name=robots content=noindex></noscript><p>x</p>",
                           "<head></head><noscript><meta name=a></noscript><body>",
                           "<body><script>x()</script><noscript><div>off</div></noscript>"}) {
    for (const auto& e : scan_html(html).events)
      EXPECT_FALSE(e.in_noscript) << e.tag << " in " << html;
  }
  EXPECT_TRUE(scan_html("").events.empty());
}

// The first of each name wins on a tag of any size, as in browsers: a tag
// of a few names and one of hundreds (each repeated, in another case).
TEST(Scan, TheFirstOfANameWinsOnATagOfAnySize) {
  for (int names : {1, 15, 16, 17, 127, 256}) {
    std::string tag = "<meta";
    for (int i = 0; i < names; ++i) tag += " n" + std::to_string(i) + "=first";
    for (int i = names - 1; i >= 0; --i) tag += " N" + std::to_string(i) + "=second";
    const Scan s = scan_html(tag + " content=last><title>t</title>");
    ASSERT_FALSE(s.events.empty()) << names;
    const ScanEvent& e = s.events.front();
    EXPECT_EQ(e.attrs.size(), static_cast<std::size_t>(names) + 1) << names;
    for (int i = 0; i < names; ++i)
      EXPECT_EQ(e.attr("n" + std::to_string(i)), "first") << names << " names, n" << i;
    EXPECT_EQ(e.attr("content"), "last") << names;
  }
}

// The parse5 helper's answer for the pages, or why there is none.
struct Parse5Run {
  int status = -1;
  std::string out, err;
};

bool parse5_installed() {
  std::string dir = std::string(ZELTO_TEST_DATA) + "/node";
  return static_cast<bool>(std::ifstream(dir + "/node_modules/parse5/package.json"));
}

std::string read_all(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the helper with the pages on its standard input; its files live in
// a temporary folder of their own.
Parse5Run run_parse5() {
  std::filesystem::path work = zelto::testkit::temp_folder("zelto-parse5");
  std::filesystem::path input = work / "pages.json", output = work / "out.json",
                        errors = work / "err.txt";
  {
    std::ofstream out(input);
    out << dumps(Json(kPages));
  }
  std::string script = std::string(ZELTO_TEST_DATA) + "/node/placements.js";
  std::string cmd = "node '" + script + "' < '" + input.string() + "' > '" + output.string() +
                    "' 2> '" + errors.string() + "'";
  Parse5Run run;
  int status = std::system(cmd.c_str());
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = read_all(output);
  run.err = read_all(errors);
  std::filesystem::remove_all(work);
  return run;
}

TEST(Scan, PlacesElementsAsParse5WithScriptingOff) {
  if (!parse5_installed())
    GTEST_SKIP() << "parse5 is not installed in tests/crawl/stored_crawl/node; run scripts/setup.";
  Parse5Run run = run_parse5();
  ASSERT_EQ(run.status, 0) << "the parse5 helper failed: " << run.err;
  auto reference = loads(run.out);
  ASSERT_EQ(reference.size(), kPages.size());
  for (std::size_t i = 0; i < kPages.size(); ++i) {
    Json mine = Json::array();
    for (const auto& e : scan_html(kPages[i]).events) {
      if (e.tag == "html" || e.tag == "head" || e.tag == "body") continue;
      std::string place = e.place == "after-head" ? "head" : e.place;
      mine.push_back(Json::array({e.tag, place, e.in_noscript}));
    }
    EXPECT_EQ(dumps(mine), dumps(reference[i])) << kPages[i];
  }
}

}  // namespace
}  // namespace zelto::checks
