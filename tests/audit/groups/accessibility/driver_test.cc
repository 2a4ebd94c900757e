// The accessibility group over stored crawls: its 78 ids, the counted rows,
// the document choice, the per-page caches and pre-filter, and the axe-core
// merge on `rendered` rows as the render step stores them.
#include <gtest/gtest.h>

#include "audit/groups/accessibility/driver.h"
#include "core/files.h"
#include "crawl/crawler/html/html.h"
#include "rendered_rows.h"
#include "stored_crawl.h"

// Builds small stored crawls, runs the accessibility group over them and compares the resolved
// findings with exact evidence strings. The registry, counting and merge tests mostly go through
// the group's own run, while the cache, selector and pre-filter tests make a Driver on the crawl
// and call its parts directly. The order of calls matters: pages are added first, save writes the
// run, rendered rows are added to that saved run, and then the Crawl is opened on it. Tests share
// just the constants and helpers at the top, so each one starts from its own crawl.
extern "C" const zelto::checks::Group* zelto_check_group();

namespace zelto::checks::accessibility {
namespace {

using zelto::testing::add_rendered;
using zelto::testing::axe_audit;
using zelto::testing::RenderedRow;
using zelto::testing::StoredCrawl;
using zelto::testing::StoredPage;

namespace fs = std::filesystem;

// Stored pages and finding look-ups both build their URL from this origin plus a path, so the two
// strings must be put together the same way to match.
const std::string O = "https://s.test";

// Gives each fragment the same doctype, language and title, so that pages in one crawl differ just
// in their body.
std::string page(const std::string& body) {
  return "<!DOCTYPE html><html lang=en><head><title>t</title></head><body>" + body +
         "</body></html>";
}

// Keeps the order in which run returned the ids, so comparing with ORDER tests the sequence as
// well as the membership.
std::vector<std::string> keys(const Results& r) {
  std::vector<std::string> out;
  for (const auto& [id, o] : r) out.push_back(id);
  return out;
}

// Callers sort this list or put it in a set before comparing, so no test depends on the order of
// the EXPECT table.
std::vector<std::string> expect_keys() {
  std::vector<std::string> out;
  for (const auto& [id, phrase] : zelto_check_group()->EXPECT) out.push_back(id);
  return out;
}

// Resolves every outcome into a Final under its id. The map sorts by id and so loses the order of
// run; a test of that order has to read the Results itself.
std::map<std::string, Final> judge(Crawl& c) {
  std::map<std::string, Final> out;
  for (const auto& [id, o] : zelto_check_group()->run(c)) out[id] = resolve(o);
  return out;
}

// Returns the evidence of the first finding on the URL. An empty string means there is no finding
// there, which is equally true of a URL that was not stored, so a test that expects a pass must
// spell the URL right.
std::string finding(const Final& f, const std::string& url) {
  for (const auto& x : f.findings) {
    // A finding that carries its own severity shows it in brackets: evidence "x" with severity
    // "review" gives "x [review]", and without one just "x". Expected strings therefore check the
    // severity too.
    if (x.url == url) return x.evidence + (x.severity ? " [" + *x.severity + "]" : "");
  }
  return "";
}

// The order in which run registers the ids.
const std::vector<std::string> ORDER = {
    "AC-001", "AC-002", "AC-005", "AC-007", "AC-008", "AC-029", "AC-031", "AC-015", "AC-013",
    "AC-046", "AC-017", "AC-018", "AC-020", "PE-030", "AC-021", "AC-023", "AC-024", "AC-025",
    "AC-026", "AC-027", "AC-030", "AC-032", "AC-034", "AC-035", "AC-036", "PE-057", "AC-037",
    "AC-039", "AC-045", "AC-041", "AC-028", "AC-003", "AC-044", "AC-047", "AC-048", "AC-049",
    "AC-056", "AC-064", "PE-033", "PE-034", "PE-035", "PE-036", "PE-037", "PE-038", "PE-064",
    "PE-040", "PE-042", "PE-043", "PE-045", "PE-046", "PE-047", "PE-048", "PE-049", "PE-051",
    "PE-052", "PE-053", "PE-054", "PE-055", "PE-056", "PE-058", "PE-061", "PE-062", "PE-063",
    "AC-004", "AC-006", "AC-014", "AC-009", "AC-010", "AC-011", "AC-016", "AC-058", "AC-059",
    "AC-066", "HT-027", "PE-032", "PE-039", "PE-044", "PE-059"};

// Ties the group's tables together by count and membership. Adding or removing a check means
// changing the totals here as well as ORDER above.
TEST(Registry, TablesAndRunKeysAgree) {
  const auto& g = *zelto_check_group();
  ASSERT_EQ(g.EXPECT.size(), 78u);
  ASSERT_EQ(g.SEVERITY.size(), 12u);
  const auto listed = expect_keys();
  std::set<std::string> ids(listed.begin(), listed.end());
  // A set as large as the list shows that no id is listed twice.
  EXPECT_EQ(ids.size(), 78u);
  // A level given for an id outside EXPECT would belong to no check, so each key is looked up, and
  // "review" is the one level this table may hold.
  for (const auto& [id, level] : g.SEVERITY) {
    EXPECT_TRUE(ids.count(id)) << id;
    EXPECT_EQ(level, "review") << id;
  }
  // Counts ids by their two-letter prefix. 46 + 31 + 1 makes 78, so the three families cover the
  // whole table and a fourth prefix would upset the sum.
  std::map<std::string, int> family;
  for (const auto& id : ids) ++family[id.substr(0, 2)];
  EXPECT_EQ(family["AC"], 46);
  EXPECT_EQ(family["PE"], 31);
  EXPECT_EQ(family["HT"], 1);
  // Every check that is merged with an axe-core rule must itself be an id of the group.
  for (const auto& [id, rule] : MERGED) EXPECT_TRUE(ids.count(id)) << id;
}

// Four rounds, with and without a page and with and without deferral, must give the same ids in
// the same order. A crawl with no HTML still answers for each id.
TEST(Registry, EveryIdAnsweredInOrderWithAndWithoutHtml) {
  for (bool with_html : {false, true}) {
    for (bool deferred : {false, true}) {
      StoredCrawl s(O + "/");
      // The link has no text, which gives AC-001 the single finding that the deferred round looks
      // for at its end.
      if (with_html) s.page({.url = O + "/", .html = page("<a href=/x></a>")});
      s.save();
      Crawl c(s.run);
      // Has to be set before run, which then leaves the per-page checks pending for the page pass
      // below.
      c.deferred = deferred;
      Results r = zelto_check_group()->run(c);
      EXPECT_EQ(keys(r), ORDER) << with_html << deferred;
      // ORDER is written by hand, so it could agree with run and still differ from the table; the
      // sorted comparison with EXPECT closes that gap.
      auto sorted_keys = keys(r);
      auto listed = expect_keys();
      std::sort(sorted_keys.begin(), sorted_keys.end());
      std::sort(listed.begin(), listed.end());
      EXPECT_EQ(sorted_keys, listed);
      // The two ids must resolve to equal results in all four rounds. Both pointers are tested
      // first, because find's result is dereferenced on the next line. In the deferred rounds this
      // comes before the page has been visited.
      const Outcome* a = find(r, "AC-020");
      const Outcome* b = find(r, "PE-030");
      ASSERT_TRUE(a && b);
      EXPECT_EQ(resolve(*a), resolve(*b));
      if (deferred && with_html) {
        // The page pass: every pending check visits the page.
        for (auto& v : c.pending) v->page(c, O + "/");
        // Comes after the last visitor, since drop empties the crawl's cache for the page. The
        // findings already gathered outlive it, as the AC-001 look-up below shows.
        c.drop(O + "/");
        // get_if gives null when the outcome holds another alternative, and also when find itself
        // returned null, so a lost id and an outcome that is not pending both fail at the
        // assertion.
        auto* pa = std::get_if<std::shared_ptr<Pending>>(find(r, "AC-018"));
        ASSERT_TRUE(pa != nullptr);
        EXPECT_EQ(resolve(*find(r, "AC-001")).findings.size(), 1u);
      }
    }
  }
}

// One table drives one crawl: each case names the page, the check and the evidence, so one page
// can serve several checks.
TEST(Counting, NamelessElementsOnXPathAndRoleSelectors) {
  StoredCrawl s(O + "/");
  struct Case {
    std::string path, body, id, evidence;
  };
  // On /links three links count: the empty one, the one whose image has an empty alt and the one
  // holding a space. The link under aria-hidden and the one in the template are left out. On
  // /selects an option's text does not name its select, but an enclosing label does. On /roles the
  // first role token is compared without regard to case, so 'TreeItem Button' is a treeitem.
  const std::vector<Case> cases = {
      {"/links",
       "<a href=/a></a><a href=/b><img alt=''></a><a href=/ok>Fine</a><a href=/c> </a>"
       "<div aria-hidden=true><a href=/h></a></div><template><a href=/t></a></template>",
       "AC-001", "3 links without discernible text, first <a>"},
      {"/buttons", "<button><svg></svg></button><div hidden><button></button></div>", "AC-018",
       "1 buttons without discernible text, first <button>"},
      {"/no-buttons", "<p>Nothing to press</p>", "AC-018", ""},
      {"/inputs",
       "<input type=SUBMIT value=' '><input type=reset><input type=button>"
       "<input type=submit value=Go>",
       "AC-023", "2 input buttons without text, first <input>"},
      {"/selects", "<select><option>a</option></select><label>Pick <select></select></label>",
       "AC-026", "1 select elements without an accessible name, first <select>"},
      {"/summary",
       "<details><summary></summary>x</details><details><summary>Ok</summary></details>", "AC-048",
       "1 summary elements without text, first <summary>"},
      {"/roles",
       "<div role='TreeItem Button'></div><li role=treeitem>Named</li>"
       "<span role=tooltip title=Tip></span><span role=tooltip></span>",
       "AC-031", "1 treeitem elements without an accessible name, first <div>"},
      {"/roles", "", "AC-015", "1 tooltip elements without an accessible name, first <span>"},
  };
  // The first case on a path stores its page. Later cases on that path just read the result, so
  // their body is left empty and is not stored.
  std::set<std::string> added;
  for (const auto& c : cases) {
    if (added.insert(c.path).second) s.page({.url = O + c.path, .html = page(c.body)});
  }
  s.save();
  Crawl c(s.run);
  auto j = judge(c);
  for (const auto& k : cases) EXPECT_EQ(finding(j.at(k.id), O + k.path), k.evidence) << k.id;
  // Eight cases on seven distinct paths, as /roles is used twice.
  EXPECT_EQ(j.at("AC-018").judged, 7);  // pages without a button are judged, not skipped
}

// A page longer than the part the checks parse (its first 2 MiB): the
// link the cut falls in has its text past the cut, so the parsed part
// shows it empty. It is not judged; an empty link before the cut still is.
TEST(Counting, TheElementTheReadingLimitCutsIsNotJudged) {
  // 2 shifted left by 20 is 2,097,152 bytes. It has to agree with the limit the reading code uses,
  // or the link below would no longer sit on the cut.
  const std::size_t limit = 2u << 20;
  const std::string open = "<!DOCTYPE html><html lang=en><body><p>";
  const std::string cut_link = "</p><a href=/far>";
  for (bool empty_before : {false, true}) {
    StoredCrawl s(O + "/");
    std::string start = open + (empty_before ? "<a href=/e></a>" : "");
    // The filler takes what is left after the start and the link tag, so the ">" of <a href=/far>
    // is the last byte inside the limit. With the extra empty link the start is 15 bytes longer
    // and the filler 15 shorter.
    std::string big = start + std::string(limit - start.size() - cut_link.size(), 'x') + cut_link;
    ASSERT_EQ(big.size(), limit);
    big += "Read the far page</a></body></html>";
    s.page({.url = O + "/big", .html = big});
    s.save();
    Crawl c(s.run);
    // If the cut link were judged, the first round would report one link instead of none and the
    // second two instead of one.
    EXPECT_EQ(finding(judge(c).at("AC-001"), O + "/big"),
              empty_before ? "1 links without discernible text, first <a>" : "")
        << empty_before;
  }
}

// All four pages store the same nameless link as raw HTML. Just /fixed has a rendered body in a
// good state, so it alone is judged on the named link; a row without a body, a row in state
// "error" and no row at all leave the raw HTML to decide.
TEST(Counting, RenderedDocumentWinsWhereItParses) {
  StoredCrawl s(O + "/");
  const std::string broken = page("<a href=/x></a>");
  for (const char* p : {"/fixed", "/no-body", "/failed", "/raw"}) {
    s.page({.url = O + p, .html = broken});
  }
  s.save();
  add_rendered(s.run, {{.url = O + "/fixed", .body = page("<a href=/x>Named now</a>")},
                       {.url = O + "/no-body"},
                       {.url = O + "/failed", .state = "error", .body = page("<a href=/x>N</a>")}});
  Crawl c(s.run);
  auto j = judge(c);
  const Final& f = j.at("AC-001");
  EXPECT_EQ(finding(f, O + "/fixed"), "");
  for (const char* p : {"/no-body", "/failed", "/raw"}) EXPECT_NE(finding(f, O + p), "") << p;
}

// The two pages differ in having a main landmark and a heading, yet every check must count both as
// judged: a page without the elements a check looks for is a pass, not a gap.
TEST(Rows, EveryRowJudgesEveryPage) {
  StoredCrawl s(O + "/");
  s.page({.url = O + "/", .html = page("<main><h1>x</h1></main>")});
  s.page({.url = O + "/b", .html = page("<p>y</p>")});
  s.save();
  Crawl c(s.run);
  auto j = judge(c);
  for (const auto& [id, f] : j) {
    EXPECT_EQ(f.judged, 2) << id;
    EXPECT_EQ(f.not_checkable, 0) << id;
    // All checks state the same needs, the Driver's own, so a check that asked for other data
    // would fail here.
    EXPECT_EQ(f.needs, Driver::NEEDS) << id;
  }
}

// A permalink a style sheet hides and names with ::before, as one theme
// writes them: the raw HTML shows an empty link, which LI-004 flags; on an
// audited rendered page the browser's count of the links it showed without
// a name decides (the render tests hold what the browser counts).
TEST(ShownLinks, TheBrowsersCountDecidesOnAuditedPages) {
  StoredCrawl s(O + "/");
  // Both h2 links are empty in the markup; their sign exists just in the style sheet. The same
  // text is stored as raw and as rendered body, so any difference between the four pages comes
  // from the audit row.
  const std::string permalinks = page(
      "<style>.anchor{display:none}h2:hover .anchor{display:inline}"
      ".anchor::before{content:'\u00a7'}</style><main><h1>Guide</h1><h2 id=x>Install"
      "<a class=anchor href=#x></a></h2><h2 id=y>Use<a class=anchor href=#y></a></h2></main>");
  for (const char* p : {"/raw", "/hidden", "/unnamed", "/old-audit"}) {
    s.page({.url = O + p, .html = permalinks});
  }
  s.save();
  const std::vector<std::string> all = {"region"};
  Json hidden = axe_audit(all, {});
  // No links were shown, so none can lack a name, and the two empty links of the markup are
  // dropped from the result.
  hidden["link_names"] = Json{{"shown", 0}, {"unnamed", 0}};
  Json unnamed = axe_audit(all, {});
  // Two links shown and both unnamed: here the browser's count agrees with the markup, and the
  // finding stays.
  unnamed["link_names"] = Json{{"shown", 2}, {"unnamed", 2}};
  add_rendered(s.run, {{.url = O + "/hidden", .body = permalinks, .audit = hidden},
                       {.url = O + "/unnamed", .body = permalinks, .audit = unnamed},
                       {.url = O + "/old-audit", .body = permalinks, .audit = axe_audit(all, {})}});
  Crawl c(s.run);
  auto j = judge(c);
  const Final& f = j.at("AC-001");
  const std::string two = "2 links without discernible text, first <a>";
  EXPECT_EQ(finding(f, O + "/raw"), two);  // the raw HTML cannot see the style sheet
  EXPECT_EQ(finding(f, O + "/hidden"), "");
  EXPECT_EQ(finding(f, O + "/unnamed"), two);
  EXPECT_EQ(finding(f, O + "/old-audit"), two);  // audited before links were counted
}

// The merge: an audited page takes axe-core's verdict; elsewhere the test
// of the markup decides, as a review when the check has a note.
TEST(Merge, StoredVerdictsAndFallback) {
  StoredCrawl s(O + "/");
  // Without a main landmark this markup fails the fallback test of PE-056, so a pass on /pass can
  // come just from the audit.
  const std::string nomain = page("<div>no main, no h1</div>");
  // The rules handed to axe_audit as having run. One that is listed here and has no violation
  // reads as a pass.
  const std::vector<std::string> all = {"color-contrast",
                                        "region",
                                        "aria-hidden-focus",
                                        "landmark-unique",
                                        "landmark-no-duplicate-banner",
                                        "landmark-no-duplicate-contentinfo",
                                        "landmark-no-duplicate-main",
                                        "landmark-one-main",
                                        "page-has-heading-one"};
  for (const char* p : {"/pass", "/fail", "/both", "/undecided", "/not-audited", "/null-axe",
                        "/elsewhere", "/no-rules", "/error", "/raw"}) {
    s.page({.url = O + p, .html = nomain});
  }
  s.save();
  Json both = axe_audit(all, {{"page-has-heading-one", 1}});
  // A key ending in "?" holds what axe could not decide. This page has both a violation and an
  // undecided entry for one rule, and the expected evidence shows the violation winning: it does
  // not mention the h2.
  both["axe"]["page-has-heading-one?"] = Json{{"n", 1}, {"items", {"h2"}}};
  Json undecided = axe_audit(all, {});
  // With no violation beside it, the undecided entry becomes a review finding that lists its two
  // items.
  undecided["axe"]["aria-hidden-focus?"] = Json{{"n", 2}, {"items", {"#a", "#b"}}};
  // A violation for a rule that is missing from the list of rules run. The page still counts among
  // the ten judged below.
  Json no_rules = axe_audit({}, {{"landmark-one-main", 1}});
  add_rendered(
      s.run,
      {{.url = O + "/pass", .body = nomain, .audit = axe_audit(all, {})},
       {.url = O + "/fail", .body = nomain, .audit = axe_audit(all, {{"landmark-one-main", 12}})},
       {.url = O + "/both", .body = nomain, .audit = both},
       {.url = O + "/undecided", .body = nomain, .audit = undecided},
       {.url = O + "/not-audited", .body = nomain},
       {.url = O + "/null-axe", .body = nomain, .audit = Json{{"v", 1}, {"axe", nullptr}}},
       {.url = O + "/elsewhere",
        .body = nomain,
        .final_url = O + "/login",
        .audit = axe_audit(all, {})},
       {.url = O + "/no-rules", .body = nomain, .audit = no_rules},
       {.url = O + "/error",
        .body = nomain,
        .audit = Json{{"v", 1}, {"error", "TimeoutError: page"}}}});
  Crawl c(s.run);
  auto j = judge(c);
  const Final& main = j.at("PE-056");
  EXPECT_EQ(finding(main, O + "/pass"), "");
  // Twelve elements failed, but the evidence spells out ten and says so at its end, so its length
  // stays bounded while the true count is kept.
  EXPECT_EQ(finding(main, O + "/fail"),
            "landmark-one-main in Chrome: 12 elements: main > div:nth-child(1): Fix any of the "
            "following; main > div:nth-child(2): Fix any of the following; main > "
            "div:nth-child(3): Fix any of the following; main > div:nth-child(4): Fix any of the "
            "following; main > div:nth-child(5): Fix any of the following; main > "
            "div:nth-child(6): Fix any of the following; main > div:nth-child(7): Fix any of the "
            "following; main > div:nth-child(8): Fix any of the following; main > "
            "div:nth-child(9): Fix any of the following; main > div:nth-child(10): Fix any of the "
            "following (first 10 of 12 shown)");
  EXPECT_EQ(finding(j.at("PE-058"), O + "/both"),
            "page-has-heading-one in Chrome: 1 element: main > div:nth-child(1): Fix any of the "
            "following");
  EXPECT_EQ(finding(j.at("AC-005"), O + "/undecided"),
            "aria-hidden-focus needs review (axe could not decide): 2 elements: #a; #b [review]");
  // Audited pages are judged by axe-core; the others by the test of the
  // markup, which finds no main landmark.
  EXPECT_EQ(main.judged, 10);
  // Ten pages stored and ten judged: a null audit, a failed one or one that ended at another URL
  // does not make a page uncheckable.
  EXPECT_EQ(main.not_checkable, 0);
  // PE-056 keeps the plain evidence when the markup decides, with no review mark; the next test
  // shows what a note changes.
  EXPECT_EQ(finding(main, O + "/raw"), "no main landmark");
  EXPECT_EQ(finding(main, O + "/not-audited"), "no main landmark");
}

TEST(Merge, FallbackFailureBecomesReviewNamingTheNote) {
  StoredCrawl s(O + "/");
  s.page({.url = O + "/a", .html = page("<header></header><header></header>")});
  s.page({.url = O + "/b", .html = page("<header></header>")});
  s.save();
  // This row has a body but no audit, and /b has no row at all, so by_axe has to fall back to the
  // judge on both pages.
  add_rendered(s.run, {{.url = O + "/a", .body = page("<header></header><header></header>")}});
  Crawl c(s.run);
  auto d = std::make_shared<Driver>(c);
  // A judge returns its evidence, or an empty string for a pass. Two headers give "2 banner
  // landmarks", one gives "".
  Judge banners = [](const std::string&, const Doc& doc) -> Answer {
    auto n = doc.root().xpath("//header").size();
    return n > 1 ? std::to_string(n) + " banner landmarks" : "";
  };
  // The note wraps the judge's words as "review: ... (note)" and sets the severity to review. A
  // pass is left alone, as /b shows.
  Final noted = resolve(d->over_pages(d->by_axe("landmark-no-duplicate-banner", banners, "note")));
  EXPECT_EQ(finding(noted, O + "/a"), "review: 2 banner landmarks (note) [review]");
  EXPECT_EQ(finding(noted, O + "/b"), "");
  // The same judge without a note: its evidence goes through unchanged and with no severity of its
  // own.
  Final plain = resolve(d->over_pages(d->by_axe("landmark-no-duplicate-banner", banners)));
  EXPECT_EQ(finding(plain, O + "/a"), "2 banner landmarks");
}

TEST(Caches, IndexListsAndInventoryPerPage) {
  StoredCrawl s(O + "/");
  s.page({.url = O + "/a",
          .html = page("<!-- c --><div role=button aria-label=x></div><i class=k></i>")});
  s.page({.url = O + "/b", .html = page("<a class=x href=/>y</a>")});
  s.save();
  Crawl c(s.run);
  auto d = std::make_shared<Driver>(c);
  auto doc = d->tree(O + "/a");
  ASSERT_TRUE(doc);
  // Equal pointers mean that the second call returned the stored index and did not build another.
  EXPECT_EQ(d->V(*doc), d->V(*doc));
  auto first = d->els(O + "/a", *doc, "role", "//*[@role]");
  // The same key with another XPath gives back the first list. The key alone identifies a list
  // within a page, so one key must always go with one XPath.
  EXPECT_EQ(d->els(O + "/a", *doc, "role", "//i"), first);
  EXPECT_EQ(first->size(), 1u);
  EXPECT_TRUE(d->has(O + "/a", *doc, *needs_of(ARIA_EL)));
  EXPECT_FALSE(d->has(O + "/a", *doc, *needs_of("//a[@href]")));
  // The page does contain a comment, but comment nodes do not count as a tag, and neither does an
  // empty name.
  EXPECT_FALSE(d->has(O + "/a", *doc, {{"tag", "comment"}}));
  EXPECT_FALSE(d->has(O + "/a", *doc, {{"tag", ""}}));
  // Dropping the page must release everything kept for it, or a long crawl would hold the trees of
  // all its pages.
  c.drop(O + "/a");
  EXPECT_TRUE(c.page_cache.empty());
  auto other = d->tree(O + "/b");
  EXPECT_FALSE(d->has(O + "/b", *other, *needs_of(ARIA_EL)));
  EXPECT_TRUE(d->has(O + "/b", *other, *needs_of("//a[@href]")));
  // An index for a document the runner did not choose is never cached.
  Doc loose = crawl::parse_html(page("<p>x</p>"));
  // Unequal pointers show that each call built a new index, so nothing was stored under a document
  // that the cache does not own.
  EXPECT_NE(d->V(loose), d->V(loose));
  EXPECT_NE(d->els(O + "/b", loose, "role", "//*[@role]"),
            d->els(O + "/b", loose, "role", "//*[@role]"));
  // The page's own document still has its entry.
  EXPECT_EQ(d->V(*other), d->V(*other));
}

TEST(Caches, FrequentListsEqualTheirXPaths) {
  StoredCrawl s(O + "/");
  s.save();
  Crawl c(s.run);
  auto d = std::make_shared<Driver>(c);
  // The tail adds a prefixed attribute, an aria attribute outside the standard set and an svg
  // element, cases where a list gathered from an index could part from the XPath.
  const std::string html = read_file(fs::path(ZELTO_TEST_DATA) / "names.html") +
                           "<p role=x aria-x=1 xml:lang=en><svg role=img aria-label=s></svg>";
  Doc doc = crawl::parse_html(html);
  for (const auto& [key, xp] : std::vector<std::pair<std::string, std::string>>{
           {"role", "//*[@role]"}, {"aria", ARIA_EL}}) {
    auto listed = d->els(O + "/", doc, key, xp);
    auto queried = doc.root().xpath(xp);
    // Guards the comparison below, which two empty lists would also pass.
    EXPECT_GT(queried.size(), 10u) << xp;
    // Compares whole lists, so both the nodes and their order must agree.
    EXPECT_TRUE(*listed == queried) << xp;
  }
}

TEST(Counting, SelectorsLabelsAndHiddenElements) {
  StoredCrawl s(O + "/");
  s.page({.url = O + "/",
          .html = page("<dialog role=dialog id=a open></dialog><div role='Alertdialog button' "
                       "id=b></div><dialog id=c open></dialog><p id=d role=dialog></p>"
                       "<div aria-hidden=true><a href=/h></a></div>"
                       "<template><a href=/t></a></template><a href=/v></a>")});
  s.save();
  Crawl c(s.run);
  auto d = std::make_shared<Driver>(c);
  auto doc = d->tree(O + "/");
  std::string ids;
  for (Node e : d->with_role({"dialog", "alertdialog"}, "//dialog")(O + "/", *doc)) {
    ids += e.get("id");
  }
  // Elements found by role come first in document order: a, b, d. The XPath then adds those not
  // yet listed, which is c; the first dialog matches both ways but appears once.
  EXPECT_EQ(ids, "abdc");

  // Holds its own share of the Driver, so the condition stays valid wherever it is copied.
  Cond nameless = [d](Node e, const Doc& doc) { return d->noname(e, doc); };
  auto first = [&](const Judge& j) { return j(O + "/", *doc).evidence; };
  EXPECT_EQ(first(d->count(std::string("//a[@href]"), nameless, "x")), "1 x, first <a>");
  // The last argument lets hidden elements count: the link under aria-hidden joins the visible
  // one. The link in the template stays out either way.
  EXPECT_EQ(first(d->count(std::string("//a[@href]"), nameless, "x", true)), "2 x, first <a>");
  // Receives all the failing elements and supplies the words after the number; count still puts "2
  // " before them and the first element after them.
  LabelFn label = [](const std::vector<Node>& bad) {
    std::string hrefs;
    for (Node e : bad) hrefs += e.get("href");
    return "links " + hrefs;
  };
  EXPECT_EQ(first(d->count(std::string("//a[@href]"), nameless, label, true)),
            "2 links /h/v, first <a>");
  // A selector is never pre-filtered: it runs even where no XPath could match.
  int calls = 0;
  Selector none = [&calls](const std::string&, const Doc&) {
    ++calls;
    return std::vector<Node>{};
  };
  EXPECT_EQ(first(d->count(none, nameless, "x")), "");
  EXPECT_EQ(calls, 1);
  // The pre-filter passes a page without a button before any query.
  EXPECT_EQ(first(d->count(std::string("//button[@broken"), nameless, "x")), "");

  // noname and aria_named on white space.
  Doc named =
      crawl::parse_html(page("<button id=w>\u00a0 </button><span id=t title=' x '></span>"
                             "<span id=l aria-label='  '></span>"));
  // Takes the first match without testing for one, so each id asked for must exist in the page
  // above.
  auto at = [&](const char* id) { return named.root().xpath("//*[@id=$i]", {{"i", id}}).front(); };
  // A no-break space and a plain space together are still no name. For the title, the x between
  // the spaces is enough, while a label of spaces is not.
  EXPECT_TRUE(d->noname(at("w"), named));
  EXPECT_TRUE(d->aria_named(at("t"), named));
  EXPECT_FALSE(d->aria_named(at("l"), named));
}

// needs_of reduces an XPath to tags or attributes of which a matching page must have at least one.
// No value means that the XPath cannot be reduced and has to be run on every page.
TEST(Prefilter, NeedsOfTheGroupsXPaths) {
  using N = std::vector<Need>;
  // For a path of several steps the first tag is enough: a page without a div cannot match
  // //div//a. A union gives one need per branch, repeats included, and one branch that cannot be
  // reduced spoils the whole union. An "or" gives a need for each attribute.
  const std::vector<std::pair<std::string, std::optional<N>>> cases = {
      {"//a[@href]", N{{"tag", "a"}}},
      {"//*[@aria-hidden='true']", N{{"attr", "aria-hidden"}}},
      {"//*[@aria-label or @aria-labelledby]",
       N{{"attr", "aria-label"}, {"attr", "aria-labelledby"}}},
      {"//body//*[@lang] | //body[@lang]", N{{"tag", "body"}, {"tag", "body"}}},
      {"//audio[@autoplay][not(@muted)] | //video[@autoplay][not(@muted)]",
       N{{"tag", "audio"}, {"tag", "video"}}},
      {ARIA_EL, N{{"attr", "aria-*"}}},
      {"//svg | //*[local-name()='svg']", std::nullopt},
      {"//*", std::nullopt},
      {"(//a)", std::nullopt},
      {"//a | (//b)", std::nullopt},
      {"//*[@role='button' or @aria-pressed]", N{{"attr", "role"}, {"attr", "aria-pressed"}}},
      {"//div//a", N{{"tag", "div"}}},
      {"  //x-widget", N{{"tag", "x-widget"}}},
      {"//@*", std::nullopt},
      {"/html", std::nullopt},
      {"//*[@xml:lang]", N{{"attr", "xml:lang"}}},
  };
  for (const auto& [xp, want] : cases) EXPECT_EQ(needs_of(xp), want) << xp;
}

}  // namespace
}  // namespace zelto::checks::accessibility
