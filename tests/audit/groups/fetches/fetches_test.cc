// The after-crawl fetch checks on crawls stored by hand: the rule summary as
// a table of small files, then each check over the probe rows it reads.
#include <gtest/gtest.h>

#include <fstream>

#include "audit/groups/fetches/fetches.h"
#include "core/json.h"
#include "core/sqlite.h"
#include "stored_crawl.h"

namespace zelto::checks::fetches_group {
namespace {

using testing::StoredCrawl;
using testing::StoredPage;

// The trailing slash matters: tests build page URLs as S + "a" and the root key file as S +
// "abcd1234.txt".
const std::string S = "https://shop.test/";

// The result is compared as a set, so neither the order of the texts nor a repeated rule can make
// a row fail. Agent and directive names are expected in lower case, while a path keeps its case,
// as in /Private.
TEST(Rules, GroupsAgentsAndDirectivesAsTexts) {
  struct Case {
    std::string file;
    std::set<std::string> want;
  };
  // Consecutive User-agent lines share the rules that follow them, and a Sitemap line between them
  // does not split the group: in the fourth row both a and b get "disallow: /". An empty Disallow
  // does close the group but leaves no text, so in the fifth row b has a rule and a has none. A
  // rule before any User-agent line counts for *.
  const std::vector<Case> cases = {
      {"User-agent: Googlebot\nUser-agent: Bingbot\nDisallow: /a",
       {"user-agent googlebot: disallow: /a", "user-agent bingbot: disallow: /a"}},
      {"Disallow: /x", {"user-agent *: disallow: /x"}},
      {"User-agent: a\nDisallow: /1\nUser-agent: b\nDisallow: /2",
       {"user-agent a: disallow: /1", "user-agent b: disallow: /2"}},
      {"User-agent: a\nSitemap: /s.xml\nUser-agent: b\nDisallow: /",
       {"user-agent a: disallow: /", "user-agent b: disallow: /"}},
      {"User-agent: a\nDisallow:\nUser-agent: b\nDisallow: /", {"user-agent b: disallow: /"}},
      {"Disallow: /a # old", {"user-agent *: disallow: /a"}},
      {"DISALLOW : /Private", {"user-agent *: disallow: /Private"}},
      {"Crawl-delay: 10", {"user-agent *: crawl-delay: 10"}},
      {"Noindex: /x", {}},
      {"\xEF\xBB\xBFUser-agent: *\r\n\r\n# c\r\nDisallow: /a\r\n", {"user-agent *: disallow: /a"}},
      {"", {}},
      {"# only\n# comments", {}},
  };
  // The file text is printed on failure because the rows have no names.
  for (const auto& c : cases) EXPECT_EQ(rules(c.file), c.want) << c.file;
}

// A stored crawl with the probe rows and settings the extra requests leave.
class Stored {
 public:
  // The default robots text gives the canonical host one rule, "user-agent *: disallow: /admin",
  // which the host variant tests compare against. With fetched set to false the crawl looks as if
  // the extra requests were never made.
  explicit Stored(std::string robots = "User-agent: *\nDisallow: /admin\n", bool fetched = true)
      : s_(S, std::move(robots)), fetched_(fetched) {}
  Stored& page(StoredPage p) {
    s_.page(std::move(p));
    return *this;
  }
  // Rows are held in memory and reach the database in run(), in the order of the calls. A body of
  // nullopt is not the same as an empty string: the first is stored without a value, the second as
  // an empty blob.
  Stored& probe(const std::string& url, std::optional<long long> status, const std::string& purpose,
                std::optional<std::string> body, const std::string& redirect = "") {
    probes_.push_back({url, status, purpose, body, redirect});
    return *this;
  }
  Stored& setting(const std::string& k, const std::string& v) {
    settings_.emplace_back(k, v);
    return *this;
  }
  // The order is fixed: save() must come first because the inserts need the tables it leaves in
  // crawl.sqlite, and the checks must come last because they read what was inserted. A call
  // repeats the whole sequence, saving and inserting again.
  Results run() {
    s_.save();
    {
      // The inner block ends this connection before Crawl opens the same folder.
      sql::Db db(s_.run / "crawl.sqlite");
      // The presence of this row is what separates a crawl with extra requests from one without:
      // tests that leave it out expect "not made for this crawl". It is written before settings_,
      // so a setting with the same key would replace it.
      if (fetched_) db.execute("INSERT OR REPLACE INTO settings VALUES('host_variants', 'x')");
      for (const auto& [k, v] : settings_)
        db.execute("INSERT OR REPLACE INTO settings VALUES(?, ?)", {k, v});
      for (const auto& p : probes_) {
        // Left unset when the probe has no body, which lets the tests cover answers without
        // content.
        sql::Value body;
        if (p.body) body = sql::Blob{*p.body};
        // The values are bound by position with no column names, so this order has to follow the
        // table: redirect comes before purpose here, unlike in probe(). The fifth column gets an
        // empty text.
        db.execute("INSERT INTO probes VALUES(?,?,?,?,?,?)",
                   {p.url, p.status, p.redirect, p.purpose, "", body});
      }
      // SQLite rolls back an open transaction when its connection closes, so the rows have to be
      // committed before the block ends.
      db.commit();
    }
    Crawl c(s_.run);
    return fetches_group::run(c);
  }
  // Lets a test put further files next to the database after run() has written it, as the bot view
  // test does.
  const std::filesystem::path& dir() const { return s_.run; }

 private:
  // The member order has to match the braced list in probe(), which fills this struct by position.
  struct P {
    std::string url;
    std::optional<long long> status;
    std::string purpose;
    std::optional<std::string> body;
    std::string redirect;
  };
  StoredCrawl s_;
  bool fetched_;
  std::vector<P> probes_;
  std::vector<std::pair<std::string, std::string>> settings_;
};

// Searches by id, so callers don't depend on the order of the results. A missing id is recorded
// with ADD_FAILURE, since the ASSERT macros can't be used in a function that returns a value, and
// the empty Final lets the test go on. An outcome that holds another type than Final makes
// std::get throw.
Final outcome(const Results& r, const std::string& id) {
  for (const auto& [cid, o] : r)
    if (cid == id) return std::get<Final>(o);
  ADD_FAILURE() << "no outcome for " << id;
  return {};
}

// The crawl has no pages, no robots rules and no extra requests, yet every id must still be
// reported. This is the one test that fixes the order of the ids, which is not alphabetical.
TEST(Run, AllFiveIdsInOrderWhateverTheCrawlHolds) {
  Stored s("", false);
  Results r = s.run();
  std::vector<std::string> ids;
  for (const auto& [id, o] : r) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<std::string>{"IN-112", "IN-087", "TE-039", "IN-008B", "TE-034"}));
  for (const char* id : {"IN-112", "IN-087"}) {
    // The fields are the findings, the judged count, the not checkable count and the text of what
    // is needed. A check that can't run counts as one not checkable item, not as a pass.
    EXPECT_EQ(
        outcome(r, id),
        (Final{
            {}, 0, 1, "the extra requests after the crawl (zelto_fetch), not made for this crawl"}))
        << id;
  }
}

// Stored in the purpose column, which tells these rows from the other probes in the same table.
const std::string HV = "host variant robots.txt";

// Seven hosts are judged and three are flagged. The redirect, the 404 and the failed request
// (status 0) pass because none answers 200. The www host over https passes because a byte order
// mark, CRLF line ends, a comment and lower-case names leave the same rule set.
TEST(HostVariants, OnlyA200WithOtherRulesIsFlagged) {
  Stored s;
  s.probe("http://shop.test/robots.txt", 301, HV, std::nullopt, "https://shop.test/robots.txt")
      .probe("https://www.shop.test/robots.txt", 200, HV,
             "\xEF\xBB\xBFuser-agent: *\r\n# same rules\r\ndisallow: /admin\r\n")
      .probe("http://www.shop.test/robots.txt", 200, HV, "User-agent: *\nDisallow: /\n")
      .probe("https://m.shop.test/robots.txt", 200, HV, std::nullopt)
      .probe("https://old.test/robots.txt", 404, HV, "gone")
      .probe("https://gone.test/robots.txt", 0, HV, "ConnectError: x")
      .probe("https://case.test/robots.txt", 200, HV, "User-agent: *\nDisallow: /Admin\n");
  Final f = outcome(s.run(), "IN-112");
  EXPECT_EQ(f.judged, 7);
  EXPECT_EQ(f.not_checkable, 0);
  EXPECT_EQ(f.needs, "robots.txt of the site's other host names");
  // ASSERT rather than EXPECT, because the lines below index into the findings.
  ASSERT_EQ(f.findings.size(), 3u);
  const std::string lead = "answers 200 with its own robots.txt, unlike the canonical host's";
  // This host both has a rule of its own and lacks /admin, but the evidence names the extra rule.
  // The "it lacks" wording appears for m.shop.test, whose missing body means no rules, so there is
  // nothing extra to name.
  EXPECT_EQ(f.findings[0], (Finding{"http://www.shop.test/robots.txt",
                                    lead + ": it has user-agent *: disallow: /"}));
  EXPECT_EQ(f.findings[1], (Finding{"https://m.shop.test/robots.txt",
                                    lead + ": it lacks user-agent *: disallow: /admin"}));
  // Paths are compared with their case, so /Admin is another rule than /admin.
  EXPECT_EQ(f.findings[2], (Finding{"https://case.test/robots.txt",
                                    lead + ": it has user-agent *: disallow: /Admin"}));
}

TEST(HostVariants, NoCanonicalRulesOrAnUnavailableOne) {
  // An empty canonical file is a real answer with an empty rule set, so a variant with rules still
  // differs from it and the evidence adds "(which has none)".
  Stored none("");
  none.probe("https://www.shop.test/robots.txt", 200, HV, "User-agent: *\nDisallow: /\n");
  Final f = outcome(none.run(), "IN-112");
  ASSERT_EQ(f.findings.size(), 1u);
  EXPECT_EQ(f.findings[0].evidence,
            "answers 200 with its own robots.txt, unlike the canonical host's (which has none): it "
            "has user-agent *: disallow: /");

  // A robots text of this form means the canonical file could not be had, so there is nothing to
  // compare with. The four variants then count as not checkable, one for each row, instead of
  // being flagged as different.
  Stored down("unavailable: status 503 after 3 tries");
  for (const char* u :
       {"http://a/robots.txt", "http://b/robots.txt", "http://c/robots.txt", "http://d/robots.txt"})
    down.probe(u, 200, HV, "User-agent: *\nDisallow: /\n");
  f = outcome(down.run(), "IN-112");
  EXPECT_TRUE(f.findings.empty());
  EXPECT_EQ(f.judged, 0);
  EXPECT_EQ(f.not_checkable, 4);
  EXPECT_TRUE(f.needs.starts_with("robots.txt of the site's other host names, and the canonical"));
}

const std::string MA = "mobile alternate";

// Builds the stored body of a mobile probe: one line of JSON, a line break, then the HTML. The
// JSON has to stay on its own first line so that it can be told from the page. The href is kept as
// the desktop page declares it, with any fragment.
std::string mobile_row(const std::string& desktop, const std::string& href, const std::string& html,
                       const std::string& ctype = "text/html") {
  Json head = Json::object();
  head["desktop"] = desktop;
  head["href"] = href;
  head["content_type"] = ctype;
  return dumps(head) + "\n" + html;
}

// Eight rows are judged and give five findings on four desktop pages. Page a passes because its
// mobile page points back to it. The last two rows, one without a body and one whose first line is
// not JSON, count as judged but yield no finding.
TEST(MobilePages, CanonicalBackStatusAndFragment) {
  Stored s;
  const std::string d1 = S + "a", d2 = S + "b", d3 = S + "c", d4 = S + "d", d5 = S + "e",
                    d6 = S + "f";
  // This page names c-main as its canonical, so a mobile page that points to c-main also counts as
  // pointing back. That is why row c passes although another of its canonical links leads to
  // /self.
  s.page({.url = d3, .html = "<p>c</p>", .canonical = S + "c-main"});
  s.probe(
       "https://m.shop.test/a", 200, MA,
       mobile_row(d1, "https://m.shop.test/a", "<link rel=canonical href='https://shop.test/a'>"))
      .probe("https://m.shop.test/b", 404, MA, mobile_row(d2, "https://m.shop.test/b#x", ""))
      .probe("https://m.shop.test/c", 200, MA,
             mobile_row(d3, "https://m.shop.test/c",
                        "<link rel='ALTERNATE CANONICAL' href='/self'>"
                        "<link rel=canonical href='https://shop.test/c-main'>"))
      .probe("https://m.shop.test/d", 200, MA,
             mobile_row(d4, "https://m.shop.test/d#top", "<link rel=canonical href='/d'>"),
             "https://m.shop.test/d2")
      .probe("https://m.shop.test/e", 0, MA, mobile_row(d5, "https://m.shop.test/e", ""))
      .probe("https://m.shop.test/f", 200, MA, mobile_row(d6, "https://m.shop.test/f", "   "))
      .probe("https://m.shop.test/g", 200, MA, std::nullopt)
      .probe("https://m.shop.test/h", 200, MA, "not json\n<p>");
  Final f = outcome(s.run(), "IN-087");
  EXPECT_EQ(f.judged, 8);
  EXPECT_EQ(f.not_checkable, 0);
  // Findings follow the order of the rows, and for d4 the canonical comes before the fragment. The
  // relative href '/d' is reported as a full URL. The href of d2 has a fragment too, but a 404
  // gives just the status finding. Status 0 is worded as "answers nothing", and blank HTML as
  // having no canonical.
  std::vector<Finding> want = {
      {d2, "its mobile page https://m.shop.test/b answers 404 while this page serves content"},
      {d4,
       "its mobile page https://m.shop.test/d has a canonical to https://m.shop.test/d, not one "
       "back to this page (it was redirected to https://m.shop.test/d2)"},
      {d4, "its mobile URL carries a fragment: https://m.shop.test/d#top"},
      {d5, "its mobile page https://m.shop.test/e answers nothing while this page serves content"},
      {d6, "its mobile page https://m.shop.test/f has no canonical, not one back to this page"},
  };
  EXPECT_EQ(f.findings, want);
}

const std::string KF = "indexnow key file";

TEST(KeyFile, TheAnswerAgainstTheKey) {
  struct Case {
    const char* why;
    std::optional<long long> status;
    std::optional<std::string> body;
    std::string evidence;  // empty: passes
    std::int64_t judged, not_checkable;
  };
  const std::string wrong =
      "the key file answers 200 but does not hold the key, so IndexNow answers 403 to submissions "
      "that rely on it";
  // Space around the key is ignored, but letter case and extra text are not: "ABCD1234" and
  // "abcd1234 extra" both fail. A 200 without a body is treated as a wrong key. Status 0 is a
  // judged failure, whereas -1 means the request was never sent, so that row is not checkable and
  // has no finding.
  const std::vector<Case> cases = {
      {"exact key", 200, "abcd1234", "", 1, 0},
      {"key and a line break", 200, " abcd1234\n", "", 1, 0},
      {"another letter case", 200, "ABCD1234", wrong, 1, 0},
      {"key and more text", 200, "abcd1234 extra", wrong, 1, 0},
      {"empty body", 200, std::nullopt, wrong, 1, 0},
      {"404", 404, "nf",
       "no key file here (it answers 404), the root location IndexNow recommends: unless your "
       "submissions name another place (keyLocation), IndexNow answers 403, key not found",
       1, 0},
      {"failed", 0, "ConnectError: x",
       "no key file here (it answers nothing), the root location IndexNow recommends: unless "
       "your submissions name another place (keyLocation), IndexNow answers 403, key not found",
       1, 0},
      {"robots.txt kept it from being asked", -1, "disallowed by robots.txt", "", 0, 1},
  };
  for (const auto& c : cases) {
    Stored s;
    // The file name is the key plus .txt at the site root, so the setting and the probe URL must
    // use the same key.
    s.setting("indexnow_key", "abcd1234").probe(S + "abcd1234.txt", c.status, KF, c.body);
    Final f = outcome(s.run(), "TE-039");
    if (c.evidence.empty()) {
      EXPECT_TRUE(f.findings.empty()) << c.why;
    } else {
      ASSERT_EQ(f.findings.size(), 1u) << c.why;
      EXPECT_EQ(f.findings[0], (Finding{S + "abcd1234.txt", c.evidence})) << c.why;
    }
    EXPECT_EQ(f.judged, c.judged) << c.why;
    EXPECT_EQ(f.not_checkable, c.not_checkable) << c.why;
    // Compares two truth values, so it also fails when the robots.txt note turns up in a row that
    // was judged.
    EXPECT_EQ(f.needs.find("robots.txt disallows it for ZeltoBot") != std::string::npos,
              c.not_checkable == 1)
        << c.why;
  }
}

// With no key there is nothing to judge, which gives one not checkable item. With a key but no
// probe row the check passes, with one judged and no finding.
TEST(KeyFile, NoKeyIsNotCheckableAndNoRowIsAPass) {
  Stored none;
  Final f = outcome(none.run(), "TE-039");
  EXPECT_EQ(f.judged, 0);
  EXPECT_EQ(f.not_checkable, 1);
  EXPECT_TRUE(f.needs.starts_with("your IndexNow key (not given: "));
  Stored no_row;
  no_row.setting("indexnow_key", "abcd1234");
  f = outcome(no_row.run(), "TE-039");
  EXPECT_EQ(f, (Final{{}, 1, 0, "the IndexNow key file at the root of the site"}));
}

// A crawl without the extra requests names them as what is missing, not
// the key: the key saved before the crawl reaches the check only through them.
TEST(KeyFile, WithoutTheExtraRequestsTheyAreWhatIsMissing) {
  // No key is set here either, but the missing requests must be named first.
  Stored not_made("", false);
  EXPECT_EQ(
      outcome(not_made.run(), "TE-039"),
      (Final{
          {}, 0, 1, "the extra requests after the crawl (zelto_fetch), not made for this crawl"}));
  Stored no_key;
  Final f = outcome(no_key.run(), "TE-039");
  EXPECT_NE(f.needs.find("none was saved in Settings, Connections when this crawl's extra "
                         "requests ran"),
            std::string::npos)
      << f.needs;
  // The text above names Settings, Connections as the place for the key, so it must not also say
  // that there is none.
  EXPECT_EQ(f.needs.find("no place to enter"), std::string::npos) << f.needs;
}

const std::string RA = "rendered without blocked resources";

std::string measures(std::vector<std::string> blocked, Json allowed, Json refused,
                     std::vector<std::string> unreachable = {}) {
  Json j = Json::object();
  j["blocked"] = blocked;
  j["unreachable"] = unreachable;
  j["allowed"] = allowed;
  j["refused"] = refused;
  return dumps(j);
}

// A page is flagged when it loses at least 20 words that make up at least a tenth of its text, or
// when its link count changes in either direction. Both word limits must be met: 20 of 200 is
// flagged, 20 of 201 is just under a tenth, and 19 of 100 is too few words. Losing 20 of 900 is
// far below a tenth.
TEST(BlockedResources, WordsLostOrLinksChangedAgainstTheThresholds) {
  struct Case {
    Json allowed, refused;
    bool flagged;
  };
  const std::vector<Case> cases = {
      {{200, 10}, {180, 10}, true},   // 20 words, a tenth
      {{201, 10}, {181, 10}, false},  // a tenth not reached
      {{100, 10}, {81, 10}, false},   // 19 words
      {{0, 5}, {0, 4}, true},         // one link fewer
      {{10, 0}, {10, 2}, true},       // links gained
      {{30, 3}, {0, 3}, true},       {{900, 40}, {880, 40}, false},
      {{10, 3}, {50, 3}, false},  // words gained never flag
  };
  for (const auto& c : cases) {
    Stored s;
    // Page q has no rendered version and is the one not checkable page in every row, while p is
    // judged.
    s.page({.url = S + "p", .html = "<p>x</p>", .rendered = "<p>x</p>"})
        .page({.url = S + "q", .html = "<p>y</p>"})
        .probe(S + "p", 1, RA, measures({"https://cdn.test/app.js"}, c.allowed, c.refused));
    Final f = outcome(s.run(), "IN-008B");
    EXPECT_EQ(f.findings.size(), c.flagged ? 1u : 0u) << c.allowed << " " << c.refused;
    EXPECT_EQ(f.judged, 1);
    EXPECT_EQ(f.not_checkable, 1);
  }
}

TEST(BlockedResources, EvidenceWordingAndPagesNotCompared) {
  // The prefix has 17 characters, so the URL has 120 and is long enough to show the cut to 90 in
  // the evidence.
  const std::string long_url = "https://cdn.test/" + std::string(103, 'a');
  struct Case {
    std::vector<std::string> blocked, unreachable;
    std::string want;
  };
  // Follows from the measures used in the loop below, {30, 3} when allowed and {0, 3} when
  // refused. The links stay equal, so the lost words alone cause the finding.
  const std::string tail =
      " refused the page shows 0 words of main text and 3 navigation links instead of 30 and 3";
  // The evidence names the first blocked resource and counts the others, with singular and plural
  // forms. In the third row x.test is unreachable, but the named resource is on cdn.test, so the
  // usual wording stays. The fourth row lists cdn.test itself and gets the robots.txt explanation.
  // An empty list puts "?" in place of the URL.
  const std::vector<Case> cases = {
      {{"https://cdn.test/a.js"},
       {},
       "https://cdn.test/a.js is disallowed for Googlebot by its own site; with it" + tail},
      {{"https://cdn.test/a.js", "https://cdn.test/b.js"},
       {},
       "https://cdn.test/a.js and 1 other resource are disallowed for Googlebot by their own site; "
       "with them" +
           tail},
      {{"https://cdn.test/a.js", "https://x.test/b.js", "https://x.test/c.js"},
       {"https://x.test"},
       "https://cdn.test/a.js and 2 other resources are disallowed for Googlebot by their own "
       "site; with them" +
           tail},
      {{"https://cdn.test/a.js"},
       {"https://cdn.test"},
       "https://cdn.test/a.js counts as disallowed for Googlebot because "
       "https://cdn.test/robots.txt "
       "could not be fetched from this computer (a timeout, network error, 429 or 5xx means "
       "everything is disallowed, RFC 9309 2.3.1.4; check whether Google can fetch it); with it" +
           tail},
      {{long_url},
       {},
       long_url.substr(0, 90) + " is disallowed for Googlebot by its own site; with it" + tail},
      {{}, {}, "? is disallowed for Googlebot by its own site; with it" + tail},
  };
  for (const auto& c : cases) {
    Stored s;
    s.page({.url = S + "p", .html = "<p>x</p>", .rendered = "<p>x</p>"})
        .probe(S + "p", 1, RA, measures(c.blocked, {30, 3}, {0, 3}, c.unreachable));
    Final f = outcome(s.run(), "IN-008B");
    ASSERT_EQ(f.findings.size(), 1u);
    EXPECT_EQ(f.findings[0].evidence, c.want);
  }

  // Pages p, q and r have a probe row but no complete pair of measures: p and r have neither, and
  // q has null for refused. They are the three pages the needs text counts. Page s was never
  // rendered, which brings the not checkable count to four without adding to those three.
  Stored s;
  s.page({.url = S + "p", .html = "<p>x</p>", .rendered = "<p>x</p>"})
      .page({.url = S + "q", .html = "<p>y</p>", .rendered = "<p>y</p>"})
      .page({.url = S + "r", .html = "<p>z</p>", .rendered = "<p>z</p>"})
      .page({.url = S + "s", .html = "<p>w</p>"})
      .probe(S + "p", 1, RA, R"({"blocked": ["x"], "unreachable": [], "error": ""})")
      .probe(S + "q", 1, RA,
             R"({"blocked": ["x"], "unreachable": [], "allowed": [1, 1], "refused": null})")
      .probe(S + "r", 1, RA,
             R"({"blocked": ["x"], "error": "only the first 10 such pages are rendered again"})");
  Final f = outcome(s.run(), "IN-008B");
  EXPECT_TRUE(f.findings.empty());
  EXPECT_EQ(f.judged, 0);
  EXPECT_EQ(f.not_checkable, 4);
  EXPECT_EQ(f.needs,
            "rendered pages and the robots.txt of the sites they load from (not compared on 3 "
            "pages with blocked resources: not rendered again)");
}

TEST(BlockedResources, RenderingOffOrExtraRequestsNotMade) {
  // No page has a rendered version, so the check reports that rendering was off and counts both
  // pages as not checkable.
  Stored off;
  off.page({.url = S + "p", .html = "<p>x</p>"}).page({.url = S + "q", .html = "<p>x</p>"});
  EXPECT_EQ(outcome(off.run(), "IN-008B"),
            (Final{{}, 0, 2, "rendered pages (rendering was off for this crawl)"}));
  // The page was rendered, so what is missing here is the extra requests, and the message has to
  // say so.
  Stored not_made("", false);
  not_made.page({.url = S + "p", .html = "<p>x</p>", .rendered = "<p>x</p>"});
  EXPECT_EQ(
      outcome(not_made.run(), "IN-008B"),
      (Final{
          {}, 0, 1, "the extra requests after the crawl (zelto_fetch), not made for this crawl"}));
  // A rendered page without a probe row is a pass, since no blocked resource was recorded for it.
  // The unrendered page beside it stays not checkable.
  Stored none;
  none.page({.url = S + "p", .html = "<p>x</p>", .rendered = "<p>x</p>"})
      .page({.url = S + "q", .html = "<p>x</p>"});
  EXPECT_EQ(outcome(none.run(), "IN-008B"),
            (Final{{}, 1, 1, "rendered pages and the robots.txt of the sites they load from"}));
}

TEST(AiFetchers, RefusedWhereRobotsTxtAllows) {
  // Without a bot_view.json in the crawl folder the check has no input and reports one not
  // checkable item.
  Stored none;
  EXPECT_EQ(outcome(none.run(), "TE-034"),
            (Final{{}, 0, 1, "the AI bot view (AI bots tab), not run for this crawl"}));

  // The lower-case agent name must still match ChatGPT-User. Claude-User has no group here, so it
  // may fetch /b while ChatGPT-User may not.
  Stored s("User-agent: chatgpt-user\nDisallow: /b\n");
  auto cell = [](const char* label, int status) {
    return Json{{"label", label}, {"status", status}, {"agree", "3 of 3"}};
  };
  Json pages = Json::array();
  // Both agents are refused on a page they may fetch, but the page gives one finding, which names
  // ChatGPT-User.
  pages.push_back(
      {{"url", S + "a"},
       {"visitor", {{"status", 200}}},
       {"cells", {{"ChatGPT-User", cell("Refused", 403)}, {"Claude-User", cell("Refused", 403)}}}});
  // The refusal of ChatGPT-User agrees with robots.txt and is passed over, so the finding is about
  // Claude-User and its bot check.
  pages.push_back({{"url", S + "b"},
                   {"visitor", {{"status", 200}}},
                   {"cells",
                    {{"ChatGPT-User", cell("Refused", 403)},
                     {"Claude-User", cell("Stopped at a bot check", 503)}}}});
  // A visitor is refused here as well, so the bot is not treated differently and nothing is
  // flagged.
  pages.push_back({{"url", S + "c"},
                   {"visitor", {{"status", 403}}},
                   {"cells", {{"ChatGPT-User", cell("Refused", 403)}}}});
  // Nothing here may be flagged: the label "refused" in lower case is not taken as "Refused", a
  // null cell must be tolerated, and a full page is no refusal.
  pages.push_back({{"url", S + "d"},
                   {"visitor", {{"status", 200}}},
                   {"cells",
                    {{"ChatGPT-User", cell("refused", 403)},
                     {"Claude-User", nullptr},
                     {"Perplexity-User", cell("Full page", 200)}}}});
  s.run();  // writes the crawl; the bot view is read at the next run
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before Crawl opens the folder.
  std::ofstream(s.dir() / "bot_view.json") << dumps(Json{{"pages", pages}});
  // The checks are called directly because s.run() would save the crawl and insert its rows once
  // more.
  Crawl c(s.dir());
  Final f = outcome(fetches_group::run(c), "TE-034");
  EXPECT_EQ(f.judged, 4);
  EXPECT_EQ(f.not_checkable, 0);
  ASSERT_EQ(f.findings.size(), 2u);
  // Starts in the middle of the sentence because the status, the label and the "3 of 3" count come
  // before it and vary with the cell. Labels appear in lower case in the evidence.
  const std::string rest =
      " tries) where a visitor gets the page, and robots.txt allows it. Either the server, "
      "firewall or CDN blocks it, or it tells a borrowed user agent from the real fetcher (by IP "
      "address) and lets the real one in: check the logs or the CDN's bot settings";
  EXPECT_EQ(
      f.findings[0],
      (Finding{
          S + "a",
          "ChatGPT-User's user agent, sent from this computer, gets 403 (refused, 3 of 3" + rest}));
  EXPECT_EQ(f.findings[1], (Finding{S + "b",
                                    "Claude-User's user agent, sent from this computer, gets 503 "
                                    "(stopped at a bot check, 3 of 3" +
                                        rest}));
  // The needs text is given even though four pages were judged, as it also states the limits of
  // borrowed user agents.
  EXPECT_EQ(f.needs,
            "the AI bot view: ChatGPT-User, Claude-User, Perplexity-User with borrowed user agents "
            "from this computer (the real fetchers' IP addresses are not used; Google's, Amazon's, "
            "Meta's and Mistral's user-triggered fetchers are not tried)");
}

}  // namespace
}  // namespace zelto::checks::fetches_group
