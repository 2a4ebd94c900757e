// A ticket's record and texts, the Linear bold rewrite, the search
// evidence keys and the property code, as tables of cases.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "core/sqlite.h"
#include "outputs/tickets/tickets.h"

namespace zelto::tickets {
namespace {

namespace fs = std::filesystem;

// With an empty property code the summary starts at the check's bracket, and the false flag adds
// the "*Crawled:* without page rendering" paragraph. The first summary case passes "AB12" and true
// to show the opposite of both.
const RunValues kRun{"", "shop.test", "March 5, 2025", false};

// Makes n findings on the pages p1 to pn, each with evidence of its own number, so a test picks
// the pages it covers by the count alone.
Group group(const std::string& severity, std::size_t n, const std::string& check = "ON-001") {
  Group g{check, "t-1a2b3c4d", severity, {}};
  // Counting down puts the findings in reverse URL order: n = 3 gives p3, p2, p1. Tests that
  // expect p1 first therefore show that the ticket sorts its findings. Stopping at 1 also keeps
  // the unsigned counter from wrapping.
  for (std::size_t i = n; i > 0; --i) {
    g.urls.emplace_back("https://shop.test/p" + std::to_string(i), "evidence " + std::to_string(i));
  }
  return g;
}

// A fresh folder named for this test process holding a crawl database
// whose source_rows table holds what `inserts` adds to it.
fs::path source_rows_folder(const std::string& name, const std::string& inserts) {
  // The process id keeps test processes running side by side out of each other's database. The
  // table is created without IF NOT EXISTS, so the folder must hold no earlier database, and each
  // caller removes it when done.
  fs::path dir = fs::temp_directory_path() / (name + "-" + std::to_string(getpid()));
  fs::create_directories(dir);
  sql::Db db(dir / "crawl.sqlite");
  // `inserts` runs as part of the same script, so it has to be whole SQL statements, each closed
  // by a semicolon.
  db.script("CREATE TABLE source_rows(source TEXT, kind TEXT, key TEXT, data TEXT);" + inserts);
  return dir;
}

// The last case is a severity the build has no name for: it is treated like "fail", so an
// unexpected value gives an urgent ticket, not a lost one.
TEST(Ticket, KindAndPriorityFollowTheSeverity) {
  struct Case {
    const char* severity;
    const char* kind;
    const char* priority;
  } cases[] = {{"fail", "Fix", "High"},
               {"review", "Review", "Medium"},
               {"advisory", "Review", "Low"},
               {"optional", "Optional", "Low"},
               {"odd", "Fix", "High"}};
  // Visitors that were never loaded hold no evidence, so nothing can raise the ticket and the
  // priority comes from the severity alone.
  Visitors none;
  for (const auto& c : cases) {
    Ticket t = make_ticket("ON-001|t-1a2b3c4d", group(c.severity, 1), {"Title", "", ""},
                           Json::object(), kRun, none);
    EXPECT_EQ(t.kind, c.kind) << c.severity;
    EXPECT_EQ(t.priority, c.priority) << c.severity;
    EXPECT_FALSE(t.raised);
  }
}

TEST(Ticket, SummaryAndDescriptionOfOneAndOfFiveFindings) {
  Visitors none;
  // Longer than the summary allows: the summary keeps the first 90 characters, while the
  // description's rule line keeps all 120.
  std::string title(120, 't');
  // The whole description is compared here, so a changed blank line or paragraph order fails. The
  // empty JSON object is a check without guidance, which leaves out the two advice paragraphs, and
  // the "|" of the key becomes "_" in the attached file's name.
  Ticket one =
      make_ticket("ON-001|t-1a2b3c4d", group("fail", 1), {"Short", "Accept", "src"}, Json::object(),
                  RunValues{"AB12", "shop.test", "March 5, 2025", true}, none);
  EXPECT_EQ(one.summary, "[AB12] [ON-001] Short on t-1a2b3c4d (1 URL)");
  EXPECT_EQ(one.description,
            "*The rule:* Short\nAccept\n\n*Evidence (1 of 1):*\n- https://shop.test/p1: evidence "
            "1\n\n*Affected URLs:* 1, full list attached (ON-001_t-1a2b3c4d.urls.txt)\n\n*Done "
            "when:* Accept\n\n*How to check:* Re-run the check ON-001 on the next crawl of "
            "shop.test; the ticket closes itself when 0 URLs of the t-1a2b3c4d template are "
            "affected.\n\n*Owner:* \n\n*Source:* src\n\n_Automated analysis by Zelto SEO "
            "Platform, crawl of March 5, 2025. Suggestions to review before applying: Zelto sees "
            "the pages, not the business behind them._");

  // Five findings show three samples, the first by URL. The empty acceptance text still takes its
  // line under the rule, hence three line breaks before the next paragraph.
  Ticket five = make_ticket("ON-001|t-1a2b3c4d", group("fail", 5), {title, "", ""},
                            Json{{"means", "M"}, {"fix", "F"}}, kRun, none);
  EXPECT_EQ(five.summary, "[ON-001] " + std::string(90, 't') + " on t-1a2b3c4d (5 URLs)");
  EXPECT_NE(five.description.find("*The rule:* " + title +
                                  "\n\n\n*What this usually means:* M"
                                  "\n\n*What you could do:* F\n\n*Evidence (3 of 5):*\n- "
                                  "https://shop.test/p1: evidence 1\n- https://shop.test/p2: "
                                  "evidence 2\n- https://shop.test/p3: evidence 3\n\n"),
            std::string::npos)
      << five.description;
  // With no acceptance text, a check that has a title and guidance closes on this sentence; the
  // bare ticket below, with neither, refers to the rule instead.
  EXPECT_NE(five.description.find("*Done when:* The check reports no flag on these URLs."),
            std::string::npos);
  EXPECT_NE(five.description.find("*Crawled:* without page rendering"), std::string::npos);
  EXPECT_EQ(five.url_list.front(), "https://shop.test/p1") << "sorted by URL";
  EXPECT_EQ(five.urls, 5);

  Ticket half =
      make_ticket("X|t", group("fail", 1), {"T", "Accept", ""}, Json{{"means", "M"}}, kRun, none);
  EXPECT_EQ(half.description.find("*What this usually means:*"), std::string::npos)
      << "an entry without its fix text reads as no entry";
  EXPECT_NE(half.description.find("*Done when:* Accept"), std::string::npos);
  // The title equals the check id, which is also how a check without a row in checks_run reads in
  // a built ticket.
  Ticket bare =
      make_ticket("ZZ-1|t", group("fail", 1, "ZZ-1"), {"ZZ-1", "", ""}, Json::object(), kRun, none);
  EXPECT_NE(bare.description.find("*The rule:* ZZ-1\n\n\n*Evidence"), std::string::npos);
  EXPECT_NE(bare.description.find("*Done when:* See the rule."), std::string::npos);
}

// Markdown reads single asterisks as italics, so bold needs two. A pair must open and close on one
// line: the lone asterisk in "t-* alone" does not pair with the one on the next line, and text
// already doubled is not doubled again.
TEST(Ticket, LinearBoldMarkersAreDoubled) {
  const std::pair<const char*, const char*> cases[] = {
      {"*Done when:* yes", "**Done when:** yes"},
      {"a *b* and *c*", "a **b** and **c**"},
      {"**x** stays", "**x** stays"},
      {"t-* alone\n*L:* v", "t-* alone\n**L:** v"},
      {"_italic_ stays", "_italic_ stays"},
      {"*a\nb*", "*a\nb*"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(linear_bold(in), want) << in;
}

// Clarity rows of a crawl database: sessions and friction by page key,
// citations in AI answers, and the raise they give.
TEST(Visitors, ClarityEvidenceRaisesTheTicket) {
  // The p1 row has an upper-case host and a tracking parameter, yet must count for the plain p1
  // address. The device row must not count, or p1 would show 1019 sessions instead of 20.
  fs::path dir = source_rows_folder(
      "tickets-clarity",
      "INSERT INTO source_rows VALUES('clarity', 'page', 'HTTPS://SHOP.test/p1?utm_source=x', "
      "'{\"sessions\": 20, \"friction\": 12}');"
      "INSERT INTO source_rows VALUES('clarity', 'page', 'https://shop.test/p2', "
      "'{\"sessions\": 31, \"friction\": 10}');"
      "INSERT INTO source_rows VALUES('clarity', 'page', 'https://shop.test/p3', "
      "'{\"sessions\": 500, \"friction\": 9.99}');"
      "INSERT INTO source_rows VALUES('clarity', 'cited', 'https://shop.test/p2', "
      "'{\"citations\": 4}');"
      "INSERT INTO source_rows VALUES('clarity', 'device', 'https://shop.test/p1|mobile', "
      "'{\"sessions\": 999}');");
  // Visits add up as 20, 20 + 31 = 51 and 51 + 500 = 551. Only p2 counts as high: p1 has friction
  // 12 but just 20 sessions, and p3 has 500 sessions but friction 9.99, just under p2's 10. The
  // raise arrives with p2, which brings the high page and the citations together.
  struct Case {
    std::size_t pages;
    const char* visits;
    std::int64_t high;
    const char* cited;
    bool raised;
  } cases[] = {{1, "20", 0, "0", false}, {2, "51", 1, "4", true}, {3, "551", 1, "4", true}};
  Visitors v;
  sql::Db db(dir / "crawl.sqlite");
  v.load(db);
  for (const auto& c : cases) {
    Evidence e = v.of(group("fail", c.pages).urls);
    // Comparing the JSON text also checks the number's form: whole counts must stay "51", not
    // "51.0".
    EXPECT_EQ(dumps(e.seen_s), c.visits) << c.pages;
    EXPECT_EQ(e.seen_f, c.high) << c.pages;
    EXPECT_EQ(dumps(e.seen_c), c.cited) << c.pages;
    EXPECT_EQ(e.by_clarity, c.raised) << c.pages;
  }
  fs::remove_all(dir);
}

TEST(Visitors, OrganicLandingRowsAddUpByPageAndADamagedRowDropsThem) {
  // Two spellings of p1 share one key, so 20 and the text "5" add up to 25. A null or absent
  // keyEvents counts as 0. The country row is left out, which keeps p2 at 4 and the second sum at
  // 29.
  fs::path dir = source_rows_folder(
      "tickets-ga4",
      "INSERT INTO source_rows VALUES('ga4', 'landing_organic', 'https://shop.test/p1/?a=1', "
      "'{\"sessions\": 20, \"keyEvents\": 0}');"
      "INSERT INTO source_rows VALUES('ga4', 'landing_organic', 'https://shop.test/p1#top', "
      "'{\"sessions\": \"5\", \"keyEvents\": null}');"
      "INSERT INTO source_rows VALUES('ga4', 'landing_organic', 'https://shop.test/p2', "
      "'{\"sessions\": 4}');"
      "INSERT INTO source_rows VALUES('ga4', 'landing_organic', 'https://shop.test/p3', "
      "'{\"sessions\": 10, \"keyEvents\": 2}');"
      "INSERT INTO source_rows VALUES('ga4', 'landing_country', 'https://shop.test/p2|DE', "
      "'{\"sessions\": 999}');");
  struct Case {
    std::size_t pages;
    double sessions, key_events;
    bool raised;
  } cases[] = {{1, 25, 0, false}, {2, 29, 0, false}, {3, 39, 2, true}};
  Visitors v;
  sql::Db db(dir / "crawl.sqlite");
  v.load(db);
  for (const auto& c : cases) {
    Evidence e = v.of(group("fail", c.pages).urls);
    EXPECT_EQ(e.org_s, c.sessions) << c.pages;
    EXPECT_EQ(e.org_k, c.key_events) << c.pages;
    EXPECT_EQ(e.by_ga4, c.raised) << c.pages;
  }
  // The damaged row is for p4, a page outside the group asked about below, yet the evidence of p1
  // to p3 goes too: the search rows are used all together or not at all.
  db.execute(
      "INSERT INTO source_rows VALUES('ga4', 'landing_organic', 'https://shop.test/p4', "
      "'[1]')");
  // Loading again must replace what the first load stored; otherwise the 39 sessions from before
  // would remain.
  v.load(db);
  Evidence e = v.of(group("fail", 3).urls);
  EXPECT_EQ(e.org_s, 0) << "a row that is no object leaves no search evidence";
  EXPECT_FALSE(e.by_ga4);
  fs::remove_all(dir);
}

// The query or fragment has to be cut before the slashes are trimmed, or "/a/?x=1" would keep its
// slash. Unlike the Clarity keys, the host keeps its upper-case letters.
TEST(Visitors, SearchKeysDropQueryFragmentAndTrailingSlashes) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://Shop.test/a/?x=1", "https://Shop.test/a"},
      {"https://shop.test/a#top", "https://shop.test/a"},
      {"https://shop.test///", "https://shop.test"},
      {"https://shop.test/a?b#c/", "https://shop.test/a"}};
  for (const auto& [in, want] : cases) EXPECT_EQ(Visitors::ga4_key(in), want) << in;
}

class DataFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("zelto-tickets-data-" + std::to_string(::getpid()));
    // Clears what an earlier process with the same id may have left, so each test starts without a
    // settings file.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Replaces the settings file, keeping the properties in the order given, which the cases on the
  // later entry depend on. The temporary stream closes at the end of the statement, so the file is
  // complete before it is read.
  void settings(const Json& properties) {
    std::ofstream(dir / "crawl-settings.json")
        << Json{{"version", 1}, {"properties", properties}}.dump();
  }
  fs::path dir;
};

TEST_F(DataFolder, PropertyCodeOnlyWhenItHasItsForm) {
  struct Case {
    Json code;
    const char* want;
  } cases[] = {{"AB12", "AB12"}, {"ab12", ""},  {"A", ""}, {"ABCDEFG", ""},
               {"AB-1", ""},     {" AB12", ""}, {12, ""},  {nullptr, ""}};
  for (const auto& c : cases) {
    settings(Json{{"shop.test", {{"code", c.code}}}});
    EXPECT_EQ(property_code("www.shop.test", dir), c.want) << dumps(c.code);
  }
  settings(Json{{"www.shop.test", {{"code", "WW1"}}}});
  EXPECT_EQ(property_code("SHOP.test", dir), "WW1") << "the prefixed host, found from the bare one";
  settings(Json{{"shop.test", {{"code", "bad"}}}, {"www.shop.test", {{"code", "WW1"}}}});
  // Two spellings of one site are one property; the entry written later wins.
  EXPECT_EQ(property_code("shop.test", dir), "WW1") << "the later entry of the site wins";
  // The same two entries in reverse order: an invalid later code is not skipped in favour of the
  // valid earlier one.
  settings(Json{{"www.shop.test", {{"code", "WW1"}}}, {"shop.test", {{"code", "bad"}}}});
  EXPECT_EQ(property_code("shop.test", dir), "") << "the later entry wins, though invalid";
  settings(Json{{"127.0.0.1", {{"code", "HOST"}}}, {"127.0.0.1:41791", {{"code", "PORT1"}}}});
  EXPECT_EQ(property_code("127.0.0.1:41791", dir), "PORT1") << "a site on a port has its own code";
  settings(Json{{"127.0.0.1", {{"code", "HOST"}}}});
  EXPECT_EQ(property_code("127.0.0.1:41791", dir), "") << "the bare host is another site";
  // Valid JSON that is not an object reads as having no properties, and so does an absent file,
  // asked for below without a host.
  std::ofstream(dir / "crawl-settings.json") << "[1]";
  EXPECT_EQ(property_code("shop.test", dir), "");
  fs::remove(dir / "crawl-settings.json");
  EXPECT_EQ(property_code(std::nullopt, dir), "");
}

}  // namespace
}  // namespace zelto::tickets
