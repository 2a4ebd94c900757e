// The page audit in Debian's chromium: axe-core's findings equal a direct
// run of the same axe-core, the record is pure ASCII, the keyboard walk,
// the reflow and the restored viewport, and pages that try to answer for
// the audit's own page functions.
#include <gtest/gtest.h>

#include "browser/client/client.h"
#include "browser/page_audit/page_audit.h"
#include "core/json.h"
#include "fixture_server.h"
#include "render_site.h"

namespace {

using namespace rendertest;
using zelto::Json;
using zelto::testkit::Answer;
using zelto::testkit::FixtureServer;

// The data: icon keeps the browser from asking the server for a favicon, a path these tests never
// answer. What is passed as head comes before the body, so a script there runs before any of the
// body is parsed.
std::string doc(const std::string& body, const std::string& head = "") {
  return "<!doctype html><html lang=\"en\"><head><title>T</title><link rel=icon "
         "href=\"data:,\">" +
         head + "</head><body>" + body + "</body></html>";
}

// Pages shaped on the published examples of the rules they fail.
const std::pair<const char*, const char*> ACT_PAGES[] = {
    {"/no-main.html", "<div><h1>Title</h1><p>Content without a main landmark.</p></div>"},
    {"/no-h1.html", "<main><h2>Only a second level</h2><p>Text.</p></main>"},
    {"/contrast.html",
     "<main><h1>Contrast</h1><p style=\"color:#777;background:#888\">Some low contrast "
     "text.</p><p style=\"color:#eee;background:#fff\">Caf\xc3\xa9 \xe2\x9c\x93 text.</p></main>"},
    {"/region.html",
     "<header>Top</header><main><h1>Region</h1></main><p>Outside every "
     "landmark.</p><button>Caf\xc3\xa9</button>"},
};

// The render job stores one audit per page, then a node script runs axe-core on the same URLs with
// the same rules. The two results are compared page by page, so the server must stay up for both
// runs.
TEST(PageAudit, AxeFindingsEqualADirectRunAndTheRecordIsAscii) {
  FixtureServer server;
  std::vector<std::string> urls;
  for (const auto& [path, body] : ACT_PAGES) {
    server.answer(path, Answer::html(doc(body)));
    urls.push_back(server.url(path));
  }
  fs::path run = make_run("act", server.url("/"), urls);
  auto r = render(run, {"--rps", "50", "--settle", "0.3", "--workers", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(setting(run, "audit"), "yes");
  auto stored = rows(run);
  ASSERT_EQ(stored.size(), urls.size());

  // Each URL is put in single quotes for the shell, as is the rule list below, so neither may
  // contain a single quote.
  std::string list;
  for (const auto& u : urls) list += " '" + u + "'";
  std::string oracle = shell("AXE_RULES='" + zelto::dumps(zelto::audit::axe_rules_json()) +
                             "' node " ZELTO_TEST_DATA "/axe_oracle.js" + list);
  Json direct = zelto::loads(oracle);
  std::set<std::string> failed;
  for (const auto& u : urls) {
    const Row& row = stored.at(u);
    // The test has to end here when a page has no audit, because the next lines dereference the
    // optional.
    ASSERT_TRUE(row.audit) << u;
    // The loop variable must be unsigned: where char is signed, a UTF-8 byte such as 0xc3 would be
    // negative and pass the comparison with 0x80.
    for (unsigned char c : *row.audit) ASSERT_LT(c, 0x80) << u << ": " << *row.audit;
    Json a = zelto::loads(*row.audit);
    EXPECT_EQ(a["v"], 1);
    // The version is pinned, so a change of axe-core has to change this line too.
    EXPECT_EQ(a["axe_version"], "4.14.1");
    EXPECT_EQ(a["axe_rules"], zelto::audit::axe_rules_json());
    EXPECT_FALSE(a.contains("error")) << a["error"];
    // The direct run gives a list of findings, the record an object keyed by rule id. The list is
    // rebuilt in the record's shape with just "n" and "items", so that one exact comparison
    // catches a rule missing or added on either side.
    Json want = Json::object();
    for (const auto& v : direct[u]) {
      Json e = Json::object();
      e["n"] = v["n"];
      e["items"] = v["items"];
      want[v["id"].get<std::string>()] = e;
    }
    EXPECT_EQ(a["axe"], want) << u;
    // Rule ids are gathered over all the pages. The check after the loop needs them, since two
    // empty results would also compare equal and prove nothing.
    for (auto it = a["axe"].begin(); it != a["axe"].end(); ++it) failed.insert(it.key());
  }
  for (const char* rule : {"landmark-one-main", "page-has-heading-one", "color-contrast", "region"})
    EXPECT_TRUE(failed.count(rule)) << rule;
  // A display name with an accented letter is stored escaped.
  EXPECT_NE(stored.at(server.url("/region.html")).audit->find("Caf\\u00e9"), std::string::npos);
}

TEST(PageAudit, KeyboardWalkAndReflowFindings) {
  FixtureServer server;
  // The key is the check id in the record, and text is the whole first evidence item, compared in
  // full.
  struct Case {
    const char* path;
    std::string body;
    const char* key;
    std::string text;
  };
  // On the trap page, Tab on b2 is cancelled and the focus sent back to b1, so the walk circles
  // between the two buttons and the links after them are not reached. On the wide page, the body's
  // default 8 px margin plus the 500 px image gives the 508 px in the text.
  const Case cases[] = {
      {"/outline.html", "<main><h1>O</h1><button style=\"outline:none\">Go</button></main>",
       "AC-053", "button \"Go\": no visible change when it has the keyboard focus"},
      {"/trap.html",
       "<main><h1>Trap</h1><a href=\"#a\">one</a><div><button id=b1>In 1</button><button "
       "id=b2>In 2</button></div><a href=\"#y\">after 1</a><a href=\"#z\">after 2</a></main>"
       "<script>document.getElementById('b2').addEventListener('keydown',(e)=>{if(e.key==="
       "'Tab'){e.preventDefault();document.getElementById('b1').focus();}});</script>",
       "AC-062",
       "the keyboard focus goes round button#b1 \"In 1\", button#b2 \"In 2\" and never leaves "
       "(the other 2 controls are never reached); Escape does not free it"},
      {"/wide.html",
       "<main><h1>Wide</h1><img alt=\"\" width=500 height=20 src=\"data:image/gif;base64,"
       "R0lGODlhAQABAAAAACw=\"></main>",
       "HT-016", "at 320 px wide the page is 508 px wide and scrolls sideways (img sticks out)"},
  };
  std::vector<std::string> urls;
  for (const auto& c : cases) {
    server.answer(c.path, Answer::html(doc(c.body)));
    urls.push_back(server.url(c.path));
  }
  fs::path run = make_run("walk", server.url("/"), urls);
  auto r = render(run, {"--rps", "50", "--settle", "0.3", "--workers", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto stored = rows(run);
  for (const auto& c : cases) {
    const Row& row = stored.at(server.url(c.path));
    ASSERT_TRUE(row.audit) << c.path;
    Json a = zelto::loads(*row.audit);
    // The key is checked before it is read, because operator[] on a missing key would insert a
    // null and hide the real cause.
    ASSERT_TRUE(a.contains(c.key)) << c.path << ": " << *row.audit;
    EXPECT_EQ(a[c.key]["items"][0], c.text) << *row.audit;
  }
  Json trap = zelto::loads(*stored.at(server.url("/trap.html")).audit);
  // The trap page has five controls: one link, two buttons, then two more links. The walk reaches
  // the first three, which leaves the "other 2 controls" of the evidence text.
  EXPECT_EQ(trap["tabbable"], 5);
  EXPECT_EQ(trap["tab_reached"], 3);
}

// Links as Chromium shows them: permalinks a style sheet hides are no
// links a reader meets, one named by ::before has that name, and an empty
// shown link has none.
TEST(PageAudit, LinksAsTheBrowserShowsThem) {
  FixtureServer server;
  // Both classes get a section sign as generated content, but .anchor is not displayed until its
  // heading is hovered, while .mark is always shown.
  const std::string style =
      "<style>.anchor{display:none}h2:hover .anchor{display:inline}"
      ".anchor::before{content:'\\00a7'}.mark::before{content:'\\00a7'}</style>";
  struct Case {
    const char* path;
    std::string body;
    int shown, unnamed;
  };
  // On the first page the two hidden permalinks do not count, which leaves Home as the one shown
  // link. The other two pages differ in the mark class alone: with it the empty link takes its
  // name from ::before, without it the same link is shown and unnamed.
  const Case cases[] = {
      {"/hidden.html",
       "<main><h1>Guide</h1><h2 id=x>Install<a class=anchor href=\"#x\"></a></h2><h2 id=y>Use"
       "<a class=anchor href=\"#y\"></a></h2><p><a href=\"/\">Home</a></p></main>",
       1, 0},
      {"/generated.html",
       "<main><h1>Guide</h1><h2 id=x>Install<a class=mark href=\"#x\"></a></h2></main>", 1, 0},
      {"/empty.html", "<main><h1>Guide</h1><h2 id=x>Install<a href=\"#x\"></a></h2></main>", 1, 1},
  };
  std::vector<std::string> urls;
  for (const auto& c : cases) {
    server.answer(c.path, Answer::html(doc(c.body, style)));
    urls.push_back(server.url(c.path));
  }
  fs::path run = make_run("links", server.url("/"), urls);
  auto r = render(run, {"--rps", "50", "--settle", "0.3", "--workers", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto stored = rows(run);
  for (const auto& c : cases) {
    const Row& row = stored.at(server.url(c.path));
    ASSERT_TRUE(row.audit) << c.path;
    Json a = zelto::loads(*row.audit);
    ASSERT_TRUE(a.contains("link_names")) << c.path << ": " << *row.audit;
    EXPECT_EQ(a["link_names"]["shown"], c.shown) << c.path;
    EXPECT_EQ(a["link_names"]["unnamed"], c.unnamed) << c.path;
  }
}

// Both parameters are references held across the co_await, so the page and the record must outlive
// the task; the caller keeps them in scope until its loop reports the end. If the audit throws,
// out is left as it was.
zelto::co::Task<void> audit_into(zelto::browser::AsyncPage& page, Json& out) {
  out = co_await zelto::audit::audit_page(page, "");
}

// Runs the audit in this process on each page; the record and the
// viewport after it.
TEST(PageAudit, ThrowingProbesAndForgedPageFunctions) {
  FixtureServer server;
  struct Case {
    const char* path;
    std::string page;
    const char* error;    // in the record's error, or empty for none
    const char* finding;  // a check id the record must hold, or empty
  };
  // The first page removes its body once the window is narrower than 400 px, which the 320 px
  // reflow step brings about, so a later probe throws. The second defines __zl before the audit
  // does, with functions that report nothing; its tabindex=3 must still be found. The third makes
  // __zl neither writable nor configurable, so it cannot be replaced and the audit has to say so
  // in its error.
  const Case cases[] = {
      {"/throws.html",
       doc("<main><h1>T</h1><p>x</p></main><script>addEventListener('resize',()=>{if("
           "innerWidth<400)document.body.remove()})</script>"),
       "TypeError", ""},
      {"/forged.html",
       doc("<main><h1>F</h1><span tabindex=3>ahead</span></main>",
           "<script>window.__zl={vis:()=>false,name:()=>'',add(){},tabbable:()=>[],sig:()=>'',"
           "clear:()=>false,shut:()=>true,list:()=>({})}</script>"),
       "", "AC-065"},
      {"/locked.html",
       doc("<main><h1>L</h1></main>",
           "<script>Object.defineProperty(window,'__zl',{value:{},writable:false,configurable:"
           "false})</script>"),
       "the page defines __zl itself", ""},
  };
  for (const auto& c : cases) server.answer(c.path, Answer::html(c.page));

  // The loop is declared before the child and the pages that use it, so it is destroyed after
  // them.
  zelto::http::AsyncClient loop;
  zelto::browser::Child child;
  child.attach(loop);
  child.launch({.headless = true});
  Json render = Json::object();
  render["root_host"] = "127.0.0.1";
  render["rps"] = 100;
  Json ctx = Json::object();
  // This is the size each page must have again after its audit, as checked at the end of the loop
  // below.
  ctx["viewport"] = Json{{"width", 1366}, {"height", 900}};
  ctx["render"] = render;
  std::string context = child.call("context", ctx)["context"].get<std::string>();
  for (const auto& c : cases) {
    std::string id = child.call("page_open", {{"context", context}})["page"].get<std::string>();
    child.call("goto_watch", {{"page", id}, {"url", server.url(c.path)}, {"timeout_s", 10}}, 30);
    zelto::browser::AsyncPage page(child, loop, id);
    Json rec;
    bool done = false;
    std::exception_ptr failed;
    // The callback receives the exception that ended the task, or null. It stores that before
    // setting done, the flag the loop waits for.
    zelto::co::spawn(audit_into(page, rec), [&](std::exception_ptr e) {
      failed = e;
      done = true;
    });
    // The audit advances as this loop runs, so rec and failed may be read only after it returns.
    loop.run_until([&] { return done; });
    // A script error in the page belongs in the record's "error" and must not escape as an
    // exception. Stopping here also matters for the next line: after a throw rec would still be
    // null, and value() needs an object.
    ASSERT_FALSE(failed) << c.path;
    // A record without an "error" key reads as an empty string, which is what the pages with no
    // expected error are compared with.
    std::string error = rec.value("error", std::string());
    if (*c.error) {
      EXPECT_NE(error.find(c.error), std::string::npos) << c.path << ": " << rec.dump();
    } else {
      EXPECT_EQ(error, "") << c.path;
    }
    if (*c.finding) {
      EXPECT_TRUE(rec.contains(c.finding)) << c.path << ": " << rec.dump();
    }
    // The reflow step narrows the viewport, so the size is read from the page itself, before it is
    // closed. It must be restored on the page whose probe threw as well.
    Json size = child.call("evaluate", {{"page", id}, {"expression", "[innerWidth, innerHeight]"}});
    EXPECT_EQ(size, Json({1366, 900})) << c.path;
    child.call("page_close", {{"page", id}});
  }
  child.close();
}

}  // namespace

namespace {

// One page per finding of the probe pass and the layouts, each with the
// evidence text it must give.
TEST(PageAudit, ProbePassFindings) {
  // The paragraph has 65 characters and the evidence quotes the first 60, so the expected texts
  // end the quotation at "to j".
  const std::string para = "This paragraph holds well over forty characters of text to judge.";
  struct Case {
    const char* path;
    std::string body;
    std::string head;
    const char* key;
    std::string first;  // the first evidence text, or its beginning
  };
  // Some cases sit close to a limit or test one detail. A line height of 23.9px for 16px text is a
  // ratio just under 1.5. ASSERTIVE in capitals must be recognised like the lower-case value. The
  // modal page's script puts the focus on a button outside the dialog. The tiny button is filed
  // under TE-047 and the cursor finding under "TE-047~", which are separate keys. The caps and
  // clip texts stop early, so what follows them is not checked.
  const Case cases[] = {
      {"/justify.html", "<main><h1>J</h1><p style=\"text-align:justify\">" + para + "</p></main>",
       "", "AC-050", "p \"" + para.substr(0, 60) + "\": justified text"},
      {"/tight.html",
       "<main><h1>L</h1><p style=\"font-size:16px;line-height:23.9px\">" + para + "</p></main>", "",
       "AC-050", "p \"" + para.substr(0, 60) + "\": line height 23.9px for 16px text"},
      {"/caps.html",
       "<main><h1>C</h1><p style=\"text-transform:uppercase\">" + para + "</p></main>", "",
       "AC-054", "p \""},
      {"/live.html",
       "<main><h1>A</h1><div id=st aria-live=ASSERTIVE><span>Saved</span></div></main>", "",
       "AC-052",
       "div#st \"Saved\": assertive live region without aria-atomic=\"true\" (a status message "
       "read in part, WCAG 4.1.3; SIA-R54)"},
      {"/paste.html",
       "<main><h1>P</h1><label>Code <input id=code onpaste=\"return false\"></label></main>", "",
       "AC-060", "input#code: pasting is blocked"},
      {"/reverse.html",
       "<main><h1>R</h1><div id=row style=\"display:flex;flex-direction:row-reverse\"><span>one"
       "</span><span>two</span></div></main>",
       "", "AC-068",
       "div#row \"one two\": flex-direction row-reverse shows children in another order than "
       "the HTML"},
      {"/tabindex.html", "<main><h1>T</h1><span id=s tabindex=3>ahead</span></main>", "", "AC-065",
       "span#s \"ahead\": tabindex=3 puts it ahead of the page order"},
      {"/tiny.html",
       "<main><h1>B</h1><button id=b style=\"width:2px;height:2px;padding:0;border:0\"></button>"
       "</main>",
       "", "TE-047", "button#b: not visible (2x2 px, opacity 1)"},
      {"/cursor.html", "<main><h1>C</h1><button id=c>Send</button></main>", "", "TE-047~",
       "button#c \"Send\": cursor is default, not pointer"},
      {"/ghost.html",
       "<main><h1>G</h1><a id=l href=\"#x\" style=\"display:inline-block;width:100px;height:"
       "40px\">Go</a><div id=o style=\"position:fixed;left:0;top:0;width:100%;height:100%\">"
       "</div></main>",
       "", "TE-049", "a#l \"Go\" is covered by an invisible div#o"},
      {"/modal.html",
       "<main><h1>M</h1><button id=first>x</button></main><div id=d role=dialog "
       "aria-modal=true><p>Hello</p></div><script>document.getElementById('first').focus()"
       "</script>",
       "", "AC-057", "div#d \"Hello\": open on load, but the focus is outside it"},
      {"/small.html", "<main><h1>S</h1><p id=f style=\"font-size:11px\">Fine print here</p></main>",
       "<meta name=viewport content=\"width=device-width\">", "MO-001",
       "p#f \"Fine print here\": 11 px text"},
      {"/clip.html",
       "<main><h1>K</h1><div id=k style=\"width:100px;white-space:nowrap;overflow:hidden;"
       "text-overflow:ellipsis\">A title much too long for its narrow box</div></main>",
       "", "AC-067",
       "div#k \"A title much too long for its narrow box\": text cut off at 200% zoom ("},
  };
  FixtureServer server;
  std::vector<std::string> urls;
  for (const auto& c : cases) {
    // The head is empty for every case but the small-text page, which adds a viewport meta tag
    // there.
    server.answer(c.path, Answer::html(doc(c.body, c.head)));
    urls.push_back(server.url(c.path));
  }
  fs::path run = make_run("probes", server.url("/"), urls);
  auto r = render(run, {"--rps", "100", "--settle", "0.2", "--workers", "4"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto stored = rows(run);
  for (const auto& c : cases) {
    const Row& row = stored.at(server.url(c.path));
    ASSERT_TRUE(row.audit) << c.path;
    Json a = zelto::loads(*row.audit);
    ASSERT_TRUE(a.contains(c.key)) << c.path << ": " << *row.audit;
    std::string got = a[c.key]["items"][0].get<std::string>();
    // The evidence is cut to the length of the expected beginning. If it is shorter than that,
    // substr returns all of it and the comparison fails without throwing.
    EXPECT_EQ(got.substr(0, c.first.size()), c.first) << c.path;
  }
}

}  // namespace
