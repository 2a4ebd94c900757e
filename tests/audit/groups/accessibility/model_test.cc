// The ARIA model over small parsed pages: each table a list of cases, the
// element under test marked with id="t" unless the case says otherwise.
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <string>
#include <vector>

#include "audit/groups/accessibility/model.h"
#include "crawl/crawler/html/html.h"

namespace zelto::checks::accessibility {
namespace {

// Parses small pages and compares the ARIA model's answers with tables of expected ones: roles,
// attribute values, names, landmarks, visibility, tab reach and spacing. Page holds the parsed
// document and finds its nodes by id, so it is kept alive for as long as its nodes are in use.
// Where an answer depends on the rest of the page, such as a label or a hidden ancestor, the test
// first builds a Vis over the document and passes it along with the node. Lists are compared as
// one string joined with "|".
struct Page {
  Doc doc;
  // The fragment is placed in a full page, so the parser does not have to supply the html and body
  // around it.
  explicit Page(const std::string& body)
      : doc(crawl::parse_html("<!DOCTYPE html><html><body>" + body + "</body></html>")) {}
  // The id goes in as an XPath variable and so needs no quoting. Where an id occurs twice, the
  // first element is returned.
  Node at(const std::string& id = "t") const {
    auto found = doc.root().xpath("//*[@id=$i]", {{"i", id}});
    // A missing id is recorded as a failure and an empty node returned, because gtest's ASSERT
    // macros cannot be used in a function that returns a value.
    EXPECT_FALSE(found.empty()) << "no element with id " << id;
    return found.empty() ? Node() : found.front();
  }
};

// {"a", "b"} gives "a|b" and an empty list gives "". A leading empty item leaves no trace, as {"",
// "b"} gives just "b".
std::string joined(const std::vector<std::string>& v) {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : "|") + s;
  return out;
}

// Any entry added to or taken from a table changes a size here, so an accidental edit shows up
// even where no other case reads that entry.
TEST(Tables, SizesAndMembersThatReadersRelyOn) {
  EXPECT_EQ(ROLES.size(), 133u);
  EXPECT_EQ(ARIA.size(), 54u);
  EXPECT_EQ(GLOBAL.size(), 21u);
  EXPECT_EQ(ATTR_ROLES.size(), 15u);
  EXPECT_EQ(TOKENS.size(), 20u);
  EXPECT_EQ(REQUIRED_ATTR.size(), 11u);
  EXPECT_EQ(CHILDREN.size(), 12u);
  EXPECT_EQ(PARENTS.size(), 12u);
  EXPECT_EQ(IMPLICIT.size(), 14u);
  EXPECT_EQ(INPUT_ROLE.size(), 14u);
  EXPECT_EQ(NO_ROLE.size(), 25u);
  EXPECT_EQ(BUTTONISH.size(), 15u);
  EXPECT_EQ(ALLOWED_ROLES.size(), 11u);
  EXPECT_EQ(WIDGET.size(), 21u);
  EXPECT_EQ(GENERIC_NO_NAME.size(), 37u);
  EXPECT_EQ(ROLE_NO_NAME.size(), 11u);
  EXPECT_EQ(NAMING.size(), 14u);
  EXPECT_EQ(AUTOFILL.size(), 55u);
  EXPECT_EQ(AUTO_STATE.size(), 14u);
  // The button element allows exactly the shared set, so the two must be changed together.
  EXPECT_EQ(ALLOWED_ROLES.at("button"), BUTTONISH);
  // Deprecated roles stay in ROLES as well: such a role is known, not invalid.
  for (const auto* r : {"directory", "doc-biblioentry", "doc-endnote"}) {
    EXPECT_TRUE(ROLES.count(r) && DEPRECATED.count(r)) << r;
  }
  EXPECT_TRUE(ROLES.count("image") && ROLES.count("text"));
  // Keys are in lower case, so a role has to be lowered before it is looked up.
  EXPECT_FALSE(ROLES.count("Button"));
  // These three are subsets of larger tables. An entry missing from the larger one would be a rule
  // for a key that the model does not otherwise know.
  for (const auto& k : MIN1) EXPECT_TRUE(INTS.count(k)) << k;
  for (const auto& k : CONTACT) EXPECT_TRUE(AUTOFILL.count(k)) << k;
  for (const auto& k : REVIEW_EMPTY) EXPECT_TRUE(CHILDREN.count(k)) << k;
}

TEST(Patterns, ScreenReaderClassesAndHidingStyles) {
  // Refers to the pattern without copying it; both patterns used below are constants that outlive
  // the table.
  struct Case {
    const Regex& re;
    std::string text;
    bool found;
  };
  // SR_ONLY must match a whole class name in its exact case, so "sr-only-focusable" and "SR-ONLY"
  // fail. HIDE_STYLE ignores case and allows spaces around the colon, but the property must start
  // the style or follow a semicolon. Its end is open: "display:nonesuch" matches.
  const std::vector<Case> cases = {
      {SR_ONLY, "sr-only", true},
      {SR_ONLY, "btn visually-hidden big", true},
      {SR_ONLY, "a\tscreen-reader-text", true},
      {SR_ONLY, "x\u00a0assistive-text", true},  // no-break space separates
      {SR_ONLY, "sr-only-focusable", false},
      {SR_ONLY, "not-sr-only", false},
      {SR_ONLY, "SR-ONLY", false},
      {HIDE_STYLE, "display:none", true},
      {HIDE_STYLE, "color:red;display : none", true},
      {HIDE_STYLE, "color:red; VISIBILITY: hidden", true},
      {HIDE_STYLE, "x-display:none", false},
      {HIDE_STYLE, "adisplay:none", false},
      {HIDE_STYLE, "display:nonesuch", true},
      {HIDE_STYLE, "display:block", false},
      {HIDE_STYLE, "visibility:visible", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.re.search(c.text).has_value(), c.found) << c.re.pattern() << " on " << c.text;
  }
}

TEST(WhiteSpace, TheTwentyNineCharacters) {
  // Nine control characters, the space, U+0085, U+00A0, U+1680, the eleven from U+2000 to U+200A,
  // and five more from U+2028 on make 29.
  const std::u32string all =
      U"\t\n\v\f\r\x1c\x1d\x1e\x1f \x85\xa0\u1680\u2000\u2001\u2002"
      U"\u2003\u2004\u2005\u2006\u2007\u2008\u2009\u200a\u2028\u2029"
      U"\u202f\u205f\u3000";
  EXPECT_EQ(all.size(), 29u);
  int count = 0;
  // Walks every code point up to U+10FFFF. A total of 29, together with the loop that finds each
  // listed character, proves that is_ws accepts these and no others.
  for (char32_t cp = 0; cp < 0x110000; ++cp) count += is_ws(cp) ? 1 : 0;
  EXPECT_EQ(count, 29);
  for (char32_t cp : all) EXPECT_TRUE(is_ws(cp)) << static_cast<unsigned>(cp);
  // Zero-width space, byte order mark and Mongolian vowel separator look blank but count as text,
  // so a name made of one of them is not blank.
  EXPECT_FALSE(is_ws(0x200B));
  EXPECT_FALSE(is_ws(0xFEFF));
  EXPECT_FALSE(is_ws(0x180E));
  EXPECT_TRUE(blank("\u00a0\u00a0"));
  // Only the ends are cut: the ideographic space and the control character go, and the space
  // between a and b stays. collapse also reduces inner runs to one space.
  EXPECT_EQ(trim("\u3000 a b\x1c"), "a b");
  EXPECT_EQ(collapse(" a \u2003\n b "), "a b");
  EXPECT_EQ(joined(split_ws("a\u200bb c")), "a\u200bb|c");
}

TEST(Words, NormalisedComparableWords) {
  // Bracketed text is removed with its nesting and leaves no gap, so "ab(c)d" is one word, while
  // an unclosed bracket merely separates. Compatibility characters are unfolded, so the fi
  // ligature and the circled 1 become "fi" and "1". An accent becomes a separate mark that ends
  // the word: "ÉCOLE" gives e and cole, whether the accent was written joined or apart.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Search (opens in new tab)", "search"},
      {"a (b (c) d) e", "a|e"},
      {"x(y", "x|y"},
      {"ab(c)d", "abd"},
      {"snake_case", "snake|case"},
      {"\ufb01le \u2460", "file|1"},
      {"nai\u0308ve Cafe\u0301", "nai|ve|cafe"},
      {"", ""},
      {"?!, ...", ""},
      {"ÉCOLE", "e|cole"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(joined(words(in)), want) << in;
}

TEST(Roles, ExplicitImplicitAndCurrent) {
  // Four readings of one element: roles gives all tokens of the attribute, role_attr the first of
  // them, role_of falls back to the role table of the element, and role_now also takes the
  // surroundings into account.
  struct Case {
    std::string body, roles, attr, of, now;
  };
  // An unknown role is kept as written, and a blank attribute counts as none. The input type
  // ignores case but is not trimmed, so " text" is no textbox. role_of and role_now can differ: a
  // cell in a grid is a gridcell now, the nearest table decides when tables are nested, and a
  // select with size=5 is a listbox to one and a combobox to the other.
  const std::vector<Case> cases = {
      {R"(<div id=t role="Button Link"></div>)", "button|link", "button", "button", "button"},
      {R"(<div id=t role="bogus button"></div>)", "bogus|button", "bogus", "bogus", "bogus"},
      {R"(<div id=t role="   "></div>)", "", "", "", "generic"},
      {R"(<h2 id=t role=tab>x</h2>)", "tab", "tab", "tab", "tab"},
      {R"(<input id=t>)", "", "", "textbox", "textbox"},
      {R"(<input id=t type="">)", "", "", "textbox", "textbox"},
      {R"(<input id=t type=TEXT>)", "", "", "textbox", "textbox"},
      {R"(<input id=t type=" text">)", "", "", "", "generic"},
      {R"(<input id=t type=date>)", "", "", "", "generic"},
      {R"(<a id=t>x</a>)", "", "", "", "generic"},
      {R"(<a id=t href="">x</a>)", "", "", "", "link"},
      {R"(<select id=t multiple></select>)", "", "", "listbox", "listbox"},
      {R"(<select id=t size=5></select>)", "", "", "listbox", "combobox"},
      {R"(<img id=t alt="">)", "", "", "", "presentation"},
      {R"(<img id=t alt=" ">)", "", "", "", "img"},
      {R"(<img id=t>)", "", "", "", "img"},
      {R"(<table role=GRID><tr><td id=t>x</td></tr></table>)", "", "", "cell", "gridcell"},
      {R"(<table role=grid><tr><td><table><tr><td id=t>x</td></tr></table></td></tr></table>)", "",
       "", "cell", "cell"},
      {R"(<div><span id=t>x</span></div>)", "", "", "", "generic"},
      {R"(<table><tr><th id=t scope=row>x</th></tr></table>)", "", "", "columnheader",
       "columnheader"},
      {R"(<table><tbody id=t></tbody></table>)", "", "", "rowgroup", "generic"},
      {R"(<menu id=t></menu>)", "", "", "list", "generic"},
      {R"(<hr id=t>)", "", "", "", "separator"},
      {R"(<ul><li id=t>x</li></ul>)", "", "", "listitem", "listitem"},
  };
  for (const auto& c : cases) {
    Page p(c.body);
    Node e = p.at();
    EXPECT_EQ(joined(roles(e)), c.roles) << c.body;
    EXPECT_EQ(role_attr(e), c.attr) << c.body;
    EXPECT_EQ(role_of(e), c.of) << c.body;
    EXPECT_EQ(role_now(e), c.now) << c.body;
  }
}

// Each expected value is a key of ALLOWED_ROLES, unless it is one of the markers handled in the
// loop below.
TEST(Roles, AllowedRolesByElement) {
  // "-" stands for no restriction.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"(<a id=t href="">x</a>)", "a[href]"},
      {R"(<a id=t>x</a>)", "-"},
      {R"(<h3 id=t>x</h3>)", "h"},
      {R"(<img id=t alt="">)", "img[alt='']"},
      {R"(<img id=t alt=logo>)", "-"},
      {R"(<img id=t>)", "-"},
      {R"(<input id=t type=CHECKBOX>)", "checkbox"},
      {R"(<input id=t type=image>)", "button"},
      {R"(<input id=t type=text>)", "-"},
      {R"(<select id=t></select>)", "{menu}"},
      {R"(<select id=t size=" 1 "></select>)", "{menu}"},
      {R"(<select id=t size=0></select>)", "{}"},
      {R"(<select id=t size=4></select>)", "{}"},
      {R"(<select id=t multiple></select>)", "{}"},
      {R"(<meter id=t></meter>)", "{}"},
      {R"(<progress id=t></progress>)", "{}"},
      {R"(<label id=t>x</label>)", "{}"},
      {R"(<button id=t>x</button>)", "button"},
      {R"(<list id=t></list>)", "list"},
      {R"(<ol id=t></ol>)", "list"},
  };
  for (const auto& [body, want] : cases) {
    Page p(body);
    auto got = allowed_roles(p.at());
    if (want == "-") {
      // No value and an empty set are opposite answers: the first permits every role, the second
      // none.
      EXPECT_FALSE(got.has_value()) << body;
    } else if (want == "{}") {
      // Stops the test before the next line reads through an absent value.
      ASSERT_TRUE(got.has_value()) << body;
      EXPECT_TRUE(got->empty()) << body;
    } else if (want == "{menu}") {
      EXPECT_EQ(got, (Words{"menu"})) << body;
    } else {
      EXPECT_EQ(got, ALLOWED_ROLES.at(want)) << body;
    }
  }
}

TEST(Values, AttributeValueRules) {
  struct Case {
    std::string k, v;
    bool bad;
  };
  // Tokens are compared trimmed and in lower case, and a blank value is accepted. A list attribute
  // such as aria-relevant needs every token valid, while aria-pressed takes a single one.
  // aria-level must be at least 1, so "000" fails, but a number too long for a machine integer
  // passes, so it must not be converted to one. Digits of other scripts count too. Decimals need
  // digits on both sides of the point.
  const std::vector<Case> cases = {
      {"aria-checked", " Mixed ", false},
      {"aria-checked", "yes", true},
      {"aria-expanded", "undefined", false},
      {"aria-pressed", "true false", true},
      {"aria-current", "anything", false},
      {"aria-busy", "   ", false},
      {"aria-hidden", "", false},
      {"aria-relevant", "additions text", false},
      {"aria-relevant", "additions foo", true},
      {"aria-relevant", "text text", false},
      {"aria-level", "0", true},
      {"aria-level", "-3", true},
      {"aria-level", " 3 ", false},
      {"aria-level", "+2", true},
      {"aria-level", "2.0", true},
      {"aria-level", "000", true},
      {"aria-level", "\u0663", false},
      {"aria-level", "\u0660", true},
      {"aria-level", "99999999999999999999999", false},
      {"aria-setsize", "-1", false},
      {"aria-valuenow", "-2.5", false},
      {"aria-valuenow", ".5", true},
      {"aria-valuenow", "5.", true},
      {"aria-valuenow", "1e3", true},
      {"aria-label", "whatever", false},
      {"aria-invalid", "grammar", false},
      {"aria-invalid", "yes", true},
      {"data-x", "zzz", false},
  };
  for (const auto& c : cases) EXPECT_EQ(bad_value(c.k, c.v), c.bad) << c.k << "=" << c.v;
}

TEST(Landmarks, RoleOfEachCandidate) {
  // A header or footer loses its role inside an article or main, including role=main, but an
  // explicit role holds anywhere. An aside in a section, a section and a form need an accessible
  // name: a blank title, a reference to a missing id or a form's name attribute does not give one.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"(<header id=t>x</header>)", "banner"},
      {R"(<article><header id=t>x</header></article>)", ""},
      {R"(<div role=main><header id=t>x</header></div>)", ""},
      {R"(<article><header id=t role=banner>x</header></article>)", "banner"},
      {R"(<nav id=t role=none>x</nav>)", ""},
      {R"(<div id=t role="Navigation menu">x</div>)", "navigation"},
      {R"(<main><aside id=t>x</aside></main>)", "complementary"},
      {R"(<section><aside id=t>x</aside></section>)", ""},
      {R"(<section><aside id=t title=" ">x</aside></section>)", ""},
      {R"(<section><aside id=t title=Related>x</aside></section>)", "complementary"},
      {R"(<section id=t aria-labelledby="nope">x</section>)", ""},
      {R"(<section id=t aria-label="News">x</section>)", "region"},
      {R"(<h2 id=h>News</h2><section id=t aria-labelledby=h>x</section>)", "region"},
      {R"(<form id=t name=f></form>)", ""},
      {R"(<form id=t title=Search></form>)", "form"},
      {R"(<search id=t></search>)", "search"},
      {R"(<footer id=t>x</footer>)", "contentinfo"},
      {R"(<main><footer id=t>x</footer></main>)", ""},
  };
  for (const auto& [body, want] : cases) {
    Page p(body);
    // The index resolves aria-labelledby, on which the role of a section depends.
    Vis V(p.doc);
    EXPECT_EQ(landmark_role(p.at(), V), want) << body;
  }
}

TEST(Landmarks, QueryGivesEachElementOnceInDocumentOrder) {
  // The first nav matches by tag and by role yet must come once. The div with role=x and the
  // footer in an article come back as well: the query gathers candidates, and landmark_role
  // decides which of them are landmarks.
  Page p(R"(<nav id=a role=navigation></nav><div id=b role=x><header id=c></header></div>)"
         R"(<article><footer id=d></footer></article>)");
  std::vector<std::string> ids;
  for (Node e : p.doc.root().xpath(LANDMARK_XP)) ids.push_back(e.get("id"));
  EXPECT_EQ(joined(ids), "a|b|c|d");
}

TEST(Names, AccessibleNameAndVisibleText) {
  struct Case {
    std::string body, name;
  };
  // References win over aria-label, then come labels or content, then title, then placeholder. An
  // id named twice is read twice, giving "A A". A hidden element that is referenced directly is
  // still read, without its script, but a hidden part inside a visible one is left out. References
  // are not followed a second time, so a button that points at an element which itself points at b
  // gets "A". An element boundary adds a space, as in "Sa ve"; a script, style or comment does
  // not.
  const std::vector<Case> cases = {
      {R"(<a id=t href=/><img alt=" Home "></a>)", "Home"},
      {R"(<a id=t href=/><span aria-label="Go">text</span></a>)", "Go"},
      {R"(<a id=t href=/ aria-label="  two   spaces ">x</a>)", "two   spaces"},
      {R"(<a id=t href=/ title="  t  t ">x<img alt=""></a>)", "x"},
      {R"(<a id=t href=/ title="Own"><img alt="" title="img title"></a>)", "Own"},
      {R"(<a id=t href=/><img title="From title"></a>)", "From title"},
      {R"(<input id=t type=submit>)", "submit"},
      {R"(<input id=t type=SUBMIT>)", "submit"},
      {R"(<input id=t type=reset value=" ">)", ""},
      {R"(<input id=t type=submit value=" " title="T" placeholder="P">)", "T"},
      {R"(<input id=t type=submit value="" placeholder="P">)", "P"},
      {R"(<input id=t type=button>)", ""},
      {R"(<label>Your name <input id=t></label>)", "Your name"},
      {R"(<label>Pick <select id=t><option>One</option></select> now</label>)", "Pick now"},
      {R"(<label for=t>Email</label><label for=t>address <input id=t></label>)", "Email address"},
      {R"(<label for=t>Count</label><div id=t></div>)", ""},
      {R"(<label for=t>Hidden</label><input id=t type=HIDDEN>)", ""},
      {R"(<span id=a>A</span><button id=t aria-labelledby="a a">x</button>)", "A A"},
      {R"(<button id=t aria-labelledby="none" aria-label="L">x</button>)", "L"},
      {R"(<div id=a hidden>Gone <span>too</span><script>no</script></div>)"
       R"(<button id=t aria-labelledby=a>x</button>)",
       "Gone too"},
      {R"(<div id=a>See <span aria-hidden=true>not</span>this</div>)"
       R"(<button id=t aria-labelledby=a>x</button>)",
       "See this"},
      {R"(<button id=t>Save <span hidden>now</span>file</button>)", "Save file"},
      {R"(<button id=t>Menu<span class="sr-only"> open</span></button>)", "Menu open"},
      {R"(<button id=t>&nbsp;&nbsp;</button>)", ""},
      {R"(<button id=t><svg><title>Close</title><text>X</text></svg></button>)", "Close"},
      {R"(<button id=t><svg><title> </title><text>X</text></svg></button>)", "X"},
      {R"(<button id=t>a<script>x</script>b<style>y</style>c</button>)", "abc"},
      {R"(<button id=t>a<!-- c -->b</button>)", "ab"},
      {R"(<button id=t>Sa<b>ve</b></button>)", "Sa ve"},
      {R"(<span id=b>B</span><span id=a aria-labelledby=b>A</span>)"
       R"(<button id=t aria-labelledby=a>x</button>)",
       "A"},
      {R"(<button id=t aria-labelledby=t aria-label="Self">x</button>)", "Self"},
      {R"(<a id=t href=/><span aria-labelledby=b></span>Text</a><span id=b>Ref</span>)",
       "Ref Text"},
      {R"(<textarea id=t placeholder=" P "></textarea>)", "P"},
      {R"(<div id=t><noscript>n</noscript><template>t</template>ok</div>)", "ok"},
  };
  for (const auto& c : cases) {
    Page p(c.body);
    // Built anew for each case, because labels and ids belong to one document.
    Vis V(p.doc);
    EXPECT_EQ(name(p.at(), V), c.name) << c.body;
  }
}

TEST(Names, VisibleTextModeAndNoContentName) {
  Page p(R"(<a id=a href=/><span aria-label="Go">text</span><i class=sr-only>skip</i>)"
         R"(<input type=submit value=Send><svg><title>T</title></svg><img alt=Pic></a>)"
         R"(<button id=b title=Tip>Words</button><button id=c>Words</button>)");
  Vis V(p.doc);
  // Without labels, content keeps what is seen: the span's text instead of its label, the submit
  // value and the svg title. The screen-reader text and the image's alt drop out.
  EXPECT_EQ(content(p.at("a"), V, false), "text Send T");
  // With the last argument false, name ignores the content, so the title is all that can name this
  // button, and the next one has no name.
  EXPECT_EQ(name(p.at("b"), V, false), "Tip");
  EXPECT_EQ(name(p.at("c"), V, false), "");
}

TEST(Names, DeepNestingUsesNoCallStack) {
  // Built through libxml2 itself: its HTML parser caps the depth it keeps.
  Page p("<button id=t></button><div id=h aria-hidden=true></div>");
  // Each new span becomes the parent of the next, and the text goes into the last one. A walk that
  // called itself per level would need 100,000 stack frames here.
  auto chain = [](Node top) {
    xmlNode* at = top.raw();
    for (int i = 0; i < 100000; ++i) at = xmlNewChild(at, nullptr, BAD_CAST "span", nullptr);
    xmlNodeAddContent(at, BAD_CAST "deep");
    return Node(at);
  };
  chain(p.at("t"));
  Node bottom = chain(p.at("h"));
  // Comes after both chains are attached, since the index takes in the tree as it stands when
  // built.
  Vis V(p.doc);
  EXPECT_EQ(name(p.at("t"), V), "deep");
  EXPECT_EQ(content(p.at("t"), V, false), "deep");
  EXPECT_TRUE(V.in_hid(bottom));
  // The 100,000 spans and the div above them: the set holds every hidden element, not just the top
  // one, so a look-up need not climb the tree.
  EXPECT_EQ(V.hid.size(), 100001u);
}

TEST(Names, LinksNeverClosedEachNestedInTheOneBefore) {
  // The parser leaves each unclosed link open, so every later link (and the
  // hidden, labelled and titled parts among them) is inside it.
  Page p(
      R"(<span id=g hidden>gone</span><button id=t aria-labelledby="l2 g">x</button>)"
      R"(<span><a id=l0 href=/0>u0 <span><a id=l1 href=/1 aria-label="One">u1 )"
      R"(<span><a id=l2 href=/2><b title="Bold"> </b><em title="Tip">w</em><span hidden>gone</span>u2 )"
      R"(<span><a id=l3 href=/3>u3 <i class=sr-only>more</i>)");
  // Checks the premise: a span lies between l2 and l3, so the grandparent is l2. If the parser
  // closed the links, the cases below would test nothing nested.
  ASSERT_EQ(p.at("l3").parent().parent(), p.at("l2"));
  struct Case {
    std::string id, name, seen;  // name(), and content() without labels
  };
  // For l2 the blank b is named by its title, the em by its text in spite of its title, the hidden
  // span is skipped, and l3 adds "u3 more". l1 stops at its own label, and l0 takes that label in
  // place of everything inside l1. The button reads l2 and then the hidden span, which it
  // references directly.
  const std::vector<Case> cases = {
      {"l3", "u3 more", "u3"},
      {"l2", "Bold w u2 u3 more", "w u2 u3"},
      {"l1", "One", "u1 w u2 u3"},
      {"l0", "u0 One", "u0 u1 w u2 u3"},
      {"t", "Bold w u2 u3 more gone", "x"},
  };
  // One index answers all the questions, from the innermost link outwards and then the other way
  // round, so an answer must not depend on what was asked before it.
  for (bool inner_first : {true, false}) {
    Vis V(p.doc);
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[inner_first ? i : cases.size() - 1 - i];
      EXPECT_EQ(name(p.at(c.id), V), c.name) << c.id;
      EXPECT_EQ(content(p.at(c.id), V, false), c.seen) << c.id;
    }
  }
}

TEST(Names, ManyLinksNeverClosedPastTheParsersDepth) {
  // Deeper than the parser nests, later links stand beside the last one it
  // nested; each link's name is every word inside it either way.
  std::string body;
  // None of the 400 spans and links is closed, so each new pair goes inside the last for as long
  // as the parser keeps nesting.
  for (int i = 0; i < 400; ++i) {
    body += "<span><a href=/" + std::to_string(i) + ">u" + std::to_string(i) + " ";
  }
  Page p(body);
  Vis V(p.doc);
  auto links = p.doc.root().xpath("//a[@href]");
  ASSERT_EQ(links.size(), 400u);
  // The first links are nested and the last two are not, which shows that the page really crosses
  // the parser's depth limit.
  EXPECT_EQ(links[1].parent().parent(), links[0]);
  EXPECT_NE(links[399].parent().parent(), links[398]);
  // Counts down from 399 to 0. The test comes before the decrement, so the unsigned index is not
  // used after it wraps.
  for (std::size_t i = links.size(); i-- > 0;) {
    std::string words;
    // Builds the expected name from the text nodes alone, with a space after each, and collapse
    // removes the doubled spaces.
    for (const auto& t : links[i].texts()) words += t + " ";
    EXPECT_EQ(name(links[i], V), collapse(words)) << i;
  }
  // Four words of three characters each, counting the space, make the twelve compared.
  EXPECT_EQ(name(links[0], V).substr(0, 12), "u0 u1 u2 u3 ");
}

TEST(Visibility, SetsAndMaps) {
  Page p(
      R"(<div id=h1 aria-hidden=true><p id=h2 aria-hidden=false>x</p></div>)"
      R"(<div id=h3 aria-hidden=" TRUE "></div><div id=n1 aria-hidden=1></div>)"
      R"(<div id=n2 aria-hidden=""></div>)"
      R"(<div id=g1 hidden=until-found><i id=g2></i></div><div id=g3 hidden=false></div>)"
      R"(<div id=g4 inert></div><dialog id=g5><b id=g6></b></dialog>)"
      R"(<dialog id=n3 open></dialog><dialog id=h4 open aria-hidden=true></dialog>)"
      R"(<details id=n4><summary id=n5>s</summary>text<p id=g7><b id=g8></b></p>)"
      R"(<summary id=g9>2nd</summary></details>)"
      R"(<details id=n6 open><p id=n7>x</p></details><details><p id=g10>x</p></details>)"
      R"(<div id=g11 style="display:none"></div><div id=g12 style="color:red; VISIBILITY: hidden"></div>)"
      R"(<div id=n8 style="x-display:none"></div>)"
      R"(<template id=d1><label for=f id=inside>x</label></template><noscript id=d2><p id=d3></p></noscript>)"
      R"(<div hidden><label for=f id=lab1>x</label></div><label for=f id=lab2>y</label>)"
      R"(<i id=dup></i><b id=dup></b><u id=""></u>)"
      R"(<ul id=o1 aria-owns="a  b"></ul><ul id=o2 aria-owns=b></ul>)"
      R"(<input id=n9 type=hidden><script id=n10></script>)");
  Vis V(p.doc);
  // The three sets lie one inside the other: whatever is dead is also gone, and whatever is gone
  // is also hidden. Each group of ids below adds one more true.
  auto check = [&](const char* id, bool hid, bool gone, bool dead) {
    Node e = p.at(id);
    EXPECT_EQ(V.in_hid(e), hid) << id;
    EXPECT_EQ(V.in_gone(e), gone) << id;
    EXPECT_EQ(V.in_dead(e), dead) << id;
  };
  // aria-hidden=true, trimmed and in any case, hides the element and all within it; a child cannot
  // undo this with aria-hidden=false. Such elements remain in the rendered page, so they are not
  // gone.
  for (const char* id : {"h1", "h2", "h3", "h4"}) check(id, true, false, false);
  // aria-hidden with "1" or an empty value hides nothing. A closed details still shows itself and
  // its first summary, and a hidden input or a script is in none of the sets.
  for (const char* id : {"n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8", "n9", "n10"}) {
    check(id, false, false, false);
  }
  // Any value of hidden counts, even "false", as do inert, a closed dialog and an inline hiding
  // style. In a closed details everything but the first summary is gone, including a second
  // summary.
  for (const char* id :
       {"g1", "g2", "g3", "g4", "g5", "g6", "g7", "g8", "g9", "g10", "g11", "g12"}) {
    check(id, true, true, false);
  }
  for (const char* id : {"d1", "d2"}) check(id, true, true, true);
  // A noscript holds its content as text, as a browser with scripts on
  // reads it: the paragraph written there is no element of the page.
  EXPECT_TRUE(p.doc.root().xpath("//*[@id='d3']").empty());
  // Ids and labels in a template are not indexed, whereas those in a hidden div are: it can still
  // be referenced. That leaves two labels for f, the hidden one first.
  EXPECT_EQ(V.ids.count("inside"), 0u);
  EXPECT_EQ(V.id("lab1").get("id"), "lab1");
  ASSERT_EQ(V.labels.at("f").size(), 2u);
  EXPECT_EQ(V.labels.at("f")[0].get("id"), "lab1");
  // The first element with a repeated id wins, and an empty id is not stored.
  EXPECT_EQ(V.id("dup").tag(), "i");
  EXPECT_EQ(V.ids.count(""), 0u);
  EXPECT_EQ(V.owner.at("a").get("id"), "o1");
  // Both lists claim b. The first one in the document keeps it, so an element has one owner.
  EXPECT_EQ(V.owner.at("b").get("id"), "o1");

  // libxml2 puts markup after a complete page into a second top element
  // beside the first: it counts like the rest.
  Doc late = crawl::parse_html(
      "<!DOCTYPE html>\n<html><body><p>x</p></body></html>\n<div id=late hidden><i "
      "id=under></i></div>");
  Vis L(late);
  // The late div is not below the root node, so an index that walked down from the root would miss
  // it. The query that starts with // begins at the document and finds it.
  ASSERT_TRUE(late.root().xpath("./descendant::*[@id='late']").empty());
  for (const char* id : {"late", "under"}) {
    auto found = late.root().xpath("//*[@id=$i]", {{"i", id}});
    ASSERT_EQ(found.size(), 1u) << id;
    EXPECT_TRUE(L.in_gone(found.front())) << id;
    EXPECT_TRUE(L.ids.count(id)) << id;
  }

  Page plain("<p>nothing</p>");
  Vis W(plain.doc);
  // The index stores what is hidden and nothing else, so an ordinary page leaves all three sets
  // empty.
  EXPECT_TRUE(W.hid.empty() && W.gone.empty() && W.dead.empty());
}

TEST(Keyboard, TabReachability) {
  // A tabindex is trimmed, and a leading minus takes the element out, even for -0. "+1" and "1.5"
  // do not count as a tabindex, and a word on a link leaves the link as it was. disabled wins over
  // tabindex and reaches through a fieldset into its legend. A details takes focus itself when it
  // has no summary at any depth. aria-hidden does not remove an element from the tab order, but
  // hidden does.
  const std::vector<std::pair<std::string, bool>> cases = {
      {R"(<button id=t tabindex=" -1 ">x</button>)", false},
      {R"(<a id=t href=/ tabindex=-0>x</a>)", false},
      {R"(<div id=t tabindex=0></div>)", true},
      {R"(<div id=t tabindex=5></div>)", true},
      {R"(<div id=t tabindex=+1></div>)", false},
      {R"(<div id=t tabindex=1.5></div>)", false},
      {R"(<a id=t href=/ tabindex=word>x</a>)", true},
      {R"(<button id=t disabled tabindex=0>x</button>)", false},
      {R"(<button id=t>x</button>)", true},
      {R"(<input id=t type=HIDDEN>)", false},
      {R"(<input id=t type=" hidden">)", true},
      {R"(<fieldset disabled><legend><input id=t></legend></fieldset>)", false},
      {R"(<fieldset><input id=t></fieldset>)", true},
      {R"(<a id=t>x</a>)", false},
      {R"(<a id=t href="">x</a>)", true},
      {R"(<map><area id=t href=/></map>)", true},
      {R"(<details open><summary>a</summary><summary id=t>b</summary></details>)", true},
      {R"(<details><summary>a</summary><summary id=t>b</summary></details>)", false},
      {R"(<div><summary id=t>b</summary></div>)", false},
      {R"(<details id=t><p>x</p></details>)", true},
      {R"(<details id=t><div><summary>deep</summary></div></details>)", false},
      {R"(<div id=t contenteditable=TRUE></div>)", true},
      {R"(<div id=t contenteditable=plaintext-only></div>)", true},
      {R"(<div id=t contenteditable="  "></div>)", true},
      {R"(<div id=t contenteditable=""></div>)", false},
      {R"(<div id=t contenteditable=false></div>)", false},
      {R"(<div id=t></div>)", false},
      {R"(<div hidden><button id=t>x</button></div>)", false},
      {R"(<div aria-hidden=true><button id=t>x</button></div>)", true},
  };
  for (const auto& [body, want] : cases) {
    Page p(body);
    Vis V(p.doc);
    EXPECT_EQ(tabbable(p.at(), &V), want) << body;
  }
  Page p(R"(<div hidden><button id=t>x</button></div>)");
  EXPECT_TRUE(tabbable(p.at()));  // without an index the hiding is not known
}

TEST(Keyboard, SpacingInEm) {
  struct Case {
    std::string prop, v;
    std::optional<double> em;
  };
  // Sixteen pixels make one em, so 2px is 0.125 and -1px is -0.0625; a rem counts as an em. A bare
  // number is a multiple for line-height, but for the other two just 0 is accepted. Normal is 1.2
  // for line-height and 0 for the rest. No value means that the size cannot be told, as with
  // inherit or calc.
  const std::vector<Case> cases = {
      {"line-height", " NORMAL ", 1.2},
      {"letter-spacing", "normal", 0.0},
      {"word-spacing", "Normal", 0.0},
      {"line-height", "1.5", 1.5},
      {"letter-spacing", "1.5", std::nullopt},
      {"word-spacing", "0", 0.0},
      {"letter-spacing", "2px", 0.125},
      {"line-height", "150%", 1.5},
      {"word-spacing", ".16em", 0.16},
      {"letter-spacing", "0.12 EM", 0.12},
      {"letter-spacing", "1rem", 1.0},
      {"letter-spacing", "-1px", -0.0625},
      {"letter-spacing", "12pt", std::nullopt},
      {"letter-spacing", "inherit", std::nullopt},
      {"letter-spacing", "calc(1px + 1em)", std::nullopt},
      {"letter-spacing", "+1px", std::nullopt},
      {"letter-spacing", "1e2px", std::nullopt},
      {"letter-spacing", "1.em", std::nullopt},
      {"line-height", "\u0661.\u0665", 1.5},
  };
  for (const auto& c : cases) {
    auto got = spacing_em(c.prop, c.v);
    // Both sides must agree on having a value, so the comparison below can read through both.
    ASSERT_EQ(got.has_value(), c.em.has_value()) << c.prop << ": " << c.v;
    if (got) {
      EXPECT_DOUBLE_EQ(*got, *c.em) << c.prop << ": " << c.v;
    }
  }
}

}  // namespace
}  // namespace zelto::checks::accessibility
