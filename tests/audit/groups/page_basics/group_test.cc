// The on-page basics checks over one stored crawl with a page per case:
// each row names a check, a page and the evidence expected ("" = passes).
#include <gtest/gtest.h>

#include <cstdlib>

#include "audit/driver/driver.h"
#include "core/sqlite.h"
#include "group_fixture.h"

namespace zelto::checks {
namespace {

namespace fs = std::filesystem;
using zelto::testing::StoredCrawl;
using zelto::testing::StoredPage;

// Has no trailing slash, because paths are appended with their own leading one.
const std::string O = "https://s.test";

// Builds a page with nothing in it but what the caller passes, so a page made for one check
// usually draws findings from others too, such as a missing title. The default language matters to
// the reading-ease checks, which judge English text; pass "" for a page that declares none.
// html_attrs needs its leading blank.
std::string page(const std::string& head, const std::string& body,
                 const std::string& html_attrs = " lang=en") {
  return "<!DOCTYPE html><html" + html_attrs + "><head>" + head + "</head><body>" + body +
         "</body></html>";
}

// The run has no blank in it, so it is n characters long and a single word, which lets a length
// limit be tested apart from a word limit.
std::string n_chars(std::size_t n) {
  return std::string(n, 'x');
}

// Single blanks go between the words and none at the ends, so the length is exact too: 11 words of
// "ab" are 22 letters and 10 blanks, the "H1 32 characters, 11 words" of the table.
std::string n_words(std::size_t n, const std::string& word = "tea") {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += (i ? " " : "") + word;
  return out;
}

// The evidence must match to the letter. The reason is printed when a row fails and is not
// compared, so it may be empty.
struct Case {
  const char* id;
  const char* path;
  std::string evidence;
  const char* why;
};

// Holds one crawl and its outcomes for all the tests of this suite. They are built once before the
// first test and the tests just read them, so the tests may run in any order. A test that changed
// either would alter what the next one sees.
class PageBasics : public ::testing::Test {
 protected:
  // The date is pinned first because the checks of years and offer dates depend on it when the
  // group runs at the end of this function. With today at 2025-06-10, the year 2024 is past, June
  // 9 is yesterday and June 8 is two days gone.
  static void SetUpTestSuite() {
    ::setenv("ZELTO_TODAY", "2025-06-10", 1);
    crawl = new StoredCrawl(O + "/");
    // Stores one page under a path of the test site. The optional third argument sets stored
    // fields that the HTML alone would not give, such as canonical, robots, rendered or size; its
    // url and html are overwritten here, so setting them there has no effect.
    auto add = [](const std::string& path, std::string html, StoredPage extra = {}) {
      extra.url = O + path;
      extra.html = std::move(html);
      crawl->page(std::move(extra));
    };
    add("/", page("<title>" + n_chars(40) + "</title>", "<h1>Home of tea here</h1>"));
    add("/t60", page("<title>" + n_chars(60) + "</title>", ""));
    add("/t61", page("<title>" + n_chars(61) + "</title>", ""));
    add("/t29", page("<title>" + n_chars(29) + "</title>", ""));
    // The two titles fail in opposite ways, 10 characters against 80, so the table can tell which
    // one was read: ON-038 reports 10 and ON-037 stays silent.
    add("/t2", page("<title>" + n_chars(10) + "</title><title>" + n_chars(80) + "</title>", ""));
    add("/notitle", page("", ""));
    add("/emptytitle", page("<title></title>", ""));
    // The tags are there but hold nothing. That is a finding for ON-017 and for the duplicate
    // check ON-025, but not for ON-018, which asks whether a description exists.
    add("/d2", page("<meta name=description content=''><meta name=description content=''>", ""));
    // This page and the next two sit on the edges of the length limits: 155 characters pass
    // ON-019, 156 fail it, and 69 are too few for ON-020.
    add("/d155", page("<meta name=description content='" + n_chars(155) + "'>", ""));
    add("/d156", page("<meta name=description content='" + n_chars(156) + "'>", ""));
    add("/d69", page("<meta name=description content='" + n_chars(69) + "'>", ""));
    add("/same",
        page("<title>Blue Shoes </title><meta name=description content='blue shoes'>", ""));
    add("/samedot",
        page("<title>Blue shoes.</title><meta name=description content='blue shoes'>", ""));
    // Separates two ways of ignoring case. Lower-casing leaves "straße" and "strasse" different,
    // so ON-034 passes. Case folding turns ß into ss, so both become "strasse" and ON-054 finds
    // the description repeating the H1.
    add("/strasse",
        page("<title>Straße</title><meta name=description content='STRASSE'>", "<h1>Straße</h1>"));
    add("/emoji",
        page("<title>Sale ✅</title><meta name=description content='Fast delivery 🚚'>", ""));
    // Arrows that open or close a link's words, and runs of exclamation marks.
    add("/decor",
        page("", "<p><a href=/n>Next →</a> <a href=/m>→ Read more</a> Wow!!! Really!!!!</p>"));
    // Menu paths and mappings written with blanks around the arrow, between
    // quoted names or paths; an arrow closing a link's words stays decoration.
    add("/decor-spaced", page("",
                              "<p>Open \"Preferences\" → \"General\", then “Team” → “Roles”. "
                              "/var/run → /run is a link.</p>"));
    // The quoted "Tea" after the link makes this look like an arrow between two names. The arrow
    // still counts as decoration, since it is the last thing within the link's own words.
    add("/decor-spaced-cta", page("", "<p><a href=/o>Older posts →</a> \"Tea\" is next.</p>"));
    // A DocBook manual's notation: menu paths, sequences and mappings, the
    // arrow between two words, names or pieces of code of one run of text.
    add("/decor-docbook",
        page("",
             "<p>The menu \"<code class=literal>F10</code> → Options → Preferences → "
             "Dependency handling\" is set. Select \"Settings\" → \"Keyboard\" → \"Input "
             "Sources\" → click \"<code class=literal>+</code>\" in it.</p><p>Upgrade step "
             "wise: <code class=literal>oldstable</code> → <code class=literal>stable</code> → "
             "<code class=literal>testing</code>. Tools moved as gzip → bzip2 → xz.</p><ul><li>"
             "<p><code class=literal>*</code> → any characters</p></li><li><p>\"<code "
             "class=literal>~</code>\" → current user's home directory</p></li><li><p>Local "
             "copy: \"<code class=literal>./source</code>\" directory → \"<code "
             "class=literal>/dest</code>\" directory</p></li></ul><p><code>gnome-terminal</code>:"
             " Preferences → Profiles → <em>Profile name</em> → Compatibility</p>"));
    // The same notation where the names are links: gtk-doc's type names
    // (a link holding span.type), a menu path written as links, a link on
    // one side only. Links whose own words hold the arrow stay decoration.
    add("/decor-links",
        page("",
             "<p>Avoids the possibility of overflow in a <a class=link "
             "href='glib-Basic-Types.html#gsize' title='gsize'><span class=type>gsize</span></a>"
             " → <a class=link href='glib-Basic-Types.html#guint' title='guint'><span "
             "class=type>guint</span></a> conversion.</p><p>Open <a href=#s>Settings</a> "
             "→ <a href=#p>Privacy</a> → <a href=#c>Cookies</a> to clear them.</p>"
             "<p>Then <a href=#h>Help</a> → About, or F10 → <a href=#m>User's "
             "Manual</a>; <a href=/gsize.html>gsize</a>→<a href=/guint.html>guint</a>.</p>"));
    // Four arrows count: the one in "← Older", the two in the "Newer" links, spaced and unspaced,
    // and the last one, which follows the linked 2 but has no term after it. The evidence names
    // the first symbol on the page, ←, beside the total.
    add("/decor-links-cta", page("",
                                 "<p><a href=/p>← Older</a> <a href=/n>Newer →</a> "
                                 "<a href=/n>Newer→</a> Page <a href=/2>2</a> →</p>"));
    // Signatures and listings are program text: Haddock's "(!!)", a
    // Doxygen listing's "/* !!! FIXME" in rows of div.line.
    add("/decor-listing",
        page("",
             "<p class=src><a id=v:-33--33- class=def>(!!)</a> :: [a] -&gt; Int -&gt; a</p>"
             "<div class=fragment><div class=line><span class=lineno>1</span>/* !!! FIXME "
             "*/</div><div class=line><span class=lineno>2</span>x = a → b;</div></div>"));
    // Source listings: one <pre> of program text, or rows of div.line.
    std::string program;
    // Each line has four pieces parted by blanks, so one copy has 4,800 and the two copies on the
    // page 9,600. Counted as prose, that would pass the limits of both CO-037 and ON-008. The line
    // break keeps the last piece of one line from joining the first of the next.
    for (int i = 0; i < 1200; ++i) program += "int value" + std::to_string(i) + " = 0;\n";
    add("/listing-pre", page("<title>src/Num.hs</title>", "<pre>" + program + program + "</pre>"));
    std::string rows;
    // The rows come to some 2,200 pieces, more than the 1,000 words at which ON-008 asks for
    // sections, so its silence shows that div.line rows are not counted as prose.
    for (int i = 0; i < 1100; ++i)
      rows +=
          "<div class=line><span class=lineno>" + std::to_string(i) + "</span>return value;</div>";
    add("/listing-lines", page("", "<div class=fragment>" + rows + "</div>"));
    // Has about 150 pieces of text, fewer than the 199 words that ON-016 reports for an ordinary
    // page. It passes because its main text is mostly program text, which that check does not
    // judge.
    add("/listing-short", page("", "<p>Source.</p><pre>" + n_words(150, "x++;") + "</pre>"));
    // Easy prose beside a listing of long names: the reading ease is the prose's.
    std::string easy, names;
    // Twenty sentences of six short words read very easily. The hundred long names added next
    // would drag the Flesch score down if they were read along with them, so the silence of ON-032
    // depends on leaving the pre element out.
    for (int i = 0; i < 20; ++i) easy += "The cat sat on the mat. ";
    for (int i = 0; i < 100; ++i) names += "initializeConfigurationParametersAccordingly ";
    add("/flesch-code", page("", "<p>" + easy + "</p><pre>" + names + "</pre>"));
    // Example strings of a string library: program text, no filler.
    add("/lorem-code", page("",
                            "<p>Split a string.</p><pre>split(\"Lorem ipsum dolor sit\")</pre>"
                            "<p>Then <code>Lorem ipsum</code> is two words.</p>"));
    // Symbols that mean something: a shell's "!!", arrows between names in
    // code, a result arrow in a function table, menu paths written with and
    // without menu markup, a footnote's way back.
    add("/decor-notation",
        page(
            "",
            "<p>Run <code>!!</code> to repeat, or <kbd>git log main..@{u}</kbd>.</p>"
            "<p>Resolved as default \u2190 <code>./foo.mjs</code> \u2190 <code>./bar.mjs</code></p>"
            "<table><tr><td><code>abs(x)</code> → <code>int</code></td><td>✓</td></tr>"
            "</table><p>Open Preferences→Team, then <span class=\"menuselection\">File → "
            "Save As</span>.<sup><a href=#fn1>1</a></sup></p><ol><li id=fn1>A note. "
            "<a href=#fnref1 class=data-footnote-backref>\u21a9</a> <a "
            "href=#fnref1-12>\u21a9<sup>12</sup></a>"
            "</li></ol>"));
    // An arrow followed by a sentence decorates it, whatever stands before
    // it; a path is a run of short terms, written with or without quotes,
    // and a program's notation (":/!!foo") is no shouting.
    add("/decor-sentence",
        page("",
             "<p>Big news \u2192 our new shop opens on Monday\u2026</p><p>Shop now \u279c "
             "Save 20% on every order this week</p>"));
    add("/decor-paths",
        page("",
             "<p>Open Settings \u2192 Privacy \u2192 Cookies to clear them.</p><p>Choose "
             "File \u2192 Save As, then name the copy.</p><p>Search with :/ \u2192 "
             ":/!!foo to find it.</p><p>Map \u00ab\u00bb \u2192 the quote marks.</p><p>Under "
             "\"Tasks\" \u2192 \"Localization\" aptitude lists the packages that add "
             "translated messages.</p><ul><li><code>[\u2026]</code> \u2192 any one of the "
             "characters in the brackets</li></ul>"));
    // A documentation generator's permalink after the heading's words.
    add("/h1perma", page("<meta name=description content='Harbor tea'>",
                         "<h1>Harbor tea<a class=headerlink href='#harbor-tea' "
                         "title='Link to this heading'>\u00b6</a></h1>"));
    // The heading is 70 characters long without the mark and 71 with it. ON-001 flags a heading of
    // 71 characters, so counting the mark would turn this pass into a finding.
    add("/h1perma70", page("", "<h1>" + n_chars(70) + "<a href='#x'>\u00b6</a></h1>"));
    // VitePress's permalink holds a zero-width space and links to the
    // heading's own id; another holds an icon.
    add("/h1vitepress",
        page("",
             "<h1 id=\"bc-notes\" tabindex=\"-1\">Bc notes <a class=\"header-anchor\" "
             "href=\"#bc-notes\" aria-label=\"Permalink to &quot;Bc notes&quot;\">&#8203;</a>"
             "</h1>"));
    // The link target is written with blanks around it and still matches the heading's id. The
    // whole link is then dropped, icon and the word "link" included, which leaves "Tea" as the one
    // word.
    add("/h1icon",
        page("", "<h1 id=tea>Tea <a href=' #tea '><svg><path d=M0/></svg>link</a></h1>"));
    // Splitting at blanks gives three pieces, but two of them hold nothing visible, a word joiner
    // and a soft hyphen. One word is left.
    add("/h1zwsp", page("", "<h1>Tea\u200b \u2060 \u00ad</h1>"));
    add("/lorem", page("",
                       "<p>Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do "
                       "eiusmod tempor incididunt ut labore.</p>"));
    add("/lorem-mention", page("", "<p>The phrase lorem ipsum comes from a Latin text.</p>"));
    // Together with the next two pages this tests where a block of text ends. A br parts the two
    // words and a b element does not, while a button stands as a block of its own, so its text is
    // judged apart from the "Read on" before it.
    add("/lorem-br", page("", "<p>lorem<br>ipsum</p>"));
    add("/lorem-b", page("", "<p>lorem <b>ipsum dolor</b></p>"));
    add("/lorem-button", page("", "<p>Read on <button>LOREM IPSUM!</button></p>"));
    add("/lorem-script", page("", "<script>var t='lorem ipsum dolor';</script><p>Hi</p>"));
    // A class word that merely holds "code" names a page's part, not
    // program text; a highlighter's class does.
    add("/lorem-conduct", page("",
                               "<div class=code-of-conduct><p>Lorem ipsum dolor sit amet, be "
                               "kind.</p></div>"));
    add("/lorem-highlight",
        page("",
             "<p>Split it.</p><div class=highlight-python><div class=highlight><pre>Lorem ipsum "
             "dolor</pre></div></div>"
             "<span class=hljs-string>'lorem ipsum dolor'</span>"));
    // A two-way arrow between two terms is notation; the same pair before
    // a sentence decorates it.
    add("/decor-two-way", page("",
                               "<p>Use fetch --prune to prune local ←→ remote "
                               "references.</p><p>Read A ⇐⇒ B as equivalence.</p>"));
    add("/decor-two-way-long",
        page("",
             "<p>Use fetch --prune to prune local ←→ remote-references as a function of "
             "the refspec given on the command line.</p><p>Read A ⇔ B as equivalence of the "
             "two sides of the statement.</p>"));
    add("/decor-two-way-cta",
        page("", "<p>Big news → our new shop opens on Monday in the old harbour.</p>"));
    // Any white space beside an arrow, a line break of the source too (a
    // browser shows a blank), leaves it between its terms: a two-way arrow
    // whatever follows, a menu path continued on the next line; an arrow
    // before a sentence on the next line still decorates it. A pair is
    // one symbol.
    add("/decor-two-way-break",
        page("",
             "<p>Use fetch --prune to prune local ←→\nremote references.</p><p>Prune "
             "local\n←→ remote ones, or local←→\nremote ones.</p><p>Read A\t\u21D4\nB as "
             "equivalence.</p>"));
    add("/decor-break-cta", page("", "<p>Big news →\nour new shop opens on Monday.</p>"));
    add("/decor-break-path",
        page("",
             "<p>For this, do Internet Explorer → Open Location →\n<a href=/repo>the "
             "address</a> [x] Open as webfolder → login.</p>"));
    add("/decor-pair-cta", page("", "<p>←→ Swap the two teas each morning of the week.</p>"));
    // A two-way arrow opening or closing a paragraph decorates it: the
    // white space it takes never reaches across the paragraph's end. A
    // manual's arrow across a line of its source stays between its terms,
    // a term ending its line before the next sentence is a term, and a
    // formula's arrow is notation.
    add("/decor-pair-paragraph",
        page("",
             "<p>Fresh loaves every morning.</p><p>\u2190\u2192 Swipe to see more photos of our "
             "loaves \u2190\u2192</p><p>Order by noon.</p>"));
    add("/decor-pair-manual",
        page("",
             "<p>Fetch first.</p><p>Prune local \u2190\u2192\nremote references.</p><p>Then "
             "push.</p>"));
    add("/decor-term-line",
        page("",
             "<p>Each field maps to a column:\ntitle \u2192 name\nThis implements the "
             "mapping for every row of the table.</p>"));
    add("/decor-sentence-line",
        page("", "<p>Big news \u2192 our new\nshop opens on Monday in the old harbour.</p>"));
    add("/decor-formula",
        page("",
             "<p>The map <span class=\"math inline\">f: A \u2192 B</span> sends each element "
             "of the first set to one of the second.</p><p>So does <span "
             "class=katex>g \u21D2 h</span> for every set we name here.</p>"));
    // A Ruby reference's methods: the arrow between a method's name, its
    // "?" or "!" last, and the type it returns, in the summary's links and
    // in each method's heading; a quoted "!!!lang" in its prose. A shop's
    // question before an arrow, and its own shouting, stay decoration.
    add("/decor-ruby",
        page("",
             "<ul class=\"summary\"><li><span class=\"summary_signature\"><a "
             "href=\"#reader%3F-instance_method\">#<strong>reader?</strong> \u21D2 Boolean "
             "</a></span><span class=\"summary_desc\"><p>Whether the file can be read.</p>"
             "</span></li><li><span class=\"summary_signature\"><a "
             "href=\"#save!-instance_method\">#<strong>save!</strong> \u21D2 void </a></span>"
             "</li><li><span class=\"summary_signature\"><a href=\"#call-instance_method\">"
             "#<strong>call</strong>(request) \u21D2 Array(Numeric,Hash,Array&lt;String&gt;) "
             "</a></span></li></ul><h3 class=\"signature first\" id=\"reader?-instance_method\"> "
             "#<strong>reader?</strong> \u21D2 <tt>Boolean</tt> </h3><h3 class=\"signature\"> "
             ".<strong>create!</strong>(attributes) \u21D2 Record </h3><p>A block opened by "
             "\"!!!lang\" names its language on the same line.</p>"));
    // A hashtag in prose before an arrow is no method's name: only a
    // link's words or a signature's write one.
    add("/decor-hashtag",
        page("", "<p>Follow #teatime \u2192 for news of our loaves and teas every week.</p>"));
    // Two symbols count, the arrow after the question and the pair that opens the second
    // paragraph, and "Sale!!!" adds one run of exclamation marks. The evidence shows the first
    // symbol met, →, although the second one is ←→.
    add("/decor-ruby-shop",
        page("",
             "<p>Fancy a fresh loaf? \u2192 Order today and we bake it tonight for you.</p><p>"
             "\u2190\u2192 Swipe to see more photos of our loaves.</p><p>Sale!!!</p>"));
    // Is 35 + 1 + 35 = 71 characters but just two words, so it is too long for ON-001 and too
    // short in words for ON-002 at the same time.
    add("/h1long", page("", "<h1>" + n_chars(35) + " " + n_chars(35) + "</h1>"));
    add("/h1eleven", page("", "<h1>" + n_words(11, "ab") + "</h1>"));
    add("/h1short", page("", "<h1>Green tea</h1>"));
    // The heading has no text of its own. The image's alt text is enough to satisfy ON-003, and
    // ON-043 reports that same alt text as standing inside the H1.
    add("/h1img", page("", "<h1><img src=/l.png alt='Harbor Tea logo'></h1>"));
    add("/h1blank", page("", "<h1 aria-label=' '></h1>"));
    // The attribute is enough to pass ON-003, although no element of this page has the id x. A
    // blank aria-label, as on the page before, is not.
    add("/h1labelled", page("", "<h1 aria-labelledby=x></h1>"));
    // Of the six images the first two count. The others are left out, each for its own reason: an
    // empty alt is still an alt, the fourth has the role presentation, the fifth stands in a
    // noscript and the last has a title.
    add("/noalt", page("",
                       "<img src=a><img src=b><img src=c alt=''><img src=d role=presentation>"
                       "<noscript><img src=e></noscript><img src=f title='A cup'>"));
    // Two long headings, of which the evidence names the one of 72 characters.
    add("/h2long", page("", "<h2>" + n_chars(70) + "</h2><h2>" + n_chars(72) + "</h2>"));
    add("/h2empty", page("", "<h2> </h2>"));
    add("/w1000", page("", "<p>" + n_words(1000) + "</p>"));
    add("/w999", page("", "<p>" + n_words(999) + "</p>"));
    // The empty heading makes ON-008 pass, since that check asks whether an H2 exists. Its missing
    // text is a matter for ON-007.
    add("/w1000h2", page("", "<h2></h2><p>" + n_words(1000) + "</p>"));
    // Sections of H3 to H5 headings are sections; one such heading is none.
    add("/w1000h3h4",
        page("", "<h3>One</h3><p>" + n_words(500) + "</p><h4>Two</h4><p>" + n_words(500) + "</p>"));
    // The heading's own word is part of the main text, which is why the evidence says 1,001 and
    // not 1,000.
    add("/w1000h5", page("", "<h5>Only</h5><p>" + n_words(1000) + "</p>"));
    // Has over 1,000 words and no heading element. The names in the dt elements of the definition
    // list stand in for headings, so ON-008 passes.
    add("/w1000defs",
        page("", "<dl class=def><dt><strong>f</strong> (x)</dt><dd><p>" + n_words(500) +
                     "</p></dd><dt><strong>g</strong> (x)</dt><dd><p>" + n_words(500) +
                     "</p></dd></dl>"));
    // With the 50 words of the nav the page would have 249. The evidence says 199, so the nav was
    // left out of the count.
    add("/w199",
        page("", "<main><p>" + n_words(199) + "</p></main><nav>" + n_words(50) + "</nav>"));
    add("/w5000", page("", "<p>" + n_words(5000) + "</p>"));
    add("/w5001", page("", "<p>" + n_words(5001) + "</p>"));
    add("/empty", page("", ""));
    add("/empty-img", page("", "<img src=a.png alt=''>"));
    add("/empty-svg", page("", "<svg></svg><embed src=x>"));
    // This page and the next are mirror images. Here the raw HTML is empty and the rendered one
    // has text, so ON-012 passes; on the next the raw HTML has an H1 and the rendered one has
    // nothing, so ON-004 and ON-012 both report it. Where a rendered page is stored, it decides,
    // for better or worse.
    add("/rendered-text", page("", ""), {.rendered = page("", "<p>Now with text</p>")});
    add("/rendered-empty", page("", "<h1>Raw heading</h1>"), {.rendered = page("", "")});
    // The first alt text is 104 characters as written but 100 once its outer blanks are stripped,
    // so it passes. The other two, of 101 and 140, make up the count of 2 and the longest of 140.
    add("/alt101", page("", "<img src=a alt='  " + n_chars(100) + "  '><img src=b alt='" +
                                n_chars(101) + "'><img src=c alt='" + n_chars(140) + "'>"));
    // The empty og:url is reported just like an absent one. The page has no og:description either,
    // and ON-048 does not name it: the properties it asks for are title, type, image and url.
    add("/og-no-url",
        page("<meta property=og:title content=T><meta property=og:type content=website>"
             "<meta property=og:image content=/i.png><meta property=og:url content=''>",
             ""));
    add("/card", page("<meta name=twitter:card content=summary>", ""));
    // An empty description leaves the Open Graph set incomplete, so ON-050 reports the page. The
    // page before passes with nothing but its twitter:card.
    add("/og-no-desc",
        page("<meta property=og:title content=T><meta property=og:description content=''>"
             "<meta property=og:image content=/i.png>",
             ""));
    add("/og-long", page("<meta property=og:title content='" + n_chars(61) +
                             "'><meta property=og:description content='" + n_chars(65) + "'>",
                         ""));
    // In UTF-8 each é takes two bytes, so the title is 140 bytes long but 70 characters. The
    // evidence goes straight to the description's 201 characters, which shows that lengths are
    // counted in characters.
    std::string wide;
    for (int i = 0; i < 70; ++i) wide += "é";
    add("/x-long", page("<meta name=twitter:title content='" + wide +
                            "'><meta name=twitter:description content='" + n_chars(201) + "'>",
                        ""));
    // No canonical is stored for this page or the next, so og:url is compared with the page's own
    // address. The evidence quotes the tag as written, "/other", and gives the canonical in full.
    // On the next page the capital S in the host makes no difference.
    add("/ogurl-other", page("<meta property=og:url content='/other'>", ""));
    add("/ogurl-self", page("<meta property=og:url content='https://S.test/ogurl-self'>", ""));
    // The tag agrees with the page's own address but not with the stored canonical, and that
    // mismatch is the finding. Because its canonical names another page, this page also drops out
    // of the checks of indexable pages, which the count in a later test relies on.
    add("/ogurl-canon", page("<meta property=og:url content='/ogurl-canon'>", ""),
        {.canonical = O + "/the-canonical"});
    // Both the title and the H1 name a past year. One finding comes out and it quotes the title;
    // the H1 is quoted where the title names no year, as on /year-h1.
    add("/year", page("<title>Top 10 SEO tips for 2024</title>", "<h1>Old tips 2019</h1>"));
    // Names a past year and the current one. The larger, 2025, decides, so the page passes.
    add("/year-now", page("<title>Top 10 tips for 2024 and 2025</title>", ""));
    add("/year-history", page("<title>Our history since 2010</title>", ""));
    add("/year-span", page("<title>Results 2019–2023</title>", ""));
    add("/year-invoice", page("<title>Invoice 2023-11, v.2023, 2023/24</title>", ""));
    add("/year-h1", page("<title>Plain</title>", "<h1>Best of 2022</h1>"));
    add("/ends", page("", "<p>Offer ends March 3, 2024 for all orders</p>"));
    // Ended one day before the pinned date and gives no finding, while the 8 June of /ends-bad,
    // one day earlier still, counts as passed.
    add("/ends-yesterday", page("", "<p>Offer valid until June 9, 2025</p>"));
    add("/ends-sept", page("", "<p>Sale ends Sept. 30, 2024</p>"));
    // The first phrase has the form of a deadline, but 30 February is no date. It must not end the
    // search, because the real finding is the second phrase.
    add("/ends-bad", page("", "<p>Ends February 30, 2024. Deadline: 8th June 2025</p>"));
    add("/desc-body", page("<title>t</title>", "<meta name=description content=x>"));
    // A div may not stand in a head, so the parser ends the head there and the title after it
    // lands in the body. The evidence names the element that ended the head.
    add("/title-late", page("<div>x</div><title>Late</title>", ""));
    // The description is placed as on /desc-body, where it is a finding. The difference is the img
    // inside the head's noscript, which ends the head early and makes ON-040 stay silent.
    add("/title-noscript", page("<noscript><img src=x></noscript><title>t</title>",
                                "<meta name=description content=x>"));
    // The text is 149 words of 66 letters, 148 blanks between them, one more blank and a word of
    // 17: 9,834 + 148 + 1 + 17 = 10,000 characters. Against the stored size of 100,000 that is
    // exactly 10.0%, and the page has 150 words.
    add("/ratio", page("", "<p>" + n_words(149, n_chars(66)) + " " + n_chars(17) + "</p>"),
        {.size = 100000});
    // The text is 300 × 32 letters and 299 blanks, 9,899 characters or 9.9% of the size. The share
    // is even lower than on the page before, so it is the number of words that makes this one
    // pass.
    add("/ratio-words", page("", "<p>" + n_words(300, n_chars(32)) + "</p>"), {.size = 100000});
    // The directive is given twice, in the markup and as the stored robots field.
    add("/noindex", page("<meta name=robots content=noindex>", ""), {.robots = "noindex"});
    // Has to come last: judge saves the crawl and runs the group over it, so a page added
    // afterwards would be in no outcome.
    j = new testing::Judged(testing::judge(*crawl));
  }
  // Releases what the set-up allocated and clears the pinned date, so that suites run later in the
  // same process do not inherit it.
  static void TearDownTestSuite() {
    delete j;
    delete crawl;
    ::unsetenv("ZELTO_TODAY");
  }
  // Static because the set-up function is static and GoogleTest makes a new fixture object for
  // each test. Both pointers are null until the set-up has run and own what they point to.
  static StoredCrawl* crawl;
  static testing::Judged* j;
};
StoredCrawl* PageBasics::crawl = nullptr;
testing::Judged* PageBasics::j = nullptr;

TEST_F(PageBasics, EvidenceTable) {
  // Rows with text need an exact match. An empty evidence matches whenever the check has no
  // finding on that address, which is also so for a page the check leaves out or a path that was
  // never added, so take care that the path of such a row is one from the set-up.
  const std::vector<Case> cases = {
      {"ON-037", "/t60", "", "60 characters pass"},
      {"ON-037", "/t61", "title 61 characters", "61 fail"},
      {"ON-038", "/t29", "title 29 characters", "29 fail"},
      {"ON-038", "/t60", "", ""},
      {"ON-038", "/emptytitle", "", "an empty title is ON-035's"},
      {"ON-037", "/t2", "", "only the first title counts"},
      {"ON-038", "/t2", "title 10 characters", ""},
      {"ON-027", "/t2", "2 title elements", ""},
      {"ON-036", "/notitle", "no title element", ""},
      {"ON-035", "/notitle", "", "no element: ON-036's"},
      {"ON-035", "/emptytitle", "title element with no text", ""},
      {"ON-017", "/d2", "meta description tag with empty content", ""},
      {"ON-025", "/d2", "2 meta description elements", ""},
      {"ON-018", "/d2", "", "an empty description is present"},
      {"ON-018", "/t60", "no meta description", ""},
      {"ON-019", "/d155", "", ""},
      {"ON-019", "/d156", "meta description 156 characters", ""},
      {"ON-020", "/d69", "meta description 69 characters", ""},
      {"ON-020", "/d155", "", ""},
      {"ON-034", "/same", "title and meta description are the same", "stripped, lower-cased"},
      {"ON-034", "/samedot", "", "punctuation counts"},
      {"ON-034", "/strasse", "", "lower-casing keeps ß"},
      {"ON-054", "/strasse", "meta description repeats the H1", "case folding makes ss"},
      {"ON-051", "/emoji", "symbol ✅ in the title or meta description", "leftmost, title first"},
      {"CO-042", "/decor",
       "2 decorative symbols (→) in body text, run of exclamation marks !!! (2 in all)", ""},
      {"ON-039", "/lorem",
       "lorem ipsum in the page text: \"Lorem ipsum dolor sit amet, consectetur adipiscing elit, "
       "sed do eiusmod tempor i...\"",
       "cut to 80 with dots"},
      {"ON-039", "/lorem-mention", "", "mentioned among other words"},
      {"ON-039", "/lorem-br", "", "two blocks"},
      {"ON-039", "/lorem-b", "lorem ipsum in the page text: \"lorem ipsum dolor\"", "one block"},
      {"ON-039", "/lorem-button", "lorem ipsum in the page text: \"LOREM IPSUM!\"",
       "alone in its block"},
      {"ON-039", "/lorem-script", "", "script is no text"},
      {"ON-004", "/notitle", "no H1 element", ""},
      {"ON-001", "/h1long", "H1 71 characters, 2 words", ""},
      {"ON-001", "/h1perma70", "", "the permalink mark is no part of the heading"},
      {"ON-002", "/h1perma", "H1 2 words", "without the permalink mark"},
      {"ON-002", "/h1vitepress", "H1 2 words", "a permalink to the heading's id is no word"},
      {"ON-002", "/h1icon", "H1 1 word", "whatever the permalink holds"},
      {"ON-002", "/h1zwsp", "H1 1 word", "invisible characters are never words"},
      {"ON-054", "/h1perma", "meta description repeats the H1", "without the permalink mark"},
      {"CO-042", "/decor-notation", "", "code, table cells and menu paths"},
      {"CO-042", "/decor-spaced", "", "a spaced arrow between quoted names or paths"},
      {"CO-042", "/decor-spaced-cta", "1 decorative symbol (→) in body text",
       "the arrow ends a link's words"},
      {"CO-042", "/decor-docbook", "", "menu paths, sequences and mappings"},
      {"CO-042", "/decor-listing", "", "a signature and a listing are code"},
      {"CO-042", "/decor-sentence", "2 decorative symbols (\u2192) in body text",
       "an arrow followed by a sentence"},
      {"CO-042", "/decor-paths", "", "menu paths, mappings and notation without quotes"},
      {"CO-042", "/decor-links", "", "an arrow between linked names or words"},
      {"CO-042", "/decor-links-cta", "4 decorative symbols (←) in body text",
       "arrows within a link's words, or after the run's last word"},
      {"CO-037", "/listing-pre", "", "a source listing is no prose"},
      {"ON-008", "/listing-pre", "", "a source listing is no prose"},
      {"ON-031", "/listing-pre", "", "no prose to read"},
      {"ON-032", "/listing-pre", "", "no prose to read"},
      {"ON-008", "/listing-lines", "", "rows of div.line are code"},
      {"ON-016", "/listing-short", "", "a short listing is not judged"},
      {"ON-032", "/flesch-code", "", "program text is not read"},
      {"ON-039", "/lorem-code", "", "example strings in code"},
      {"ON-039", "/lorem-conduct",
       "lorem ipsum in the page text: \"Lorem ipsum dolor sit amet, be kind.\"",
       "a code of conduct is prose"},
      {"ON-039", "/lorem-highlight", "", "a highlighter's listing and string"},
      {"CO-042", "/decor-two-way", "", "a two-way arrow between terms"},
      {"CO-042", "/decor-two-way-long", "", "a two-way arrow between terms, whatever follows"},
      {"CO-042", "/decor-two-way-cta", "1 decorative symbol (\u2192) in body text",
       "an arrow before a sentence"},
      {"CO-042", "/decor-two-way-break", "", "a two-way arrow with a line break beside it"},
      {"CO-042", "/decor-break-cta", "1 decorative symbol (\u2192) in body text",
       "an arrow before a sentence on the next line of the source"},
      {"CO-042", "/decor-break-path", "", "a menu path continued on the next line"},
      {"CO-042", "/decor-pair-cta", "1 decorative symbol (\u2190\u2192) in body text",
       "a two-way arrow written as a pair is one symbol"},
      {"CO-042", "/decor-pair-paragraph", "2 decorative symbols (\u2190\u2192) in body text",
       "a two-way arrow opening or closing a paragraph"},
      {"CO-042", "/decor-pair-manual", "", "a two-way arrow across a line of the source"},
      {"CO-042", "/decor-term-line", "", "a term ending its line before the next sentence"},
      {"CO-042", "/decor-sentence-line", "1 decorative symbol (\u2192) in body text",
       "a sentence going on in small letters on the next line"},
      {"CO-042", "/decor-formula", "", "an arrow in a formula"},
      {"CO-042", "/decor-ruby", "", "a method's return arrow, a quoted !!!lang"},
      {"CO-042", "/decor-hashtag", "1 decorative symbol (\u2192) in body text",
       "a hashtag before an arrow in prose"},
      {"CO-042", "/decor-ruby-shop",
       "2 decorative symbols (\u2192) in body text, run of exclamation marks !!! (1 in all)",
       "a shop's question before an arrow, a two-way arrow opening a paragraph"},
      {"ON-001", "/h1eleven", "H1 32 characters, 11 words", ""},
      {"ON-002", "/h1short", "H1 2 words", ""},
      {"ON-002", "/h1long", "H1 2 words", ""},
      {"ON-003", "/h1img", "", "an image alt names it"},
      {"ON-003", "/h1blank", "H1 element with no text", "a blank aria-label is no name"},
      {"ON-003", "/h1labelled", "", ""},
      {"ON-043", "/h1img", "image alt text inside the H1: Harbor Tea logo", ""},
      {"ON-014", "/noalt", "2 images without alt attribute", ""},
      {"ON-005", "/h2long", "H2 of 72 characters", ""},
      {"ON-007", "/h2empty", "H2 element with no text", ""},
      {"ON-008", "/w1000",
       "1,000 words of main text and no H2 (a page of 1,000 words or more is read more easily in "
       "sections)",
       ""},
      {"ON-008", "/w999", "", ""},
      {"ON-008", "/w1000h2", "", "an empty H2 counts"},
      {"ON-008", "/w1000h3h4", "", "a page sectioned with h3 and h4"},
      {"ON-008", "/w1000defs", "", "a reference whose documented names head their entries"},
      {"ON-008", "/w1000h5",
       "1,001 words of main text and no H2 (a page of 1,000 words or more is read more easily in "
       "sections)",
       "a single lower heading is no sectioning"},
      {"ON-016", "/w199", "199 words of main text", "nav is no main text"},
      {"ON-016", "/w5000", "", ""},
      {"CO-037", "/w5000", "", "5,000 words pass"},
      {"CO-037", "/w5001", "5,001 words in the main content (over 5,000)", "5,001 fail"},
      {"ON-012", "/empty", "200 HTML page with no text, image or embed in its body", ""},
      {"ON-012", "/empty-img", "", ""},
      {"ON-012", "/empty-svg", "200 HTML page with no text, image or embed in its body",
       "svg and embed do not save it"},
      {"ON-012", "/rendered-text", "", "the rendered page has text"},
      {"ON-004", "/rendered-empty", "no H1 element after rendering", ""},
      {"ON-012", "/rendered-empty",
       "200 HTML page with no text, image or embed in its body after rendering", ""},
      {"ON-013", "/alt101", "2 alt texts over 100 characters, longest 140", "stripped first"},
      {"ON-048", "/og-no-url", "missing or empty: og:url", ""},
      {"ON-048", "/t60", "missing or empty: og:title, og:type, og:image, og:url", ""},
      {"ON-050", "/card", "", ""},
      {"ON-050", "/og-no-desc",
       "no twitter:card and no complete Open Graph title, description and image", ""},
      {"ON-052", "/og-long", "og:title 61 characters", "65 description characters pass"},
      {"ON-053", "/x-long", "twitter:description 201 characters", "70 é are 70 characters"},
      {"ON-055", "/ogurl-other", "og:url /other is not the canonical https://s.test/ogurl-other",
       ""},
      {"ON-055", "/ogurl-self", "", "normalised to the page URL"},
      {"ON-055", "/ogurl-canon",
       "og:url /ogurl-canon is not the canonical https://s.test/the-canonical",
       "the stored canonical wins"},
      {"ON-056", "/year", "title names 2024: Top 10 SEO tips for 2024", "title before H1"},
      {"ON-056", "/year-now", "", "the largest year is this year"},
      {"ON-056", "/year-history", "", "look-back sign"},
      {"ON-056", "/year-span", "", "a span of years"},
      {"ON-056", "/year-invoice", "", "joined to - / . or a digit"},
      {"ON-056", "/year-h1", "H1 names 2022: Best of 2022", ""},
      {"ON-057", "/ends", "\"Offer ends March 3, 2024\" (2024-03-03, passed)", ""},
      {"ON-057", "/ends-yesterday", "", "yesterday passes"},
      {"ON-057", "/ends-sept", "\"ends Sept. 30, 2024\" (2024-09-30, passed)", ""},
      {"ON-057", "/ends-bad", "\"Deadline: 8th June 2025\" (2025-06-08, passed)",
       "30 February does not read; the next match does"},
      {"ON-040", "/desc-body", "meta description outside <head>", ""},
      {"ON-041", "/title-late", "title element outside <head> (head ended by <div>)", ""},
      {"ON-040", "/title-noscript", "", "a noscript ended the head"},
      {"ON-049", "/ratio", "text is 10.0% of the HTML, with 150 words", ""},
      {"ON-049", "/ratio-words", "", "300 words on a small page"},
  };
  for (const auto& c : cases) {
    // An unknown check id makes the lookup throw, while a wrong evidence just marks its row as
    // failed and lets the remaining rows run.
    EXPECT_EQ(j->evidence(c.id, O + c.path), c.evidence) << c.id << " " << c.path << ": " << c.why;
  }
}

TEST_F(PageBasics, PairsShareOneOutcomeAndNonIndexablePagesAreLeftToTheirChecks) {
  // Each pair must agree in its whole outcome, counts and basis included, and not just in its
  // findings.
  for (auto [a, b] : std::vector<std::pair<const char*, const char*>>{
           {"ON-039", "ON-042"}, {"ON-040", "ON-045"}, {"ON-041", "ON-046"}}) {
    EXPECT_EQ(j->by_id.at(a), j->by_id.at(b)) << a;
  }
  // Checks of indexable pages skip the noindex page and the page whose
  // canonical names another; checks of every HTML page judge both.
  EXPECT_EQ(j->evidence("ON-018", O + "/noindex"), "");
  // The page has no description at all, so the check of duplicates has nothing to report here even
  // though it judges the page.
  EXPECT_EQ(j->evidence("ON-025", O + "/noindex"), "");
  // The two pages are /noindex and /ogurl-canon. Adding another page with a robots directive or a
  // foreign canonical to the set-up changes this difference.
  EXPECT_EQ(j->by_id.at("ON-018").judged + 2, j->by_id.at("ON-025").judged);
}

TEST(PageBasicsRun, MakesTheIdsInItsOrderAndStoresSharedOutcomesOnce) {
  StoredCrawl s(O + "/");
  s.page({.url = O + "/", .html = page("<title>Home</title>", "")});
  s.save();
  Crawl c(s.run);
  // Makes the run hand back outcomes that are still pending. The test looks at those directly,
  // which is why it calls the group itself and not judge, which resolves them.
  c.deferred = true;
  Results r = zelto_check_group()->run(c);
  std::vector<std::string> ids;
  for (const auto& [id, o] : r) ids.push_back(id);
  // The order is part of the expectation, because the ids are collected in the order in which the
  // run returned them. Moving a check within the group means moving it here as well.
  const std::vector<std::string> want = {
      "ON-036", "ON-035", "ON-037", "ON-038", "ON-027", "ON-018", "ON-017", "ON-019", "ON-020",
      "ON-025", "ON-004", "ON-003", "ON-001", "ON-002", "ON-024", "ON-014", "ON-005", "ON-007",
      "ON-008", "ON-012", "ON-013", "ON-016", "ON-031", "ON-032", "ON-034", "ON-039", "ON-042",
      "ON-040", "ON-045", "ON-041", "ON-046", "ON-043", "ON-048", "ON-049", "ON-050", "ON-051",
      "ON-052", "ON-053", "CO-037", "CO-042", "ON-055", "ON-056", "ON-057", "ON-054"};
  EXPECT_EQ(ids, want);
  // Throws if the outcome is not a pending one. The pointers are compared, not their contents, so
  // two equal outcomes built separately would fail: a pair has to share one object.
  auto pending = [&](const char* id) { return std::get<std::shared_ptr<Pending>>(*find(r, id)); };
  EXPECT_EQ(pending("ON-039"), pending("ON-042"));
  EXPECT_EQ(pending("ON-040"), pending("ON-045"));
  EXPECT_EQ(pending("ON-041"), pending("ON-046"));
  EXPECT_NE(pending("ON-040"), pending("ON-041"));
  // One entry for each of the 44 ids listed above, so a new check changes both the list and this
  // number. Ten entries have a severity of their own.
  EXPECT_EQ(zelto_check_group()->EXPECT.size(), 44u);
  EXPECT_EQ(zelto_check_group()->SEVERITY.size(), 10u);
}

TEST(PageBasicsRun, UnspacedAndForeignPagesAreNotCheckable) {
  StoredCrawl s(O + "/");
  std::string thai;
  // The repeats are parted by blanks, so a plain split would find 300 words here. The page is
  // still expected to be not checkable and must not be given a word count.
  for (int i = 0; i < 300; ++i) thai += "ภาษาไทย ";
  s.page({.url = O + "/",
          .html = page("<title>ไทย</title>", "<h1>ภาษา</h1><p>" + thai + "</p>", " lang=th")});
  // The words are English but the page declares French, and the declaration wins: the reading-ease
  // check leaves it out. The next page has the same words and is judged, its language value being
  // read without regard to case or outer blanks.
  s.page({.url = O + "/fr", .html = page("", "<p>" + n_words(60, "the") + "</p>", " lang=fr")});
  s.page(
      {.url = O + "/en", .html = page("", "<p>" + n_words(60, "the") + "</p>", " lang=' EN-us '")});
  s.page({.url = O + "/none", .html = page("", "<p>" + n_words(60, "zorb") + "</p>", "")});
  auto j = testing::judge(s);
  const std::string note =
      " (text written without spaces between words, such as Chinese or Thai, is not counted)";
  const std::string words =
      "raw HTML, or the rendered HTML when the crawl rendered the page" + note;
  // The four checks share the same basis text and differ in what they add about program text. The
  // strings must match to the letter, including the note about unspaced writing in the middle.
  const std::map<std::string, std::string> needs = {
      {"ON-016", words + "; a page whose main text is mostly program text (a source listing) is "
                         "not judged"},
      {"ON-049", words},
      {"CO-037", words + "; program text (code, listings and signatures) is not counted"},
      {"ON-008", words + "; program text (code, listings and signatures) is not counted"}};
  for (const auto& [id, basis] : needs) {
    // Just the Thai page is left out of these. The French page and the one without a language are
    // still counted, since counting words does not depend on the language declared.
    EXPECT_EQ(j.by_id.at(id).not_checkable, 1) << id;
    EXPECT_EQ(j.by_id.at(id).needs, basis) << id;
  }
  EXPECT_EQ(j.by_id.at("ON-002").not_checkable, 1);
  EXPECT_EQ(j.by_id.at("ON-002").needs, "raw HTML" + note);
  // Thai, French and the page without lang and English text are left out;
  // ' EN-us ' is English by its declaration.
  EXPECT_EQ(j.by_id.at("ON-031").not_checkable, 3);
  EXPECT_EQ(j.by_id.at("ON-031").judged, 1);
  EXPECT_EQ(j.by_id.at("ON-031").needs,
            "raw HTML in English (the Flesch formula is for English text; program text is not "
            "read)");
}

TEST(PageBasicsRun, FieldsJudgeTitlesWithoutADocument) {
  StoredCrawl s(O + "/");
  // No body is stored for the page: the title checks read the stored fields.
  s.page({.url = O + "/", .html = "", .title = "  " + n_chars(61) + "  ", .h1 = "Hi"});
  auto j = testing::judge(s);
  EXPECT_EQ(j.evidence("ON-037", O + "/"), "title 61 characters");
  EXPECT_EQ(j.evidence("ON-002", O + "/"), "H1 1 word");
  // Whether a title element exists can be told from the document alone, so without one ON-036 has
  // to answer that it cannot judge, not that the title is missing.
  EXPECT_EQ(j.by_id.at("ON-036").not_checkable, 1);
}

}  // namespace
}  // namespace zelto::checks

namespace zelto::checks {
namespace {

// Through the audit's main run with the engine's groups and the shipped
// definitions: the level the user sees for a title over 60 characters.
TEST(PageBasicsAudit, ALongTitleIsAdvisory) {
  StoredCrawl s(O + "/");
  s.page({.url = O + "/", .html = page("<title>" + n_chars(60) + "</title>", "")});
  s.page({.url = O + "/long", .html = page("<title>" + n_chars(61) + "</title>", "")});
  // The audit reads the crawl from its run folder, so the pages must be saved before it starts.
  // The tests that use judge have this done for them.
  s.save();
  const fs::path app = fs::path(ZELTO_ENGINE_DIR) / "app";
  main_run({.run = s.run, .list = app / "checks.json", .folder = app});
  // Opened read-only and without creating, so that a missing database shows up as an error and not
  // as an empty result.
  sql::Db db(s.run / "crawl.sqlite", {.read_only = true, .create = false});
  auto rows = db.query("SELECT url, evidence, severity FROM findings WHERE check_id='ON-037'");
  // One row also proves that the title of 60 characters on the start page drew no finding. It has
  // to hold before the row is indexed below.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].as_text(), O + "/long");
  EXPECT_EQ(rows[0][1].as_text(), "title 61 characters");
  EXPECT_EQ(rows[0][2].as_text(), "advisory");
  // Looks up which group the audit recorded for the check, so the level tested above is known to
  // come from this group's finding.
  EXPECT_EQ(db.scalar("SELECT grp FROM checks_run WHERE check_id='ON-037'").as_text(),
            "page_basics");
}

// Through the audit's main run: one finding for one fact. An empty title
// element is ON-035's alone (the accessibility group's title test, folded
// into ON-036 "no title", names it too), and a placeholder alt text that
// the reading group raises for review stays a review under IM-002, whose
// images without any alt fail.
TEST(PageBasicsAudit, OneFindingForAnEmptyTitleAndAltTextsAtTheirLevel) {
  StoredCrawl s(O + "/");
  // The start page has a title of an accepted length and no image, so it adds no row to either
  // query below.
  s.page({.url = O + "/", .html = page("<title>" + n_chars(40) + "</title>", "<p>Home</p>")});
  s.page({.url = O + "/empty", .html = page("<title></title>", "<p>Empty title</p>")});
  s.page({.url = O + "/logo",
          .html = page("<title>" + n_chars(40) + "</title>", "<p><img src=l.png alt=Logo></p>")});
  s.page({.url = O + "/noalt",
          .html = page("<title>" + n_chars(40) + "</title>", "<p><img src=n.png></p>")});
  s.save();
  const fs::path app = fs::path(ZELTO_ENGINE_DIR) / "app";
  main_run({.run = s.run, .list = app / "checks.json", .folder = app});
  sql::Db db(s.run / "crawl.sqlite", {.read_only = true, .create = false});
  // Turns each row into one string with its columns joined by " | ", so that a whole result can be
  // compared with a list. The order of the rows counts, which is why the queries sort them.
  auto rows = [&](const std::string& sql) {
    std::vector<std::string> out;
    for (const auto& r : db.query(sql)) {
      std::string line;
      for (std::size_t i = 0; i < r.size(); ++i) line += (i ? " | " : "") + r[i].as_text();
      out.push_back(line);
    }
    return out;
  };
  // Asks for both ids, so that a second finding for the same empty title would appear as an extra
  // row and fail the comparison.
  EXPECT_EQ(rows("SELECT check_id, url FROM findings WHERE url='" + O +
                 "/empty' AND check_id IN ('ON-035','ON-036') ORDER BY check_id"),
            (std::vector<std::string>{"ON-035 | " + O + "/empty"}));
  auto alt = rows("SELECT url, severity FROM findings WHERE check_id='IM-002' ORDER BY url");
  // Both rows stand under the same check id but keep different levels: the alt text "Logo" is
  // there but doubtful, so it is a review, while the image with no alt is a failure.
  EXPECT_EQ(alt, (std::vector<std::string>{O + "/logo | review", O + "/noalt | fail"}));
}

}  // namespace
}  // namespace zelto::checks
