// The AI-facing conventions checks on crawls stored by hand: llms.txt per
// the llmstxt.org proposal, the Markdown version of the start page, and
// agent discovery manifests, each over the probe rows the crawl leaves.
#include <gtest/gtest.h>

#include "audit/groups/emerging/emerging.h"
#include "core/sqlite.h"
#include "stored_crawl.h"

namespace zelto::checks::emerging_group {
namespace {

using testing::StoredCrawl;
using testing::StoredPage;

const std::string S = "https://shop.test/";

// One probe row. In these tests a status of 0 goes with a purpose that ends in "failed: " and the
// error, and -1 with a purpose saying that robots.txt disallowed the request. A body of nullopt is
// stored as NULL, which differs from an empty body.
struct Row {
  std::string url;
  long long status;
  std::string purpose, ctype;
  std::optional<std::string> body;
};

// A stored crawl with the given probe rows; the outcome of one id, resolved.
class Stored {
 public:
  explicit Stored(std::string robots = "User-agent: *\nAllow: /\n") : s_(S, std::move(robots)) {}
  Stored& page(StoredPage p) {
    s_.page(std::move(p));
    return *this;
  }
  // Rows are just collected here and reach the database at the first outcome(), so a probe or page
  // added after that call is not stored.
  Stored& probe(Row r) {
    rows_.push_back(std::move(r));
    return *this;
  }
  // The first call writes the crawl and then its probe rows, in that order because the rows go
  // into the database file that save() leaves. Later calls skip the writing, which would insert
  // the same rows twice, but open the crawl and run the whole group again, so one Stored can be
  // asked for several ids.
  Final outcome(const std::string& id) {
    if (!saved_) {
      s_.save();
      sql::Db db(s_.run / "crawl.sqlite");
      for (const Row& r : rows_) {
        sql::Value body;
        if (r.body) body = sql::Blob{*r.body};
        db.execute("INSERT INTO probes VALUES(?,?,?,?,?,?)",
                   {r.url, r.status, "", r.purpose, r.ctype, body});
      }
      db.commit();
      saved_ = true;
    }
    Crawl c(s_.run);
    for (auto& [cid, o] : run(c))
      if (cid == id) return resolve(o);
    ADD_FAILURE() << "no outcome for " << id;
    return {};
  }

 private:
  StoredCrawl s_;
  std::vector<Row> rows_;
  bool saved_ = false;
};

const std::string LLMS = S + "llms.txt";

TEST(LlmsTxt, TitleLineTextAndStatus) {
  struct Case {
    const char* why;
    long long status;
    std::string purpose, ctype;
    std::optional<std::string> body;
    std::string evidence;  // "": no finding
    std::int64_t judged;
    std::string basis = "llms.txt";
  };
  // A 200 holding a web page, told by its media type or by how its body starts, passes; the other
  // 200s must be typed as text and open with a single # followed by a space. 403 and 404 pass too,
  // while 500 and 503 are findings, with or without a body.
  const std::vector<Case> cases = {
      {"# Site as text/plain passes", 200, "llms.txt", "text/plain", "# Site\n\n> About\n", "", 1},
      {"a byte order mark and blank lines before the title", 200, "llms.txt", "text/plain",
       "\xEF\xBB\xBF\n\n# Site\n", "", 1},
      {"typed as JSON", 200, "llms.txt", "application/json", "# Site\n",
       "llms.txt is not text: application/json", 1},
      {"no media type", 200, "llms.txt", "", "# Site\n", "llms.txt is not text: no Content-Type",
       1},
      {"no title line", 200, "llms.txt", "text/plain", "Site\n",
       "llms.txt does not start with a # title line", 1},
      {"a number sign glued to the word", 200, "llms.txt", "text/markdown", "#Site\n",
       "llms.txt does not start with a # title line", 1},
      {"two number signs", 200, "llms.txt", "text/plain", "## Site\n",
       "llms.txt does not start with a # title line", 1},
      {"a web page typed as text: the site's HTML, not a file", 200, "llms.txt", "text/plain",
       "  <!DOCTYPE html><p>x", "", 1},
      {"any 200 typed text/html", 200, "llms.txt", "text/html", "<p>x", "", 1},
      {"503 is a finding", 503, "llms.txt", "text/html", "down", "llms.txt answers 503", 1},
      {"500 is a finding", 500, "llms.txt", "", std::nullopt, "llms.txt answers 500", 1},
      {"404 passes", 404, "llms.txt", "text/html", "nf", "", 1},
      {"403 passes", 403, "llms.txt", "text/html", "no", "", 1},
      {"a failed request is not checkable", 0, "llms.txt, failed: ConnectError", "", std::nullopt,
       "", 0, "llms.txt (Zelto's request failed: ConnectError)"},
  };
  for (const auto& c : cases) {
    Stored s;
    s.probe({LLMS, c.status, c.purpose, c.ctype, c.body});
    Final f = s.outcome("TE-032");
    if (c.evidence.empty()) {
      EXPECT_TRUE(f.findings.empty()) << c.why;
    } else {
      ASSERT_EQ(f.findings.size(), 1u) << c.why;
      EXPECT_EQ(f.findings[0], (Finding{LLMS, c.evidence})) << c.why;
    }
    EXPECT_EQ(f.judged, c.judged) << c.why;
    // There is one address to judge, so it lands in exactly one of the two counts: the failed
    // request gives judged 0 and not_checkable 1, the other cases 1 and 0.
    EXPECT_EQ(f.not_checkable, 1 - c.judged) << c.why;
    EXPECT_EQ(f.needs, c.basis) << c.why;
  }
}

TEST(LlmsTxt, NotMadeRefusedAndALongReason) {
  Stored none;
  // With no probe rows at all the three checks have nothing to judge, and say so rather than pass.
  // The second and third calls read the crawl the first one saved.
  EXPECT_EQ(none.outcome("TE-032"), (Final{{}, 0, 1, "probes (not made by this crawl)"}));
  EXPECT_EQ(none.outcome("TE-015B"), (Final{{}, 0, 1, "probes (not made by this crawl)"}));
  EXPECT_EQ(none.outcome("TE-041"), (Final{{}, 0, 1, "probes (not made by this crawl)"}));

  Stored refused("unavailable: status 503 after 3 tries");
  refused.probe({LLMS, -1, "llms.txt, disallowed by robots.txt", "", std::nullopt});
  EXPECT_EQ(refused.outcome("TE-032").needs,
            "probes (not asked: disallowed by robots.txt, which could not be fetched, so "
            "everything is)");

  Stored failed;
  failed.probe({LLMS, 0, "llms.txt, failed: " + std::string(100, 'x'), "", std::nullopt});
  EXPECT_EQ(failed.outcome("TE-032").needs,
            "llms.txt (Zelto's request failed: " + std::string(80, 'x') + ")");
}

TEST(Tokens, WordsOfFourLettersAndCjkPairs) {
  // Emphasis marks go, links and images leave their text, and each HTML tag becomes a space, hence
  // the two spaces before "tag" and the one after it. Of the seven words left, "and", "Alt" and
  // "tag" have three letters and give no token.
  EXPECT_EQ(markdown_text("**Bold** and [Read more](/about) ![Alt text](/i.png) <b>tag</b>"),
            "Bold and Read more Alt text  tag ");
  EXPECT_EQ(
      tokens(markdown_text("**Bold** and [Read more](/about) ![Alt text](/i.png) <b>tag</b>")),
      (std::set<std::string>{"bold", "read", "more", "text"}));
  // A link's address ends at the first closing bracket, so the bracket inside /x_(y) ends it and
  // the last one stays in the text.
  EXPECT_EQ(markdown_text("[t](/x_(y)) tail"), "t) tail");
  EXPECT_EQ(markdown_text("see https://a.test/x, now"), "see   now");
  EXPECT_EQ(tokens(markdown_text("snake_case")), (std::set<std::string>{"snakecase"}));
  EXPECT_EQ(tokens("snake_case"), (std::set<std::string>{"snake", "case"}));
  EXPECT_EQ(tokens("abc123defg 2024"), (std::set<std::string>{"defg"}));
  EXPECT_EQ(tokens("Straße"), (std::set<std::string>{"straße"}));
  EXPECT_EQ(tokens("東京Tower"), (std::set<std::string>{"tower", "東京"}));
  // Neighbouring characters pair up with overlap, so 8 characters give 7 pairs; a single one
  // between other letters, as below, gives none.
  EXPECT_EQ(tokens("日本語のテキスト").size(), 7u);
  EXPECT_TRUE(tokens("word 東 more").count("word"));
  EXPECT_EQ(tokens("a 東 b").size(), 0u);
}

// A start page whose main text holds n distinct words of four letters or more.
std::string page_of(int n) {
  std::string p = "<html><body><main><p>";
  for (int i = 0; i < n; ++i) {
    std::string w = "word";
    // Letters number the words like spreadsheet columns, lowest place first: 0 gives "a", 25 "z",
    // 26 "aa", 27 "ba". Digits would break the word in tokens() and leave just "word", so the n
    // words would no longer be n distinct tokens.
    for (int k = i; k >= 0; k = k / 26 - 1) w += static_cast<char>('a' + k % 26);
    p += w + " ";
  }
  return p + "</p></main></body></html>";
}

// Builds its words with the same suffixes as page_of, so starting from 0 they are the first words
// of that page; the two loops must change together. The heading's "page" is a token the start page
// does not hold, so it adds nothing to the share.
std::string words_of_page(int from, int to) {
  std::string md = "# Page\n\n";
  for (int i = from; i < to; ++i) {
    std::string w = "word";
    for (int k = i; k >= 0; k = k / 26 - 1) w += static_cast<char>('a' + k % 26);
    md += w + " ";
  }
  return md;
}

TEST(MarkdownVersion, ShareOfTheMainTextWords) {
  struct Case {
    const char* why;
    int page_words, shared;
    std::string evidence;  // "": no finding
    std::int64_t judged;
  };
  // The figure shown is rounded, halves to the even number, while the line is drawn on the exact
  // share: 5 of 40 is 12.5% and shows 12, 15 of 40 is 37.5% and shows 38, and 199 of 400 is
  // 49.75%, which shows 50 but is below half. Twenty tokens are enough to compare and 19 are not.
  const std::vector<Case> cases = {
      {"half of 20 passes", 20, 10, "", 1},
      {"5 of 40 shows 12%", 40, 5,
       "the Markdown version carries 12% of the page's main-text words (Zelto's line: half)", 1},
      {"15 of 40 shows 38%", 40, 15,
       "the Markdown version carries 38% of the page's main-text words (Zelto's line: half)", 1},
      {"199 of 400 shows 50% and is still below the line", 400, 199,
       "the Markdown version carries 50% of the page's main-text words (Zelto's line: half)", 1},
      {"19 tokens are too few to compare", 19, 0, "", 0},
  };
  for (const auto& c : cases) {
    Stored s;
    s.page({.url = S, .html = page_of(c.page_words)})
        .probe({S, 200, "markdown version", "text/markdown", words_of_page(0, c.shared)});
    Final f = s.outcome("TE-015B");
    if (c.evidence.empty()) {
      EXPECT_TRUE(f.findings.empty()) << c.why;
    } else {
      ASSERT_EQ(f.findings.size(), 1u) << c.why;
      EXPECT_EQ(f.findings[0], (Finding{S, c.evidence})) << c.why;
    }
    EXPECT_EQ(f.judged, c.judged) << c.why;
    EXPECT_EQ(f.not_checkable, 1 - c.judged) << c.why;
  }
}

TEST(MarkdownVersion, EarlyCases) {
  const Final pass{{}, 1, 0, "markdown request"};
  Stored html;
  html.page({.url = S, .html = page_of(30)})
      .probe({S, 200, "markdown version", "text/html", "<p>x"});
  EXPECT_EQ(html.outcome("TE-015B"), pass);

  Stored empty;
  empty.page({.url = S, .html = page_of(30)})
      .probe({S, 200, "markdown version", "text/markdown", " \n "});
  EXPECT_EQ(empty.outcome("TE-015B"),
            (Final{{{S, "Markdown version is empty"}}, 1, 0, "markdown request"}));

  Stored not_fetched;  // the crawl holds no response for the start page
  // With no page text to compare against, the answer still counts as judged and passes, though it
  // holds a single four-letter word.
  not_fetched.probe({S, 200, "markdown version", "text/markdown", "# thin"});
  EXPECT_EQ(not_fetched.outcome("TE-015B"), pass);

  Stored failed;
  failed.probe({S, 0, "markdown version, failed: ReadTimeout", "", std::nullopt});
  EXPECT_EQ(failed.outcome("TE-015B"),
            (Final{{}, 0, 1, "markdown request (Zelto's request failed: ReadTimeout)"}));
}

const std::string ARD = S + ".well-known/ard.json";
const std::string CAT = S + ".well-known/ai-catalog.json";

TEST(AgentManifests, InvalidErrorsAdvertisedAndTheOlderCatalog) {
  const std::string am = "agent manifest";
  {
    Stored s;
    s.probe({ARD, 200, am, "application/json", "{not json"})
        .probe({CAT, 502, am, "text/html", "bad"});
    EXPECT_EQ(
        s.outcome("TE-041"),
        (Final{{{ARD, "agent manifest is not valid JSON"}, {CAT, "agent manifest answers 502"}},
               2,
               0,
               "agent manifests"}));
  }
  {
    // Advertised by robots.txt and by a rel link, served as a web page.
    Stored s("User-agent: *\nAllow: /\nAgentmap: https://shop.test/.well-known/ard.json/\n");
    // The trailing slash in the Agentmap line, and the capitals and relative address of the rel
    // link, still lead to ARD, so the evidence names both sources. CAT is not advertised, and its
    // 404 passes.
    s.page({.url = S, .html = "<head><link rel=\"ARD\" href=\"/.well-known/ard.json\"></head>"})
        .probe({ARD, 200, am, "text/html", "<html>"})
        .probe({CAT, 404, am, "text/html", "nf"});
    EXPECT_EQ(s.outcome("TE-041"), (Final{{{ARD,
                                            "advertised (robots.txt Agentmap, rel=\"ard\" link) "
                                            "but answers 200 with a web page"}},
                                          2,
                                          0,
                                          "agent manifests"}));
  }
  {
    Stored s;
    // A byte order mark before the JSON does not make it invalid. With no manifest at ARD, a valid
    // one at CAT is a finding.
    s.probe({ARD, 404, am, "text/html", "nf"})
        .probe({CAT, 200, am, "application/json", "\xEF\xBB\xBF{\"agents\": []}"});
    EXPECT_EQ(s.outcome("TE-041"), (Final{{{CAT,
                                            "a catalog only at ai-catalog.json: the ARD draft asks "
                                            "publishers to move to /.well-known/ard.json"}},
                                          2,
                                          0,
                                          "agent manifests"}));
  }
  {
    Stored s;
    s.probe({ARD, 0, am + ", failed: ConnectError", "", std::nullopt})
        .probe({CAT, -1, am + ", disallowed by robots.txt", "", std::nullopt});
    EXPECT_EQ(
        s.outcome("TE-041"),
        (Final{
            {},
            0,
            2,
            "agent manifests (2 not asked or Zelto's request failed: ard.json, ai-catalog.json)"}));
  }
}

}  // namespace
}  // namespace zelto::checks::emerging_group
