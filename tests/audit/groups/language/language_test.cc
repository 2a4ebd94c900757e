// The language group: blocks, names and subtags, the sample setting, and
// the three checks over a stored crawl through the real language tool.
#include <gtest/gtest.h>

#include <filesystem>

#include "audit/groups/language/language.h"
#include "stored_crawl.h"

extern "C" const zelto::checks::Group* zelto_check_group();

namespace zelto::checks::language {
namespace {

using zelto::testing::StoredCrawl;

TEST(Blocks, InnermostBlocksOutsideSkippedParts) {
  struct Case {
    const char* why;
    std::string body;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"bare text in a div", "<div>Loose</div><span>text</span>", ""},
      {"a list item holding a paragraph", "<ul><li>Intro<p>First</p></li></ul>", "First"},
      {"a cell with inline elements", "<table><tr><td><a>x</a> <b>y</b></td></tr></table>", "x y"},
      {"headings in header, nav and aside",
       "<header><h1>A</h1></header><nav><p>B</p></nav><article><aside><h2>C</h2></aside><p>D</p></"
       "article>",
       "D"},
      {"noscript and template",
       "<noscript><p>N</p></noscript><template><p>T</p></template><p>P</p>", "P"},
      {"three paragraphs", "<p>A</p><p></p><p>B</p><p>B</p>", "A\nB\nB"},
      {"a block inside a skipped part still makes its cell hold a block",
       "<table><tr><td>x<nav><p>y</p></nav></td><td>z</td></tr></table>", "z"},
      {"blocks after a nested one", "<ul><li><p>a</p></li><li>b</li></ul><h2>c</h2>", "a\nb\nc"},
      // Line breaks and links end words, as the body text reads them: an
      // index set with <br> is no one long word; letters written against
      // emphasis stay one word.
      {"words set apart by line breaks and links",
       "<p><a>window<br></a><a>garden<br></a>river<br>bank</p><td><a>button</a><a>new</a>"
       "</td><p>un<b>usual</b> <a>x</a> y</p>",
       "window garden river bank\nbutton new\nunusual x y"},
      {"a block's own line breaks are blanks: each block is one line",
       "<p>by the\nNumpy\r\nlibrary</p><p>Next</p>", "by the Numpy  library\nNext"},
      {"a block's text skips comments but keeps a script's",
       "<p>\xc3\xa9<!-- c -->x<script>s</script></p><p>\xc3\xbc</p>", "\xc3\xa9xs\n\xc3\xbc"},
      // Program text is no prose: what code markup holds is left out, and
      // a signature block (Sphinx's dt.sig) is no block of text at all.
      {"code, kbd, samp and var inside a paragraph",
       "<p>Call <code class=\"docutils literal\"><span class=pre>os.getcwd()</span></code>, "
       "press <kbd>Ctrl</kbd>, see <samp>errno</samp> in <var>buf</var>.</p>",
       "Call , press , see  in ."},
      {"a code block", "<p>Run:</p><div class=highlight><pre>pip instal numpy</pre></div>", "Run:"},
      {"a signature",
       "<dl class=\"py function\"><dt class=\"sig sig-object py\" id=os.getcwdb>"
       "<span class=\"sig-name descname\"><span class=pre>getcwdb</span></span></dt>"
       "<dd><p>Return bytes.</p></dd></dl>",
       "Return bytes."},
      // A word's letters written against code are the code's: "Mul" of
      // "Multipliable" is in <code>, "tipliable" no word of its own.
      {"letters against code", "<p>A <code>Mul</code>tipliable and <code>u8</code>s.</p>",
       "A  and ."},
      // Texinfo's definition terms and Haddock's signatures are code.
      {"a Texinfo definition",
       "<dl class=def><dt id=index-null><span class=category>: </span><span><em><var>Z</var> "
       "=</em> <strong>null</strong> <em>(<var>A</var>)</em></span></dt><dd><p>Return it.</p>"
       "</dd></dl>",
       "Return it."},
      {"a Haddock signature", "<p class=src><a class=def>(!!)</a> :: [a] -&gt; Int</p><p>Ok.</p>",
       "Ok."},
      // Its term, a name followed by its parameters, is a signature whole.
      {"an older Sphinx signature in code markup",
       "<dl><dt id=os.chdir><code class=\"sig-prename descclassname\">os.</code>"
       "<code class=\"sig-name descname\">chdir</code>(<em class=sig-param>path</em>)</dt>"
       "<dd><p>Change it.</p></dd></dl>",
       "Change it."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Doc d = crawl::parse_html("<html><body>" + c.body + "</body></html>");
    EXPECT_EQ(blocks(&d), c.want);
  }
  EXPECT_EQ(blocks(nullptr), "");
  // Past the limit no further block is read: the first blocks are whole.
  Doc d = crawl::parse_html("<html><body><p>ab</p><p>cd</p><p>ef</p></body></html>");
  EXPECT_EQ(blocks(&d, 4), "ab\ncd");
  EXPECT_EQ(blocks(&d, 5), "ab\ncd");
  EXPECT_EQ(blocks(&d, 6), "ab\ncd\nef");
  // The limit counts code points, not bytes.
  Doc wide = crawl::parse_html(
      "<html><body><p>\xc3\xa9\xc3\xa9</p><p></p><p>\xc3\xbc</p><p>z</p></body></html>");
  EXPECT_EQ(blocks(&wide, 3), "\xc3\xa9\xc3\xa9\n\xc3\xbc");
  EXPECT_EQ(blocks(&wide, 4), "\xc3\xa9\xc3\xa9\n\xc3\xbc");
  EXPECT_EQ(blocks(&wide, 5), "\xc3\xa9\xc3\xa9\n\xc3\xbc\nz");
}

TEST(Names, PrimarySubtagsAndSums) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"EN-gb", "en"}, {"pt_BR", "pt"}, {"zh-Hant-TW", "zh"}, {"nb-NO", "no"},    {"iw", "he"},
      {"in-ID", "id"}, {"ji", "yi"},    {"fil-PH", "tl"},     {"x-default", "x"}, {"-en", ""},
      {"", ""}};
  for (const auto& [tag, want] : cases) EXPECT_EQ(primary(tag), want) << tag;
  EXPECT_EQ(name("no"), "Norwegian");
  EXPECT_EQ(name("yi"), "yi");
  auto sums = by_primary({{"en-US", 0.5}, {"en-GB", 0.25}, {"fr", 0.25}});
  EXPECT_DOUBLE_EQ(sums["en"], 0.75);
  EXPECT_EQ(sums.count("de"), 0u);
}

TEST(Sample, TheSettingReadOrRefusedWithItsValue) {
  EXPECT_EQ(sample_size(nullptr), (std::pair<std::size_t, std::string>{300, ""}));
  EXPECT_EQ(sample_size(""), (std::pair<std::size_t, std::string>{300, ""}));
  EXPECT_EQ(sample_size("0").first, 0u);
  EXPECT_EQ(sample_size("25").first, 25u);
  for (const char* bad : {"ten", "-5", "3.5", " 7"}) {
    auto [n, why] = sample_size(bad);
    EXPECT_NE(why.find(std::string("\"") + bad + "\""), std::string::npos) << bad;
  }
}

// The group's outcomes over a stored crawl, run at once (no page pass).
std::map<std::string, Final> judge(StoredCrawl& s) {
  s.save();
  Crawl c(s.run);
  std::map<std::string, Final> out;
  for (const auto& [id, o] : zelto_check_group()->run(c)) out[id] = resolve(o);
  return out;
}

// Each finding's page and evidence, a line each.
std::string listed(const Final& f) {
  std::string out;
  for (const auto& x : f.findings) out += x.url + ": " + x.evidence + "\n";
  return out;
}

// Two sentences of plain English, enough text for a page to be read.
const std::string PROSE =
    "The value is read again on every call, so a change made by another part of the program "
    "is seen at once, and nothing is kept between two calls in the same process. ";

bool has_english_dictionary() {
  return std::filesystem::exists("/usr/share/hunspell/en_US.aff");
}

std::string page(const std::string& lang, const std::string& head, const std::string& text) {
  return "<!DOCTYPE html><html lang=" + lang + "><head><title>T</title>" + head +
         "</head><body><main><p>" + text + "</p></main></body></html>";
}

TEST(Group, ContentLanguageSpellingAndGrammarThroughTheTool) {
  if (!has_english_dictionary()) GTEST_SKIP() << "no en_US dictionary";
  const std::string O = "https://s.test";
  const std::string english =
      "Our shop on the waterfront packs every parcel by hand, and we will be glad to recieve "
      "your order before noon. Loose-leaf tea keeps best in a dark, dry and airtight tin, away "
      "from spices and coffee, and most green teas taste sweetest within six months of picking.";
  StoredCrawl s(O + "/");
  s.page({.url = O + "/",
          .html = page("en", "<link rel=alternate hreflang=fr href=\"https://s.test/en-text\">",
                       english)});
  s.page({.url = O + "/en-text", .html = page("fr", "", english)});
  std::map<std::string, Final> r = judge(s);
  const Final& hr = r.at("HR-023");
  ASSERT_EQ(hr.findings.size(), 1u);
  EXPECT_EQ(hr.findings[0].url, O + "/en-text");
  EXPECT_TRUE(hr.findings[0].evidence.starts_with("hreflang says French (fr, on " + O +
                                                  "/), the text reads as English ("))
      << hr.findings[0].evidence;
  EXPECT_TRUE(hr.findings[0].evidence.ends_with("% sure)"));
  const Final& sp = r.at("ON-033");
  EXPECT_EQ(sp.judged, 2);
  ASSERT_EQ(sp.findings.size(), 2u);
  EXPECT_EQ(sp.findings[0].evidence, "1 word the spelling checker questions: recieve");
  const Final& gr = r.at("ON-009");
  EXPECT_EQ(gr.judged, 0);
  EXPECT_EQ(gr.not_checkable, 2);
  EXPECT_EQ(gr.needs, GRAMMAR_OFF);
}

// A Sphinx page of an API reference: names in code and signature markup
// are no misspelt words.
TEST(Group, CodeAndSignaturesAreNotSpelt) {
  if (!has_english_dictionary()) GTEST_SKIP() << "no en_US dictionary";
  const std::string O = "https://docs.s.test";
  const std::string prose =
      "Return a string representing the current working directory of the process. The value "
      "is read again on every call, so a change made by another part of the program is seen at "
      "once, and nothing is kept between two calls of this function in the same process.";
  StoredCrawl s(O + "/os.html");
  s.page({.url = O + "/os.html",
          .html = "<!DOCTYPE html><html lang=en><head><title>os</title></head><body><main>"
                  "<dl class=\"py function\"><dt class=\"sig sig-object py\" id=os.getcwdb>"
                  "<span class=\"sig-prename descclassname\"><span class=pre>os.</span></span>"
                  "<span class=\"sig-name descname\"><span class=pre>closefd</span></span>"
                  "<span class=sig-paren>(</span><em class=sig-param><span class=n>"
                  "<span class=pre>fd_nonblk</span></span></em><span class=sig-paren>)</span>"
                  "</dt><dd><p>" +
                  prose +
                  " See <code class=\"xref py py-func docutils literal notranslate\">"
                  "<span class=pre>os.fsencode()</span></code> and <var>umask</var>.</p>"
                  "<div class=highlight><pre>closefd() | lseek</pre></div></dd></dl>"
                  "</main></body></html>"});
  std::map<std::string, Final> r = judge(s);
  const Final& sp = r.at("ON-033");
  EXPECT_EQ(sp.judged, 1);
  EXPECT_TRUE(sp.findings.empty()) << sp.findings.front().evidence;
}

// Names that read as words to the word breaks but are the names of files,
// hosts, settings and variables, in prose, bold parameter lists and link
// texts, and a name the page's own code holds: none is a misspelling. A
// real one beside them still is.
TEST(Group, ProgramNamesInProseAreNotSpelt) {
  if (!has_english_dictionary()) GTEST_SKIP() << "no en_US dictionary";
  const std::string O = "https://docs.s.test";
  const std::string prose =
      "Stop the program with pdb.set_trace in handlers.py on docs.python.org, pass close_fds "
      "when you start the child, and read screenName from the answer; utf8 names the encoding. "
      "The value is read again on every call, so a change made by another part of the program "
      "is seen at once.";
  StoredCrawl s(O + "/p.html");
  s.page({.url = O + "/p.html",
          .html = page("en", "",
                       prose + "</p><dl class=field-list><dt>Parameters</dt><dd><p><strong>"
                               "preexec_fn</strong> (<em>callable</em>) runs first.</p></dd></dl>"
                               "<p>See <a href=\"#\">max_workers</a> and <a>setTimeout</a>. "
                               "Call <code>chroot(path)</code> first: chroot changes the root.")});
  s.page({.url = O + "/q.html", .html = page("en", "", prose + " We will recieve it.")});
  std::map<std::string, Final> r = judge(s);
  const Final& sp = r.at("ON-033");
  EXPECT_EQ(sp.judged, 2);
  ASSERT_EQ(sp.findings.size(), 1u);
  EXPECT_EQ(sp.findings[0].url, O + "/q.html");
  EXPECT_EQ(sp.findings[0].evidence, "1 word the spelling checker questions: recieve");
}

// A DocBook manual's own vocabulary: a word the site writes as code on any
// of its pages is its own in the prose of every page, a borrowed phrase is
// read whole, and the words of an example string are no prose. Real typos
// beside them stay found, and the basis says how many words were passed
// over as the site's own.
TEST(Group, ASitesOwnVocabularyIsNotQuestioned) {
  if (!has_english_dictionary()) GTEST_SKIP() << "no en_US dictionary";
  const std::string O = "https://ref.s.test";
  const std::string& prose = PROSE;
  auto docbook = [](const std::string& body) {
    return "<!DOCTYPE html><html lang=en><head><title>Ref</title></head><body><div "
           "class=chapter><div class=section>" +
           body + "</div></div></body></html>";
  };
  StoredCrawl s(O + "/ch01.en.html");
  s.page({.url = O + "/ch01.en.html",
          .html = docbook("<p>" + prose + prose +
                          "Set the <code class=literal>umask</code> bits and run <code "
                          "class=literal>chroot</code> again.</p>")});
  s.page({.url = O + "/ch02.en.html",
          .html = docbook("<p>" + prose +
                          "A umask program asks chroot, the de facto standard. Print "
                          "\"Hello\\nto\\ncommons\" with echo. A <code>Mul</code>tipliable "
                          "class is identifed by consective ids.</p>")});
  std::map<std::string, Final> r = judge(s);
  const Final& sp = r.at("ON-033");
  EXPECT_EQ(sp.judged, 2);
  ASSERT_EQ(sp.findings.size(), 1u);
  EXPECT_EQ(sp.findings[0].url, O + "/ch02.en.html");
  EXPECT_EQ(sp.findings[0].evidence,
            "2 words the spelling checker questions: identifed, consective");
  EXPECT_TRUE(
      sp.needs.ends_with("; 2 words it questions were passed over as the site's own, "
                         "written as code on its pages (chroot, umask)"))
      << sp.needs;
}

// A word a page writes in a block of program text (a listing, a one-line
// pre) is that page's own name only: the same word misspelt in another
// page's prose is still questioned, where a name written inline as code
// is the site's.
TEST(Group, AWordOfAnotherPagesListingIsJudgedOnEachPage) {
  if (!has_english_dictionary()) GTEST_SKIP() << "no en_US dictionary";
  const std::string O = "https://blocks.s.test";
  const std::string& prose = PROSE;
  StoredCrawl s(O + "/");
  s.page({.url = O + "/",
          .html = page("en", "", prose + "We will recieve your parcel within two days.")});
  s.page({.url = O + "/listing",
          .html = page("en", "",
                       prose +
                           "</p><pre>recieve --all</pre><div class=sourceCode>recieve "
                           "now</div><p>" +
                           prose + "The parcel recieve step runs first.")});
  s.page({.url = O + "/inline",
          .html = page("en", "", prose + "Run <code>chroot</code> once, then run chroot again.")});
  s.page({.url = O + "/other",
          .html = page("en", "", prose + "A second chroot is of no help to the process.")});
  std::map<std::string, Final> r = judge(s);
  const Final& sp = r.at("ON-033");
  ASSERT_EQ(sp.findings.size(), 1u);
  EXPECT_EQ(sp.findings[0].url, O + "/");
  EXPECT_EQ(sp.findings[0].evidence, "1 word the spelling checker questions: recieve");
}

// A name a multi-line listing writes as code ("parcel.recieve(") is its
// page's own: that page's prose may repeat it, while the same word in
// another page's prose is still questioned.
TEST(Group, AListingsNamesAreItsPagesOwn) {
  if (!has_english_dictionary()) GTEST_SKIP() << "no en_US dictionary";
  const std::string O = "https://runs.s.test";
  const std::string& prose = PROSE;
  StoredCrawl s(O + "/");
  s.page({.url = O + "/",
          .html = page("en", "", prose + "We will recieve your parcel within two days.")});
  s.page({.url = O + "/listing",
          .html = page("en", "",
                       prose +
                           "Call recieve once.</p><pre>let p = parcel.recieve(order)\n"
                           "p.wait()</pre><p>" +
                           prose)});
  std::map<std::string, Final> r = judge(s);
  const Final& sp = r.at("ON-033");
  ASSERT_EQ(sp.findings.size(), 1u);
  EXPECT_EQ(sp.findings[0].url, O + "/");
  EXPECT_EQ(sp.findings[0].evidence, "1 word the spelling checker questions: recieve");
}

// A misspelling opening a sentence is listed with its capital; a word
// capitalised inside a sentence is a name's and is not, nor is one the
// page's title names or its text writes capitalised inside a sentence too.
TEST(Group, AMisspellingOpeningASentenceIsListed) {
  if (!has_english_dictionary()) GTEST_SKIP() << "no en_US dictionary";
  const std::string O = "https://open.s.test";
  const std::string& prose = PROSE;
  StoredCrawl s(O + "/");
  s.page({.url = O + "/",
          .html = page("en", "",
                       "Recieve your parcel within two days. " + prose +
                           "</p><p>Wierd weather keeps the couriers late.</p><p>Definately "
                           "bring a coat.")});
  s.page({.url = O + "/name", .html = page("en", "", prose + "Ask Seperate about it.")});
  // A name opening a sentence, one slip from a word: the page's title
  // names it, or the text writes it with its capital inside a sentence.
  s.page({.url = O + "/titled",
          .html = "<!DOCTYPE html><html lang=en><head><title>Longjing green tea</title></head>"
                  "<body><main><p>Longjing, or Dragonwell, is pressed flat in a hot wok. " +
                  prose + "</p></main></body></html>"});
  s.page({.url = O + "/again",
          .html = page(
              "en", "",
              "Longjing is pressed flat in a hot wok. " + prose + "We sell Longjing by the tin.")});
  std::map<std::string, Final> r = judge(s);
  const Final& sp = r.at("ON-033");
  ASSERT_EQ(sp.findings.size(), 1u);
  EXPECT_EQ(sp.findings[0].url, O + "/");
  EXPECT_EQ(sp.findings[0].evidence,
            "3 words the spelling checker questions: Recieve, Wierd, Definately");
}

// A day or a month misspelt is questioned whatever its place: English
// writes every one with a capital, so the capital is no name's; the names
// written right, and their abbreviations, are not.
TEST(Group, AMisspeltDayOrMonthIsListed) {
  if (!has_english_dictionary()) GTEST_SKIP() << "no en_US dictionary";
  const std::string O = "https://calendar.s.test";
  const std::string& prose = PROSE;
  StoredCrawl s(O + "/");
  s.page({.url = O + "/",
          .html = page("en", "",
                       prose + "The shop opens on Wensday and on Thrusday, from 3 Febuary to 9 "
                               "Agust, and the market follows.")});
  s.page({.url = O + "/right",
          .html = page("en", "",
                       prose + "The shop opens on Wednesday and on Thurs. from 3 February to 9 "
                               "Sept. and the market follows.")});
  std::map<std::string, Final> r = judge(s);
  const Final& sp = r.at("ON-033");
  ASSERT_EQ(sp.findings.size(), 1u);
  EXPECT_EQ(sp.findings[0].url, O + "/");
  EXPECT_EQ(sp.findings[0].evidence,
            "4 words the spelling checker questions: Wensday, Thrusday, Febuary, Agust");
}

// A name one slip from a day or a month is a name where no date stands:
// a person's, a town's, a band's, a café's; the day or the month misspelt
// beside a number or after "on" is questioned.
TEST(Group, ANameOneSlipFromADayOrAMonthIsNoMisspelling) {
  if (!has_english_dictionary()) GTEST_SKIP() << "no en_US dictionary";
  const std::string O = "https://names.s.test";
  const std::string& prose = PROSE;
  StoredCrawl s(O + "/");
  s.page(
      {.url = O + "/names",
       .html = page("en", "",
                    prose + "Sundar Pichai once visited the old mill with his team. We met Rina "
                            "Mondal and Lucia Aprile there, and our friends in Junee wrote to us. "
                            "The band Octobre played at The Novembre café in Lyon, and Paolo "
                            "Marchi cooked for everyone.")});
  s.page({.url = O + "/dates",
          .html = page("en", "",
                       prose + "The market opens on Febuary 3 this year, and the shop on "
                               "Wendesday after it.")});
  std::map<std::string, Final> r = judge(s);
  const Final& sp = r.at("ON-033");
  const std::string all = listed(sp);
  ASSERT_EQ(sp.findings.size(), 1u) << all;
  EXPECT_EQ(sp.findings[0].url, O + "/dates");
  EXPECT_EQ(sp.findings[0].evidence, "2 words the spelling checker questions: Febuary, Wendesday");
}

// A name built on a day or a month beside a number in the next table cell,
// after a comma, after a year, or on the line after one is no date; a day
// before it or a month's day after it in one sentence makes one.
TEST(Group, ANameBesideANumberInAnotherCellOrLineIsNoDate) {
  if (!has_english_dictionary()) GTEST_SKIP() << "no en_US dictionary";
  const std::string O = "https://stalls.s.test";
  const std::string& prose = PROSE;
  StoredCrawl s(O + "/");
  s.page(
      {.url = O + "/names",
       .html = page("en", "",
                    prose + "</p><table><tr><th>Baker</th><th>Loaves</th></tr><tr><td>Rina "
                            "Mondal</td><td>12</td></tr></table><p>We thank Rina Mondal, 3 loaves "
                            "a week, and the school.</p><p>In 2024 Sundar Pichai visited the old "
                            "mill.</p><h2>The fair of 2024</h2><p>Octobre played at the fair that "
                            "night.</p><h3>Stall 4</h3><p>Novembre, a caf\u00e9 by the quay, "
                            "opens late.")});
  s.page({.url = O + "/dates",
          .html = page("en", "",
                       prose + "The fair is on 12 Mondey this year.</p><p>The market opens "
                               "Decembar 3 with the new stalls.")});
  std::map<std::string, Final> r = judge(s);
  const Final& sp = r.at("ON-033");
  const std::string all = listed(sp);
  ASSERT_EQ(sp.findings.size(), 1u) << all;
  EXPECT_EQ(sp.findings[0].url, O + "/dates");
  EXPECT_EQ(sp.findings[0].evidence, "2 words the spelling checker questions: Mondey, Decembar");
}

// A misspelling in a heading in Title Case is listed with its capital, as
// its twin in small letters is, though the page's title writes it too; a
// heading of names is not.
TEST(Group, AMisspellingInATitleCaseHeadingIsListed) {
  if (!has_english_dictionary()) GTEST_SKIP() << "no en_US dictionary";
  const std::string O = "https://heads.s.test";
  const std::string& prose = PROSE;
  auto titled = [&](const std::string& title, const std::string& body) {
    return "<!DOCTYPE html><html lang=en><head><title>" + title + "</title></head><body><main>" +
           body + "<p>" + prose + prose + "</p></main></body></html>";
  };
  StoredCrawl s(O + "/");
  s.page({.url = O + "/title-case",
          .html = titled("How To Recieve Your Order Faster",
                         "<h1>How To Recieve Your Order Faster</h1><h2>Pack Teas In Seperate "
                         "Tins</h2>")});
  s.page(
      {.url = O + "/small", .html = titled("Orders", "<h1>How to recieve your order faster</h1>")});
  s.page({.url = O + "/names", .html = titled("Fair", "<h2>Meet Bjorn Reese At The Fair</h2>")});
  std::map<std::string, Final> r = judge(s);
  const Final& sp = r.at("ON-033");
  const std::string all = listed(sp);
  ASSERT_EQ(sp.findings.size(), 2u) << all;
  EXPECT_EQ(sp.findings[0].url, O + "/small");
  EXPECT_EQ(sp.findings[0].evidence, "1 word the spelling checker questions: recieve");
  EXPECT_EQ(sp.findings[1].url, O + "/title-case");
  EXPECT_EQ(sp.findings[1].evidence, "2 words the spelling checker questions: Recieve, Seperate");
}

// A generator's signatures written as definition terms, a name with its
// bracket straight after it, are program text; a misspelling of the
// page's prose, and of a term of prose, is still listed.
TEST(Group, SignaturesWrittenAsTermsAreProgramText) {
  if (!has_english_dictionary()) GTEST_SKIP() << "no en_US dictionary";
  const std::string O = "https://terms.s.test";
  const std::string& prose = PROSE;
  StoredCrawl s(O + "/");
  s.page({.url = O + "/",
          .html = page("en", "",
                       prose +
                           "Definately call it once.</p><dl><dt><a name=\"Packer-seperate\">"
                           "<strong>seperate</strong></a>(self, widht, /)</dt><dd>Splits "
                           "the parcel.</dd><dt>recieve(data, errors='strict')</dt><dd>Reads "
                           "the parcel.</dd><dt>Teas comming soon (spring)</dt><dd>Our "
                           "spring teas.</dd></dl><p>" +
                           prose)});
  std::map<std::string, Final> r = judge(s);
  const Final& sp = r.at("ON-033");
  ASSERT_EQ(sp.findings.size(), 1u);
  EXPECT_EQ(sp.findings[0].evidence, "2 words the spelling checker questions: Definately, comming");
}

// A name the site writes as code is its own with a possessive or a
// plural ending too ("umask’s", "chroots"); a word's possessive the
// site never writes as code is still questioned.
TEST(Group, APossessiveOrPluralOfTheSitesOwnNameIsItsOwn) {
  if (!has_english_dictionary()) GTEST_SKIP() << "no en_US dictionary";
  const std::string O = "https://zip.s.test";
  const std::string& prose = PROSE;
  StoredCrawl s(O + "/");
  s.page({.url = O + "/",
          .html = page("en", "",
                       prose + "Open it with <code>umask</code>. The umask\u2019s bits "
                               "and the chroot's root are read; the reciever\u2019s size "
                               "is not.</p><p>Call <code>chroot</code> first; two chroots "
                               "share a disk.")});
  std::map<std::string, Final> r = judge(s);
  const Final& sp = r.at("ON-033");
  ASSERT_EQ(sp.findings.size(), 1u);
  EXPECT_EQ(sp.findings[0].evidence, "1 word the spelling checker questions: reciever\u2019s");
}

// A documentation generator's anchor written as a name (a dot or an
// underscore inside: "c.PyObject_Vectorcall.umask") names the
// program's own words, on any page of the site; an anchor made of a
// heading's words ("reciever-step") does not, and its typo stays found.
TEST(Group, NamesInAnchorsAreTheSitesOwn) {
  if (!has_english_dictionary()) GTEST_SKIP() << "no en_US dictionary";
  const std::string O = "https://api.s.test";
  const std::string& prose = PROSE;
  StoredCrawl s(O + "/call.html");
  s.page(
      {.url = O + "/call.html",
       .html = page("en", "",
                    prose + "Pass the names.</p><p id=\"c.PyObject_Vectorcall.chroot\">" + prose +
                        "Read chroot first.</p><h2 id=\"reciever-step\">The "
                        "reciever step</h2><p>" +
                        prose)});
  s.page({.url = O + "/howto.html",
          .html = page("en", "",
                       prose + "The umask value holds the bits; see <a "
                               "href=\"call.html#c.PyObject_Vectorcall.umask\">the call</a>.")});
  std::map<std::string, Final> r = judge(s);
  const Final& sp = r.at("ON-033");
  ASSERT_EQ(sp.findings.size(), 1u);
  EXPECT_EQ(sp.findings[0].url, O + "/call.html");
  EXPECT_EQ(sp.findings[0].evidence, "1 word the spelling checker questions: reciever");
}

// A word the site writes in a code comment or a listing is no name of
// its program: the same word misspelt in its prose is still questioned,
// while a name written as code (a short piece: "setuid") is the site's own.
TEST(Group, ListingWordsAreNoSiteVocabulary) {
  if (!has_english_dictionary()) GTEST_SKIP() << "no en_US dictionary";
  const std::string O = "https://log.s.test";
  const std::string& prose = PROSE;
  StoredCrawl s(O + "/");
  s.page({.url = O + "/",
          .html = page("en", "",
                       prose + "The error occured twice in the log, so set the setuid bit.</p>"
                               "<pre># count how often the error occured\ngrep -c error log"
                               "</pre><p>Run <code>setuid</code> first.")});
  std::map<std::string, Final> r = judge(s);
  const Final& sp = r.at("ON-033");
  ASSERT_EQ(sp.findings.size(), 1u);
  EXPECT_EQ(sp.findings[0].evidence, "1 word the spelling checker questions: occured");
}

// Names a documentation generator writes outside code markup: C
// parameters in Doxygen's declaration rows and gtk-doc's parameter rows, a
// module's path as a heading, and a name its listings write as code and
// its prose repeats. A typo in a code of conduct is prose, whatever its
// class holds.
TEST(Group, NamesInDeclarationsHeadingsAndListingsAreNotSpelt) {
  if (!has_english_dictionary()) GTEST_SKIP() << "no en_US dictionary";
  const std::string O = "https://api.s.test";
  const std::string prose =
      "The value is read again on every call, so a change made by another part of the program "
      "is seen at once, and nothing is kept between two calls in the same process. Each call "
      "reads the whole list of blocks again, and it hands back the first one that is free. ";
  struct Row {
    const char* what;
    std::string body;
    std::string evidence;  // "" = passes
  } rows[] = {
      {"Doxygen's declaration rows",
       "<table class=memberdecls><tr class=\"memitem:a1\"><td class=memItemLeft>gpointer "
       "</td><td class=memItemRight><a class=el href=#a1>g_calloc</a> (gsize nmemb, gsize "
       "closefd)</td></tr></table><p>" +
           prose + "</p>",
       ""},
      {"gtk-doc's parameter rows",
       "<table class=informaltable><tr><td class=parameter_name><p>closefd</p></td><td "
       "class=parameter_description><p>the number of blocks</p></td></tr></table><p>" +
           prose + "</p>",
       ""},
      {"a module's path as a heading", "<h1 class=title>std/lseek</h1><p>" + prose + "</p>", ""},
      {"a name the listing writes as code",
       "<p>" + prose +
           "The lseek module moves them.</p><pre>import std/lseek\n"
           "let (cfile, path) = createTempFile(\"tmpprefix\", \"end.tmp\")</pre>",
       ""},
      {"a parameter its C declaration names",
       "<dl class=\"c function\"><dt class=\"sig sig-object c\" id=c.PyDict_Next><span "
       "class=kt>int</span> <span class=n>PyDict_Next</span>(<span class=n>PyObject</span> "
       "*<span class=n>p</span>, <span class=n>Py_ssize_t</span> *<span class=n>closefd</span>)"
       "</dt><dd><p>" +
           prose + "Set <em>closefd</em> to 0 before the first call.</p></dd></dl>",
       ""},
      {"a typo a one-line comment holds",
       "<p>" + prose + "The error occured once.</p><pre># the error occured</pre>",
       "1 word the spelling checker questions: occured"},
      {"a typo in a code of conduct",
       "<div class=code-of-conduct><p>" + prose + "We will recieve every report.</p></div>",
       "1 word the spelling checker questions: recieve"},
  };
  for (const auto& r : rows) {
    StoredCrawl s(O + "/");
    s.page({.url = O + "/",
            .html = "<!DOCTYPE html><html lang=en><head><title>API</title></head><body><main>" +
                    r.body + "</main></body></html>"});
    std::map<std::string, Final> got = judge(s);
    const Final& sp = got.at("ON-033");
    EXPECT_EQ(sp.judged, 1) << r.what;
    EXPECT_EQ(sp.findings.empty() ? "" : sp.findings[0].evidence, r.evidence) << r.what;
  }
}

// The sample of a long page ends at a word boundary: the first letters of
// the word the limit falls in are not on the page.
TEST(Group, TheSampleEndsBetweenWords) {
  if (!has_english_dictionary()) GTEST_SKIP() << "no en_US dictionary";
  const std::string O = "https://long.s.test";
  const std::string sentence = "Our shop packs every parcel by hand with success. ";  // 50
  // "Hi " and 399 sentences, then the 20,000th code point is the last "s"
  // of "success": a cut there leaves "succes".
  std::string text = "Hi ";
  for (int i = 0; i < 401; ++i) text += sentence;
  ASSERT_EQ(text.substr(19994, 8), "success.");
  StoredCrawl s(O + "/");
  s.page({.url = O + "/", .html = page("en", "", text)});
  std::map<std::string, Final> r = judge(s);
  const Final& sp = r.at("ON-033");
  EXPECT_EQ(sp.judged, 1);
  EXPECT_TRUE(sp.findings.empty()) << sp.findings.front().evidence;
}

}  // namespace
}  // namespace zelto::checks::language
