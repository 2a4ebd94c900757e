// The reading group's site-level checks over small stored crawls: the
// decisions file and its values, review states and crawl dates (checked
// against python3's datetime), robots groups, and each check's main paths.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "audit/groups/reading/site.h"
#include "browser/page_audit/page_audit.h"
#include "core/clock.h"
#include "core/json.h"
#include "core/sqlite.h"
#include "stored_crawl.h"

// Builds small crawls on disk, runs the group over them through this C entry point, and compares
// each chosen check's resolved outcome with expected findings, counts and needs texts. The
// fixture's make() stores the pages, then sql(), link() and decide() change the same run folder,
// and audit() opens that folder anew, so what a test sets up must be written before audit() is
// called. Parsers such as review_state and robots_groups are called directly, without a crawl.
// Calendar results are checked against python3, and the accessibility rule list against the tags
// that node reports.
extern "C" const zelto::checks::Group* zelto_check_group();

namespace zelto::checks::reading {
namespace {

namespace fs = std::filesystem;
using zelto::testing::StoredCrawl;
using zelto::testing::StoredPage;

// Has no trailing slash, so that a path starting with "/" can be appended directly; the start
// address is therefore S + "/".
const std::string S = "https://site.test";

// Runs code in a shell between single quotes, so the code itself must hold none and uses double
// quotes for its strings. env is put before the command as an assignment, for example TZ=UTC, and
// so reaches the child process alone. Only standard output is returned.
std::string python(const std::string& code, const std::string& env = "") {
  const std::string cmd = env + " /usr/bin/python3 -c '" + code + "'";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[256];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // print() ends with a newline; it is taken off below so that the text compares equal to a plain
  // date and parses as a number.
  pclose(p);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// A stored crawl, the rows the site checks read beyond its pages, a
// decisions file, and the group's outcomes with the AI reader off.
class Site : public ::testing::Test {
 protected:
  // The environment belongs to the whole process, so TearDown has to remove the variable again or
  // it would reach tests outside this fixture.
  void SetUp() override { ::setenv("ZELTO_READER", "off", 1); }
  void TearDown() override { ::unsetenv("ZELTO_READER"); }

  // May be called several times in one test: each call replaces s with a new crawl that starts at
  // the home address. save() comes last because sql(), link() and decide() work on the stored run
  // folder. others adds addresses with a status and content type but no page body, such as a 404.
  void make(std::vector<StoredPage> pages, const std::string& robots = "User-agent: *\nAllow: /\n",
            const std::vector<std::tuple<std::string, int, std::string>>& others = {}) {
    s = std::make_unique<StoredCrawl>(S + "/", robots);
    for (auto& p : pages) s->page(std::move(p));
    for (const auto& [u, st, ct] : others) s->other(u, st, ct);
    s->save();
  }
  // Uses a short-lived connection of its own and commits before returning, so that the Crawl which
  // audit() opens afterwards reads the change.
  void sql(const std::string& q, const sql::Params& params = {}) {
    sql::Db db(s->run / "crawl.sqlite");
    db.execute(q, params);
    db.commit();
  }
  // Takes paths, not full addresses, and leaves the anchor text empty. With the default empty rel
  // the link counts as followed; "nofollow" takes it out of the reach that TE-007 computes.
  void link(const std::string& from, const std::string& to, const std::string& rel = "") {
    sql("INSERT INTO links(src, dst, anchor, rel) VALUES(?,?,?,?)", {S + from, S + to, "", rel});
  }
  // Replaces the whole file, so a second call does not merge with the first. The temporary stream
  // is closed at the end of the statement, which puts the text on disk before audit() reads it.
  void decide(const std::string& json) { std::ofstream(s->run / "decisions.json") << json; }
  // Opens a new Crawl on each call, so rows and files changed since the last call take effect. The
  // whole group runs each time, and resolve() turns each outcome into the Final that tests
  // compare: findings, judged, not_checkable and needs. Tests fetch a check with at(), which
  // throws if the group returned no such id.
  std::map<std::string, Final> audit() {
    Crawl c(s->run);
    auto out = zelto_check_group()->run(c);
    std::map<std::string, Final> finals;
    for (auto& [id, o] : out) finals[id] = resolve(o);
    return finals;
  }
  // Null until make() has run; sql(), link(), decide() and audit() all dereference it, so make()
  // must come first in a test.
  std::unique_ptr<StoredCrawl> s;
};

// Returns a plain page by value, with the body inside main. Callers may change fields such as
// robots, headers or html on their copy before handing it to make().
StoredPage page(const std::string& path, const std::string& body = "<p>Hello there.</p>") {
  return {
      .url = S + path,
      .html = "<html><head><title>T</title></head><body><main>" + body + "</main></body></html>"};
}

// The checks that report one not_checkable when there is no usable decisions file. IN-113 and
// TE-044 read decisions too but are left out: IN-113 can still judge headers on blocked files, and
// TE-044 first needs a page with Product markup.
const std::vector<std::string> DECISION_CHECKS = {"CO-010", "CO-033", "CO-025",  "TE-046",
                                                  "IN-117", "TE-048", "TE-003B", "TE-009B",
                                                  "LI-018", "TE-018"};

// Pins the order of the answers: an empty value is "nothing recorded", a value with no date in it
// is "without a date", an impossible date is "without a valid date", and only then is the age
// compared with the cycle.
TEST(ReviewState, DatedDecisions) {
  struct Case {
    // JSON source text, parsed by loads() before the call, so a text value carries its own quotes
    // inside the raw string.
    std::string value;
    std::int64_t cycle;
    std::string today;
    // nullopt means the decision is recorded and still within its cycle.
    std::optional<std::string> want;
  };
  // From 2023-01-10 to 2024-01-10 is 365 days. A cycle of 365 still accepts that date and a cycle
  // of 364 does not: a review is overdue only when its age is greater than the cycle, not when it
  // is equal.
  const std::string old364 = "last dated 2023-01-10, older than the review cycle of 364 days";
  // The first date found decides, so "2024-02-30, then 2024-03-01" is invalid although a good date
  // follows. A date must stand apart from letters: "prüf2024-05-01" and "2024-05-01T09:00" hold
  // none, while a space on either side is fine. Text after a line break is not searched. Lists and
  // objects are searched as well as texts. A date in the future is never overdue, even with a
  // cycle of 0, and an unreadable today makes a good date invalid.
  const Case cases[] = {
      {R"("")", 365, "2024-06-01", "nothing recorded"},
      {"null", 365, "2024-06-01", "nothing recorded"},
      {"0", 365, "2024-06-01", "nothing recorded"},
      {"{}", 365, "2024-06-01", "nothing recorded"},
      {R"("reviewed in spring")", 365, "2024-06-01", "recorded without a date"},
      {"20240501", 365, "2024-06-01", "recorded without a date"},
      {R"("2024-02-30")", 365, "2024-06-01", "recorded without a valid date"},
      {R"("2024-02-30, then 2024-03-01")", 365, "2024-06-01", "recorded without a valid date"},
      {R"("0000-01-01")", 365, "2024-06-01", "recorded without a valid date"},
      {R"("2024-13-01")", 365, "2024-06-01", "recorded without a valid date"},
      {R"("2024-05-01")", 365, "June", "recorded without a valid date"},
      {R"({"by": "Ana", "on": "2024-05-01"})", 365, "2024-06-01", std::nullopt},
      {R"("2023-01-10")", 365, "2024-01-10", std::nullopt},
      {R"("2023-01-10")", 364, "2024-01-10", old364},
      {R"("2025-01-01")", 0, "2024-01-10", std::nullopt},
      {R"("2024-05-01T09:00")", 365, "2024-06-01", "recorded without a date"},
      {R"("2024-05-01 09:00")", 1, "2024-06-01",
       "last dated 2024-05-01, older than the review cycle of 1 days"},
      {R"("notes:\n2024-05-01")", 365, "2024-06-01", "recorded without a date"},
      {R"("geprüft 2024-05-01")", 365, "2024-06-01", std::nullopt},
      {R"("prüf2024-05-01")", 365, "2024-06-01", "recorded without a date"},
      {R"(["2024-02-29"])", 365, "2024-06-01", std::nullopt},
  };
  for (const auto& k : cases)
    EXPECT_EQ(review_state(loads(k.value), k.cycle, k.today), k.want) << k.value << " " << k.cycle;
}

// Takes the exact age from python and tests both sides of the limit: a cycle equal to the age
// passes and one day less does not, so a day count wrong by one fails. The pairs cross leap days
// and the century rule: 28 February to 1 March is 2 days in 2024 but 1 day in 1900.
TEST(ReviewState, AgesAgreeWithPythonDatetime) {
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"2023-01-10", "2024-01-10"}, {"2020-02-29", "2021-03-01"}, {"1999-12-31", "2000-03-01"},
      {"2024-02-28", "2024-03-01"}, {"1900-02-28", "1900-03-01"}, {"2099-06-30", "2104-07-01"}};
  for (const auto& [when, today] : pairs) {
    const std::string days = python("import datetime as d; print((d.date.fromisoformat(\"" + today +
                                    "\") - d.date.fromisoformat(\"" + when + "\")).days)");
    // stoll throws on empty text, so a python that printed nothing fails the test here instead of
    // passing as an age of 0.
    const std::int64_t age = std::stoll(days);
    EXPECT_EQ(review_state(Json(when), age, today), std::nullopt) << when << " " << today;
    EXPECT_NE(review_state(Json(when), age - 1, today), std::nullopt) << when << " " << today;
  }
}

// A positive whole number, or a text made up of digits alone, sets the cycle; other forms fall
// back to 365. The two kinds differ at zero: the text "0" gives 0, while the number 0 counts as
// not set and gives 365. 30.0 is refused because it is a floating-point number, and " 90" because
// of its space.
TEST(ReviewCycle, Forms) {
  const std::pair<std::string, std::int64_t> cases[] = {
      {"{}", 365},
      {R"({"review_cycle_days": 30})", 30},
      {R"({"review_cycle_days": "30"})", 30},
      {R"({"review_cycle_days": "0"})", 0},
      {R"({"review_cycle_days": 0})", 365},
      {R"({"review_cycle_days": 30.5})", 365},
      {R"({"review_cycle_days": 30.0})", 365},
      {R"({"review_cycle_days": -1})", 365},
      {R"({"review_cycle_days": "90 days"})", 365},
      {R"({"review_cycle_days": " 90"})", 365},
      {R"({"review_cycle_days": true})", 365},
      {R"({"review_cycle_days": [30]})", 365},
      {R"({"review_cycle_days": ""})", 365},
  };
  for (const auto& [d, want] : cases) EXPECT_EQ(review_cycle(loads(d)), want) << d;
}

// The start time lies a quarter of a second after midnight UTC on 1 January 2024. That is 09:00 on
// the same day in Tokyo but 19:00 on 31 December 2023 in New York, so a date taken in UTC would
// fail for New York.
TEST_F(Site, CrawlDateIsTheLocalDateOfTheStartAgreeingWithPython) {
  make({page("/")});
  const char* old = ::getenv("TZ");
  // Copied before the loop because setenv may invalidate the pointer that getenv returned; after
  // this, old serves only to tell whether TZ was set.
  const std::string saved = old ? old : "";
  // tzset() makes the C library take up the new TZ in this process. The python child gets the same
  // zone through its command prefix, so both sides convert the same moment under the same rules.
  for (const std::string tz : {"Asia/Tokyo", "America/New_York", "UTC"}) {
    ::setenv("TZ", tz.c_str(), 1);
    ::tzset();
    sql("INSERT OR REPLACE INTO settings VALUES('started_at', '1704067200.25')");
    Crawl c(s->run);
    const std::string want = python(
        "import datetime as d; print(d.datetime.fromtimestamp(1704067200.25).date())", "TZ=" + tz);
    EXPECT_EQ(crawl_date(c), want) << tz;
  }
  // A start time that is not wholly a number falls back to today's local date. "12abc" shows that
  // a leading number is not enough; read as 12 seconds it would give a date in 1970.
  for (const std::string v : {"", "soon", "12abc"}) {
    sql("INSERT OR REPLACE INTO settings VALUES('started_at', ?)", {v});
    Crawl c(s->run);
    EXPECT_EQ(crawl_date(c), format_local(now(), "%Y-%m-%d")) << v;
  }
  // An unset TZ must be unset again, not set to an empty text, because the C library treats the
  // two differently. The tzset() after it makes the restored zone take effect for later tests.
  if (old)
    ::setenv("TZ", saved.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

// A fraction is cut off, so 2000.7 gives 2000, and a text of digits is accepted. "2,000", an empty
// text, 0 and a missing key all give the default of 1500.
TEST(LongWords, Forms) {
  const std::pair<std::string, int> cases[] = {
      {R"({"long_words": 2000.7})", 2000},  {R"({"long_words": "2000"})", 2000},
      {R"({"long_words": "2,000"})", 1500}, {R"({"long_words": ""})", 1500},
      {R"({"long_words": 0})", 1500},       {"{}", 1500}};
  for (const auto& [d, want] : cases) EXPECT_EQ(long_words(loads(d)), want) << d;
}

// Covers the parsing rules in one file. The rule before the first User-agent is dropped,
// consecutive User-agent lines share the rules that follow, and a later group for the same agent
// adds to the earlier one. Agent names are lowercased, comments are cut off, and the Host and
// Noindex fields are ignored.
TEST(RobotsGroups, Forms) {
  const auto g = robots_groups(
      "Disallow: /early\n# comment\nUSER-AGENT: A\nuser-agent: b\nDisallow: /x # why\nHost: h\n"
      "Noindex: /n\nUser-agent: a\nCrawl-delay: 10\nAllow:\nSitemap: https://s/1.xml\n"
      "User-agent: c\n");
  // Lines within a group are sorted, not kept in file order: the file has Crawl-delay before
  // Allow, the result has allow first. Sitemap lines go under "(sitemaps)" whichever group they
  // stand in, and an agent without rules keeps an empty entry, so that its presence can still be
  // compared.
  const std::map<std::string, std::vector<std::string>> want = {
      {"(sitemaps)", {"sitemap: https://s/1.xml"}},
      {"a", {"allow: ", "crawl-delay: 10", "disallow: /x"}},
      {"b", {"disallow: /x"}},
      {"c", {}}};
  EXPECT_EQ(g, want);
  EXPECT_TRUE(robots_groups("").empty());
}

// Both files are parsed into groups and compared as sets of rules, so order, comments and the
// letter case of field and agent names do not matter, while the case of a path does. A rule found
// only in the live file is listed as it is; one found only in the intended file is listed as
// missing.
TEST_F(Site, IntendedRobotsTxtComparedGroupByGroup) {
  struct Case {
    std::string intended, live;
    std::optional<std::string> want;  // the evidence after the lead-in; nullopt: no finding
  };
  const std::string lead = "the live robots.txt differs from the intended file: ";
  // An empty intended text is still a decision, so a live group for g is unexpected. In the last
  // case seven intended groups, a to g, are absent from the live file and the evidence stops after
  // six differences.
  const Case cases[] = {
      {"User-agent: *\nDisallow: /a\nDisallow: /b\n\nUser-agent: Bot\nDisallow: /c\n",
       "# ours\nuser-agent: bot\nDISALLOW: /c\n\nuser-agent: *\ndisallow: /b\ndisallow: /a\n",
       std::nullopt},
      {"User-agent: x\nDisallow: /private\n", "User-agent: x\nDisallow: /Private\n",
       "x: disallow: /Private; x: missing disallow: /private"},
      {"User-agent: a\nUser-agent: b\nDisallow: /x\n",
       "User-agent: a\nDisallow: /x\nUser-agent: b\nDisallow: /x\n", std::nullopt},
      {"User-agent: *\nDisallow:\n", "User-agent: *\nDisallow:\nCrawl-delay: 10\n",
       "*: crawl-delay: 10"},
      {"Sitemap: https://a/s.xml\nUser-agent: *\nDisallow:\n", "User-agent: *\nDisallow:\n",
       "no group for (sitemaps)"},
      {"Sitemap: https://a/s.xml\n", "Sitemap: https://b/s.xml\n",
       "(sitemaps): sitemap: https://b/s.xml; (sitemaps): missing sitemap: https://a/s.xml"},
      {"", "User-agent: g\nDisallow: /\n", "an unexpected group for g"},
      {"User-agent: a\nUser-agent: b\nUser-agent: c\nUser-agent: d\nUser-agent: e\n"
       "User-agent: f\nUser-agent: g\nDisallow: /\n",
       "",
       "no group for a; no group for b; no group for c; no group for d; no group for e; "
       "no group for f"},
  };
  for (const auto& k : cases) {
    make({page("/")}, k.live);
    decide(dumps(Json{{"robots_txt", k.intended}}));
    const Final f = audit().at("TE-048");
    // The one robots.txt counts as one judged item whether or not it differs, and all its
    // differences are joined into a single finding.
    EXPECT_EQ(f.judged, 1) << k.intended;
    if (!k.want) {
      EXPECT_TRUE(f.findings.empty()) << k.intended << " / " << k.live;
      continue;
    }
    ASSERT_EQ(f.findings.size(), 1u) << k.intended;
    EXPECT_EQ(f.findings[0].url, S + "/robots.txt");
    EXPECT_EQ(f.findings[0].evidence, lead + *k.want);
  }
  // A stored text starting with "unavailable: " stands for a robots.txt that could not be fetched.
  // The needs text then names the live file even though the decision is null, and quotes the first
  // 80 of the 100 characters of the reason.
  make({page("/")}, "unavailable: " + std::string(100, 'r'));
  decide(R"({"robots_txt": null})");
  EXPECT_EQ(audit().at("TE-048"),
            (Final{{},
                   0,
                   1,
                   "the live robots.txt (it could not be fetched: " + std::string(80, 'r') + ")"}));
}

// No file, broken JSON and JSON behind a byte order mark all count as not written. The third body
// holds a valid faq_review from 2020, which would be overdue if it were read, so the absence of
// findings shows that it was not used.
TEST_F(Site, WithoutDecisionsEveryDecisionCheckIsNotWrittenAndNoneFails) {
  make({page("/"), page("/about/")});
  for (const std::string body : {"", "{oops", "\xEF\xBB\xBF{\"faq_review\": \"2020-01-01\"}"}) {
    // On the first pass the body is empty and no file exists, so none is created; that pass tests
    // the missing file itself.
    if (!body.empty() || fs::exists(s->run / "decisions.json")) decide(body);
    const auto f = audit();
    // The group returns an outcome for each of its checks even without decisions. Adding a check
    // to the group, or removing one, means changing this count.
    ASSERT_EQ(f.size(), 73u);
    for (const auto& id : DECISION_CHECKS) {
      EXPECT_TRUE(f.at(id).findings.empty()) << id;
      EXPECT_EQ(f.at(id).not_checkable, 1) << id;
      EXPECT_NE(
          f.at(id).needs.find("; not written yet: write it in the Crawl menu's Written "
                              "Decisions, or in decisions.json beside the crawl, then run the "
                              "checks again)"),
          std::string::npos)
          << id << ": " << f.at(id).needs;
    }
    EXPECT_EQ(f.at("LI-018").needs,
              "your written decision (the priority pages; not written yet: write it in the Crawl "
              "menu's Written Decisions, or in decisions.json beside the crawl, then run the "
              "checks again)");
    // TE-044 asks first whether the site has Product markup. These pages have none, so it is not
    // applicable, and the absent decision is not mentioned.
    EXPECT_EQ(f.at("TE-044").needs.rfind("not applicable: no page carries Product", 0), 0u);
  }
}

// Three keys hold the wrong JSON type, and each makes only its own check not checkable, with a
// message that names the key and the file. The sound keys beside them are still judged.
TEST_F(Site, AMalformedDecisionAffectsOnlyItsOwnCheck) {
  make({page("/"), page("/about/")});
  // The cycle of 100000 days, about 273 years, keeps the fixed faq_review date from becoming
  // overdue, so CO-010 stays without a finding.
  decide(R"({"markets": "de", "priority_pages": "https://site.test/about/",
             "ai_crawlers": ["GPTBot"], "faq_review": "2024-01-01", "review_cycle_days": 100000,
             "robots_txt": "User-agent: *\nAllow: /\n"})");
  const auto f = audit();
  for (const auto& [id, key] : std::vector<std::pair<std::string, std::string>>{
           {"TE-018", "markets"}, {"LI-018", "priority_pages"}, {"TE-003B", "ai_crawlers"}}) {
    EXPECT_EQ(f.at(id).not_checkable, 1) << id;
    EXPECT_EQ(f.at(id).needs.find("The decision \"" + key + "\" in " +
                                  (s->run / "decisions.json").string() + " should be "),
              0u)
        << f.at(id).needs;
  }
  EXPECT_EQ(f.at("TE-018").needs,
            "The decision \"markets\" in " + (s->run / "decisions.json").string() +
                " should be a list of hreflang codes such as [\"en\", \"de-CH\"], and it holds a "
                "text; correct it and audit again (the other checks are judged).");
  EXPECT_EQ(f.at("CO-010"), (Final{{}, 1, 0, "your written decision (decisions.json)"}));
  EXPECT_EQ(f.at("TE-048").judged, 1);
  EXPECT_TRUE(f.at("TE-048").findings.empty());
  EXPECT_EQ(f.at("CO-040").judged, 1);
}

// A crawl that fetched no HTML page (stopped before its first answer, or
// only a 404 answered) has no About page to miss: the check cannot be
// judged, where it flagged the start address.
TEST_F(Site, NoHtmlPageIsNoMissingAboutPage) {
  make({}, "User-agent: *\nAllow: /\n", {{S + "/gone", 404, "text/html"}});
  const auto f = audit();
  EXPECT_EQ(f.at("CO-040"), (Final{{}, 0, 1, "the crawl's HTML pages (it fetched none)"}));
  make({page("/")});
  EXPECT_EQ(audit().at("CO-040").findings.size(), 1u) << "a home page without an About page";
}

// A crawl whose bounds left pages unfetched (a sample, a depth or URL
// limit) cannot say the site has no About page: the page it left may be
// it, or link to it. A page robots.txt refused, or an image, is no such
// page.
TEST_F(Site, NoAboutPageIsMissingWhereTheCrawlLeftPagesThatCouldAnswer) {
  // Counts one page because each case below inserts exactly one address. A left-out address that
  // itself looks like an About page is named in the needs text instead of being counted.
  const std::string left =
      "the 1 HTML page the crawl found and did not fetch (left out of its sample or past its "
      "limits), any of which may be the About page or link to it";
  struct Case {
    const char* what;
    const char* path;
    const char* kind;
    const char* state;
    const char* reason;
    std::string needs;  // "" where the home page is flagged
  } cases[] = {
      {"the About page left out of a sample", "/about/", "html", "skipped", "sample",
       "the About page " + S + "/about/, which the crawl found and did not fetch"},
      {"a page left out of a sample", "/contact/", "html", "skipped", "sample", left},
      {"a page past the depth limit", "/deep/", "html", "skipped", "depth", left},
      {"a page queued at the URL limit", "/more/", "html", "queued", "", left},
      {"a page robots.txt refused", "/private/", "html", "skipped", "robots", ""},
      {"an image left out of a sample", "/logo.png", "image", "skipped", "sample", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh crawl for each case, so that the inserted addresses do not add up from one case to
    // the next.
    make({page("/")});
    sql("INSERT INTO urls(url, kind, state, reason) VALUES(?, ?, ?, ?)",
        {S + c.path, std::string(c.kind), std::string(c.state), std::string(c.reason)});
    const Final f = audit().at("CO-040");
    if (c.needs.empty()) {
      EXPECT_EQ(f.findings.size(), 1u);
      continue;
    }
    EXPECT_EQ(f, (Final{{}, 0, 1, c.needs}));
  }
}

TEST_F(Site, AnUnreadableDecisionsFileLeavesTheOtherChecksJudged) {
  make({page("/"), page("/about/")});
  // A folder under the file's name exists but cannot be read as a file. This holds for root too,
  // whom permission bits would not stop.
  fs::create_directories(s->run / "decisions.json");
  const auto f = audit();
  for (const auto& id : DECISION_CHECKS) {
    EXPECT_EQ(f.at(id).not_checkable, 1) << id;
    EXPECT_EQ(f.at(id).needs, "The decisions file " + (s->run / "decisions.json").string() +
                                  " exists but could not be read; make it a readable file (or "
                                  "remove it) and audit again.")
        << id;
  }
  EXPECT_EQ(f.at("CO-040").judged, 1);
  EXPECT_EQ(f.at("CO-001").judged, 2);
  make({page("/")});
  // Valid JSON that is not an object is reported as a problem of the whole file, as an unreadable
  // file is, and not as a decision that was never written.
  decide("[1, 2]");
  EXPECT_EQ(audit().at("CO-010").needs.find("The decisions file"), 0u);
}

// An empty text under a key is a finding, "nothing recorded", whereas an absent file makes the
// check not checkable. The cycle given as the text "30" is applied and repeated in the evidence.
TEST_F(Site, DatedDecisionsNameTheCycle) {
  make({page("/")});
  // Sets the date that reviews are measured against. From 2024-04-01 to 2024-06-15 is 75 days, so
  // the AI review is well past 30 days, and a local date one day off would not change the result.
  sql("INSERT OR REPLACE INTO settings VALUES('started_at', ?)",
      {std::to_string(parse_iso8601("2024-06-15T12:00:00Z"))});
  decide(R"({"faq_review": "", "ai_review": "checked 2024-04-01", "review_cycle_days": "30"})");
  const auto f = audit();
  EXPECT_EQ(f.at("CO-010").findings,
            (std::vector<Finding>{{S + "/",
                                   "FAQ review: nothing recorded (decisions.json; review cycle 30 "
                                   "days, review_cycle_days changes it)",
                                   std::nullopt}}));
  EXPECT_EQ(
      f.at("CO-033").findings[0].evidence,
      "human review of AI-assisted pages: last dated 2024-04-01, older than the review "
      "cycle of 30 days (decisions.json; review cycle 30 days, review_cycle_days changes it)");
}

// Joins three sources for one page: its robots meta tag, its X-Robots-Tag header and the
// robots.txt rules for search crawlers.
TEST_F(Site, KeyPageDirectivesAndSearchCrawlers) {
  struct Case {
    std::string robots_meta, header, robots_txt;
    std::string want;  // "" for no finding
  };
  const std::string lead = "key page (one of the 5 most linked indexable pages): ";
  const std::string archive =
      "noarchive (Bing: kept out of Copilot answers and Microsoft's AI training; Google Search "
      "ignores it)";
  const std::string cache =
      "nocache (Bing: only the URL, title and snippet used in Copilot answers and training; "
      "Google Search ignores it)";
  const std::string open = "User-agent: *\nAllow: /\n";
  // Directives are matched without regard to case or to the space after the colon, so
  // "max-snippet: 0" is reported as max-snippet:0, while -1 and 50 are accepted. A header value
  // addressed to bingbot counts as well. With everything disallowed, the crawlers are listed in
  // the check's own order.
  const Case cases[] = {
      {"NoSnippet, max-snippet: 0", "", "User-agent: PerplexityBot\nDisallow: /\n",
       lead + "nosnippet, max-snippet:0, disallowed for PerplexityBot"},
      {"max-snippet:-1", "", open, ""},
      {"max-snippet:50", "", open, ""},
      {"noarchive", "bingbot: NOCACHE", open, lead + archive + ", " + cache},
      {"", "", "User-agent: *\nDisallow: /\n",
       lead + "disallowed for Googlebot, disallowed for Bingbot, disallowed for OAI-SearchBot, "
              "disallowed for PerplexityBot, disallowed for Claude-SearchBot"},
  };
  for (const auto& k : cases) {
    StoredPage p = page("/k/");
    p.robots = k.robots_meta;
    if (!k.header.empty()) p.headers = {{"X-Robots-Tag", k.header}};
    make({page("/"), p}, k.robots_txt);
    const Final f = audit().at("CO-001");
    std::string got;
    // The home page is a key page too and can have a finding of its own, as when robots.txt
    // disallows everything, so only the finding for /k/ is compared.
    for (const auto& x : f.findings)
      if (x.url == S + "/k/") got = x.evidence;
    EXPECT_EQ(got, k.want) << k.robots_meta << " | " << k.header;
  }
}

// Two separate faults are looked for: a file that the decision wants out of the index but that has
// no noindex, and a header on a file that crawlers may not fetch and so never see. The second
// needs no decision, which is why "{}" still flags /blocked/a.pdf.
TEST_F(Site, FileHeadersAgainstTheDecision) {
  struct Case {
    std::string decision;
    std::vector<std::string> flagged;
  };
  // Here a StoredPage only carries an address and a header to the insert below; it is not stored
  // as a page.
  auto file = [](std::string path, std::string header) {
    StoredPage p{.url = S + path, .html = "x"};
    if (!header.empty()) p.headers = {{"X-Robots-Tag", header}};
    return p;
  };
  // "PDF" matches in either letter case and goes by the end of the address: /d.pdf?x=1 is served
  // as application/pdf but is flagged only under "all".
  const Case cases[] = {
      {R"({"files_noindex": "PDF"})", {"/b.pdf", "/blocked/a.pdf"}},
      {R"({"files_noindex": "all"})", {"/b.pdf", "/blocked/a.pdf", "/c.png", "/d.pdf?x=1"}},
      {"{}", {"/blocked/a.pdf"}},
  };
  for (const auto& k : cases) {
    make({page("/"), page("/p/", "<p>page</p>")}, "User-agent: *\nDisallow: /blocked/\n");
    // The headers table holds a JSON list of name and value pairs for each address. "[]" means
    // that headers were kept and none was of interest, which differs from having no rows at all,
    // the case tested at the end.
    for (auto p : {file("/blocked/a.pdf", "noindex"), file("/b.pdf", ""), file("/c.png", "none"),
                   file("/d.pdf?x=1", ""), file("/e.png", "googlebot: noindex")})
      sql("INSERT INTO headers VALUES(?, ?)",
          {p.url,
           p.headers.empty()
               ? "[]"
               : dumps(Json::array({Json::array({p.headers[0].first, p.headers[0].second})}))});
    // Seven responses, of which five are judged: /f.png answered 304 instead of 200, and /g.pdf
    // has a content type that is not taken as a document or image. Parameters after the type, as
    // in "application/pdf; qs=1", do not matter.
    const std::vector<std::tuple<std::string, int, std::string>> files = {
        {"/blocked/a.pdf", 200, "application/pdf; qs=1"},
        {"/b.pdf", 200, "application/pdf"},
        {"/c.png", 200, "image/png"},
        {"/d.pdf?x=1", 200, "application/pdf"},
        {"/e.png", 200, "image/png"},
        {"/f.png", 304, "image/png"},
        {"/g.pdf", 200, "application/octet-stream"}};
    for (const auto& [u, st, ct] : files)
      sql("INSERT INTO responses(url, status, content_type) VALUES(?,?,?)", {S + u, st, ct});
    decide(k.decision);
    const Final f = audit().at("IN-113");
    EXPECT_EQ(f.judged, 5) << k.decision;
    std::vector<std::string> got;
    for (const auto& x : f.findings) got.push_back(x.url.substr(S.size()));
    EXPECT_EQ(got, k.flagged) << k.decision;
    for (const auto& x : f.findings)
      EXPECT_EQ(
          x.evidence,
          x.url == S + "/blocked/a.pdf"
              ? "an X-Robots-Tag on a file robots.txt disallows: crawlers never see the header"
              : "should be noindex (decisions.json files_noindex), and has no X-Robots-Tag "
                "noindex");
    EXPECT_EQ(f.needs.find("(which files should be noindex") != std::string::npos,
              k.decision == "{}");
  }
  make({page("/")});  // no headers kept, no files
  EXPECT_EQ(audit().at("IN-113"),
            (Final{{}, 0, 1, "the files' response headers (not kept for this crawl)"}));
}

// The rules are taken from Applebot's own group if there is one, else from the Googlebot group,
// else from the * group. In the first case Googlebot is allowed and Applebot is not, and the page
// is flagged, so the own group wins.
TEST_F(Site, ApplebotRulesChosenAsAppleDocuments) {
  struct Case {
    std::string robots;
    bool flagged;
    std::string suffix, source;
  };
  const std::string google =
      " by the Googlebot rules, which Applebot follows when no group names it";
  // With only a Bingbot group, or an empty file, the source is still given as the * group, and
  // nothing is disallowed.
  const Case cases[] = {
      {"User-agent: Applebot\nDisallow: /k/\nUser-agent: Googlebot\nAllow: /\n", true, "",
       "its own group"},
      {"User-agent: Googlebot\nDisallow: /k/\n", true, google,
       "the Googlebot group, as Apple documents"},
      {"User-agent: *\nDisallow: /k/\n", true, "", "the * group"},
      {"User-agent: Bingbot\nDisallow: /k/\n", false, "", "the * group"},
      {"", false, "", "the * group"},
  };
  for (const auto& k : cases) {
    make({page("/"), page("/k/")}, k.robots);
    const Final f = audit().at("TE-030");
    EXPECT_EQ(f.judged, 2);
    // Must stop the test on a mismatch, because findings[0] is read next.
    ASSERT_EQ(f.findings.size(), k.flagged ? 1u : 0u) << k.robots;
    if (k.flagged) {
      EXPECT_EQ(f.findings[0],
                (Finding{S + "/k/",
                         "Applebot is disallowed on a key page (Siri and Spotlight cannot use it)" +
                             k.suffix,
                         std::nullopt}));
    }
    EXPECT_EQ(f.needs, "robots.txt for Applebot (" + k.source +
                           ") on the 5 most linked indexable pages (local listings: TE-001); not "
                           "read: whether nosnippet is used only where intended (the pages' "
                           "nosnippet: CO-001)");
  }
}

// Each named bot's policy is compared with what robots.txt says for the home page, without regard
// to case. GPTBot is blocked against "Allow", and ClaudeBot has no group and so is allowed against
// "BLOCK". Bingbot agrees. The 1 for CCBot is not a known policy and is quoted as a disagreement.
TEST_F(Site, AIPoliciesAgainstRobotsAndBingDirectives) {
  StoredPage k = page("/k/");
  k.robots = "noarchive";
  make({page("/"), k}, "User-agent: GPTBot\nDisallow: /\n");
  decide(R"({"ai_crawlers": {"GPTBot": "Allow", "ClaudeBot": "BLOCK", "Bingbot": "allow",
                             "CCBot": 1},
             "ai_training": {"Microsoft": "partly block", "bing": "block", "Google-Extended": "allow"}})");
  const auto f = audit();
  EXPECT_EQ(f.at("TE-003B").judged, 4);
  // All disagreements share one finding on robots.txt, in alphabetical order of the bots and not
  // in the order of the decisions file.
  EXPECT_EQ(f.at("TE-003B").findings,
            (std::vector<Finding>{
                {S + "/robots.txt",
                 "CCBot: robots.txt says allow for the home page, the policy says 1; ClaudeBot: "
                 "robots.txt says allow for the home page, the policy says BLOCK; GPTBot: "
                 "robots.txt says block for the home page, the policy says Allow",
                 std::nullopt}}));
  // One of the two key pages, /k/, carries noarchive. That is too few for a policy of "block",
  // which expects it on the key pages throughout.
  EXPECT_EQ(f.at("TE-009B").findings[0].evidence,
            "bing: 1 of the 2 key pages carry noarchive or nocache, the policy says block");
  EXPECT_EQ(f.at("TE-009B").judged, 3);
}

// Follows links from the home page: /blog/, then /blog/a/ and /blog/page/2/, then /blog/b/,
// /blog/c/ and /lone/x/, then through the redirect to /moved/. Left over are /orphan/, which
// nothing links to, and /blog/d/, whose one link is nofollow.
TEST_F(Site, ReachAndFolderHubs) {
  make({page("/"), page("/blog/"), page("/blog/a/"), page("/blog/b/"), page("/blog/c/"),
        page("/blog/d/"), page("/blog/page/2/"), page("/lone/x/"), page("/orphan/"),
        page("/moved/")});
  sql("INSERT INTO responses(url, status, redirect_to) VALUES(?, 301, ?)",
      {S + "/old/", S + "/moved/"});
  link("/lone/x/", "/old/");  // reached through the redirect
  link("/", "/blog/");
  link("/blog/", "/blog/a/");
  link("/blog/", "/blog/page/2/");
  link("/blog/page/2/", "/blog/b/");
  link("/blog/a/", "/blog/c/");  // from a sibling only
  link("/blog/a/", "/blog/d/", "nofollow");
  link("/blog/a/", "/lone/x/");
  const Final f = audit().at("TE-007");
  std::vector<std::string> got;
  for (const auto& x : f.findings) got.push_back(x.url.substr(S.size()) + " " + x.evidence);
  // The hub /blog/ has four pages, a to d; its second list page is not counted as one. It links to
  // a itself and to b through that list page, which makes 2. A link from a sibling does not count,
  // so c is the first one named as not linked.
  EXPECT_EQ(got,
            (std::vector<std::string>{
                "/blog/d/ indexable, and no followed link from the pages the start page "
                "leads to reaches it (directly or through a redirect)",
                "/orphan/ indexable, and no followed link from the pages the start page "
                "leads to reaches it (directly or through a redirect)",
                "/blog/ a hub of 4 HTML pages that links to 2 of them, not " + S + "/blog/c/"}));
  EXPECT_EQ(f.judged, 10);
}

// Fifteen HTML pages. The home page links to /p0/ to /p11/ and /p0/ links to /p0/ to /p9/, so /p1/
// has links from two pages and /p11/ from one. /ueber-uns/ is linked from three pages, fewer than
// half of fifteen.
TEST_F(Site, PriorityAndAboutPages) {
  std::vector<StoredPage> pages = {page("/"), page("/ueber-uns/"), page("/about/team")};
  for (int i = 0; i < 12; ++i) pages.push_back(page("/p" + std::to_string(i) + "/"));
  make(pages);
  for (int i = 0; i < 12; ++i) {
    link("/", "/p" + std::to_string(i) + "/");
    if (i < 10) link("/p0/", "/p" + std::to_string(i) + "/");
  }
  for (int i = 0; i < 3; ++i) link("/p" + std::to_string(i) + "/", "/ueber-uns/");
  // The third address has its host in capitals and still matches the stored /p1/; otherwise it
  // would be reported as never reached.
  decide(R"({"priority_pages": ["https://site.test/p11/", "https://site.test/nowhere/",
                                "https://SITE.test/p1/"]})");
  const auto f = audit();
  EXPECT_EQ(f.at("LI-018").judged, 3);
  EXPECT_EQ(
      f.at("LI-018").findings,
      (std::vector<Finding>{
          {S + "/p11/",
           "a priority HTML page linked from 1 HTML pages, outside the most linked tenth of "
           "the site (a convention: the list's example rule)",
           std::nullopt},
          {S + "/nowhere/", "a priority page the crawl never reached (no internal link led to it)",
           std::nullopt}}));
  EXPECT_EQ(f.at("CO-040").findings,
            (std::vector<Finding>{{S + "/ueber-uns/",
                                   "linked from 3 of 15 HTML pages, not sitewide (half the HTML "
                                   "pages or more)",
                                   std::nullopt}}));
}

// The last part of the path decides, after percent-decoding and without regard to case or a page
// extension. So /about/team is not an About page although its folder is named about, and a longer
// name is accepted after "about-" but not after "company-".
TEST(AboutPattern, Addresses) {
  for (const auto& [path, about] :
       std::vector<std::pair<std::string, bool>>{{"/about", true},
                                                 {"/about-us/", true},
                                                 {"/About_Us.html", true},
                                                 {"/de/%C3%BCber-uns/", true},
                                                 {"/company.php", true},
                                                 {"/about-our-team/", true},
                                                 {"/about/team", false},
                                                 {"/aboutus-old.pdf", false},
                                                 {"/company-news/", false}})
    EXPECT_EQ(is_about(S + path), about) << path;
}

// A type most pages of a family carry, missing on the rest; families of two,
// types on every page or on less than half of them, and types that belong
// to single pages give no finding.
TEST_F(Site, StructuredDataMissingFromPartOfAFamily) {
  const struct {
    const char* why;
    const char* type;
    // The first marked pages of the family carry the type and the rest do not, so the first page
    // without it has the number marked: with 3 members and 2 marked that is /shop/2/.
    int members, marked;
    std::string evidence;  // "" no finding; else on the first page without the type
  } rows[] = {
      {"two of three", "Product", 3, 2,
       ": 2 of 3 HTML pages carry Product markup, this one and 0 more do not"},
      {"three of five", "Product", 5, 3,
       ": 3 of 5 HTML pages carry Product markup, this one and 1 more do not"},
      {"every page", "Product", 3, 3, ""},
      {"a family of two", "Product", 2, 1, ""},
      {"less than half", "Product", 5, 2, ""},
      {"a type of single pages", "VideoObject", 3, 2, ""},
  };
  for (const auto& row : rows) {
    std::vector<StoredPage> pages = {page("/")};
    for (int i = 0; i < row.members; ++i) {
      const std::string ld = std::string("<script type=\"application/ld+json\">{\"@type\": \"") +
                             row.type + "\"}</script>";
      pages.push_back(
          page("/shop/" + std::to_string(i) + "/", (i < row.marked ? ld : "") + "<h1>Tea</h1>"));
    }
    make(pages);
    const auto f = audit();
    const Final& te = f.at("TE-003");
    // The home page is judged along with the family, hence one more than members.
    EXPECT_EQ(te.judged, row.members + 1) << row.why;
    if (row.evidence.empty()) {
      EXPECT_TRUE(te.findings.empty()) << row.why << ": " << te.findings.front().evidence;
      continue;
    }
    ASSERT_EQ(te.findings.size(), 1u) << row.why;
    EXPECT_EQ(te.findings[0].url, S + "/shop/" + std::to_string(row.marked) + "/") << row.why;
    EXPECT_NE(te.findings[0].evidence.find(row.evidence), std::string::npos)
        << row.why << ": " << te.findings[0].evidence;
  }
}

TEST_F(Site, FamiliesMarketsAndVisualTags) {
  auto product = [](std::string path, bool marked) {
    return page(path, std::string(marked ? "<script type=\"application/ld+json\">{\"@type\": "
                                           "\"Product\"}</script>"
                                         : "") +
                          "<h1>Tea</h1>");
  };
  StoredPage de = page("/de/", "<p>Hallo</p>");
  // Unquoted attributes and mixed letter case are deliberate parts of the input: hreflang DE-at
  // has to satisfy the market "de", and the script host has to be recognised as Hotjar despite its
  // capital.
  de.html =
      "<html><head><link rel=alternate hreflang=DE-at href=/de/></head><body>"
      "<script src=\"https://static.Hotjar.com/c/hotjar-1.js\"></script></body></html>";
  // Two of the four shop pages carry the type. Exactly half is enough for a finding, which falls
  // on the first page without it, /shop/c/, with /shop/d/ as the one more.
  make({page("/"), product("/shop/a/", true), product("/shop/b/", true), product("/shop/c/", false),
        product("/shop/d/", false), de});
  decide(R"({"markets": ["EN-gb", "de", "fr_FR"], "visual_analytics": "y"})");
  const auto f = audit();
  ASSERT_EQ(f.at("TE-003").findings.size(), 1u);
  EXPECT_EQ(f.at("TE-003").findings[0].url, S + "/shop/c/");
  EXPECT_NE(f.at("TE-003").findings[0].evidence.find(": 2 of 4 HTML pages carry Product markup, "
                                                     "this one and 1 more do not"),
            std::string::npos);
  std::vector<std::string> missing;
  for (const auto& x : f.at("TE-018").findings) missing.push_back(x.evidence);
  // Markets that are not found are reported in the spelling of the decisions file, even where, as
  // in fr_FR, it uses an underscore.
  EXPECT_EQ(missing,
            (std::vector<std::string>{"no page names EN-gb in its hreflang (HTML or HTTP Link "
                                      "header): the market has no localized page linked",
                                      "no page names fr_FR in its hreflang (HTML or HTTP Link "
                                      "header): the market has no localized page linked"}));
  EXPECT_EQ(f.at("IN-117").findings,
            (std::vector<Finding>{{S + "/de/",
                                   "a visual analytics tag on 1 page (Hotjar), and the team said "
                                   "it does not use one",
                                   std::nullopt}}));
}

TEST_F(Site, AIBotViewRefusalsWhereRobotsAllow) {
  make({page("/")}, "User-agent: OAI-SearchBot\nDisallow: /closed/\n");
  EXPECT_EQ(audit().at("TE-002"),
            (Final{{}, 0, 1, "the AI bot view (AI bots tab), not run for this crawl"}));
  // Labels are compared exactly: "refused" in small letters on /c gives no finding. On /closed/b
  // robots.txt disallows OAI-SearchBot, so its refusal is expected, and the finding is about
  // PerplexityBot instead.
  std::ofstream(s->run / "bot_view.json") << R"({"pages": [
    {"url": "https://site.test/a", "cells": {"OAI-SearchBot": {"label": "Refused", "status": 403},
                                            "PerplexityBot": {"label": "Refused", "status": 403}}},
    {"url": "https://site.test/closed/b", "cells": {"OAI-SearchBot": {"label": "Refused", "status": 403},
                                            "PerplexityBot": {"label": "Stopped at a bot check", "status": 429}}},
    {"url": "https://site.test/c", "cells": {"OAI-SearchBot": {"label": "refused", "status": 403},
                                            "PerplexityBot": {"label": "Full page", "status": 200}}},
    {"url": "https://site.test/d", "cells": {}}]})";
  const Final f = audit().at("TE-002");
  // Counts pages, not cells, and includes /d, which has no cells. A page gives at most one finding
  // here: on /a both bots were refused and the evidence names the first.
  EXPECT_EQ(f.judged, 4);
  ASSERT_EQ(f.findings.size(), 2u);
  EXPECT_EQ(f.findings[0].evidence,
            "a request from this computer with OAI-SearchBot's user agent got 403 (refused), and "
            "robots.txt allows OAI-SearchBot. The real crawler comes from its own published "
            "addresses and may be let through: check the server's or CDN's bot rules for "
            "OAI-SearchBot");
  EXPECT_EQ(f.findings[1].url, S + "/closed/b");
  EXPECT_NE(
      f.findings[1].evidence.find("PerplexityBot's user agent got 429 (stopped at a bot check)"),
      std::string::npos);
  std::ofstream(s->run / "bot_view.json") << "not json";
  const Final bad = audit().at("TE-002");
  EXPECT_EQ(bad.not_checkable, 1);
  EXPECT_EQ(bad.needs, "The AI bot view file " + (s->run / "bot_view.json").string() +
                           " is not JSON; run the AI bot view again for this crawl.");
}

// A finding needs both console errors and something lost between the raw and the rendered page:
// the title, the canonical link or more than half of the main text.
TEST_F(Site, RenderingLossOnPagesWithConsoleErrors) {
  const std::string raw =
      "<html><head><title>A</title><link rel=canonical href=/a></head><body>"
      "<main><p>" +
      std::string(400 / 5 * 0, ' ');
  auto words = [](int n) {
    std::string t;
    for (int i = 0; i < n; ++i) t += "word ";
    return t;
  };
  auto html = [&](bool title, bool canonical, int n) {
    return std::string("<html><head>") + (title ? "<title>A</title>" : "") +
           (canonical ? "<link rel=canonical href=/x>" : "") + "</head><body><main><p>" + words(n) +
           "</p></main></body></html>";
  };
  (void)raw;
  // a loses its title and canonical link but keeps its words. b falls from 400 words to 150, below
  // half, and gaining a canonical link does not count against it. c falls to 200, exactly half,
  // which is accepted. d loses nearly everything but gets no console errors below, so it is not
  // flagged.
  StoredPage a{.url = S + "/a", .html = html(true, true, 400), .rendered = html(false, false, 400)};
  StoredPage b{.url = S + "/b", .html = html(true, false, 400), .rendered = html(true, true, 150)};
  StoredPage c{.url = S + "/c", .html = html(true, false, 400), .rendered = html(true, false, 200)};
  StoredPage d{.url = S + "/d", .html = html(true, true, 400), .rendered = html(false, false, 10)};
  make({page("/"), a, b, c, d});
  sql("UPDATE rendered SET console_errors = 3 WHERE url != ?", {S + "/d"});
  sql("INSERT OR REPLACE INTO settings VALUES('render', 'all')");
  const Final f = audit().at("IN-086");
  EXPECT_EQ(
      f.findings,
      (std::vector<Finding>{
          {S + "/a", "3 JavaScript errors, and the rendered page lost its title, canonical",
           std::nullopt},
          {S + "/b", "3 JavaScript errors, and the rendered page lost its most of the main text",
           std::nullopt}}));
  // The four pages with a rendering are judged; the home page was stored without one and is the
  // one not checkable.
  EXPECT_EQ(f.judged, 4);
  EXPECT_EQ(f.not_checkable, 1);
  EXPECT_EQ(f.needs, "raw + rendered HTML and the console");
  // A rendering the user skipped part-way rendered these pages: it ran, and
  // the check says nothing of a rendering skipped before its first page.
  sql("INSERT OR REPLACE INTO settings VALUES('render', "
      "'skipped by the user: 4 of 5 HTML pages rendered')");
  EXPECT_EQ(audit().at("IN-086"), f);
  make({page("/"), page("/x/")});
  EXPECT_EQ(
      audit().at("IN-086"),
      (Final{{}, 0, 2, "raw + rendered HTML and the console (rendering was off for this crawl)"}));
  // The reason after "skipped: " is passed on in the needs text, in place of the general statement
  // that rendering was off.
  sql("INSERT OR REPLACE INTO settings VALUES('render', 'skipped: Chromium is not installed')");
  EXPECT_EQ(audit().at("IN-086").needs,
            "raw + rendered HTML and the console (Chromium is not installed)");
}

}  // namespace
}  // namespace zelto::checks::reading

namespace zelto::checks::reading {
namespace {

// Compared as whole tags, so "wcag2aaa" is not taken for "wcag2aa" because it begins the same way.
const std::set<std::string> A_AA = {"wcag2a",   "wcag2aa", "wcag21a",
                                    "wcag21aa", "wcag22a", "wcag22aa"};

// The pinned axe-core's tags of the audit's rules, from node; nullopt when
// node or the package is missing.
std::optional<Json> axe_tags() {
  const fs::path src = ZELTO_SOURCE_DIR;
  // NODE_PATH lets the script find the package that is installed in the accessibility tests'
  // folder. The audit's rule ids follow as arguments, so the script answers for exactly the rules
  // that the audit runs.
  std::string cmd = "NODE_PATH='" +
                    (src / "tests/audit/groups/accessibility/node/node_modules").string() +
                    "' node '" + (src / "tests/audit/groups/reading/axe_tags.js").string() + "'";
  for (const auto& r : audit::axe_rules_json()) cmd += " " + r.get<std::string>();
  FILE* p = popen((cmd + " 2>/dev/null").c_str(), "r");
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // A nonzero exit status means that node or the script failed. The output is then not parsed, and
  // the test is skipped instead of failing on a machine without node.
  if (pclose(p) != 0) return std::nullopt;
  return loads(out);
}

// Works out both lists afresh from the tags and compares them with the ones in the code, so a
// change to the audit's rules or to the package shows up here. wcag_rules() must also keep the
// order of the audit's rule list.
TEST(AccessibilityRules, TheRuleListIsWhatThePinnedAxeCoreTagsAOrAA) {
  auto tags = axe_tags();
  if (!tags) GTEST_SKIP() << "node or the npm package axe-core is not installed";
  std::vector<std::string> want;
  std::map<std::string, std::string> left_out;
  for (const auto& r : audit::axe_rules_json()) {
    const std::string id = r.get<std::string>();
    const Json& t = tags->at(id);
    ASSERT_TRUE(t.is_array()) << id << " is not a rule of the pinned axe-core";
    bool aa = false, practice = false, aaa = false;
    for (const auto& x : t) {
      aa = aa || A_AA.count(x.get<std::string>());
      practice = practice || x == "best-practice";
      aaa = aaa || x == "wcag2aaa";
    }
    // One A or AA tag is enough to keep a rule. Among the rules left out, the best-practice tag is
    // tried before Level AAA, and "?" marks a rule that has neither.
    if (aa)
      want.push_back(id);
    else
      left_out[id] = practice ? "a best-practice rule, not WCAG" : aaa ? "Level AAA" : "?";
  }
  EXPECT_EQ(wcag_rules(), want);
  // Copied into a map so that the order of entries in AXE_NOT_AA does not matter.
  const std::map<std::string, std::string> ours(AXE_NOT_AA.begin(), AXE_NOT_AA.end());
  EXPECT_EQ(ours, left_out);
}

TEST_F(Site, AccessibilityAuditsOfTheMostLinkedPages) {
  make({page("/")});
  EXPECT_EQ(audit().at("CO-031"),
            (Final{{}, 0, 1, "browser audits of the key pages (rendering with audits)"}));
  std::vector<StoredPage> pages = {page("/")};
  for (int i = 1; i <= 7; ++i) {
    StoredPage p = page("/p" + std::to_string(i));
    // Gives the page a rendering, because the audits below are stored by updating rows of the
    // rendered table; without such a row the update would change nothing.
    p.rendered = p.html;
    pages.push_back(p);
  }
  make(pages);
  // /p1 .. /p7 linked 7 .. 1 times; /p6 and /p7 are not judged.
  for (int i = 1; i <= 7; ++i)
    for (int k = 0; k < 8 - i; ++k) link("/p" + std::to_string(k + 10), "/p" + std::to_string(i));
  link("/", "/p5");  // /p4 and /p5 tie at 4; /p4 sorts first
  // The links were entered from /p10 to /p16, which are not pages of this crawl. The pattern
  // matches all of these sources and moves their links to the home page, which is one.
  sql("UPDATE links SET src = ? WHERE src LIKE ?", {S + "/", S + "/p1%"});
  // Seven rules, of which region is not A or AA. The six others are sorted by name and cut to five
  // in the evidence, which drops target-size.
  const std::string many =
      R"({"axe": {"target-size": {}, "region": {}, "color-contrast": {}, "aria-hidden-focus": {},
                  "link-in-text-block": {}, "p-as-heading": {}, "css-orientation-lock": {}}})";
  // /p2 has only rules outside A and AA, /p3 has no axe result and /p4 an empty one, so none of
  // them is flagged, yet all three are judged. /p6 and /p7 do have a contrast finding, which must
  // not appear because they rank below the first five.
  const std::map<std::string, std::string> audits = {
      {"/p1", many},
      {"/p2", R"({"axe": {"region": {}, "color-contrast-enhanced": {}, "landmark-one-main": {}}})"},
      {"/p3", R"({"keyboard": 1})"},
      {"/p4", R"({"axe": {}})"},
      {"/p5", R"({"axe": {"color-contrast": {"n": 2}}})"},
      {"/p6", R"({"axe": {"color-contrast": {}}})"},
      {"/p7", R"({"axe": {"color-contrast": {}}})"}};
  for (const auto& [path, a] : audits)
    sql("UPDATE rendered SET audit = ? WHERE url = ?", {a, S + path});
  const Final f = audit().at("CO-031");
  EXPECT_EQ(f.findings,
            (std::vector<Finding>{
                {S + "/p1",
                 "key page with automated WCAG A or AA findings: aria-hidden-focus, "
                 "color-contrast, css-orientation-lock, link-in-text-block, p-as-heading; a "
                 "manual keyboard check is still needed",
                 std::nullopt},
                {S + "/p5",
                 "key page with automated WCAG A or AA findings: color-contrast; a manual "
                 "keyboard check is still needed",
                 std::nullopt}}));
  EXPECT_EQ(f.judged, 5);
  EXPECT_EQ(f.needs,
            "browser audits of the 5 most linked audited pages: 8 axe-core WCAG A and AA rules "
            "(color-contrast, frame-focusable-content, css-orientation-lock, link-in-text-block, "
            "p-as-heading, scrollable-region-focusable, target-size, aria-hidden-focus); the "
            "other A and AA rules are not run, so nothing found is not a pass");
}

// Two pages are gated: the story by its text and /news/ by its paywall class. The decision for
// /premium/ covers the story, so only /news/ is flagged.
TEST_F(Site, WrittenDecisionsOfAShopAndItsGatedPages) {
  auto product =
      page("/shop/a/", R"(<script type="application/ld+json">{"@type": "Product"}</script>)");
  make({page("/"), product, page("/premium/2024/story", "<p>Subscribe to read the rest.</p>"),
        page("/news/", "<div class=\"paywall\">x</div>")});
  // UCP has a dated entry and ACP none, so only ACP is named. The empty gpt_starters list is an
  // answer in itself, that there is no GPT, and makes CO-025 not applicable instead of not
  // written.
  decide(R"({"agent_checkout": {"UCP": "decided 2025-03-01"}, "gated_templates": ["/premium/"],
             "gpt_starters": []})");
  auto f = audit();
  EXPECT_EQ(f.at("TE-044").findings,
            (std::vector<Finding>{
                {S + "/", "no dated decision for ACP: nothing recorded", std::nullopt}}));
  EXPECT_EQ(f.at("TE-046").judged, 2);
  EXPECT_EQ(f.at("TE-046").findings,
            (std::vector<Finding>{{S + "/news/",
                                   "gated content in /news/, and no decision recorded for that "
                                   "template (decisions.json)",
                                   std::nullopt}}));
  EXPECT_EQ(
      f.at("CO-025"),
      (Final{{}, 0, 0, "not applicable: the brand publishes no GPT of its own (decisions.json)"}));
  // Audits the same crawl again under other decisions. false records no date for either protocol,
  // so both are named, and with a starter listed CO-025 applies but lacks the queries to compare
  // it with.
  decide(R"({"agent_checkout": false, "gpt_starters": ["How to brew green tea"]})");
  f = audit();
  EXPECT_EQ(f.at("TE-044").findings[0].evidence,
            "no dated decision for UCP: nothing recorded; ACP: nothing recorded");
  EXPECT_EQ(
      f.at("CO-025"),
      (Final{{},
             0,
             1,
             "Search Console question queries (not connected), to compare the starters with"}));
}

}  // namespace
}  // namespace zelto::checks::reading
