// Keyboard focus, clicks, media, repeated names and keys, document
// settings, text spacing, description lists, autocomplete, frame titles,
// skip links and title elements, judged over stored crawls.
#include "audit/groups/accessibility/checks.h"
#include "cases.h"
#include "rendered_rows.h"

namespace zelto::checks::accessibility {
namespace {

// Builds a whole document for cases whose markup belongs in the head. The fixed title and lang=en
// come with it, so a case can add one meta tag without also lacking a title. Both arguments are
// pasted in unescaped, so a stray quote or bracket changes the markup under test.
std::string head(const std::string& in_head, const std::string& body = "<p>x</p>") {
  return "<!DOCTYPE html><html lang=en><head><title>t</title>" + in_head + "</head><body>" + body +
         "</body></html>";
}

// Each case gives a check id, the markup and the exact evidence text; an empty text means the
// check must report nothing. For AC-005 nested aria-hidden containers count once, at the outer
// one, and links or controls taken out of the Tab order by tabindex=-1, disabled, type=hidden or
// hidden do not count. The value is matched by case: aria-hidden=TRUE hides nothing here, so its
// link gives no finding.
TEST(Focus, HiddenFocusAndNestedControls) {
  // Ending shared by the AC-005 findings. They are reported as something to review, not as a plain
  // failure, because the HTML alone cannot show whether a style sheet hides the control.
  const std::string note =
      " (judged on the HTML only: a style sheet that hides it, as form plugins do with their spam "
      "traps, keeps it out of the Tab order) [review]";
  // Stops right after the opening bracket, so each case adds the tag name and the closing bracket:
  // "1 " + nested + "button>" ends in "first <button>".
  const std::string nested = "controls holding another focusable control, first <";
  // For AC-024 role=link on the outer button clears it while role=tab does not. An inner link with
  // aria-hidden still counts, since that attribute leaves it focusable, but display:none removes
  // it. In the case with two findings the checkbox div stands first in the markup and yet the
  // button is named, so "first" does not mean document order there.
  run_cases({
      {"AC-005", "<div aria-hidden=true><a href=/x>x</a></div>",
       "review: 1 aria-hidden elements holding elements still reachable with Tab, first <div>" +
           note},
      {"AC-005", "<div aria-hidden=true><div aria-hidden=true><a href=/x>x</a></div></div>",
       "review: 1 aria-hidden elements holding elements still reachable with Tab, first <div>" +
           note},
      {"AC-005", "<button aria-hidden=true>x</button>",
       "review: 1 aria-hidden elements holding elements still reachable with Tab, first <button>" +
           note},
      {"AC-005",
       "<div aria-hidden=true><a href=/x tabindex=-1>x</a><button disabled>b</button><input "
       "type=hidden><a href=/y hidden>y</a></div><div aria-hidden=TRUE><a href=/z>z</a></div>",
       ""},
      {"AC-005", "<template><div aria-hidden=true><a href=/x>x</a></div></template>", ""},
      {"AC-024", "<button><a href=/x>x</a></button>", "1 " + nested + "button>"},
      {"AC-024", "<button role=link><a href=/x>x</a></button><button>plain</button>", ""},
      {"AC-024", "<button role=tab><a href=/x>x</a></button>", "1 " + nested + "button>"},
      {"AC-024", "<div role=checkbox aria-checked=false><input></div>", "1 " + nested + "div>"},
      {"AC-024", "<button><a href=/x aria-hidden=true>x</a></button>", "1 " + nested + "button>"},
      {"AC-024", "<button><a href=/x style='display:none'>x</a></button>", ""},
      {"AC-024",
       "<div role=checkbox aria-checked=false><a href=/a>a</a></div><button><a href=/b>b</a>"
       "</button>",
       "2 " + nested + "button>"},
      // A summary is a button: a link inside it is a control in a control.
      {"AC-024",
       "<details class=\"toc\"><summary><a href=\"#api\">API reference</a></summary>"
       "<ul><li><a href=\"#api-num\">Num</a></li></ul></details>",
       "1 " + nested + "summary>"},
      {"AC-024", "<details><summary>Contents</summary><a href=/x>x</a></details>", ""},
  });
}

// AC-049 words its evidence by the reasons found over the whole page. A div without tabindex gives
// "cannot take focus", one with tabindex but no role gives the role reason, and a page with one of
// each gets both joined by "or" under a single count of 2. A clickable element is let off inside a
// button or a link with href, or when it holds such a control itself; an anchor without href gives
// no such cover.
TEST(Clicks, ClickableTabindexAndMedia) {
  // Tabindex is trimmed and then read strictly: ' 2 ' counts as 2, while +1 and 1.5 are ignored by
  // both PE-062 and HT-027. Zero, also written 00, is not above 0 for PE-062 but does make a div
  // focusable for HT-027. There role=region and a section element pass and role=dialog does not.
  // Contenteditable passes as TRUE or plaintext-only; the bare attribute and =false are still
  // reported. For PE-039 either muted or controls is enough to clear autoplay.
  run_cases({
      {"AC-049", "<div onclick=go()>x</div>",
       "1 clickable elements that cannot take focus, first <div>"},
      {"AC-049",
       "<div onclick=go() tabindex=0 role=button>x</div><div onclick=go() tabindex=0 "
       "role=img>y</div>",
       ""},
      {"AC-049", "<div onclick=go() tabindex=0>x</div><div onclick=go() tabindex=-1>y</div>",
       "2 clickable elements that have no button or link role, first <div>"},
      {"AC-049", "<div onclick=go()>x</div><span onclick=go() tabindex=0>y</span>",
       "2 clickable elements that cannot take focus or have no button or link role, first <div>"},
      {"AC-049",
       "<button><span onclick=go()>x</span></button><a href=/><span onclick=go()>y</span>"
       "</a>",
       ""},
      {"AC-049", "<a><span onclick=go()>y</span></a>",
       "1 clickable elements that cannot take focus, first <span>"},
      {"AC-049",
       "<ul><li onclick=go()><a href=/x>x</a></li><li onclick=go()><button>b</button>"
       "</li></ul>",
       ""},
      {"AC-049",
       "<img onclick=go() hidden src=a><div aria-hidden=true><img onclick=go() src=b>"
       "</div><img onclick=go() style='display:none' src=c><p onclick=go()>p</p>"
       "<button onclick=go()>b</button>",
       ""},
      {"PE-062", "<a href=/a tabindex=1>a</a><div tabindex=32767>b</div><i tabindex=' 2 '>c</i>",
       "3 elements with tabindex above 0, first <a>"},
      {"PE-062",
       "<div tabindex=0>a</div><div tabindex=-1>b</div><div tabindex=+1>c</div>"
       "<div tabindex=1.5>d</div><div tabindex=00>e</div>",
       ""},
      {"PE-039", "<video autoplay src=a></video>",
       "1 media playing on load without controls, first <video>"},
      {"PE-039",
       "<video autoplay muted src=a></video><video autoplay controls src=b></video>"
       "<div aria-hidden=true><audio autoplay src=c></audio></div>",
       ""},
      {"HT-027", "<div tabindex=0>a</div><div tabindex=' 2 '>b</div>",
       "2 focusable elements with no interactive role, first <div>"},
      {"HT-027", "<div tabindex=-1>a</div><div tabindex=1.5>b</div><div tabindex=+1>c</div>", ""},
      {"HT-027",
       "<span tabindex=0 role=button>a</span><span tabindex=0 role=region>b</span>"
       "<section tabindex=0>c</section><a tabindex=0>d</a><details><summary "
       "tabindex=0>e</summary></details>",
       ""},
      {"HT-027", "<span tabindex=0 role=dialog>a</span>",
       "1 focusable elements with no interactive role, first <span>"},
      {"HT-027",
       "<div tabindex=0 contenteditable=TRUE>a</div><div tabindex=0 "
       "contenteditable=plaintext-only>b</div>",
       ""},
      {"HT-027",
       "<div tabindex=0 contenteditable>a</div><div tabindex=0 contenteditable=false>b"
       "</div>",
       "2 focusable elements with no interactive role, first <div>"},
      {"HT-027",
       "<div aria-hidden=true><div tabindex=0>a</div></div><div tabindex=0 "
       "style='display:none'>b</div>",
       ""},
      {"HT-027",
       "<ul><li tabindex=0>a</li><li tabindex=0>b</li><li tabindex=0>c</li><li "
       "tabindex=0>d</li><li tabindex=0>e</li></ul>",
       "5 focusable elements with no interactive role, first <li>"},
  });
}

// AC-039 groups links by lower-cased name, with an image's alt standing in for text, and counts
// different targets with the fragment removed: /a#one and /a#two are one URL, /a and /a/ are two.
// Links with no name, no href or an aria-hidden parent stay out. When several names clash the one
// with the most targets is reported, "next" with 3 before "home" with 2, and the name is cut to 40
// characters, which is why one expected text ends in "than for".
TEST(Repeats, LinkNamesAccessKeysIdsAndFrameTitles) {
  // Each check has its own idea of equal. Access keys are trimmed and lower-cased, so S matches 's
  // ', but 'a b' and 'b a' differ. Ids are compared exactly, so x, 'x ' and X are three values,
  // and blank ids are skipped. Frame titles are trimmed but keep their case. PE-036 counts
  // repeated values, not elements, and names the lowest in sort order: "content" is reported
  // although main comes first on the page. Hidden elements still count for access keys and ids but
  // not for frames; template content counts for none of the three.
  run_cases({
      {"AC-039", "<a href=/a>Read more</a><a href=/b>Read more</a>",
       "links named \"read more\" go to 2 different URLs"},
      {"AC-039", "<a href=/a#one>Read more</a><a href=/a#two>Read more</a>", ""},
      {"AC-039", "<a href=/a>Read more</a><a href=/a/>Read more</a>",
       "links named \"read more\" go to 2 different URLs"},
      {"AC-039", "<a href=/a><img src=i alt=Home></a><a href=/b><img src=i alt=Home></a>",
       "links named \"home\" go to 2 different URLs"},
      {"AC-039",
       "<a href=/a></a><a href=/b></a><a>Home</a><a>Home</a><div aria-hidden=true>"
       "<a href=/c>Go</a></div><a href=/d>Go</a>",
       ""},
      {"AC-039",
       "<a href=/1>Next</a><a href=/2>Next</a><a href=/3>Next</a><a href=/h1>Home</a>"
       "<a href=/h2>Home</a>",
       "links named \"next\" go to 3 different URLs"},
      {"AC-039",
       "<a href=/1>A link name that is much longer than forty characters</a>"
       "<a href=/2>A link name that is much longer than forty characters</a>",
       "links named \"a link name that is much longer than for\" go to 2 different URLs"},
      {"PE-045", "<button accesskey=S>b</button><a href=/ accesskey='s '>a</a>",
       "accesskey \"s\" used more than once"},
      {"PE-045", "<template><a accesskey=s>a</a></template><a accesskey=s>b</a>", ""},
      {"PE-045", "<div hidden><a accesskey=s>a</a></div><a accesskey=s>b</a>",
       "accesskey \"s\" used more than once"},
      {"PE-045",
       "<a accesskey=' '>a</a><a accesskey=' '>b</a><a accesskey='a b'>c</a>"
       "<a accesskey='b a'>d</a>",
       ""},
      {"PE-045", "<a accesskey=x>1</a><a accesskey=y>2</a><a accesskey=y>3</a><a accesskey=x>4</a>",
       "accesskey \"x\" used more than once"},
      {"PE-036", "<p id=a>1</p><p id=b>2</p><p id=a>3</p><p id=b>4</p><p id=b>5</p>",
       "2 id values used more than once, first \"a\""},
      {"PE-036", "<p id=main>1</p><p id=content>2</p><p id=main>3</p><p id=content>4</p>",
       "2 id values used more than once, first \"content\""},
      {"PE-036", "<p id=x>1</p><p id='x '>2</p><p id=X>3</p><p id=' '>4</p><p id=' '>5</p>", ""},
      {"PE-036", "<p id=x>1</p><template><p id=x>2</p><p id=y></p><p id=y></p></template>", ""},
      {"PE-036", "<p id=x>1</p><div aria-hidden=true><p id=x>2</p></div>",
       "1 id values used more than once, first \"x\""},
      {"PE-036", head("<meta id=m name=a content=b>", "<p id=m>1</p>"),
       "1 id values used more than once, first \"m\""},
      {"PE-047", "<iframe src=a title=Map></iframe><iframe src=b title=Map></iframe>",
       "2 frames share the title \"Map\""},
      {"PE-047",
       "<iframe src=a title=Map></iframe><iframe src=b title=Video></iframe><iframe src=c "
       "title=Video></iframe><iframe src=d title=Map></iframe>",
       "2 frames share the title \"Map\""},
      {"PE-047", "<iframe src=a title=Map></iframe><iframe src=b title=map></iframe>", ""},
      {"PE-047", "<iframe src=a title=' Map '></iframe><iframe src=b title=Map></iframe>",
       "2 frames share the title \"Map\""},
      {"PE-047",
       "<iframe src=a title=Map></iframe><iframe src=b title=Map hidden></iframe>"
       "<details><summary>s</summary><iframe src=c title=Map></iframe></details>"
       "<iframe src=d></iframe><iframe src=e title=' '></iframe>",
       ""},
  });
}

// PE-038 and PE-064 are run on the same refresh pages to fix where they part. Both report 5 and 30
// seconds and neither reports 0; from 72000 seconds on, PE-064 alone reports. A change to one
// limit should therefore move one row of a pair, not both.
TEST(Settings, RefreshLanguageAndTitles) {
  // The content lands inside single quotes, so it must not hold one itself.
  auto refresh_page = [](const std::string& content) {
    return head("<meta http-equiv=refresh content='" + content + "'>");
  };
  // The delay is quoted as written, "10.50" and not 10.5, after leading spaces are dropped. Values
  // that do not start with a digit (-5, .5, soon) give no finding. The http-equiv name ignores
  // case but is not trimmed, and a refresh in noscript is passed over. With two refresh tags the
  // zero one does not mask the later 30. PE-042 leaves the html element's own lang alone but
  // judges body and hidden elements, and treats a blank lang as valid. PE-035 counts an empty
  // title as a title element, hence 2.
  run_cases({
      {"PE-038", refresh_page("0; url=/next"), ""},
      {"PE-064", refresh_page("0; url=/next"), ""},
      {"PE-038", refresh_page("5; url=/next"), "meta refresh after 5 seconds"},
      {"PE-064", refresh_page("5; url=/next"), "meta refresh after 5 seconds"},
      {"PE-038", refresh_page("30"), "meta refresh after 30 seconds"},
      {"PE-064", refresh_page("30"), "meta refresh after 30 seconds"},
      {"PE-038", refresh_page("72000"), ""},
      {"PE-064", refresh_page("72000"), "meta refresh after 72000 seconds"},
      {"PE-038", refresh_page("100000"), ""},
      {"PE-064", refresh_page("100000"), "meta refresh after 100000 seconds"},
      {"PE-064", refresh_page("86400.5"), "meta refresh after 86400.5 seconds"},
      {"PE-038", refresh_page("10.50"), "meta refresh after 10.50 seconds"},
      {"PE-038", refresh_page("  3"), "meta refresh after 3 seconds"},
      {"PE-064", refresh_page("-5"), ""},
      {"PE-064", refresh_page(".5"), ""},
      {"PE-064", refresh_page("soon"), ""},
      {"PE-038", head("<meta http-equiv=REFRESH content=5>"), "meta refresh after 5 seconds"},
      {"PE-038", head("<meta http-equiv=' refresh' content=5>"), ""},
      {"PE-038", head("<noscript><meta http-equiv=refresh content=5></noscript>"), ""},
      {"PE-038",
       head("<meta http-equiv=refresh content=0><meta http-equiv=Refresh content='30;url=/x'>"),
       "meta refresh after 30 seconds"},
      {"PE-042", "<p lang=''>a</p><p lang='  '>b</p><p lang=en-GB>c</p>", ""},
      {"PE-042", "<p lang=english>a</p>", "1 invalid lang values, first <p>"},
      {"PE-042", "<div hidden><span lang=english>a</span></div>",
       "1 invalid lang values, first <span>"},
      {"PE-042",
       "<!DOCTYPE html><html lang=english><head><title>t</title></head><body>x</body></html>", ""},
      {"PE-042",
       "<!DOCTYPE html><html><head><title>t</title></head><body lang=english>x</body></html>",
       "1 invalid lang values, first <body>"},
      {"PE-035", head(""), ""},
      {"PE-035", "<!DOCTYPE html><html><head></head><body>x</body></html>", "no title element"},
      {"PE-035", "<!DOCTYPE html><html><head><title> </title></head><body>x</body></html>",
       "empty title element"},
      {"PE-035",
       "<!DOCTYPE html><html><head><title>a</title><title></title></head><body>x</body></html>",
       "2 title elements"},
  });
}

TEST(Settings, SpacingListsAndAutocomplete) {
  // The count is of elements, so the paragraph with one good and one bad locked property still
  // expects 1.
  const std::string spacing =
      "1 inline spacing locked with !important below the WCAG 1.4.12 values, first <p>";
  // Serves for pages with a single bad input; the case that adds a select spells out its own count
  // of 2.
  const std::string autoc_bad = "1 invalid autocomplete values, first <input>";
  // Kept in a vector because the loops below append to it. In PE-044 a unitless letter-spacing of
  // 0.05 is not valid CSS and is ignored, as is inherit, while normal counts as too tight. In
  // PE-033 script, template and comments may stand between the terms, and the dt before dd order
  // holds inside a wrapping div too. PE-034 accepts one div between dl and dd but not two, and
  // still counts hidden elements. PE-043 skips fields the user cannot edit, hidden fields and
  // submit buttons.
  std::vector<Case> cases = {
      {"PE-044", "<p style='letter-spacing: 1px !important'>x</p>", spacing},
      {"PE-044",
       "<p style='letter-spacing: 2px !important'>x</p><p style='letter-spacing: "
       "0.05em'>y</p>",
       ""},
      {"PE-044", "<p style='line-height: 1.2 !important'>x</p>", spacing},
      {"PE-044",
       "<p style='line-height: 150% !important'>a</p><p style='line-height: 24px "
       "!important'>b</p><p style='line-height: 1.5 ! important'>c</p>",
       ""},
      {"PE-044", "<p style='line-height: normal !important'>x</p>", spacing},
      {"PE-044",
       "<p style='word-spacing: 0 !important'>x</p><p style='word-spacing: normal "
       "!important'>y</p>",
       "2 inline spacing locked with !important below the WCAG 1.4.12 values, first <p>"},
      {"PE-044", "<p style='LETTER-SPACING: 0.05EM !IMPORTANT'>x</p>", spacing},
      {"PE-044",
       "<p style='letter-spacing: 0.05 !important; line-height: inherit "
       "!important'>x</p>",
       ""},
      {"PE-044",
       "<p style='color: red; word-spacing: 1em !important; letter-spacing: 0 "
       "!important'>x</p>",
       spacing},
      {"PE-044", "<div hidden><p style='letter-spacing: 0 !important'>x</p></div>", ""},
      {"PE-033", "<dl><dt>a</dt><dd>b</dd><dd>c</dd></dl>", ""},
      {"PE-033", "<dl><dd>b</dd><dt>a</dt></dl>", "a <dd> comes before its <dt>"},
      {"PE-033", "<dl><dt>a</dt><p>b</p></dl>", "<dl> directly holds <p>"},
      {"PE-033", "<dl><div><dt>a</dt><span>b</span></div></dl>", "a <div> in a <dl> holds <span>"},
      {"PE-033", "<dl><div><dd>b</dd><dt>a</dt></div></dl>", "a <dd> comes before its <dt>"},
      {"PE-033",
       "<dl><!-- c --><script>x()</script><template><p>t</p></template><dt>a</dt>"
       "<dd>b</dd></dl><dl></dl><template><dl><p>x</p></dl></template>",
       ""},
      {"PE-034", "<dl><div><dt>a</dt><dd>b</dd></div></dl>", ""},
      {"PE-034", "<ul><dd>x</dd></ul>", "1 dt or dd outside a dl, first <dd>"},
      {"PE-034", "<dl><div><div><dd>x</dd></div></div></dl>",
       "1 dt or dd outside a dl, first <dd>"},
      {"PE-034", "<div hidden><dt>x</dt></div>", "1 dt or dd outside a dl, first <dt>"},
      {"PE-043", "<input autocomplete=''><input autocomplete='  '>", ""},
      {"PE-043", "<input autocomplete=nope>", autoc_bad},
      {"PE-043",
       "<input autocomplete=nope disabled><input autocomplete=nope readonly><input "
       "autocomplete=nope aria-disabled=TRUE><input autocomplete=nope aria-readonly=true><input "
       "type=hidden autocomplete=nope><input type=Submit autocomplete=nope><div hidden><input "
       "autocomplete=nope></div>",
       ""},
      {"PE-043", "<select autocomplete=nope></select><input autocomplete=nope>",
       "2 invalid autocomplete values, first <select>"},
  };
  // Valid values in their full order: an optional section- name, then shipping or billing, then a
  // contact word such as home or work, then the field, then webauthn. Case does not matter, as the
  // mixed-case row shows.
  for (const char* ok : {"on", "OFF", "email", "Section-a Shipping Postal-Code",
                         "billing cc-number", "home tel", "work email", "username webauthn",
                         "webauthn", "false", "section-a shipping street-address", "work tel"}) {
    cases.push_back({"PE-043", "<input autocomplete='" + std::string(ok) + "'>", ""});
  }
  // Each value breaks the grammar in its own way: prefixes with no field after them (section-a,
  // shipping, mobile), a contact word before a field that takes none (home name), the right words
  // in the wrong order (tel home), and two values where one is allowed (on off, email name).
  for (const char* bad : {"section-a", "shipping", "home name", "mobile", "tel home", "on off",
                          "nope", "section-x", "email name"}) {
    cases.push_back({"PE-043", "<input autocomplete='" + std::string(bad) + "'>", autoc_bad});
  }
  // Called once, after both loops, so that the appended values are judged together with the table.
  run_cases(cases);
}

// A link counts as a skip link in two ways. In-page links at the start of the page count whatever
// their text, so with #top, #nav and #content in a row the missing #nav is reported. Once an
// ordinary link such as /about has come, a later in-page link counts only if its text has skip or
// jump as a word: "Back" and "skipper" do not, "JUMP to main" does.
TEST(Settings, SkipLinks) {
  // Quotes the fragment as the link writes it; the percent-encoded case below expects its text
  // undecoded for the same reason.
  const std::string missing = "skip link to #main, which does not exist";
  run_cases({
      {"AC-037", "<a href=#main>Skip</a><main id=main>x</main>", ""},
      {"AC-037", "<a href=#main>Skip</a><main>x</main>", missing},
      {"AC-037",
       "<a href=#top>1</a><a href=#nav>2</a><a href=#content>3</a><p id=top "
       "></p><p id=content></p>",
       "skip link to #nav, which does not exist"},
      {"AC-037", "<a href=/about>About</a><a href=#main>Back</a>", ""},
      {"AC-037", "<a href=/about>About</a><a href=#main>Skip to content</a>", missing},
      {"AC-037", "<a href=/about>About</a><a href=#main>JUMP to main</a>", missing},
      {"AC-037", "<a href=/about>About</a><a href=#main>skipper</a>", ""},
      {"AC-037", "<a href='JavaScript:void(0)'>m</a><a href=#main>Back</a>", missing},
      {"AC-037", "<a href=#>t</a><a href=#/settings>s</a><a href=#!/home>h</a><a href=#main>x</a>",
       missing},
      {"AC-037", "<a href=/#main>x</a>", missing},
      // A relative address of the page itself: this is case 10, page /c10.
      {"AC-037", "<a href='c10#main'>x</a>", missing},
      {"AC-037", "<a href='https://other.test/#main'>x</a><a href=#main>y</a>", ""},
      {"AC-037", "<a href=#main>x</a><template><p id=main></p></template>", missing},
      {"AC-037", "<a href=#main>x</a><template><a name=main></a></template>", ""},
      {"AC-037", "<a href=#main>x</a><p><a name=main></a></p>", ""},
      // The fragment is looked up as written, then percent-decoded.
      {"AC-037", "<a href=#caf%C3%A9>x</a><p id=café></p>", ""},
      {"AC-037", "<a href=#caf%C3%A9>x</a><p id=caf%C3%A9></p>", ""},
      {"AC-037", "<a href=#caf%C3%A9>x</a><p id=cafe></p>",
       "skip link to #caf%C3%A9, which does not exist"},
      // "skip" is a word of the link's text, not of a program's name a
      // cross-reference writes (Racket's table-row-skip); a real skip link
      // beside such names is still judged.
      {"AC-037",
       "<a href=/about>About</a><a href='#%28def._table-row-skip%29'>table-row-skip</a>"
       "<a href=#x>skip_frames</a><a href=#y>iter.skip()</a><p id='(def._table-row-skip)'></p>",
       ""},
      {"AC-037",
       "<a href=/about>About</a><a href='#%28def._table-row-skip%29'>table-row-skip</a>"
       "<a href=#main>Skip to content.</a>",
       missing},
      {"AC-037", "<noscript><a href=/a>a</a></noscript><a href=#main>x</a>", missing},
      {"AC-037", "<a href=\"#x'] | //*[@id='y\">x</a><p id=y></p>",
       "skip link to #x'] | //*[@id='y, which does not exist"},
  });
}

// AC-036 and PE-057 share out the zoom limits so that no page is reported twice: a maximum-scale
// of 1 goes to AC-036, 3 goes to PE-057 and 5 to neither. Where user-scalable=no stands beside
// maximum-scale=1, AC-036 names the former and PE-057 stays silent.
TEST(Settings, ViewportZoom) {
  // Single quotes surround the content, as in the refresh helper above, so a setting may not
  // contain one.
  auto vp = [](const std::string& content) {
    return head("<meta name=viewport content='" + content + "'>");
  };
  // Names and values are lower-cased in the evidence, but numbers keep their form: "Maximum-Scale
  // = 1.0" gives maximum-scale=1.0. The word yes is read as 1 and reported so. For user-scalable
  // 0.5 blocks zoom like 0, while -1, 1 and 2 allow it. A negative maximum-scale and settings
  // without a value are ignored. When a setting is repeated the last one wins, so 1 followed by 3
  // is no AC-036 finding. A second viewport tag is read too, but not one in noscript or one whose
  // name has a leading space.
  run_cases({
      {"AC-036", vp("width=device-width, initial-scale=1, maximum-scale=1"), "maximum-scale=1"},
      {"PE-057", vp("width=device-width, initial-scale=1, maximum-scale=1"), ""},
      // Settings parted by white space, as a browser reads them; the
      // comma-parted twin above.
      {"AC-036", vp("width=device-width, initial-scale=1 maximum-scale=1"), "maximum-scale=1"},
      {"PE-057", vp("width=device-width, initial-scale=1 maximum-scale=1"), ""},
      {"AC-036", vp("width=device-width initial-scale=1 user-scalable=no"), "user-scalable=no"},
      {"AC-036", vp("initial-scale=1 maximum-scale=3"), ""},
      {"PE-057", vp("initial-scale=1 maximum-scale=3"), "maximum-scale=3"},
      {"AC-036", vp("initial-scale=0.5 maximum-scale=5"), ""},
      {"AC-036", vp("maximum-scale=3"), ""},
      {"PE-057", vp("maximum-scale=3"), "maximum-scale=3"},
      {"AC-036", vp("maximum-scale=5"), ""},
      {"PE-057", vp("maximum-scale=5"), ""},
      {"AC-036", vp("user-scalable=no, maximum-scale=1"), "user-scalable=no"},
      {"PE-057", vp("user-scalable=no, maximum-scale=1"), ""},
      {"PE-057", vp("user-scalable=no"), ""},
      {"AC-036", vp("width=device-width, user-scalable=no"), "user-scalable=no"},
      {"AC-036", vp("user-scalable=0"), "user-scalable=0"},
      {"AC-036", vp("user-scalable=0.5"), "user-scalable=0.5"},
      {"AC-036", vp("user-scalable=yes, user-scalable=1"), ""},
      {"AC-036", vp("user-scalable=-1"), ""},
      {"AC-036", vp("user-scalable=2"), ""},
      {"AC-036", vp("User-Scalable=NO"), "user-scalable=no"},
      {"AC-036", vp("initial-scale, maximum-scale="), ""},
      {"AC-036", vp("maximum-scale=yes"), "maximum-scale=1"},
      {"AC-036", vp("maximum-scale=-1"), ""},
      {"AC-036", vp("maximum-scale=-1px"), "maximum-scale=-1px"},
      {"AC-036", vp("maximum-scale=device-width"), ""},
      {"AC-036", vp("Maximum-Scale = 1.0"), "maximum-scale=1.0"},
      {"AC-036", vp("width=device-width; maximum-scale=1"), "maximum-scale=1"},
      {"AC-036", vp("maximum-scale=1,maximum-scale=3"), ""},
      {"AC-036",
       head("<meta name=viewport content='width=device-width'><meta name=VIEWPORT "
            "content='maximum-scale=1'>"),
       "maximum-scale=1"},
      {"AC-036", head("<noscript><meta name=viewport content='maximum-scale=1'></noscript>"), ""},
      {"AC-036", head("<meta name=' viewport' content='maximum-scale=1'>"), ""},
  });
}

// A zoom problem that only the rendered page has names what the server
// HTML carried instead.
TEST(Settings, ViewportZoomAfterScripts) {
  using zelto::testing::add_rendered;
  const std::string O = "https://s.test";
  const std::string blocked =
      head("<meta name=viewport content='width=device-width, maximum-scale=1'>");
  // Longer than the 80 characters the evidence quotes, so the /long page shows the cut.
  const std::string long_content(100, 'w');
  // One page in both states, with the evidence AC-036 must give. An empty rendered field means
  // that no rendered copy is stored.
  struct Page {
    std::string path, server, rendered, evidence;
  };
  // The rendered copy decides when there is one: /server-only blocks zoom in its server HTML, yet
  // expects nothing because the rendered page is fine. The "after scripts ran" wording appears
  // when the server HTML lacked the problem; /both and /raw carry it from the server and get the
  // short text.
  const std::vector<Page> pages = {
      {"/quoted", head("<meta name=viewport content='width=device-width'>"), blocked,
       "maximum-scale=1 after scripts ran (the server HTML has content=\"width=device-width\")"},
      {"/none", head(""), blocked,
       "maximum-scale=1 after scripts ran (the server HTML has no viewport tag)"},
      {"/both", blocked, blocked, "maximum-scale=1"},
      {"/long", head("<meta name=viewport content='" + long_content + "'>"), blocked,
       "maximum-scale=1 after scripts ran (the server HTML has content=\"" +
           long_content.substr(0, 80) + "\")"},
      {"/server-only", blocked, head("<meta name=viewport content='width=device-width'>"), ""},
      {"/raw", blocked, "", "maximum-scale=1"},
  };
  zelto::testing::StoredCrawl s(O + "/");
  for (const auto& p : pages) s.page({.url = O + p.path, .html = p.server});
  // The server pages are saved first, then the rendered rows are added to the same run, and the
  // crawl is opened last so that it can see both.
  s.save();
  std::vector<zelto::testing::RenderedRow> rows;
  for (const auto& p : pages) {
    // Leaves /raw without a row, which makes it the page judged on server HTML alone.
    if (!p.rendered.empty()) rows.push_back({.url = O + p.path, .body = p.rendered});
  }
  add_rendered(s.run, rows);
  Crawl c(s.run);
  Final f;
  // The whole group runs, but the outcome of AC-036 is the one kept; all six pages are then looked
  // up in it by URL.
  for (const auto& [id, o] : zelto_check_group()->run(c)) {
    if (id == "AC-036") f = resolve(o);
  }
  for (const auto& p : pages) EXPECT_EQ(finding_of(f, O + p.path), p.evidence) << p.path;
}

// The same faulty markup, hidden from everyone, gives no finding; the
// checks that count hidden elements on purpose are the exceptions.
TEST(Hidden, FaultyMarkupInHiddenContainers) {
  // One string with a fault for each check listed further down. The misspelt role and
  // aria-labeledby are faults to be found, so they must stay misspelt. Repeated ids, bad lang
  // values and stray dt or dd are left out, because the cases above show those being reported in
  // hidden content too.
  const std::string faults =
      "<div role=navigaton>x</div><input><div tabindex=3 onclick=go()>y</div>"
      "<iframe src=f></iframe><span role=img></span><div role=checkbox>c</div>"
      "<div role=list><div>z</div></div><button aria-labeledby=q>b</button>"
      "<svg role=img></svg><div role=dialog>d</div><table><tr><th></th></tr></table>"
      "<div role=row aria-level=0 aria-expanded=true><span role=cell>c</span></div>"
      "<p style='letter-spacing:0 !important'>s</p><input autocomplete=nope>";
  // Leaves main open; the callers close it after the faults. The frame must raise no finding of
  // its own, since that would appear on the wrapped pages as well and fail there.
  const std::string frame = "<h1>Top</h1><p>intro</p><main><h1>M</h1><p>x</p>";
  // Matched by index with the closers below, so the two lists must grow together. A dialog without
  // the open attribute is not shown, which makes it a hidden container.
  const std::vector<std::string> wrappers = {"<div aria-hidden=true>", "<template>", "<dialog>"};
  const std::vector<std::string> closers = {"</div>", "</template>", "</dialog>"};
  const std::string O = "https://s.test";
  zelto::testing::StoredCrawl s(O + "/");
  // The control page: the same faults with nothing hiding them.
  s.page({.url = O + "/bare", .html = page_of(frame + faults + "</main>")});
  for (std::size_t i = 0; i < wrappers.size(); ++i) {
    s.page({.url = O + "/w" + std::to_string(i),
            .html = page_of(frame + wrappers[i] + faults + closers[i] + "</main>")});
  }
  s.save();
  Crawl c(s.run);
  std::map<std::string, Final> judged;
  for (const auto& [id, o] : zelto_check_group()->run(c)) judged[id] = resolve(o);
  // Collected from the control page rather than written by hand, so a check outside the list below
  // that also fires there is held to the same rule.
  std::set<std::string> flagged;
  for (const auto& [id, f] : judged) {
    if (!finding_of(f, O + "/bare").empty()) flagged.insert(id);
  }
  // Guards against an empty pass. The last loop visits only flagged checks, so a check that
  // stopped seeing its fault would drop out unnoticed without this list.
  for (const char* id :
       {"AC-013", "AC-002", "AC-049", "PE-062", "HT-027", "PE-037", "AC-025", "AC-009", "AC-010",
        "AC-017", "AC-027", "AC-029", "AC-032", "AC-016", "AC-044", "PE-044", "PE-043", "AC-011"}) {
    EXPECT_TRUE(flagged.count(id)) << id;
  }
  for (std::size_t i = 0; i < wrappers.size(); ++i) {
    for (const auto& id : flagged) {
      // The lookup with at() cannot fail, as every flagged id was taken from judged. The message
      // names both the check and the container.
      EXPECT_EQ(finding_of(judged.at(id), O + "/w" + std::to_string(i)), "")
          << id << " inside " << wrappers[i];
    }
  }
}

// Calls the grammar function directly, with no page around it, so a failure here points at the
// parser and not at the choice of fields. Blank values count as valid at this level too.
TEST(Settings, AutocompleteGrammar) {
  // The contact words show the split most clearly: "fax tel-local" is valid because a telephone
  // field may follow fax, "pager url" is not. A prefix alone fails, and webauthn may follow a
  // field or stand by itself.
  const std::vector<std::pair<std::string, bool>> cases = {{"", true},
                                                           {"   ", true},
                                                           {"ON", true},
                                                           {"xon", true},
                                                           {"pronouns", true},
                                                           {"email", true},
                                                           {"section-1 tel", true},
                                                           {"shipping", false},
                                                           {"section-a", false},
                                                           {"fax tel-local", true},
                                                           {"pager url", false},
                                                           {"a b c", false},
                                                           {"tel webauthn", true},
                                                           {"home tel webauthn", true},
                                                           {"webauthn webauthn", true},
                                                           {"billing", false}};
  for (const auto& [v, ok] : cases) EXPECT_EQ(autoc(v), ok) << v;
}

}  // namespace
}  // namespace zelto::checks::accessibility
