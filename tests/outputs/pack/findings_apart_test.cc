// A record taken without its findings, with the findings read afterwards
// one at a time, is the whole record: the same checks, counts, states,
// tickets, templates and summary, and the same folded findings in the same
// order (alias ids folded into their primary with merged evidence, guesses
// apart, duplicate rows kept), for runs shaped to meet each folding rule.
#include <gtest/gtest.h>

#include <functional>

#include "outputs/pack/pack.h"
#include "run_folder.h"

namespace zelto::pack {
namespace {

using testing::RunFolder;

// Inserts straight into the findings table, so rows keep their insertion order and two rows of one
// check and address both stay. Evidence is an sql::Value so that a case can store NULL as well as
// text.
void add(RunFolder& r, const std::string& id, const std::string& url, const sql::Value& evidence,
         const std::string& severity) {
  r.sql("INSERT INTO findings(check_id, url, evidence, severity) VALUES(?, ?, ?, ?)",
        {id, url, evidence, severity});
}

// Four pages that answered 200, the base of every case but the refused crawl, which needs its
// start page to fail.
void pages(RunFolder& r) {
  r.setting("start", "https://shop.test/");
  for (const char* u : {"https://shop.test/", "https://shop.test/a", "https://shop.test/b",
                        "https://shop.test/c"}) {
    r.page(u, 200, "text/html", "Page");
  }
}

// One run to build: what names it in failure messages, and fill writes its rows into a new, empty
// run folder.
struct ApartCase {
  const char* what;
  std::function<void(RunFolder&)> fill;
};

// Each case sets up one folding rule or one form of the record. The first number given to check is
// the number of findings the case adds for that check, so the two have to be changed together.
const ApartCase CASES[] = {
    {"plain checks, two rows of one address and a check without rows",
     [](RunFolder& r) {
       pages(r);
       r.check("LI-004", 3, 4, 0);
       r.check("IN-002", 0, 4, 0);
       // /b goes in before /a, so the order of insertion differs from the order of addresses. The
       // two rows of /a differ in evidence and severity, and both have to survive.
       add(r, "LI-004", "https://shop.test/b", "Broken link to /x", "fail");
       add(r, "LI-004", "https://shop.test/a", "Broken link to /y", "fail");
       add(r, "LI-004", "https://shop.test/a", "Broken link to /z", "review");
     }},
    {"an alias meeting its primary's address, one alone, and two aliases of one id",
     [](RunFolder& r) {
       pages(r);
       r.check("LI-004", 1, 4, 0);
       r.check("AC-001", 2, 4, 0);
       r.check("HR-012", 1, 3, 0);
       r.check("HR-016", 2, 3, 0);
       // AC-001 shares /b with LI-004 but has /a to itself, so one row has a partner to merge with
       // and the other has none. The evidence texts differ, which makes a lost half of a merge
       // visible.
       add(r, "LI-004", "https://shop.test/b", "Broken link to /x", "fail");
       add(r, "AC-001", "https://shop.test/b", "Broken link to /q", "review");
       add(r, "AC-001", "https://shop.test/a", "Broken link to /r", "review");
       // HR-016 goes in before HR-012, though its check is registered after it. They share /c with
       // different severities, and the NULL evidence on /a makes folding cope with a row that has
       // no text.
       add(r, "HR-016", "https://shop.test/c", "Return tag missing", "review");
       add(r, "HR-016", "https://shop.test/a", nullptr, "review");
       add(r, "HR-012", "https://shop.test/c", "Return tag missing on /c", "fail");
     }},
    {"an alias whose primary has no rows of its own, between other checks",
     [](RunFolder& r) {
       pages(r);
       // AB-001 sorts before HT-003 and ZZ-001 after it, so a folded check put in the wrong place
       // changes the order of the list. HT-003 is also inserted with /c before /a.
       r.check("HT-003", 2, 4, 0);
       r.check("AB-001", 1, 4, 0);
       r.check("ZZ-001", 1, 4, 0);
       add(r, "HT-003", "https://shop.test/c", "x", "review");
       add(r, "HT-003", "https://shop.test/a", "y", "review");
       add(r, "AB-001", "https://shop.test/a", "z", "fail");
       add(r, "ZZ-001", "https://shop.test/", "w", "review");
     }},
    {"a guess check, its ticket and page groups",
     [](RunFolder& r) {
       pages(r);
       r.check("AC-043", 1, 4, 0);
       r.check("LI-004", 2, 4, 0);
       add(r, "AC-043", "https://shop.test/a", "The reader thinks so", "fail");
       add(r, "LI-004", "https://shop.test/a", "Broken link", "review");
       add(r, "LI-004", "https://shop.test/c", "Broken link", "fail");
       // Plain CREATE TABLE fails on an existing table, so this relies on a run folder that has
       // none of the three. The other cases leave them out, which covers records of runs without
       // tickets or templates.
       r.sql(
           "CREATE TABLE tickets(key TEXT, check_id TEXT, template TEXT, severity TEXT, urls INT, "
           "state TEXT)");
       r.sql("CREATE TABLE templates(name TEXT, skeleton_hash TEXT, pages INT, example TEXT)");
       r.sql("CREATE TABLE url_templates(url TEXT, template TEXT)");
       // The url counts agree with the findings above: one address for AC-043, two for LI-004.
       r.sql("INSERT INTO tickets VALUES('k1','AC-043','blog','fail',1,'open')");
       r.sql("INSERT INTO tickets VALUES('k2','LI-004','blog','fail',2,'open')");
       r.sql("INSERT INTO templates VALUES('blog','h1',2,'https://shop.test/a')");
       r.sql("INSERT INTO templates VALUES('home','h2',1,'https://shop.test/')");
       // /a and /c belong to blog and / to home, while /b is in no group.
       r.sql("INSERT INTO url_templates VALUES('https://shop.test/a','blog')");
       r.sql("INSERT INTO url_templates VALUES('https://shop.test/c','blog')");
       r.sql("INSERT INTO url_templates VALUES('https://shop.test/','home')");
     }},
    {"a refused crawl, whose record lists no findings",
     [](RunFolder& r) {
       r.setting("start", "https://shop.test/");
       // The only page is refused with 403. A finding is stored all the same, so an empty result
       // shows that the record holds findings back, not that there were none.
       r.page("https://shop.test/", 403, "text/html", "Forbidden");
       r.check("LI-004", 1, 1, 0);
       add(r, "LI-004", "https://shop.test/", "x", "fail");
     }},
    {"a check waiting for input and no findings at all",
     [](RunFolder& r) {
       pages(r);
       // No page count and no finding, only a state and the input it waits for, so the record has
       // to carry that text without any row behind it.
       r.check("IN-002", 0, 0, 0, "cant", "a Search Console connection");
     }},
};

// The record's findings as each_finding hands them over.
Json visited(const Json& d, const std::filesystem::path& run, bool evidence) {
  Json out = Json::array();
  each_finding(d, run, evidence, [&](const FindingRow& f) {
    out.push_back(Json{{"check_id", f.check_id},
                       {"url", f.url},
                       {"evidence", f.evidence},
                       {"severity", f.severity}});
  });
  return out;
}

// Takes each run's record whole and without findings, and checks two things: findings read one at
// a time equal the whole list, and the rest of the two records is the same.
TEST(FindingsApart, ARecordWithoutFindingsAndItsFindingsReadApartAreTheWholeRecord) {
  for (const auto& c : CASES) {
    RunFolder r;
    c.fill(r);
    // The run is filled once and read twice, with and without evidence, so neither round may
    // depend on what the other did.
    for (bool evidence : {true, false}) {
      // Members not named here keep their defaults, so the two requests differ in findings alone.
      Members whole{.evidence = evidence};
      Members apart{.evidence = evidence, .findings = false};
      Json full = record(r.run, whole);
      Json d = record(r.run, apart);
      // Null where the whole record has no list, as for the refused crawl; the comparisons below
      // then expect no visited rows at all.
      Json list = full.value("findings", Json());
      EXPECT_EQ(visited(d, r.run, evidence), list.is_null() ? Json::array() : list)
          << c.what << (evidence ? "" : ", without evidence");
      // The same visit from a record that does hold its findings: each_finding must give one list
      // whichever form of the record it is handed.
      EXPECT_EQ(visited(full, r.run, evidence), list.is_null() ? Json::array() : list) << c.what;
      if (full.contains("findings") && !full["findings"].empty()) {
        // Where there are findings, the record taken without them must say null and not an empty
        // list, which would read as a run with no findings.
        EXPECT_TRUE(d["findings"].is_null()) << c.what;
      }
      // The two records come from separate calls, so packed_on is taken out of both before they
      // are compared.
      full.erase("packed_on");
      d.erase("packed_on");
      // Puts the whole record's list in the place of the null, so that any difference left lies
      // outside the findings, such as in counts, states or tickets.
      if (d.contains("findings") && d["findings"].is_null()) d["findings"] = full["findings"];
      EXPECT_EQ(d, full) << c.what;
    }
  }
}

}  // namespace
}  // namespace zelto::pack
