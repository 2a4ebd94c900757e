// The answer engine checks on a crawl stored by hand with recorded
// DataForSEO rows: two engines, the brand "Acme Tools", a cited address the
// site answers 404 for, one only a probe found missing, and a phone number
// the site never shows. The eight outcomes are a golden table; the paths
// without answers give each answer check its reason.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "audit/groups/answer_engines/answer_engines.h"
#include "core/sqlite.h"
#include "stored_crawl.h"

namespace zelto::checks::answer_engines {
namespace {

using testing::StoredCrawl;
using testing::StoredPage;

// Has no trailing slash, unlike the start URL passed to StoredCrawl, so each path added to it must
// begin with one.
const std::string S = "https://acmetools.test";

std::string html(const std::string& body) {
  return "<!DOCTYPE html><html><head><title>Acme</title></head><body><main>" + body +
         "</main></body></html>";
}

// Stores the four pages the recorded answers are compared with. The other two cited addresses,
// /invented-page/ and /timeout/, are left out on purpose, so that only a probe row can say what
// they answer.
void fixture(StoredCrawl& s) {
  s.page({.url = S + "/",
          .html = html("<p>Acme Tools, hand and power tools since 1952.</p>"
                       "<p>Call us on 555.123.4567 or write to "
                       "<a href=\"mailto:sales@acmetools.test\">sales@acmetools.test</a>.</p>")});
  // Only the middle paragraph shares words such as Torque, brushless and battery with the answers
  // that cite this page, so TE-009 must choose it over the longer opening one and the two-word
  // last one.
  s.page({.url = S + "/drills/",
          .html = html("<p>Our cordless drills are built for framing, decking and daily work on "
                       "site.</p><p>The Torque 20 drill has a brushless motor and a battery that "
                       "lasts all day, with two speeds, a steel chuck, an LED work light and a "
                       "belt hook for ladders.</p><p>Short one.</p>")});
  // Both paragraphs are under the eight words TE-009 asks for, so the page is cited but has no
  // passage to compare.
  s.page({.url = S + "/short/", .html = html("<p>Gift cards.</p><p>Sold here.</p>")});
  // A page that was fetched and answered 404 with no body. TE-053 reports it from the crawl
  // itself, without needing a probe.
  s.page({.url = S + "/old-guide/", .html = "", .status = 404});
}

const Json ANSWERS = Json::parse(R"([
  ["chatgpt|best cordless drill", {"engine": "chatgpt", "prompt": "best cordless drill",
    "text": "Acme Tools makes the Torque 20 cordless drill with brushless motor and battery warranty. Call Acme Tools at +1 (555) 123-4567 or 555-987-6543. Other brands: Bosch.",
    "citations": ["https://acmetools.test/drills/?utm_source=chatgpt", "https://www.bosch.test/drills",
                  "https://acmetools.test/old-guide/"],
    "found": [{"url": "https://www.acmetools.test/drills/"}, {"url": "https://acmetools.test/short/", "title": "Gifts"}]}],
  ["chatgpt|acme tools warranty", {"engine": "chatgpt", "prompt": "acme tools warranty",
    "text": "The warranty covers batteries for three years. Email support@acmetools.test for claims.",
    "citations": []}],
  ["perplexity|best cordless drill", {"engine": "perplexity", "prompt": "best cordless drill",
    "text": "Top picks include DeWalt and Makita drills for heavy framing jobs.",
    "citations": ["https://www.dewalt.test/x", "https://www.bosch.test/drills", "https://acmetools.test/short/"],
    "found": []}],
  ["perplexity|who makes torque 20", {"engine": "perplexity", "prompt": "who makes torque 20",
    "text": "ACME TOOLS builds the Torque 20. See acmetools.test for specs.",
    "citations": ["https://ACMETOOLS.test/drills/", "https://acmetools.test/old-guide/?utm_medium=x",
                  "https://acmetools.test/invented-page/", "https://acmetools.test/timeout/"]}]
])");

// Three searches, each loaded up to three times and keyed by query and run number. A row with a
// failed field is no load, even when the text is empty: "cordless drill" has two usable loads out
// of three, "brushless drill" one, and "Acme warranty" none. Hence CO-047 judges two searches and
// calls one not checkable. The source "hidden" is no URL and is counted apart from the others.
const Json OVERVIEWS = Json::parse(R"([
  ["cordless drill|0", {"query": "cordless drill", "run": 0, "shown": true,
    "sources": ["https://acmetools.test/drills", "https://www.bosch.test/x/", "hidden"],
    "own_sources": ["https://acmetools.test/drills"],
    "page_one": ["https://acmetools.test/drills/", "https://www.bosch.test/x"], "videos": [],
    "own_page_one": ["https://acmetools.test/drills/"], "paa": ["Is Acme good?", "Which drill?"]}],
  ["cordless drill|1", {"query": "cordless drill", "run": 1, "shown": false,
    "sources": [], "page_one": ["https://acmetools.test/drills/"],
    "own_page_one": ["https://acmetools.test/drills/"], "paa": ["Which drill?", "Best torque?"]}],
  ["cordless drill|2", {"query": "cordless drill", "run": 2, "failed": "timeout"}],
  ["Acme warranty|0", {"query": "Acme warranty", "run": 0, "failed": "Task In Queue"}],
  ["Acme warranty|1", {"query": "Acme warranty", "run": 1, "failed": ""}],
  ["brushless drill|0", {"query": "brushless drill", "run": 0, "shown": false,
    "page_one": ["https://www.bosch.test/b"], "own_page_one": []}]
])");

// Everything a test can put into the database beside the fixture pages. A default Stored adds no
// rows at all, which is the state of a crawl where the source never ran.
struct Stored {
  Json answers = Json::array();
  Json overviews = Json::array();
  std::map<std::string, std::string> settings;
  std::vector<std::tuple<std::string, int, std::string>> probes;  // url, status, purpose
};

// Builds a fresh crawl from the fixture and the given rows, runs the checks and flattens each
// result to one string: the counts, what the check needs, then a line per finding with any
// severity in brackets. Comparing whole strings means any change in wording, order or count fails
// the golden test.
std::map<std::string, std::string> outcomes(const Stored& in) {
  StoredCrawl s(S + "/");
  fixture(s);
  s.save();
  {
    sql::Db db(s.run / "crawl.sqlite");
    // The settings table is not created here, so save() has to run first for the inserts below to
    // work.
    db.script(
        "CREATE TABLE IF NOT EXISTS source_rows(source TEXT, kind TEXT, key TEXT, data TEXT);"
        "CREATE TABLE IF NOT EXISTS probes(url TEXT, status INTEGER, redirect_to TEXT, purpose "
        "TEXT, content_type TEXT, body BLOB);");
    // The pairs hold pointers, so the two JSON arrays are read in place while one loop writes both
    // kinds of row.
    for (const auto& [kind, rows] :
         {std::pair{"ai_answer", &in.answers}, std::pair{"ai_overview", &in.overviews}}) {
      for (const auto& r : *rows) {
        db.execute("INSERT INTO source_rows VALUES('dataforseo', ?, ?, ?)",
                   {std::string(kind), r[0].get<std::string>(), dumps(r[1])});
      }
    }
    for (const auto& [k, v] : in.settings) {
      db.execute("INSERT OR REPLACE INTO settings VALUES(?, ?)", {k, v});
    }
    // A status of 0 stands for a probe that got no answer, as in the timeout row of full().
    for (const auto& [url, status, purpose] : in.probes) {
      db.execute("INSERT INTO probes(url, status, purpose) VALUES(?, ?, ?)",
                 {url, static_cast<std::int64_t>(status), purpose});
    }
    db.commit();
  }
  Crawl c(s.run);
  std::map<std::string, std::string> out;
  // The map sorts its keys and would lose the order in which run() returned the checks, so that
  // order is collected here and stored under a key of its own. It therefore adds one to the size
  // of the result.
  std::string order;
  for (auto& [id, o] : run(c)) {
    Final f = resolve(o);
    std::string t = std::to_string(f.judged) + " judged, " + std::to_string(f.not_checkable) +
                    " not checkable; " + f.needs;
    for (const auto& x : f.findings) {
      t += "\n  " + x.url + " | " + x.evidence + (x.severity ? " [" + *x.severity + "]" : "");
    }
    out[id] = t;
    order += id + " ";
  }
  out["order"] = order;
  return out;
}

// The complete input for the golden test: all answers, all overviews, the settings that carry the
// brand and the answer status, and the probes.
Stored full() {
  Stored in;
  in.answers = ANSWERS;
  in.overviews = OVERVIEWS;
  in.settings = {{"source_dataforseo", "Acme Tools, 3 key pages, 3 prompts, $0.42"},
                 {"source_dataforseo_ai", "4 answers"}};
  // The first probe's URL carries a campaign tag and still has to match the cited /invented-page/.
  // The 404 for /timeout/ was recorded for another purpose and must not be used, which leaves that
  // address with only its unanswered probe. The 404 for /drills/ must lose to the 200 the crawl
  // itself recorded.
  in.probes = {{"https://acmetools.test/invented-page/?utm_source=x", 404, "ai cited url"},
               {"https://acmetools.test/timeout/", 0, "ai cited url"},
               {"https://acmetools.test/timeout/", 404, "search console page"},
               {"https://acmetools.test/drills/", 404, "ai cited url"}};
  return in;
}

TEST(AnswerEngines, GoldenOutcomesOfTwoEnginesAnswers) {
  // Four answers but three prompts, because "best cordless drill" was put to both engines.
  const std::string needs = "4 AI answers to 3 prompts (DataForSEO)";
  // In TE-005 the second chatgpt answer counts as naming the brand only through the host in its
  // e-mail address, which gives 2 of 2. The first perplexity answer names neither brand nor host,
  // hence 1 of 2. CO-027 counts the citations of other sites, three in all, and the distinct pages
  // behind them, two. The passage quoted by TE-009 is cut at 140 characters, in the middle of
  // "hook".
  const std::map<std::string, std::string> want = {
      {"order", "CO-047 TE-005 CO-004 CO-027 CO-041 TE-009 TE-024 TE-053 "},
      {"TE-005", "4 judged, 0 not checkable; " + needs +
                     "\n  https://acmetools.test/ | brand named in chatgpt 2 of 2, perplexity 1 "
                     "of 2 answers"},
      // The search result on www. is the cited drills page; /short/ was
      // cited by another answer (perplexity), not by the one whose search
      // returned it.
      {"CO-004",
       "4 judged, 0 not checkable; " + needs +
           "; search results kept beside the citations"
           "\n  https://acmetools.test/ | answers that name the brand link to the site in chatgpt "
           "1 of 2, perplexity 1 of 1; the site's pages their web searches returned: 3 cited, 1 "
           "found by the search, not cited"
           "\n  https://acmetools.test/short/ | found by the search, not cited, in chatgpt to "
           "\"best cordless drill\": the search retrieved it, which does not mean the model read "
           "it"},
      {"CO-027",
       "4 judged, 0 not checkable; " + needs +
           "\n  https://acmetools.test/ | the answers cite other sites 3 times (2 pages), "
           "most often www.bosch.test (2), www.dewalt.test (1): is the brand on them?"},
      // 555.123.4567 is on the home page; +1 (555) 123-4567 is the same
      // number. The e-mail sentence names the site's host, not the brand.
      {"CO-041",
       "4 judged, 0 not checkable; " + needs +
           "; facts read: phone numbers and e-mail addresses in a sentence that names "
           "the brand"
           "\n  https://acmetools.test/ | chatgpt answer to \"acme tools warranty\" gives "
           "e-mail support@acmetools.test, which the site does not show"
           "\n  https://acmetools.test/ | chatgpt answer to \"best cordless drill\" gives "
           "phone 5559876543, which the site does not show"},
      {"TE-009",
       "5 judged, 0 not checkable; " + needs +
           "\n  https://acmetools.test/drills/ | cited in 2 answers; the passage closest to them: "
           "\"The Torque 20 drill has a brushless motor and a battery that lasts all day, with two "
           "speeds, a steel chuck, an LED work light and a belt hoo\""
           "\n  https://acmetools.test/old-guide/ | cited in 2 answers; the page has no paragraph "
           "of 8 words or more to compare (no body: it answers 404)"
           "\n  https://acmetools.test/short/ | cited in 1 answer; the page has no paragraph of 8 "
           "words or more to compare"},
      {"TE-024", "5 judged, 0 not checkable; " + needs +
                     "\n  https://acmetools.test/drills/ | the answers that cite it also cover "
                     "warranty, call, 4567, 6543, brands, bosch, which this page never mentions"
                     "\n  https://acmetools.test/short/ | the answers that cite it also cover "
                     "picks, dewalt, makita, drills, heavy, framing, which this page never "
                     "mentions"},
      // drills/ was fetched with 200, so its probe row does not count;
      // timeout/'s only probe of this purpose got no answer.
      {"TE-053", "5 judged, 0 not checkable; " + needs +
                     "\n  https://acmetools.test/invented-page/ | AI answers cite this address, "
                     "which answers 404: redirect it if a page fits, else leave the 404"
                     "\n  https://acmetools.test/old-guide/ | AI answers cite this address, which "
                     "answers 404: redirect it if a page fits, else leave the 404"},
      {"CO-047",
       "2 judged, 1 not checkable; Google results with the AI Overview for 3 tracked searches, 3 "
       "loads each (DataForSEO); rank on page one before an AI citation is expected"
       "\n  https://acmetools.test/ | \"Acme warranty\": DataForSEO gave no results page (Task In "
       "Queue) [review]"
       "\n  https://acmetools.test/ | \"brushless drill\": no AI Overview in 1 of 1 loads; the "
       "site's page is not on page one"
       "\n  https://acmetools.test/drills/ | \"cordless drill\": AI Overview shown in 1 of 2 "
       "loads; "
       "2 of 2 of its sources are page-one results (1 hidden by Google, not counted); the site's "
       "page is on page one (https://acmetools.test/drills/) and is cited by the Overview "
       "(https://acmetools.test/drills); sub-questions shown: Is Acme good?; Which drill?; Best "
       "torque?"},
  };
  auto got = outcomes(full());
  for (const auto& [id, text] : want) EXPECT_EQ(got[id], text) << id;
  // The loop looks only at the expected ids, so this catches a check that was returned without
  // being expected. Both sides hold eight checks and the order entry.
  EXPECT_EQ(got.size(), want.size());
}

TEST(AnswerEngines, WithoutAnswersTheAnswerChecksSayWhy) {
  // Shared by three cases: no status stored, a status of "no prompts", and a run that asked
  // nothing and so left no rows.
  const std::string no_prompts =
      "AI answers (no prompts given: the questions your customers ask, entered under AI Prompts "
      "in New Crawl's DataForSEO block, or a file for zelto_sources dataforseo --prompts)";
  // Longer than the limit, so the expected text has to show the cut. The 292 characters are
  // counted after the "failed: " prefix is removed.
  std::string long_reason(400, 'x');
  // Each case is a different way to end up without answers, told apart by the settings and by
  // whether the source left rows of another kind. The source's own "not connected" status wins
  // over a "no prompts" left from an earlier run, while a status that claims 3 answers with none
  // stored is reported as answers not given.
  struct Case {
    const char* name;
    bool overviews;  // rows of another kind, so the source counts as run
    std::map<std::string, std::string> settings;
    std::string why;
  } cases[] = {
      {"never ran", false, {}, "not connected: this crawl holds no dataforseo data"},
      {"failed",
       true,
       {{"source_dataforseo_ai", "failed: quota exceeded"}},
       "AI answers (not checkable: quota exceeded)"},
      {"long failure cut at 292",
       true,
       {{"source_dataforseo_ai", "failed: " + long_reason}},
       "AI answers (not checkable: " + long_reason.substr(0, 292) + ")"},
      {"no status", true, {}, no_prompts},
      {"no prompts", true, {{"source_dataforseo_ai", "no prompts"}}, no_prompts},
      {"read with nothing to ask, so no row at all",
       false,
       {{"source_dataforseo",
         "acme, 0 prompts, 0 tracked searches x 3 with the AI Overview, "
         "$0.00 spent"},
        {"source_dataforseo_ai", "no prompts"}},
       no_prompts},
      {"not connected since a run without prompts",
       false,
       {{"source_dataforseo",
         "not connected: needs a DataForSEO login (Settings, Connections, SEO Data)"},
        {"source_dataforseo_ai", "no prompts"}},
       "not connected: needs a DataForSEO login (Settings, Connections, SEO Data)"},
      {"answers lost",
       true,
       {{"source_dataforseo_ai", "3 answers"}},
       "AI answers (DataForSEO gave no answer to the prompts)"},
  };
  for (const auto& k : cases) {
    Stored in;
    // These rows never reach the answer checks. They only show that the source ran, so a missing
    // answer is no longer explained as a source that was never connected.
    if (k.overviews) in.overviews = OVERVIEWS;
    in.settings = k.settings;
    auto got = outcomes(in);
    // The seven answer checks come first, sorted by id, and CO-047 follows. With answers present,
    // the golden test expects CO-047 at the front instead.
    EXPECT_EQ(got["order"], "CO-004 CO-027 CO-041 TE-005 TE-009 TE-024 TE-053 CO-047 ") << k.name;
    for (const char* id : {"CO-004", "CO-027", "CO-041", "TE-005", "TE-009", "TE-024", "TE-053"}) {
      EXPECT_EQ(got[id], "0 judged, 1 not checkable; " + k.why) << k.name << " " << id;
    }
    // Compares only the first 22 characters, up to "not checka", because the rest of the text
    // depends on the case. The overview rows give two judged searches and one not checkable;
    // without them nothing is judged.
    EXPECT_EQ(got["CO-047"].substr(0, 22),
              k.overviews ? "2 judged, 1 not checka" : "0 judged, 1 not checka")
        << k.name;
  }
}

// The brand is the part of the setting before the first comma, and without a setting it falls back
// to the label of the start URL's host. A text names the brand by the whole token or by the full
// host: "acme-tools" alone does not match "Acme Tools", but "acme-tools on example.com" does
// through the host. An underscore ends a token, so "acme tools_pro" matches, while "acme toolsets"
// does not.
TEST(AnswerEngines, BrandPatternMatchesWholeTokensOnly) {
  struct Case {
    std::string start, setting, text;
    // Whether the single stored answer must be counted as naming the brand. For "abc", a short
    // name taken only from the host, the bare word is not enough and "abc.com" is needed; "IBM" is
    // just as short but was given in the setting, so the bare word counts.
    bool named;
  } cases[] = {
      {"https://example.com/", "Acme Tools, 2 key pages", "Try ACME TOOLS today", true},
      {"https://example.com/", "Acme Tools, 2 key pages", "acme tools_pro", true},
      {"https://example.com/", "Acme Tools, 2 key pages", "acme-tools", false},
      {"https://example.com/", "Acme Tools, 2 key pages", "acme toolsets", false},
      {"https://example.com/", "Acme Tools, 2 key pages", "acme-tools on example.com", true},
      {"https://example.com/", "Acme, Inc., 2 key pages", "ACME inc", true},  // cut at the comma
      {"https://www.abc.com/", "", "abc makes things", false},  // short brand = host label
      {"https://www.abc.com/", "", "see abc.com", true},
      {"https://example.com/", "IBM, 1 key page", "ask ibm first", true},
      {"https://example.com/", "IBM, 1 key page", "ibmx", false},
      {"https://example.com/", "Äpfel Co, 1", "ÄPFEL CO größte", true},  // Unicode case
      {"https://example.com/", "Äpfel Co, 1", "xäpfel co", false},
  };
  for (const auto& k : cases) {
    StoredCrawl s(k.start);
    s.page({.url = k.start, .html = html("<p>x</p>")});
    s.save();
    // The brand as the run builds it, seen through TE-005's count.
    Json row = {{"engine", "e"}, {"prompt", "p"}, {"text", k.text}, {"citations", Json::array()}};
    {
      sql::Db db(s.run / "crawl.sqlite");
      db.script(
          "CREATE TABLE IF NOT EXISTS source_rows(source TEXT, kind TEXT, key TEXT, data TEXT);");
      db.execute("INSERT INTO source_rows VALUES('dataforseo', 'ai_answer', 'e|p', ?)",
                 {dumps(row)});
      db.execute("INSERT OR REPLACE INTO settings VALUES('source_dataforseo', ?)", {k.setting});
      db.commit();
    }
    Crawl c(s.run);
    Final f;
    // The whole group runs, but only TE-005 is kept, as its evidence states the count directly.
    for (auto& [id, o] : run(c)) {
      if (id == "TE-005") f = resolve(o);
    }
    // TE-005 gives its one finding even when the count is 0, so both outcomes can be read from the
    // evidence. It is an ASSERT because the next line indexes the first finding.
    ASSERT_EQ(f.findings.size(), 1u) << k.text;
    EXPECT_EQ(f.findings[0].evidence,
              std::string("brand named in e ") + (k.named ? "1" : "0") + " of 1 answers")
        << k.setting << " / " << k.text;
  }
}

// Parameters whose name starts with utm_ are dropped in any case, so "utm" and "xutm_source" stay.
// When no parameter is left the question mark goes too, while the fragment and the case of the
// host are kept. What remains is normalized: "k&&q=a+b&q=%7E" becomes "k=&q=a+b&q=~", with the
// empty pair gone, both q values kept in order and %7E decoded.
TEST(AnswerEngines, CleanDropsCampaignTagsAndIsIdempotent) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://E.com/a/?utm_source=x&UTM_Medium=y", "https://E.com/a/"},
      {"https://e.com/a?Utm_Campaign=1#top", "https://e.com/a#top"},
      {"https://e.com/a?utm=1&xutm_source=2", "https://e.com/a?utm=1&xutm_source=2"},
      {"https://e.com/a?k&&q=a+b&q=%7E", "https://e.com/a?k=&q=a+b&q=~"},
      {"https://e.com", "https://e.com"},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(clean(in), out) << in;
    // A cleaned address must survive a second pass unchanged, so that addresses cleaned at
    // different times can still be compared as equal.
    EXPECT_EQ(clean(clean(in)), out) << in;
    // Starts at a value other than success, so the check for 0 proves that the call wrote it.
    int status = -1;
    // The C entry point must give the same text as clean(). The string it returns belongs to the
    // caller and is released with free, so it is copied for the comparison before that.
    char* c = zelto_answer_engines_clean(in, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::string(c), out);
    std::free(c);
  }
}

}  // namespace
}  // namespace zelto::checks::answer_engines
