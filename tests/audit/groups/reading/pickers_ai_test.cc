// The pickers that choose pages for the AI reader: the reason and the
// excerpt each gives for small pages, or nothing.
#include <gtest/gtest.h>

#include "audit/groups/page_basics/text_measures.h"
#include "audit/groups/reading/pick.h"
#include "core/numbers.h"
#include "core/sqlite.h"
#include "core/text.h"
#include "stored_crawl.h"

namespace zelto::checks::reading {
namespace {

using zelto::testing::StoredCrawl;

// Wraps a fragment in a page with no head and no lang. Cases that need a head script or a language
// write the whole document themselves.
std::string body(const std::string& inner) {
  return "<html><body>" + inner + "</body></html>";
}

// One small crawl serves the whole suite. It holds just the home page; the HTML of a case is
// parsed on the spot and handed to the picker, never stored. A test here therefore cannot rely on
// stored titles or other pages; those need the TitledPickers fixture.
class ReaderPickers : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite. The order matters: the page is added, save()
  // writes the run, and the Crawl is then opened on store->run.
  static void SetUpTestSuite() {
    store = new StoredCrawl("https://site.test/");
    store->page({.url = "https://site.test/", .html = body("<p>Home</p>")});
    store->save();
    crawl = new Crawl(store->run);
  }
  static void TearDownTestSuite() {
    // The crawl goes first because it was opened on the run that the store made.
    delete crawl;
    delete store;
  }
  // The address is the same for all cases, so a difference between two results comes from the HTML
  // alone. In the result, first is the reason and second is the excerpt.
  static Picked run(Picker p, const std::string& html) {
    Doc d = crawl::parse_html(html, "utf-8");
    return p(*crawl, "https://site.test/", d);
  }
  // Runs each case: nullopt for nothing picked, else the reason and the
  // excerpt (an excerpt ending in "*" is compared by its start).
  static void check(
      Picker p,
      const std::vector<std::tuple<std::string, std::optional<std::string>, std::string>>& cases) {
    for (const auto& [html, why, excerpt] : cases) {
      Picked got = run(p, html);
      // No expected reason means the picker must return nothing. The continue keeps the code below
      // from dereferencing an empty result.
      if (!why) {
        EXPECT_FALSE(got) << html << " gave " << got->first;
        continue;
      }
      // A failed ASSERT returns from this helper, not from the test that called it: the remaining
      // cases of this list are skipped, while later check() calls in the same test still run.
      ASSERT_TRUE(got) << html;
      EXPECT_EQ(got->first, *why) << html;
      // The star is dropped and both sides are cut to the same length. A result shorter than the
      // expected start stays whole and so fails the comparison. An empty expected excerpt matches
      // neither branch, so such a case tests the reason alone.
      if (!excerpt.empty() && excerpt.back() == '*')
        EXPECT_EQ(got->second.substr(0, excerpt.size() - 1), excerpt.substr(0, excerpt.size() - 1))
            << html;
      else if (!excerpt.empty()) {
        EXPECT_EQ(got->second, excerpt) << html;
      }
    }
  }
  // The pointers are static because gtest builds a new fixture object for each test, while the
  // crawl must outlive them all; inline lets them be defined inside the class.
  static inline StoredCrawl* store = nullptr;
  static inline Crawl* crawl = nullptr;
};

// Values in the excerpts follow Python's repr: single quotes, double quotes when the value holds
// an apostrophe (title="it's"), None for a missing value. An attribute written without a value,
// such as muted, prints as ''.
TEST_F(ReaderPickers, Video) {
  // A lower-case youtube in the query of another host is picked, while the mixed-case YouTube host
  // is not. Attributes print in the picker's own order, so a title written last comes first. With
  // seven videos the reason counts seven but the excerpt lists five. In the long page the text is
  // cut to 1,500 characters before clip() is applied to the whole excerpt, and the expected value
  // repeats both steps in that order.
  check(
      p_video,
      {
          {body("<iframe src='https://www.YouTube.com/embed/x'></iframe>"), std::nullopt, ""},
          {body("<iframe src='https://player.example/?from=youtube'></iframe><p>Hi</p>"), "1 video",
           "<iframe src='https://player.example/?from=youtube'> tracks: unknown (an embedded "
           "player: its captions are kept by the video host, not in this HTML)\nPAGE TEXT: Hi"},
          {body("<video src='a.mp4' muted><track kind='captions'></video><p>Hi</p>"), "1 video",
           "<video src='a.mp4' muted=''> tracks: ['captions']\nPAGE TEXT: Hi"},
          {body("<video muted autoplay title=\"it's\"><track kind='captions'><track></video>"
                "<video></video>"),
           "2 videos",
           "<video title=\"it's\" muted='' autoplay=''> tracks: ['captions', None] | <video > "
           "tracks: []*"},
          {body("<video></video><video></video><video></video><video></video><video></video>"
                "<video></video><video></video>"),
           "7 videos",
           "<video > tracks: [] | <video > tracks: [] | <video > tracks: [] | "
           "<video > tracks: [] | <video > tracks: []\nPAGE TEXT: "},
          {body("<video></video><p>" + std::string(3000, 'w') + "</p>"), "1 video",
           clip("<video > tracks: []\nPAGE TEXT: " + head(std::string(3000, 'w'), 1500))},
          {body("<p>none</p>"), std::nullopt, ""},
      });
  const std::string why =
      "a video that may have no sound (muted, or no captions track): whether it has an audio "
      "track is not in the HTML";
  // Either sign is enough: a muted video is picked even with captions, and a video with no track
  // is picked though it is not muted. An unmuted video with a descriptions track is left out. An
  // address given on a source child is not printed, which leaves two spaces after "<video".
  check(p_video_only,
        {
            {body("<video src='a.mp4' muted><track kind='captions'></video>"), why,
             "<video a.mp4 muted=True>\nPAGE TEXT: "},
            {body("<video src='b.mp4'></video>"), why, "<video b.mp4 muted=False>*"},
            {body("<video src='c.mp4'><track kind='descriptions'></video>"), std::nullopt, ""},
            {body("<video><source src='x.mp4'></video>"), why, "<video  muted=False>*"},
            {body("<iframe src='https://youtube.com/embed/x'></iframe>"), std::nullopt, ""},
        });
}

// An element counts once however many signs it shows: the div with both onclick and aria-pressed
// gives 1. The reason counts all the elements found (7 spans), while the excerpt stops after six.
TEST_F(ReaderPickers, CustomControls) {
  // The pairs mark the limits. A div with onclick is picked until it has role='button'. A div with
  // tabindex='-1' is picked, a li with tabindex='0' is not, but a li with aria-selected is. With
  // aria-expanded, a button, a summary, a details and a link with an href are left out, while a
  // link with no href is picked.
  check(p_custom_control,
        {
            {body("<div class='btn' onclick='go()'>Open menu</div>"),
             "1 element acting as controls", "<div {'class': 'btn', 'onclick': 'go()'}>Open menu"},
            {body("<div onclick='go()' role='button'>x</div>"), std::nullopt, ""},
            {body("<div tabindex='-1'>x</div>"), "1 element acting as controls",
             "<div {'tabindex': '-1'}>x"},
            {body("<li tabindex='0'>x</li>"), std::nullopt, ""},
            {body("<li aria-selected='true'>x</li>"), "1 element acting as controls", ""},
            {body("<button aria-expanded='false'>x</button><a href='/' aria-expanded='true'>y</a>"
                  "<summary aria-expanded='true'>z</summary><details aria-expanded='1'></details>"),
             std::nullopt, ""},
            {body("<a aria-expanded='false'>y</a>"), "1 element acting as controls", ""},
            {body("<div onclick='a()' aria-pressed='true'>x</div>"), "1 element acting as controls",
             ""},
            {body("<span onclick='a()'>1</span><span onclick='a()'>2</span><span "
                  "onclick='a()'>3</span><span onclick='a()'>4</span><span "
                  "onclick='a()'>5</span><span onclick='a()'>6</span><span onclick='a()'>7</span>"),
             "7 elements acting as controls",
             "<span {'onclick': 'a()'}>1 | <span {'onclick': 'a()'}>2 | <span {'onclick': "
             "'a()'}>3 | <span {'onclick': 'a()'}>4 | <span {'onclick': 'a()'}>5 | <span "
             "{'onclick': 'a()'}>6"},
        });
}

TEST_F(ReaderPickers, CssBackgrounds) {
  // The fixed part is 29 characters, so the style is 149 long. The excerpt keeps 120 code points,
  // which leaves 91 of the x's.
  const std::string long_style = "background-image:url(/a.png);" + std::string(120, 'x');
  // A space before the colon, or the property in capitals, is not matched. The url() need not
  // belong to the background: background-image:none followed by a mask with a url() is picked. A
  // nested element counts on its own, and its text also shows in its parent's, joined with no
  // space ("outerin").
  check(p_css_bg, {
                      {body("<div style='background-image:url(/a.png)'>Team</div>"),
                       "1 element with a CSS background picture",
                       "<div style='background-image:url(/a.png)'> Team"},
                      {body("<div style='background : url(/a.png)'>x</div><div "
                            "style='BACKGROUND-IMAGE:url(/a.png)'>y</div>"),
                       std::nullopt, ""},
                      {body("<div style='background-image:none; mask:url(/m.svg)'></div>"),
                       "1 element with a CSS background picture",
                       "<div style='background-image:none; mask:url(/m.svg)'> "},
                      {body("<div style='" + long_style + "'></div>"),
                       "1 element with a CSS background picture",
                       "<div style=" + quote(cut_code_points(long_style, 120)) + "> "},
                      {body("<div style='background:url(/a.png)'>outer<span "
                            "style='background:url(/b.png)'>in</span></div>"),
                       "2 elements with a CSS background picture",
                       "<div style='background:url(/a.png)'> outerin | <span "
                       "style='background:url(/b.png)'> in"},
                  });
}

TEST_F(ReaderPickers, EmptyAltImages) {
  // Seven images, /i0.png to /i6.png, are one more than the excerpt lists.
  std::string seven;
  for (int i = 0; i < 7; ++i) seven += "<img alt='' src='/i" + std::to_string(i) + ".png'>";
  // Widths of 40 and 30px are left out as small, while 41 is picked, and so are 100% and a missing
  // width. The alt must be there and be truly empty: alt=' ' and an img with no alt give nothing.
  // An image in an aside is outside the main content. The words after "near:" come from the
  // figure's caption and are blank when there is none.
  check(
      p_img_alt_empty,
      {
          {body("<main><figure><img src='/media/plan.png' alt='' width='600'><figcaption>Floor "
                "plan of the ground level</figcaption></figure></main>"),
           "1 image with alt=\"\" in the main content",
           "<img src='/media/plan.png' width=600> near: Floor plan of the ground level"},
          {body("<main><img alt='' width='40'><img alt='' width='30px'></main>"), std::nullopt, ""},
          {body("<main><img alt='' width='41'><img alt='' width='100%'><img alt=''></main>"),
           "3 images with alt=\"\" in the main content",
           "<img src=None width=41> near:  | <img src=None width=100%> near:  | <img src=None "
           "width=None> near: "},
          {body("<aside><img alt='' src='x'></aside><main><p>t</p></main>"), std::nullopt, ""},
          {body("<main><img alt=' ' src='x'><img src='y'></main>"), std::nullopt, ""},
          {body("<main>" + seven + "</main>"), "7 images with alt=\"\" in the main content",
           "<img src='/i0.png' width=None> near:  | *"},
      });
  // The table above compares just the start of this excerpt, so the picker is run again to look at
  // its end: the sixth image is listed and the seventh is not, though the reason says 7.
  Picked seven_got = run(p_img_alt_empty, body("<main>" + seven + "</main>"));
  ASSERT_TRUE(seven_got);
  EXPECT_EQ(seven_got->second.find("/i6.png"), std::string::npos);
  EXPECT_NE(seven_got->second.find("/i5.png"), std::string::npos);
}

TEST_F(ReaderPickers, Multimodal) {
  // The tail of the reason stays the same for one item or several, so the cases put just the
  // number in front of it.
  const std::string why = " image, video, PDF or frame (some with no alt attribute)";
  // The address is 105 characters long, past the 80 code points that the excerpt keeps.
  const std::string long_src = "/" + std::string(100, 's') + ".png";
  // An ordinary alt ("A cat") keeps an image out, but "price table" does not, and that image is
  // listed first although it comes last in the HTML. Widths of 16 and 1.5 are left out and 33.5 is
  // kept. Items in a footer or an aside are not counted, while a video in a plain div outside main
  // is. So the last case gives 3: the price table, b.png and v.mp4.
  check(p_multimodal,
        {
            {body("<main><p>t</p></main><footer><video src='v.mp4'></video></footer>"),
             std::nullopt, ""},
            {body("<main><img src='a.png' width='16'></main>"), std::nullopt, ""},
            {body("<main><img src='a.png' alt='A cat'></main>"), std::nullopt, ""},
            {body("<main><canvas></canvas><a href='/menu.pdf'>Menu</a></main>"), "2" + why,
             "<canvas alt=None src=''> | <a alt=None src='/menu.pdf'>\nTEXT: Menu"},
            {body("<main><img src='" + long_src + "'></main>"), "1" + why,
             "<img alt=None src=" + quote(cut_code_points(long_src, 80)) + ">*"},
            {body("<div><video src='v.mp4'></video></div><main><img src='a.png' width='1.5'>"
                  "<img src='b.png' width='33.5'></main><aside><img src='c.png'></aside>"
                  "<img alt='price table' src='p.png'>"),
             "3" + why,
             "<img alt='price table' src='p.png'> | <img alt=None src='b.png'> | <video "
             "alt=None src='v.mp4'>*"},
        });
}

TEST_F(ReaderPickers, Audio) {
  // The word "transcript" is looked for in the visible text, in any case, and not in addresses: a
  // link to /x/transcript called "Words" gives "no" yet is still listed. A link is listed for its
  // address ("PDF") or for its text ("Read the Transcript"). For an iframe, podcast in the path is
  // enough, while the mixed-case SoundCloud host is not picked. Six items are counted and four are
  // shown.
  check(p_audio,
        {
            {body("<audio></audio><p>Episode one</p>"), "1 audio item",
             "<audio src=None>\nTHE WORD 'TRANSCRIPT' ANYWHERE ON THE PAGE: no\nTRANSCRIPT LINKS: "
             "[]\nPAGE TEXT (11 characters in all): Episode one"},
            {body("<iframe src='https://w.SoundCloud.com/x'></iframe>"), std::nullopt, ""},
            {body("<iframe src='https://host.example/podcast/12'></iframe><p>Read the Transcript "
                  "below</p><a href='/ep12/transcript.pdf'>PDF</a><a href='/t'>Read the "
                  "Transcript</a>"),
             "1 audio item",
             "<iframe src='https://host.example/podcast/12'>\nTHE WORD 'TRANSCRIPT' ANYWHERE ON "
             "THE PAGE: yes\nTRANSCRIPT LINKS: ['PDF -> /ep12/transcript.pdf', 'Read the "
             "Transcript -> /t']*"},
            {body("<audio src='a.mp3'></audio><a href='/x/transcript'>Words</a>"), "1 audio item",
             "<audio src='a.mp3'>\nTHE WORD 'TRANSCRIPT' ANYWHERE ON THE PAGE: no\nTRANSCRIPT "
             "LINKS: ['Words -> /x/transcript']*"},
            {body("<audio></audio><audio></audio><audio></audio><audio></audio><audio></audio>"
                  "<audio></audio>"),
             "6 audio items",
             "<audio src=None> | <audio src=None> | <audio src=None> | <audio src=None>\n*"},
            {body("<iframe src='https://video.example/youtube'></iframe>"), std::nullopt, ""},
        });
  // A text of five digits' length shows the thousands separator. The number is the length of the
  // whole page text, not of the part quoted after it.
  Picked big = run(p_audio, body("<audio></audio><p>" + std::string(12345, 'x') + "</p>"));
  ASSERT_TRUE(big);
  EXPECT_NE(big->second.find("PAGE TEXT (12,345 characters in all): "), std::string::npos);
}

// The picker compares a control with the element its aria-controls names. Content counts as
// missing when that element is absent or holds almost no text.
TEST_F(ReaderPickers, HiddenTabs) {
  const std::string why =
      " tab or accordion whose content is not in the HTML (it loads after a click)";
  // A target with 20 characters of text counts as loaded, and one with 5 ("short") does not. In a
  // list of ids one filled target is enough: 'a b' passes because of a. An id that matches nothing
  // and a blank id are both picked. aria-expanded must be exactly 'false', so 'False' gives
  // nothing. An empty tab panel counts beside its tab, hence 2 and a blank second label. Controls
  // inside a nav are ignored, and a label is cut to 120 characters.
  check(
      p_hidden,
      {
          {body("<button aria-controls='s' aria-expanded='false'>More</button><div "
                "id='s'>twenty characters!!!</div><p>Start</p>"),
           std::nullopt, ""},
          {body("<button aria-controls='s' aria-expanded='false'>More</button><div "
                "id='s'>short</div><p>Start</p>"),
           "1" + why, "LABELS: More\nVISIBLE START: More short Start"},
          {body("<button aria-controls='gone' aria-expanded='false'>More</button>"), "1" + why, ""},
          {body("<button aria-controls='  ' aria-expanded='false'>More</button>"), "1" + why, ""},
          {body("<button aria-controls='a b' aria-expanded='false'>More</button><div "
                "id='a'>enough characters in here</div><div id='b'></div>"),
           std::nullopt, ""},
          {body("<button aria-controls='a' aria-expanded='true'>More</button>"), std::nullopt, ""},
          {body("<button aria-controls='a' aria-expanded='False'>More</button>"), std::nullopt, ""},
          {body("<button role='tab' aria-controls='p'>Reviews</button><div role='tabpanel' "
                "id='p'></div>"),
           "2" + why, "LABELS: Reviews | \nVISIBLE START: Reviews"},
          {body("<nav><button aria-controls='x' aria-expanded='false'>M</button></nav>"),
           std::nullopt, ""},
          {body("<button aria-controls='x' aria-expanded='false'>" + std::string(130, 'l') +
                "</button>"),
           "1" + why, "LABELS: " + std::string(120, 'l') + "\n*"},
      });
}

TEST_F(ReaderPickers, TableCaptions) {
  const std::string why = "a table whose first row is one cell across all columns";
  // The first argument is the cells of the first row, with no tr around them; the second is whole
  // rows, or nothing for a table of one row.
  auto table = [](const std::string& first, const std::string& rest) {
    return body("<table><tr>" + first + "</tr>" + rest + "</table>");
  };
  const std::string row3 = "<tr><td>a</td><td>b</td><td>c</td></tr>";
  // A colspan that is no whole number is an error for the page (the run
  // then counts it as not picked).
  EXPECT_ANY_THROW(run(p_table_caption, table("<th colspan='x'>T</th>", row3)));
  // Digits followed by a letter are refused rather than read as 3, while the spaces in ' 3 ' below
  // are accepted.
  EXPECT_ANY_THROW(run(p_table_caption, table("<th colspan='3x'>T</th>", row3)));
  // The colspan of the single first cell must equal the cell count of the widest row. With 3
  // against a row of three it is picked; add a row of four and it is not. A lone title row, or a
  // table one column wide, gives nothing. Rows of a nested table count too: the inner row of three
  // cells makes a colspan of 2 too small. The excerpt is cut after 600 characters and " ..." is
  // added.
  check(p_table_caption,
        {
            {table("<th colspan='3'>Title</th>", ""), std::nullopt, ""},
            {table("<th colspan='3'>Title</th>", row3), why, ""},
            {table("<th colspan=' 3 '>Title</th>", row3), why, ""},
            {table("<th colspan='2'>Title</th>", row3), std::nullopt, ""},
            {table("<th colspan='3'>Title</th>",
                   row3 + "<tr><td>1</td><td>2</td><td>3</td><td>4</td></tr>"),
             std::nullopt, ""},
            {table("<th>Title</th>", "<tr><td>a</td><td>b</td></tr>"), std::nullopt, ""},
            {table("<td>a</td>", "<tr><td>b</td></tr>"), std::nullopt, ""},
            {table("<th colspan='2'>T</th>",
                   "<tr><td>a</td><td><table><tr><td>1</td><td>2</td><td>3</td></tr></table></td>"
                   "</tr>"),
             std::nullopt, ""},
            {table("<th colspan='3'>" + std::string(700, 't') + "</th>", row3), why,
             std::string(600, 't') + " ..."},
        });
}

TEST_F(ReaderPickers, StyledStructure) {
  const std::string why = "structure written with styling, not HTML";
  // One bold line is enough, but it must be the whole paragraph: text after the strong, a trailing
  // br, or 80 characters of bold rule it out. Bullets need two paragraphs, and "-5 degrees" is not
  // one because no space follows the dash. A table counts with two rows or fewer and no th, and a
  // th in a nested table also clears the outer one. Five tables are counted, three are shown, and
  // a row's text is cut to 40 characters.
  check(p_semantic,
        {
            {body("<p><strong>Ingredients</strong></p>"), why,
             "BOLD LINES: ['Ingredients']\nBULLET PARAGRAPHS: []\nTABLES WITH NO HEADER CELL AND "
             "2 ROWS OR FEWER (0): []"},
            {body("<p><strong>Step 1</strong>: mix</p><p><b>Note</b><br></p><p><b>" +
                  std::string(80, 'b') + "</b></p>"),
             std::nullopt, ""},
            {body("<p>\u2022 one</p>"), std::nullopt, ""},
            {body("<p>\u2022 one</p><p>- milk</p><p>-5 degrees</p>"), why,
             "BOLD LINES: []\nBULLET PARAGRAPHS: ['\u2022 one', '- milk']*"},
            {body("<table><tr><td>a</td><td>b</td></tr></table>"), why,
             "BOLD LINES: []\nBULLET PARAGRAPHS: []\nTABLES WITH NO HEADER CELL AND 2 ROWS OR "
             "FEWER (1): ['a | b']"},
            {body("<table><tr><td><table><tr><th>h</th></tr></table></td></tr></table>"
                  "<table><tr><td>1</td></tr><tr><td>2</td></tr><tr><td>3</td></tr></table>"),
             std::nullopt, ""},
            {body("<table><tr><td>" + std::string(50, 'c') +
                  "</td></tr></table><table></table>"
                  "<table></table><table></table><table></table>"),
             why,
             "BOLD LINES: []\nBULLET PARAGRAPHS: []\nTABLES WITH NO HEADER CELL AND 2 ROWS OR "
             "FEWER (5): ['" +
                 std::string(40, 'c') + "', '', '']"},
        });
}

TEST_F(ReaderPickers, ThinPages) {
  // The first string ends in a space, so adding "word" makes a 200th word instead of lengthening
  // the last.
  std::string w199, w200;
  for (int i = 0; i < 199; ++i) w199 += "word ";
  w200 = w199 + "word";
  // The limit is strict: 199 words is thin and 200 is not, and an empty page counts as 0 words.
  // Text without spaces cannot be split into words, so its letters are halved and rounded down:
  // five letters give 2, and the reason says that this is an estimate.
  check(p_thin,
        {
            {body("<main><p>" + w199 + "</p></main>"),
             "a low-content page (199 words; common crawler defaults flag under 200)", ""},
            {body("<main><p>" + w200 + "</p></main>"), std::nullopt, ""},
            {body(""), "a low-content page (0 words; common crawler defaults flag under 200)", ""},
            {body("<main><p>\u65e5\u672c\u8a9e\u306e\u6587</p></main>"),
             "a low-content page (2 words estimated as letters / 2, the text has no spaces "
             "between words; common crawler defaults flag under 200)",
             "\u65e5\u672c\u8a9e\u306e\u6587"},
        });
}

// A long page is one of LONG words or more (1,500 by default, or the
// site's own choice): 1,499 words is not, 1,500 is; its excerpt is the
// text's head and its last 600 characters.
TEST_F(ReaderPickers, LongPagesForASummary) {
  // The trailing space matters here too: adding "end" gives word 1,500, and "end" marks the close
  // of the text for the tail test below.
  std::string w1499;
  for (int i = 0; i < 1499; ++i) w1499 += "word ";
  const std::string w1500 = w1499 + "end";
  check(p_long_tldr,
        {
            {body("<main><p>" + w1499 + "</p></main>"), std::nullopt, ""},
            {body("<main><p>" + w1500 + "</p></main>"),
             "a long page (1,500 words; long means 1,500 or more, the default)", "word word *"},
        });
  // check() can compare just the start of an excerpt, so the result is fetched again to test the
  // tail and the "LAST:" line that introduces it.
  Picked got = run(p_long_tldr, body("<main><p>" + w1500 + "</p></main>"));
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->second.ends_with(" word end")) << got->second.substr(got->second.size() - 40);
  EXPECT_NE(got->second.find("\n...\nLAST: "), std::string::npos);
  // LONG is a global that the picker reads at call time, so changing it here affects later tests
  // unless it is put back.
  const int kept = LONG;
  LONG = 3000;
  EXPECT_FALSE(run(p_long_tldr, body("<main><p>" + w1500 + "</p></main>")));
  // With the limit lowered, the same 1,500 words are long again, and the reason names 1,000 and
  // leaves out "the default".
  LONG = 1000;
  got = run(p_long_tldr, body("<main><p>" + w1500 + "</p></main>"));
  // Put back before the ASSERT below, which would leave the test at once on failure and carry the
  // limit of 1,000 into the tests that follow.
  LONG = kept;
  ASSERT_TRUE(got);
  EXPECT_EQ(got->first, "a long page (1,500 words; long means 1,000 or more)");
}

TEST_F(ReaderPickers, HowTo) {
  check(p_howto,
        {
            {body("<p>none</p>"), std::nullopt, ""},
            {"<html><head><script type='application/ld+json'>{\"@type\": [\"HowTo\", "
             "\"Recipe\"]}</script></head><body><main><ol><li>a</li></ol></main></body></html>",
             "HowTo markup", "[]\nORDERED default_list (<ol>) ON THE PAGE: yes\nVISIBLE: a"},
            {"<html><head><script type='application/ld+json'>{\"@type\": \"HowTo\", \"name\": "
             "\"Caf\u00e9\"}</script></head><body><main><p>Go</p></main><footer><ol><li>x</li>"
             "</ol></footer></body></html>",
             "HowTo markup",
             "[{\"@type\": \"HowTo\", \"name\": \"Caf\\u00e9\"}]\nORDERED default_list (<ol>) ON "
             "THE PAGE: "
             "no\nVISIBLE: Go"},
        });
}

// The space goes before each word but the first, so there are exactly n words and no space at the
// end; n = 0 gives an empty string.
std::string words_of(int n, const std::string& w = "word") {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i ? " " : "") + w;
  return s;
}

// Pickers that read the stored title: one page per title, picked by path.
class TitledPickers : public ::testing::Test {
 protected:
  // Stores a page for its title; its own HTML is a placeholder, since expect() parses the HTML it
  // is given. Call this before the first expect() of a test: the store is saved and the crawl
  // opened there once, so a page added later would not be in that crawl.
  void titled(const std::string& path, const std::string& title) {
    s.page({.url = "https://site.test" + path, .html = body("<p>x</p>"), .title = title});
  }
  void expect(Picker p, const std::string& path, const std::string& html,
              const std::optional<std::string>& why, const std::string& excerpt = "") {
    // The crawl is opened on first use, after the test has stored all its pages, and is kept for
    // the later calls.
    if (!c) {
      s.save();
      c = std::make_unique<Crawl>(s.run);
    }
    Doc d = crawl::parse_html(html, "utf-8");
    Picked got = p(*c, "https://site.test" + path, d);
    if (!why) {
      EXPECT_FALSE(got) << path << " " << html << " gave " << got->first;
      return;
    }
    ASSERT_TRUE(got) << path << " " << html;
    EXPECT_EQ(got->first, *why) << path;
    if (!excerpt.empty()) {
      EXPECT_EQ(got->second, excerpt) << path;
    }
  }
  // The store is declared before the crawl, so the crawl is destroyed first. Both are plain
  // members, which gives every test a fresh store, unlike the shared one in ReaderPickers.
  StoredCrawl s{"https://site.test/"};
  std::unique_ptr<Crawl> c;
};

TEST_F(TitledPickers, TroubleExplainDefinitionComparison) {
  titled("/laptop", "How to fix a slow laptop");
  titled("/plain", "");
  titled("/vs", "Sencha vs. Gyokuro");
  titled("/glossary/terms", "Terms");
  // This page is stored with no title field at all, while /plain has an empty one; the pickers
  // must cope with both.
  s.page({.url = "https://site.test/untitled", .html = body("<p>x</p>")});
  const std::string trouble = "a troubleshooting page", explain = "an explanatory page";
  // The stored title alone picks the page, for both pickers, as the HTML has no heading. Text that
  // stands before any heading is printed under an empty "## ".
  expect(p_trouble, "/laptop", body("<p>x</p>"), trouble, "## \nx");
  expect(p_explain, "/laptop", body("<p>x</p>"), explain, "x");
  // Matching ignores case but takes whole words in listed forms: "Errors" counts, while "Fixes",
  // "Fixing" and "prefix" do not, though a title with "fix" did above. Two spaces inside "not
  // working" also break the match.
  const std::vector<std::pair<std::string, bool>> heads = {
      {"Errors", true},          {"Issues", true},         {"Problems", true},
      {"Troubleshooting", true}, {"Troubleshooter", true}, {"NOT WORKING", true},
      {"Fixes", false},          {"Fixed", false},         {"Fixing", false},
      {"prefix", false},         {"not  working", false}};
  for (const auto& [h, yes] : heads) {
    expect(p_trouble, "/plain", body("<h2>" + h + "</h2><p>x</p>"),
           yes ? std::optional<std::string>(trouble) : std::nullopt);
    // Run for all the words, including those that pick the page as an h2: an h3 is not looked at.
    expect(p_trouble, "/plain", body("<h3>" + h + "</h3>"), std::nullopt);
  }
  // The excerpt goes section by section, and the 400 letters under the first heading are cut to
  // 300, so a long section does not push out the next one.
  expect(
      p_trouble, "/plain",
      body("<main><h1>Errors</h1><p>" + std::string(400, 'e') + "</p><h2>Fix</h2><p>f</p></main>"),
      trouble, "## Errors\n" + std::string(300, 'e') + "\n## Fix\nf");
  // The same rule for h1 words: any case, but just the listed forms. "Howto" is one word and does
  // not count as "how".
  const std::vector<std::pair<std::string, bool>> h1s = {{"What", true},     {"why", true},
                                                         {"BASICS", true},   {"Guides", false},
                                                         {"explain", false}, {"Howto", false}};
  for (const auto& [h, yes] : h1s)
    expect(p_explain, "/plain", body("<h1>" + h + "</h1>"),
           yes ? std::optional<std::string>(explain) : std::nullopt);
  expect(p_explain, "/plain", body("<h2>Why</h2>"), std::nullopt);
  // The words of a heading are read across inner tags, and with no stored title the h1 alone
  // decides.
  expect(p_explain, "/untitled", body("<h1>How <em>it</em> works</h1>"), explain);

  const std::string def = "a 'what is' or glossary page";
  // Two spaces between "What" and "is" break the match; the next line shows the plural form with
  // single spaces being picked.
  expect(p_definition, "/plain", body("<h1>What  is gyokuro?</h1>"), std::nullopt);
  expect(p_definition, "/plain", body("<h1>What are shaded teas?</h1><p>t</p>"), def);
  // Nothing in this HTML points to a definition. The sign comes from the stored page: its path
  // holds "glossary" and its title is "Terms".
  expect(p_definition, "/glossary/terms", body("<p>t</p>"), def, "t");
  expect(p_comparison, "/vs", body("<p>t</p>"), "a comparison page with no HTML table",
         "HTML TABLE ON THE PAGE: no\nTEXT: t");
  // A table on the page does not stop the pick. It changes the reason and the first line of the
  // excerpt, compared with the case above.
  expect(p_comparison, "/plain",
         body("<h1>Oolong alternatives</h1><table><tr><td>x</td></tr></table>"),
         "a comparison page", "HTML TABLE ON THE PAGE: yes\nTEXT: Oolong alternatives x");
  expect(p_comparison, "/plain", body("<h1>Comparisons</h1>"), std::nullopt);
}

TEST_F(TitledPickers, WallsOfText) {
  titled("/p", "");
  // The cut is strict: 151 words is over 150, and the 150 words below are not.
  expect(p_walls, "/p", body("<main><p>" + words_of(151) + "</p></main>"),
         "1 paragraph over 150 words (a Zelto cut)");
  // 150 words of easy text: neither a long paragraph nor hard to read.
  std::string easy;
  for (int i = 0; i < 37; ++i) easy += "I see a cat. ";
  easy += "I go.";
  expect(p_walls, "/p", body("<main><p>" + easy + "</p></main>"), std::nullopt);
  // All three paragraphs are counted, but the excerpt quotes the first one, not the longest.
  expect(p_walls, "/p",
         body("<main><p>" + words_of(151, "a") + "</p><p>" + words_of(160, "b") + "</p><p>" +
              words_of(170, "c") + "</p></main>"),
         "3 paragraphs over 150 words (a Zelto cut)", words_of(151, "a"));
  // A long paragraph outside the main content does not count.
  expect(p_walls, "/p",
         body("<aside><p>" + words_of(200) + "</p></aside><main><p>Short.</p></main>"),
         std::nullopt);
  // Hard text: long words in long sentences.
  const std::string hard =
      words_of(60, "institutionalisation") + ". " + words_of(10, "characteristically") + ".";
  // The same hard text is not scored when the page says it is French. At 70 words it is also well
  // short of the paragraph limit, so nothing is picked.
  expect(p_walls, "/p", "<html lang='fr'><body><main><p>" + hard + "</p></main></body></html>",
         std::nullopt);
  Doc hd = crawl::parse_html(body("<main><p>" + hard + "</p></main>"), "utf-8");
  // The expected score is computed with the same function instead of being written as a constant,
  // so this test covers the choice and the wording, not the formula.
  auto score = page_basics::flesch(body_text(hd));
  ASSERT_TRUE(score);
  // With no lang the text is scored. The score is rounded half to even and cast to an integer, so
  // the reason shows no decimals.
  expect(p_walls, "/p", body("<main><p>" + hard + "</p></main>"),
         "main text with a Flesch reading ease of " +
             std::to_string(static_cast<long long>(round_half_even(*score))) +
             " (reading ease under 50 counts as difficult)");
  // These words are as hard as those above, but 40 are too few for the score to be used, where 70
  // were enough.
  expect(p_walls, "/p", body("<main><p>" + words_of(40, "institutionalisation") + ".</p></main>"),
         std::nullopt);
  // Sixty words are enough to be scored, but one-syllable words keep the score up: by the usual
  // Flesch formula, 206.8 - 1.015 * 60 - 84.6 * 1 is about 61, above the limit of 50.
  expect(p_walls, "/p", body("<main><p>" + words_of(60, "cat") + ".</p></main>"), std::nullopt);
}

TEST(VersionKeys, YearsAndVersions) {
  using K = std::optional<std::pair<std::string, long long>>;
  // The name is lower-cased, an em dash becomes a space and end punctuation is dropped. Leading
  // zeros vanish, so v007 gives 7. When a title has both a version and a year, the version is the
  // number and the year is left out of the name: "version 3 (2021)" gives 3. The number 2040 is
  // not taken as a year, so that title has no key.
  const std::vector<std::pair<std::string, K>> cases = {
      {"Tea Guide 2024", K({"tea guide", 2024})},
      {"Tea Guide v007", K({"tea guide", 7})},
      {"Release notes, version 3 (2021)", K({"release notes", 3})},
      {"Tea—Guide 2025!", K({"tea guide", 2025})},
      {"No number", std::nullopt},
      {"Model 2040", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [t, want] : cases) EXPECT_EQ(version_key(t), want) << t;
}

TEST_F(ReaderPickers, BylinesHypeAcronymsPaywallsAndAI) {
  const std::string article =
      "<script type='application/ld+json'>{\"@type\": \"BlogPosting\", \"author\": {\"@type\": "
      "\"Person\", \"name\": \"Nora\"}}</script>";
  // The first page has an author link but nothing that makes it an article, so it is not picked.
  // BlogPosting markup or an article element does. The class must hold author in lower case:
  // 'post-author' is a byline, 'Author' is not. LINKS has one entry for each byline, None when
  // that element has no address.
  check(p_byline,
        {
            {body("<a rel='author' href='/nora'>Nora</a>"), std::nullopt, ""},
            {"<html><head>" + article +
                 "</head><body><p class='post-author'>By Nora</p><p>Text</p></body></html>",
             "an article with a byline",
             "BYLINE: ['By Nora'] LINKS: [None]\nAUTHOR IN STRUCTURED DATA: [{\"@type\": "
             "\"Person\", \"name\": \"Nora\"}]\nTEXT START: By Nora Text"},
            {body("<article><h1>T</h1><p class='Author'>x</p></article>"),
             "an article with no byline",
             "BYLINE: [] LINKS: []\nAUTHOR IN STRUCTURED DATA: []\nTEXT START: T x"},
        });
  // The words in the reason are lower-cased, listed once and sorted, so game-changer comes before
  // world-class although the text has them the other way round. The hyphen is needed: "world
  // class" does not count. "Plain." is missing from the sentence list because it holds no such
  // word.
  check(p_hype,
        {
            {body("<p>Plain tea.</p>"), std::nullopt, ""},
            {body("<p>Our Cutting-Edge kettle. It is CUTTING-EDGE and world-class! Plain. A "
                  "game-changer.</p>"),
             "hype words: cutting-edge, game-changer, world-class",
             "SENTENCES WITH HYPE WORDS:\nOur Cutting-Edge kettle.\nIt is CUTTING-EDGE and "
             "world-class!\nA game-changer.\nPAGE TEXT: Our Cutting-Edge kettle. It is "
             "CUTTING-EDGE and world-class! Plain. A game-changer."},
            {body("<p>world class, state of the art and leading companies</p>"), std::nullopt, ""},
        });
  const std::string acro =
      "words in capitals (acronyms, or words set in capitals for emphasis) with no expansion "
      "nearby: ";
  // Acronyms are listed once, in order of first use, and at most six of them. A word is dropped
  // when it also appears in other letter case (FREE and Free, FAX and fax), or when brackets link
  // it to its meaning, in either order.
  check(
      p_acronyms,
      {
          {body("<p>Our CRM and SLA, measured by KPI. CRM again.</p>"), acro + "CRM, SLA, KPI", ""},
          {body("<p>PDFs and FAQ, FREE tea, Free tea.</p>"), std::nullopt, ""},
          {body("<p>Send a FAX or a fax.</p>"), std::nullopt, ""},
          {body("<p>The CRM (customer records) and customer records (SLA).</p>"), std::nullopt, ""},
          {body("<p>AAA BBB CCC DDD EEE FFF GGG</p>"), acro + "AAA, BBB, CCC, DDD, EEE, FFF", ""},
      });
  const std::string pay = "paywall words or classes, and no isAccessibleForFree false";
  // The value goes into the JSON as it stands, so a string needs its own quotes: ld("false") is
  // the boolean and ld("\"FALSE\"") is text.
  auto ld = [](const std::string& v) {
    return "<script type='application/ld+json'>{\"isAccessibleForFree\": " + v + "}</script>";
  };
  // The class test finds paywall inside a longer name, so 'no-paywall' is picked, but it is
  // case-sensitive. The boolean false and the text "false" in any case clear the page; 0, " false
  // " with spaces and [false] do not. Microdata clears it too, from a content attribute or from
  // the element's text.
  check(p_paywall,
        {
            {body("<p>Subscribe to read the rest.</p>"), pay, "Subscribe to read the rest."},
            {body("<div class='no-paywall'>x</div>"), pay, ""},
            {body("<div class='Paywall'>x</div>"), std::nullopt, ""},
            {body("<p>paywalled</p>" + ld("false")), std::nullopt, ""},
            {body("<p>paywalled</p>" + ld("\"FALSE\"")), std::nullopt, ""},
            {body("<p>paywalled</p>" + ld("0")), pay, ""},
            {body("<p>paywalled</p>" + ld("\" false \"")), pay, ""},
            {body("<p>paywalled</p>" + ld("[false]")), pay, ""},
            {body("<p>paywalled</p><meta itemprop='isAccessibleForFree' content='False'>"),
             std::nullopt, ""},
            {body("<p>paywalled</p><span itemprop='isAccessibleForFree'>false</span>"),
             std::nullopt, ""},
        });
  // An image can be a sign through its alt or its address. The reason shows the alt when there is
  // one, even if the address gave it away, as with "Tea's hero" and dalle.png; otherwise it shows
  // the address. When the text is a sign as well, the two are joined with a semicolon.
  check(p_ai_use,
        {
            {body("<img alt='A cat' src='/cat.png'><p>Tea.</p>"), std::nullopt, ""},
            {body("<img alt='AI-generated illustration of a city' src='/c.png'><p>This text was "
                  "written with AI. Plain.</p>"),
             "signs of AI-made content: image 'AI-generated illustration of a city'; the text "
             "mentions AI-made content",
             "SENTENCES THAT MENTION AI, ANYWHERE ON THE PAGE:\nThis text was written with "
             "AI.\nPAGE TEXT: This text was written with AI. Plain."},
            {body("<img src='/media/hero-midjourney.png'>"),
             "signs of AI-made content: image '/media/hero-midjourney.png'", ""},
            {body("<img alt=\"Tea's hero\" src='/dalle.png'>"),
             "signs of AI-made content: image \"Tea's hero\"", ""},
        });
}

TEST_F(ReaderPickers, ChartsAndMediaFacts) {
  // A 24-wide svg is left out although it has words in it, and so is a canvas in the footer. An
  // svg nested in a chart is not counted again, but its words are added to the outer one, with the
  // spaces trimmed. The name comes from aria-label or from the title element. An address must have
  // chart as a word: bar-chart.png counts and charter.png does not.
  check(p_chart,
        {
            {body("<p>none</p>"), std::nullopt, ""},
            {body("<svg width='24'><text>Q1 2024</text></svg><footer><canvas></canvas></footer>"),
             std::nullopt, ""},
            {body("<figure><svg role='img' aria-label='Sales by month'><text>Jan</text><text>  "
                  "Feb </text><svg><text>inner</text></svg></svg><figcaption>Sales "
                  "2024</figcaption></figure><table><tr><th>M</th></tr></table><p>Body</p>"),
             "1 chart or graph",
             "<svg name='Sales by month' role='img' words drawn in it: 'Jan Feb inner'>\nDATA "
             "TABLES ON THE PAGE: 1\nFIGURE CAPTIONS: ['Sales 2024']\nTEXT NEAR: Sales 2024 M "
             "Body"},
            {body("<img alt='Org diagram' src='/a.png'><img src='/img/bar-chart.png'><img "
                  "src='/img/charter.png'><canvas></canvas>"),
             "3 charts or graphs",
             "<img alt='Org diagram' src='/a.png'> | <img alt=None src='/img/bar-chart.png'> | "
             "<canvas alt=None src=None>*"},
            {body("<svg><title>Revenue chart</title><text>Q</text></svg>"), "1 chart or graph",
             "<svg name='Revenue chart' role=None words drawn in it: 'Q'>*"},
        });
  // The reason keeps its singular wording for any number. An image is shown by its alt and a link
  // by its address; a canvas has neither and prints blank.
  check(p_info_media,
        {
            {body("<p>none</p>"), std::nullopt, ""},
            {body("<img alt='Price list' src='/p.png'><a href='/menu.pdf'>Menu</a><canvas></canvas>"
                  "<p>Text</p>"),
             "3 image, PDF, canvas or frame that may hold key facts",
             "<img Price list> | <a /menu.pdf> | <canvas >\nTEXT: Menu Text"},
        });
}

// dates_of() needs just the parsed page, so no stored crawl is set up here.
TEST(Dates, VisibleStructuredAndTimeElements) {
  struct Case {
    std::string html;
    std::vector<std::string> visible, structured;
  };
  // A visible date needs a label right before it: in "updated recently. On 2024-01-01" the
  // sentence break parts them. "Last updated on" loses its "on" in the result, while "Updated on"
  // keeps it. A time element keeps the spaces of its text, and a blank one is skipped. Structured
  // dates are found at any depth, cut to the day, and a bare number such as 2024 is kept as text.
  const std::vector<Case> cases = {
      {body("<p>Mis à jour le 5 mars 2024</p>"), {"Mis à jour le 5 mars 2024"}, {}},
      {body("<p>Aktualisiert am 5. März 2024</p>"), {"Aktualisiert am 5. März 2024"}, {}},
      {body("<p>更新日 2024年3月5日</p>"), {"更新日 2024年3月5日"}, {}},
      {body("<p>updated recently. On 2024-01-01</p>"), {}, {}},
      {body("<p>Last updated on 3 May 2024</p>"), {"Last updated 3 May 2024"}, {}},
      {body("<p>Updated on 3 May 2024</p><time datetime='2024-05-03'> 3 May 2024 </time><time "
            "datetime='x'> </time>"),
       {"Updated on 3 May 2024", "<time datetime='2024-05-03'>  3 May 2024 "},
       {}},
      {"<html><head><script type='application/ld+json'>{\"datePublished\": "
       "\"2024-04-28T10:00:00Z\", \"dateModified\": \"2024-05-03\", \"x\": {\"dateModified\": "
       "2024}}</script></head><body></body></html>",
       {},
       {"datePublished 2024-04-28", "dateModified 2024-05-03", "dateModified 2024"}},
  };
  for (const auto& k : cases) {
    Doc d = crawl::parse_html(k.html, "utf-8");
    auto [v, s] = dates_of(d);
    EXPECT_EQ(v, k.visible) << k.html;
    EXPECT_EQ(s, k.structured) << k.html;
  }
}

TEST_F(ReaderPickers, PageDates) {
  // Visible or structured dates alone are enough, and the side with no dates reads "none". The
  // time entry holds single quotes, so it is printed in double quotes in the list.
  check(p_dates,
        {
            {body("<p>No dates.</p>"), std::nullopt, ""},
            {"<html><head><script type='application/ld+json'>{\"datePublished\": \"2024-04-28\", "
             "\"dateModified\": \"2024-05-03\"}</script></head><body><p>Updated on 3 May "
             "2024</p><time datetime='2024-05-03'>3 May 2024</time></body></html>",
             "dates on the page: visible Updated on 3 May 2024, <time datetime='2024-05-03'> 3 "
             "May 2024; structured datePublished 2024-04-28, dateModified 2024-05-03",
             "VISIBLE DATES (with their label): ['Updated on 3 May 2024', \"<time "
             "datetime='2024-05-03'> 3 May 2024\"]\nSTRUCTURED DATA DATES: ['datePublished "
             "2024-04-28', 'dateModified 2024-05-03']\nTEXT START: Updated on 3 May 2024 3 May "
             "2024"},
            {body("<p>Posted 2024-01-02</p>"),
             "dates on the page: visible Posted 2024-01-02; structured none", ""},
        });
  // With a date, the reason is the same as the one p_dates gives. Without one, the page must be an
  // article: the plain "No dates." page gives nothing, while the same lack in an article element
  // is picked.
  check(p_dated_article,
        {
            {body("<p>No dates.</p>"), std::nullopt, ""},
            {body("<p>Posted 2024-01-02</p>"),
             "dates on the page: visible Posted 2024-01-02; structured none", ""},
            {body("<article><h1>Tea</h1><p>Text</p></article>"),
             "an article with no labelled visible date (the rule knows date labels in English, "
             "French, German, Spanish, Italian, Dutch, Portuguese, Chinese and Japanese, and "
             "<time> elements) and no structured data date",
             "VISIBLE DATES FOUND BY THE RULE: none (it may have missed a date in another "
             "wording: look at TEXT START)\nSTRUCTURED DATA DATES: []\nTEXT START: Tea Text"},
        });
}

TEST_F(ReaderPickers, FaqSections) {
  const std::string faq_ld = "<script type='application/ld+json'>{\"@type\": \"FAQPage\"}</script>";
  // FAQPage markup is enough by itself, also when nested under mainEntity, but not when the type
  // is a list. Without markup it takes three questions: two headings fail, and a summary as the
  // third passes. Questions also come from dt and from bold text that opens a paragraph. A dt
  // followed directly by another dt has an empty answer, and several answer paragraphs are joined
  // with a space. A question mark in the middle of a heading does not make it a question.
  check(p_faq,
        {
            {body(faq_ld + "<p>No questions.</p>"), "an FAQ section with FAQPage markup",
             "MARKUP: [{\"@type\": \"FAQPage\"}]\nVISIBLE QUESTIONS AND THE TEXT BELOW THEM: []"},
            {body("<main><h2>Is it hot?</h2><p>Yes.</p><h2>Is it cold?</h2><p>No.</p></main>"),
             std::nullopt, ""},
            {body("<main><h2>Is it hot?</h2><p>Yes.</p><h2>Is it cold?</h2><p>No.</p></main>"
                  "<details><summary>Why tea?</summary><p>Taste.</p><p>Calm.</p></details>"),
             "an FAQ section",
             "MARKUP: []\nVISIBLE QUESTIONS AND THE TEXT BELOW THEM: [[\"Is it hot?\", \"Yes.\"], "
             "[\"Is it cold?\", \"No.\"], [\"Why tea?\", \"Taste. Calm.\"]]"},
            {body("<dl><dt>One?</dt><dt>Two?</dt><dd>Answer two</dd></dl><p><b>Is shipping "
                  "free?</b> Yes, on all orders.</p>"),
             "an FAQ section",
             "MARKUP: []\nVISIBLE QUESTIONS AND THE TEXT BELOW THEM: [[\"One?\", \"\"], "
             "[\"Two?\", \"Answer two\"], [\"Is shipping free?\", \" Yes, on all orders.\"]]"},
            {body("<main><h2>Why? Read on</h2><h2>Questions\uff1f</h2><h2>Questions?</h2>"
                  "</main>"),
             std::nullopt, ""},
            {body("<script type='application/ld+json'>{\"@type\": \"WebPage\", \"mainEntity\": "
                  "{\"@type\": \"FAQPage\"}}</script>"),
             "an FAQ section with FAQPage markup", ""},
            {body("<script type='application/ld+json'>{\"@type\": [\"FAQPage\"]}</script>"),
             std::nullopt, ""},
        });
}

TEST_F(ReaderPickers, QuestionsRepetitionFiguresAndPronouns) {
  // FAQPage alone is not picked here, even with a Question inside. Type names lose their
  // schema.org prefix and are sorted, so DiscussionForumPosting comes first although the page
  // lists it second. Markup without any question is still picked, with a count of 0.
  check(p_qa, {
                  {"<html><head><script type='application/ld+json'>{\"@type\": \"FAQPage\", "
                   "\"mainEntity\": {\"@type\": \"Question\"}}</script></head><body></body></html>",
                   std::nullopt, ""},
                  {"<html><head><script type='application/ld+json'>{\"@type\": "
                   "[\"https://schema.org/QAPage\", \"DiscussionForumPosting\"], \"mainEntity\": "
                   "{\"@type\": \"Question\", \"name\": \"Why?\"}}</script></head><body><p>Hi</p>"
                   "</body></html>",
                   "DiscussionForumPosting, QAPage markup with 1 questions",
                   "[{\"@type\": \"Question\", \"name\": \"Why?\"}]\nVISIBLE: Hi"},
                  {"<html><head><script type='application/ld+json'>{\"@type\": \"QAPage\"}</script>"
                   "</head><body></body></html>",
                   "QAPage markup with 0 questions", "[]\nVISIBLE: "},
              });
  // A heading must end in a question mark, apart from spaces after it, so "Why? Because" does not
  // count. The answer is the text up to the next heading, cut to 400 characters, and is empty when
  // another heading follows at once.
  check(p_question_heads,
        {
            {body("<main><h2>Intro</h2><p>x</p></main>"), std::nullopt, ""},
            {body("<main><h2>How hot? </h2><p>" + std::string(450, 'a') +
                  "</p><h2>Why? Because</h2><p>y</p></main>"),
             "1 heading that ask a question", "Q: How hot? \nA: " + std::string(400, 'a')},
            {body("<main><h2>One?</h2><h2>Two?</h2></main>"), "2 headings that ask a question",
             "Q: One?\nA: \nQ: Two?\nA: "},
        });
  // In the first case the sentences differ in their last word and in letter case, yet their shared
  // start of eight words is enough. A comma after "However" in one of two otherwise equal
  // sentences prevents the pick, and so does a sentence of just five words, even when repeated
  // exactly.
  check(p_repeat,
        {
            {body("<main><p>We brew every tea with fresh cold water daily. Then "
                  "something. WE BREW EVERY TEA WITH FRESH COLD WATER TODAY.</p></main>"),
             "the same sentence start more than once", "## \nWe brew every tea*"},
            {body("<main><p>However, we brew every tea with fresh water daily. However we brew "
                  "every tea with fresh water daily.</p></main>"),
             std::nullopt, ""},
            {body("<main><p>We brew every tea fresh. We brew every tea fresh.</p></main>"),
             std::nullopt, ""},
        });
  // The four figures are 12%, 1,500, 2.5 million and 40 percent; the plain 2024, 300 and 12 of the
  // first case give nothing. The links are sorted and listed once, so b, a, a becomes "/a /b", and
  // the nav's link is left out.
  check(
      p_numbers,
      {
          {body("<main><p>In 2024 we sold 300 pots and 12 tins.</p></main>"), std::nullopt, ""},
          {body("<main><p>Sales rose 12% to 1,500 pots, 2.5 million cups and 40 percent "
                "more. <a href='/b'>b</a> <a href='/a'>a</a> <a href='/a'>a</a></p></main><nav><a "
                "href='/nav'>n</a></nav>"),
           "4 figures in the text",
           "LINKS IN THE MAIN TEXT: /a /b\nTEXT: Sales rose 12% to 1,500 pots, 2.5 million "
           "cups and 40 percent more. b a a"},
      });
  // Text before the first heading belongs to no section, so its "This" is ignored. The match is on
  // whole words: "Thistle" is not "This", but "It's" counts as "It". The excerpt holds just the
  // sections that matched.
  check(p_pronoun,
        {
            {body("<main><p>This is the lead.</p><h2>A</h2><p>Plain start.</p></main>"),
             std::nullopt, ""},
            {body("<main><h2>A</h2><p>This works.</p><h2>B</h2><p>Thistle grows.</p><h2>C</h2>"
                  "<p>It's fine.</p></main>"),
             "2 sections opening with a pronoun", "## A\nThis works.\n## C\nIt's fine."},
        });
}

TEST(SearchQueries, TopQueriesOfEachPageFromOneIndex) {
  StoredCrawl s("https://site.test/");
  s.page({.url = "https://site.test/seo", .html = body("<p>Seo text</p>"), .title = "SEO"});
  s.page({.url = "https://site.test/other", .html = body("<p>x</p>")});
  s.save();
  {
    Crawl none(s.run);  // no Search Console data: no page is picked
    Doc d = crawl::parse_html(body("<p>x</p>"), "utf-8");
    forget_queries(none);
    EXPECT_FALSE(p_queries(none, "https://site.test/seo", d));
  }
  {
    // This connection is opened after the first Crawl is gone, and its block ends before the
    // second Crawl is opened on the same run.
    sql::Db db(s.run / "crawl.sqlite");
    // The stored crawl does not have this table yet, so the block above also covers a run where it
    // is missing.
    db.script("CREATE TABLE source_rows(source TEXT, kind TEXT, key TEXT, data TEXT)");
    auto row = [&](const std::string& key, const std::string& data) {
      db.execute("INSERT INTO source_rows VALUES('gsc','query_page',?,?)", {key, data});
    };
    // The key is the query and the page address, joined by a bar. The rows test, in turn, a host
    // in capitals that still matches, a tie at 120, a row with clicks but no impressions, a query
    // that holds a bar itself, JSON that cannot be read, and a page that was not asked for.
    row("seo tips|https://site.test/seo", R"({"impressions": 120})");
    row("what is seo|https://SITE.test/seo", R"({"impressions": 300})");
    row("seo|https://site.test/seo", R"({"impressions": 120})");
    row("it's seo|https://site.test/seo", R"({"clicks": 1})");
    row("a|b|https://site.test/seo", R"({"impressions": 5})");
    row("six|https://site.test/seo", R"({"impressions": 1})");
    row("broken|https://site.test/seo", "{broken");
    row("elsewhere|https://site.test/else", R"({"impressions": 900})");
    // The rows must be committed before the Crawl below reads the database, or it would not see
    // them.
    db.commit();
  }
  Crawl c(s.run);
  forget_queries(c);
  Doc d = crawl::parse_html(body("<p>Seo text</p>"), "utf-8");
  Picked got = p_queries(c, "https://site.test/seo", d);
  ASSERT_TRUE(got);
  // Sorted by impressions, highest first; the tie at 120 keeps the order of insertion, so "seo
  // tips" stands before "seo". Five queries are shown, and "it's seo", with no impressions, is not
  // one of them. From "a|b|address" the query is the part before the first bar, hence "a". The
  // unreadable row is skipped and does not stop the others.
  EXPECT_EQ(got->first, "its top Search Console queries: what is seo, seo tips, seo, a, six");
  EXPECT_EQ(got->second,
            "QUERIES: [('what is seo', 300), ('seo tips', 120), ('seo', 120), ('a', 5), ('six', "
            "1)]\nTITLE: SEO\nTEXT: Seo text");
  // The page is in the crawl but no row names it, so nothing is picked even though the query data
  // exists.
  EXPECT_FALSE(p_queries(c, "https://site.test/other", d));
}

}  // namespace
}  // namespace zelto::checks::reading
