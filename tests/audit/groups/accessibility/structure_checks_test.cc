// Headings, empty sections, landmarks and the bypass of repeated blocks,
// judged over stored crawls.
#include "cases.h"

namespace zelto::checks::accessibility {
namespace {

// A heading's level comes from aria-level where that is given, so an <h2 aria-level=1> satisfies
// PE-058. An empty aria-level, a presentation role or an empty role each stop an <h1> from
// counting, and a role=heading without a level does not count as level one. Spaces around the
// number are ignored.
TEST(Headings, LevelOneFirstEmptyAndSkips) {
  // Each row holds a check id, the markup and the evidence expected; a row without evidence
  // expects no finding. AC-056 goes by the tag once it looks inside main content, so the same <h2
  // aria-level=1> passes in the body and is reported as the first heading of <main>. PE-048
  // reports only the first downward skip: h1, h2, h4, h6 gives "<h2> followed by <h4>" and nothing
  // about h6. Climbing from h4 back to h2 is no skip, and a hidden h2 does not fill the gap
  // between h1 and h3.
  run_cases({
      {"AC-056", "<h2 aria-level=1>Top</h2>", ""},
      {"PE-058", "<h2 aria-level=1>Top</h2>", ""},
      {"AC-056", "<main><h2 aria-level=1>Top</h2></main>",
       "main content starts with <h2>, not an H1"},
      {"PE-058",
       "<h1 aria-level=2>a</h1><h1 aria-level=''>b</h1><h1 role=presentation>c</h1>"
       "<h1 role=''>d</h1><div role=heading>e</div>",
       "no level-one heading"},
      {"PE-058", "<div role=heading aria-level=' 1 '>Top</div>", ""},
      {"AC-056", "<div aria-hidden=true><h1>Hidden</h1></div>", "no H1 on the page"},
      {"AC-056", "<h1>Top</h1>", ""},
      {"AC-056", "<h1>Top</h1><main><p>no heading</p></main>", ""},
      {"AC-056", "<h1>Top</h1><div role=main><h1>x</h1></div><main><h2>y</h2></main>",
       "main content starts with <h2>, not an H1"},
      {"AC-056", "<h1>Top</h1><main role=main><h2>y</h2></main>",
       "main content starts with <h2>, not an H1"},
      {"AC-056", "<main><h2>a</h2><h1>b</h1></main>", "main content starts with <h2>, not an H1"},
      {"AC-056", "<main><h2 hidden>a</h2><h1>b</h1></main>", ""},
      {"PE-048", "<h1>a</h1><h3>b</h3>", "<h1> followed by <h3>"},
      {"PE-048", "<h3>a</h3><h4>b</h4><h2>c</h2><h3>d</h3>", ""},
      {"PE-048", "<h1>a</h1><h2>b</h2><h4>c</h4><h6>d</h6>", "<h2> followed by <h4>"},
      {"PE-048", "<h1>a</h1><h2 hidden>b</h2><h3>c</h3>", "<h1> followed by <h3>"},
      {"PE-046", "<h2><img src=a alt=Logo></h2><h3 aria-label=Named></h3>", ""},
      {"PE-046", "<h1>x</h1><h2>  </h2>", "1 empty headings, first <h2>"},
      {"PE-046", "<h2 role=presentation></h2>", "1 empty headings, first <h2>"},
      {"PE-046", "<span role=heading aria-level=2></span>", "1 empty headings, first <span>"},
      {"PE-046", "<p>none</p>", ""},
      {"PE-048", "<p>none</p>", ""},
      {"AC-056", "<p>none</p>", "no H1 on the page"},
      {"PE-058", "<p>none</p>", "no level-one heading"},
  });
}

// Text after a script, a comment or a hidden element is shown, so it is
// content: the section before it is not empty.
TEST(EmptySections, WhatCountsAsContent) {
  // A section is empty when the next heading is of the same or a higher rank and nothing visible
  // lies between. A deeper heading counts as the section's content, so h2 then h3 is fine while h3
  // then h2 is reported.
  const std::string h2h2 = "<h2> \"A\" is followed by <h2> with nothing between";
  // This head loads a script file, which could fill an empty element after the page loads. The
  // same <h2>A</h2><div></div><h2>B</h2> is therefore reported on a plain page and passed over
  // here, while a <br> in place of the <div> is still reported, since it is no place to mount
  // content.
  const std::string mount =
      "<!DOCTYPE html><html><head><title>t</title><script src=app.js></script></head><body>";
  // Embedded elements such as img, table, input and svg count as content even when they hold no
  // text. A first heading that contains a link, a button or a role=button, or that sits in a
  // <summary>, is exempt; a link in the second heading changes nothing. The last heading of a page
  // is not reported. Heading text is cut to forty characters in the evidence, and only the first
  // empty section is named: with A, B, C, D as h3, h3, h2, h2 the evidence covers A alone.
  run_cases({
      {"AC-059", "<h2>A</h2><h2>B</h2>", h2h2},
      {"AC-059", "<h2>A</h2><h1>B</h1>", "<h2> \"A\" is followed by <h1> with nothing between"},
      {"AC-059", "<h2>A</h2><h3>B</h3><p>x</p>", ""},
      {"AC-059", "<h2>A</h2><h3>B</h3><h2>C</h2>",
       "<h3> \"B\" is followed by <h2> with nothing between"},
      {"AC-059", "<h2>A</h2><p>text</p><h2>B</h2>", ""},
      {"AC-059",
       "<h2>A</h2><img src=a><h2>B</h2><table></table><h2>C</h2><iframe></iframe>"
       "<h2>D</h2><input><h2>E</h2><canvas></canvas><h2>F</h2><svg></svg><h2>G</h2>"
       "<object></object><h2>H</h2><video></video><h2>I</h2><p>x</p>",
       ""},
      {"AC-059", "<h2>A</h2><br><hr><!-- note --><h2>B</h2>", h2h2},
      {"AC-059", "<h2>A</h2>Loose text<h2>B</h2>", ""},
      {"AC-059", "<h2>A</h2><!-- c -->after a comment<h2>B</h2>", ""},
      {"AC-059", "<h2>A</h2><script>x()</script>after a script<h2>B</h2>", ""},
      {"AC-059", "<h2>A</h2><script>x()</script><h2>B</h2>", h2h2},
      {"AC-059", "<h2>A</h2><div><span hidden>hidden</span>shown</div><h2>B</h2>", ""},
      {"AC-059", "<h2>A</h2><p aria-hidden=true>hidden</p><h2>B</h2>", h2h2},
      {"AC-059", "<h2>A</h2><p style='display:none'>hidden</p><h2>B</h2>", h2h2},
      {"AC-059", "<h2>A</h2><div></div><h2>B</h2>", h2h2},
      {"AC-059", mount + "<h2>A</h2><div></div><h2>B</h2></body></html>", ""},
      {"AC-059", mount + "<h2>A</h2><br><h2>B</h2></body></html>", h2h2},
      {"AC-059", "<h2><a href=/a>A</a></h2><h2>B</h2><p>x</p>", ""},
      {"AC-059", "<h2>A <button>open</button></h2><h2>B</h2><p>x</p>", ""},
      {"AC-059", "<h2><span role=button>A</span></h2><h2>B</h2><p>x</p>", ""},
      {"AC-059", "<h2>A</h2><h2><a href=/b>B</a></h2><p>x</p>", h2h2},
      {"AC-059", "<details><summary><h2>A</h2></summary><h2>B</h2></details><p>x</p>", ""},
      {"AC-059", "<details open><h2>A</h2><h2>B</h2></details>", h2h2},
      {"AC-059", "<p>x</p><h2>Last</h2>", ""},
      {"AC-059", "<h2>A heading whose text runs past the forty character cut</h2><h2>B</h2>",
       "<h2> \"A heading whose text runs past the forty\" is followed by <h2> with nothing "
       "between"},
      {"AC-059", "<h3>A</h3><h3>B</h3><h2>C</h2><h2>D</h2>",
       "<h3> \"A\" is followed by <h3> with nothing between"},
  });
}

// PE-049, PE-051 and PE-052 apply the same nesting rule to banner, contentinfo and main in turn,
// and PE-056 asks for a main landmark that is visible.
TEST(Landmarks, NestingAndMain) {
  // A <section> is a landmark only when aria-label or aria-labelledby names it, so the same banner
  // passes inside a bare section and is reported inside a named one. An <article> is never an
  // enclosing landmark here. A main inside a closed <details> is not shown and so not reported. A
  // role list is read by its first token in any case, which makes 'BANNER navigation' a banner,
  // and an explicit role overrides the tag, so <main role=navigation> is no main.
  run_cases({
      {"PE-049", "<nav><div role=banner>x</div></nav>", "banner landmark inside another landmark"},
      {"PE-049", "<div role=banner>x</div>", ""},
      {"PE-049", "<form aria-label=F><header>x</header></form>", ""},
      {"PE-049", "<section><div role=banner>x</div></section>", ""},
      {"PE-049", "<section aria-label=S><div role=banner>x</div></section>",
       "banner landmark inside another landmark"},
      {"PE-049", "<p id=n>Name</p><section aria-labelledby=n><div role=banner>x</div></section>",
       "banner landmark inside another landmark"},
      {"PE-051", "<div role=complementary><div role=contentinfo>x</div></div>",
       "contentinfo landmark inside another landmark"},
      {"PE-052", "<aside><main>x</main></aside>", "main landmark inside another landmark"},
      {"PE-052", "<article><main>x</main></article>", ""},
      {"PE-052", "<main><main>x</main></main>", "main landmark inside another landmark"},
      {"PE-052", "<nav><details><summary>s</summary><main>x</main></details></nav>", ""},
      {"PE-049", "<nav><div role='BANNER navigation'>x</div></nav>",
       "banner landmark inside another landmark"},
      {"PE-056", "<main hidden>x</main>", "no main landmark"},
      {"PE-056", "<div role=main>x</div>", ""},
      {"PE-056", "<main role=navigation>x</main>", "no main landmark"},
  });
}

// PE-053, PE-054 and PE-055 count repeated banner, contentinfo and main landmarks, while AC-035
// covers landmark types that may repeat as long as their names differ.
TEST(Landmarks, DuplicatesAndSameNames) {
  // The evidence of all three duplicate checks ends in this same text, because the count is a
  // matter for a person to confirm and not a certain error.
  const std::string note =
      " (judged on the HTML only: a style sheet may hide all but one of them, as sites do with a "
      "desktop and a phone copy) [review]";
  // A header counts as a banner only outside <article> and main content and without role=none, and
  // copies hidden by attribute, aria-hidden or inline style are left out. For AC-035 one unnamed
  // nav beside a named one is enough to tell them apart. Names are compared without regard to
  // case, printed in lower case and cut to forty characters. Unnamed <section> and <form> elements
  // are no landmarks, but an explicit role=region or role=form is. With two unnamed navs and three
  // unnamed regions, only the navs are reported.
  run_cases({
      {"PE-053", "<header>a</header><header>b</header>", "review: 2 banner landmarks" + note},
      {"PE-053", "<header>a</header><article><header>b</header></article>", ""},
      {"PE-055", "<main><main>x</main></main>", "review: 2 main landmarks" + note},
      {"PE-053",
       "<header>a</header><header hidden>b</header><div aria-hidden=true><header>c"
       "</header></div><header style='display:none'>d</header>",
       ""},
      {"PE-053",
       "<div role=main><header>b</header></div><header role=none>c</header>"
       "<div role=banner>d</div>",
       ""},
      {"PE-054", "<footer>a</footer><footer>b</footer><footer>c</footer>",
       "review: 3 contentinfo landmarks" + note},
      {"AC-035", "<nav><a href=/a>A</a></nav><nav><a href=/b>B</a></nav>",
       "2 navigation landmarks with no name to tell them apart"},
      {"AC-035", "<nav aria-label=Main>a</nav><nav>b</nav>", ""},
      {"AC-035",
       "<nav aria-label='Site Menu'>a</nav><div role=navigation aria-label='site menu'>"
       "b</div>",
       "2 navigation landmarks share the name \"site menu\""},
      {"AC-035",
       "<nav aria-label='A navigation name that is longer than forty characters'>a</nav>"
       "<nav aria-label='A navigation name that is longer than forty characters'>b</nav>",
       "2 navigation landmarks share the name \"a navigation name that is longer than fo\""},
      {"AC-035", "<section>a</section><section>b</section><form>c</form><form>d</form>", ""},
      {"AC-035", "<div role=region>a</div><div role=region>b</div>",
       "2 region landmarks with no name to tell them apart"},
      {"AC-035", "<div role=form>a</div><div role=form>b</div>",
       "2 form landmarks with no name to tell them apart"},
      {"AC-035", "<header>a</header><header>b</header><main>x</main><main>y</main>", ""},
      {"AC-035",
       "<nav>a</nav><nav>b</nav><div role=region>c</div><div role=region>d</div>"
       "<div role=region>e</div>",
       "2 navigation landmarks with no name to tell them apart"},
  });
}

// A page passes when it has no links to get past, or when it offers any one of a skip link, a
// visible heading or a main landmark. Links inside <template> do not count as links of the page.
TEST(Bypass, SkipLinksHeadingsOrMain) {
  const std::string bad = "no skip link, heading or main landmark to pass the repeated blocks";
  // A skip link is a fragment that names a place, so "#", "#/x" and "#!/y" do not qualify, nor
  // does a link inside <noscript>. The link passes even when it carries hidden and although the
  // row has no element with the id content. Headings are held to a stricter rule: a hidden one, or
  // one with role=presentation, gives no way past the links.
  run_cases({
      {"PE-032", "<p>No links</p><template><a href=/t>t</a></template>", ""},
      {"PE-032", "<a href=#content>Skip</a><a href=/a>a</a>", ""},
      {"PE-032", "<a href=#content hidden>Skip</a><a href=/a>a</a>", ""},
      {"PE-032", "<a href=#>top</a><a href=#/x>r</a><a href=#!/y>b</a><a href=/a>a</a>", bad},
      {"PE-032", "<a href=/a>a</a><h2 hidden>x</h2>", bad},
      {"PE-032", "<a href=/a>a</a><h2 role=presentation>x</h2>", bad},
      {"PE-032", "<a href=/a>a</a><h2 role=heading>x</h2>", ""},
      {"PE-032", "<a href=/a>a</a><div role=heading>x</div>", ""},
      {"PE-032", "<a href=/a>a</a><main>x</main>", ""},
      {"PE-032", "<a href=/a>a</a><div role='main x'>y</div>", ""},
      {"PE-032", "<a href=/a>a</a><main role=navigation>x</main>", bad},
      {"PE-032", "<noscript><a href=#c>s</a></noscript><a href=/a>a</a>", bad},
  });
}

}  // namespace
}  // namespace zelto::checks::accessibility
