// The terminal command's rules on their own: how numbers read, the
// grammar, the job runner's line rules and progress line, names, the
// summary and the SEO gate's decisions.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "front/cli/commands.h"

namespace zelto::cli {
namespace {

TEST(Numbers, CountsSharesAndRounding) {
  struct Case {
    Json v;
    std::string text;
  } cases[] = {
      {nullptr, ""},          {0, "0"},          {999, "999"},        {1000, "1,000"},
      {1234567, "1,234,567"}, {-1000, "-1,000"}, {1234.5, "1,234.5"}, {1234567.0, "1,234,567.0"},
      {1e16, "1e+16"},        {true, "True"},    {false, "False"},    {"12345", "12345"}};
  for (const Case& c : cases) EXPECT_EQ(n(c.v), c.text) << c.v.dump();
  EXPECT_EQ(share(1, 3), "33%");
  EXPECT_EQ(share(2, 3), "67%");
  EXPECT_EQ(share(1, 8), "12%");  // halves to even
  EXPECT_EQ(share(3, 8), "38%");
  EXPECT_EQ(share(2, 1), "200%");
  EXPECT_EQ(share(1, 200), "0%");
  EXPECT_EQ(share(5, 0), "n/a");
  EXPECT_EQ(share(5, nullptr), "n/a");
  EXPECT_EQ(fixed(41.7, 0), "42");
  EXPECT_EQ(fixed(2.5, 0), "2");
  EXPECT_EQ(fixed(59.5, 0), "60");
  EXPECT_EQ(number_text(3), "3");
  EXPECT_EQ(number_text(2.0), "2.0");
  EXPECT_EQ(number_text(0.25), "0.25");
}

Args parsed(std::vector<std::string> words) {
  return parse_command_line(words);
}

TEST(Grammar, DefaultsAndTypes) {
  Args a = parsed({"crawl", "https://a.test/"});
  // Without --rps and --max the site's crawl settings decide.
  EXPECT_TRUE(a["rps"].is_null());
  EXPECT_TRUE(a["max"].is_null());
  EXPECT_EQ(parsed({"crawl", "https://a.test/", "--rps", "2", "--max", "9"})["rps"], Json(2.0));
  EXPECT_EQ(a["max_growth"], Json(0));
  EXPECT_EQ(a["fail_on"], "fix");
  EXPECT_TRUE(a["baseline"].is_null());
  EXPECT_EQ(a["json"], false);
  EXPECT_EQ(a["verbose"], false);
  EXPECT_EQ(a["cmd"], "crawl");
  EXPECT_EQ(parsed({"crawl", "https://a.test/", "--rps", "1.5"})["rps"], Json(1.5));
  EXPECT_TRUE(parsed({"crawl", "https://a.test/", "--rps", "2"})["rps"].is_number_float());
  EXPECT_EQ(parsed({"crawl", "https://a.test/", "-v"})["verbose"], true);
  EXPECT_EQ(parsed({"import", "sitebulb", "x.csv"})["grade"], true);
  EXPECT_EQ(parsed({"import", "sitebulb", "x.csv", "--no-grade"})["grade"], false);
  Args f = parsed({"findings", "run1", "--checks"});
  EXPECT_EQ(f["checks"], true);
  EXPECT_EQ(f["what"], "findings");
  EXPECT_FALSE(f.contains("status"));
  Args p = parsed({"pages", "run1"});
  EXPECT_EQ(p["format"], "table");
  EXPECT_TRUE(p["limit"].is_null());
  EXPECT_FALSE(p.contains("type"));
  EXPECT_EQ(parsed({"export", "run1", "pages"})["format"], "csv");
  Args c = parsed({"crawl", "https://a.test/", "--", "--extra-requests", "--external"});
  EXPECT_EQ(c["engine_options"], Json({"--extra-requests", "--external"}));
}

TEST(Grammar, UsageErrors) {
  const std::vector<std::vector<std::string>> wrong = {
      {},
      {"nosuch"},
      {"crawl", "https://a.test/", "--rps", "fast"},
      {"pages", "run1", "-v"},
      {"check", "run1"},
      {"check", "run1", "--baseline", "b", "--fail-on", "review"},
      {"findings", "run1", "--type", "any"},
      {"mcp", "extra"},
      {"export", "run1", "rows"},
      {"export", "run1", "pages", "--format", "table"},
      {"import", "otherbot", "x.csv"},
      {"crawl"},
  };
  for (const auto& words : wrong) {
    std::string joined;
    for (const auto& w : words) joined += w + " ";
    EXPECT_THROW(parsed(words), UsageError) << joined;
  }
  try {
    parsed({});
  } catch (const UsageError& e) {
    EXPECT_NE(std::string(e.what()).find("<command>"), std::string::npos);
  }
}

TEST(Grammar, HelpListsTheElevenSubcommandsInOrder) {
  std::string help;
  try {
    parsed({"--help"});
  } catch (const HelpText& h) {
    help = h.text;
  }
  std::size_t at = 0;
  for (const char* cmd : {"sites", "crawl", "check", "import", "publish", "pages", "findings",
                          "tickets", "alerts", "export", "mcp"}) {
    std::size_t found = help.find(std::string("    ") + cmd + " ", at);
    ASSERT_NE(found, std::string::npos) << cmd;
    at = found;
  }
  EXPECT_NE(help.find("Exit codes: 0 done, 1 failed or not found, 2 wrong usage, 3 the SEO gate "
                      "found new issues, 130 aborted (see Ctrl+C in `zelto crawl --help`)."),
            std::string::npos)
      << help;
  EXPECT_THROW(parsed({"crawl", "--help"}), HelpText);
}

// Every subcommand that reads takes --json and --format json alike;
// the two disagreeing is a usage error.
TEST(Grammar, JsonAndFormatJsonAreOne) {
  for (const char* cmd : {"sites", "check", "pages", "findings", "tickets", "alerts", "export"}) {
    std::vector<std::string> words = {cmd};
    if (std::string(cmd) != "sites") words.push_back("a.test");
    if (std::string(cmd) == "check") words.insert(words.end(), {"--baseline", "b.test"});
    if (std::string(cmd) == "export") words.push_back("pages");
    for (const char* asked : {"--json", "--format=json"}) {
      std::vector<std::string> w = words;
      w.push_back(asked);
      Args a = parsed(w);
      EXPECT_EQ(a["json"], true) << cmd << " " << asked;
      EXPECT_EQ(a["format"], "json") << cmd << " " << asked;
    }
    std::vector<std::string> w = words;
    w.insert(w.end(), {"--json", "--format", std::string(cmd) == "check" ? "text" : "table"});
    if (std::string(cmd) == "export") w.back() = "csv";
    EXPECT_THROW(parsed(w), UsageError) << cmd;
  }
}

std::string help_of(const std::vector<std::string>& words) {
  try {
    parsed(words);
  } catch (const HelpText& h) {
    return h.text;
  }
  return "";
}

// What each Ctrl+C of a crawl gives, as the job runner does it (the
// pseudo-terminal test holds the runner to it).
TEST(Grammar, TheCrawlHelpSaysWhatEachCtrlCGives) {
  const std::string help = help_of({"crawl", "--help"});
  for (const char* said :
       {"The first Ctrl+C while the site is crawled stops the crawl cleanly: what was fetched is "
        "saved, the checks and the tickets run on it, the summary says \"stopped by you\" and "
        "the exit status is 0; with --baseline it is 1, as the SEO gate never passes a crawl "
        "stopped early.",
        "A first Ctrl+C in a step after the fetching (rendering, extra requests, Lighthouse, "
        "the data sources, the server log) stops that step the same way: what it did is kept, "
        "the steps left are not run, the checks and the tickets run, and Resume in the Zelto app "
        "goes on at that step.",
        "A first Ctrl+C while the checks run ends them: nothing of them is stored, the crawl "
        "keeps what it fetched and reads as stopped before its checks ended, and Resume in the "
        "Zelto app runs them.",
        "A second Ctrl+C, or one in the AI review or the tickets, aborts at once: exit status "
        "130, and the crawl keeps what it had saved."}) {
    EXPECT_NE(help.find(said), std::string::npos) << said << "\nin:\n" << help;
  }
}

TEST(JobLines, SplitAtEveryLineEnd) {
  std::string pending;
  auto a = split_chunk(pending, "one\r\ntwo\rthree\n", false);
  EXPECT_EQ(a, (std::vector<std::string>{"one", "two", "three"}));
  // A CR at the end of a chunk waits: it may begin a CR LF.
  auto b = split_chunk(pending, "four\r", false);
  EXPECT_TRUE(b.empty());
  auto c = split_chunk(pending, "\nfive", false);
  EXPECT_EQ(c, (std::vector<std::string>{"four"}));
  auto d = split_chunk(pending, "", true);
  EXPECT_EQ(d, (std::vector<std::string>{"five"}));
  std::string bad;
  EXPECT_EQ(split_chunk(bad, "a\xff\n", false)[0], "a\xEF\xBF\xBD");
}

struct Feed {
  JobState st;
  JobScreen screen;
  Args a = Json::object();
  void line(const std::string& text, double now = 1) { take_line(st, screen, a, text, now); }
};

TEST(JobLines, ResultStepsAndTail) {
  Feed r;
  r.st.crawling_first = r.st.crawling = true;
  r.line("RESULT {\"run\": \"a\"}");
  r.line("RESULT {\"run\": \"b\"}");
  EXPECT_EQ((*r.st.result)["run"], "b");
  r.line("STEP 2/4 Checks");
  EXPECT_FALSE(r.st.crawling);
  EXPECT_EQ(r.screen.text, "Step 2 of 4: Checks\n");
  r.line("STEP 1/4 Crawling");
  EXPECT_TRUE(r.st.crawling);
  r.screen.text.clear();
  r.line("STEP 3/4");  // no blank after the count: a plain line
  r.line("@URL\t200\ttext/html\t12\t9\t0\thttp://a.test/\tT\tx\ty");
  r.line("@RUN a.test-1");
  r.line("plain words");
  EXPECT_EQ(r.screen.text, "");
  r.a["verbose"] = true;
  r.line("@URL\t200\ttext/html\t12\t9\t0\thttp://a.test/\tT\tx\ty");
  r.line("@RUN a.test-1");
  r.line("plain words");
  EXPECT_EQ(r.screen.text, "  200      12 ms  http://a.test/\nplain words\n");
  for (int i = 0; i < 40; ++i) r.line("line " + std::to_string(i));
  EXPECT_EQ(r.st.tail.size(), 30u);
  EXPECT_EQ(r.st.tail.back(), "line 39");
  EXPECT_THROW(r.line("RESULT {not json"), Exit);
  EXPECT_THROW(r.line("@Q\tten\t0\t0"), Exit);
  EXPECT_THROW(r.line("@URL\t200\ttext/html"), Exit);
}

// The steps after the crawl's fetching, and the checks, are the ones a
// first Ctrl+C stops cleanly, as it stops the crawl; after the checks it
// aborts.
TEST(JobLines, TheStepsAfterTheFetchingAreStoppedCleanly) {
  Feed r;
  r.st.crawling_first = r.st.crawling = true;
  const struct {
    const char* line;
    const char* later;
    bool checks;  // a first Ctrl+C ends the checks cleanly
  } cases[] = {
      {"STEP 1/9 Crawling", "", false},
      {"STEP 2/9 Rendering in Chrome", "Rendering in Chrome", false},
      {"STEP 3/9 Extra requests", "Extra requests", false},
      {"STEP 4/9 Lighthouse", "Lighthouse", false},
      {"STEP 5/9 Data Sources", "Data Sources", false},
      {"STEP 6/9 Microsoft Clarity", "Microsoft Clarity", false},
      {"STEP 7/9 DataForSEO (within $1)", "DataForSEO (within $1)", false},
      {"STEP 8/9 Reading the server log", "Reading the server log", false},
      {"STEP 9/9 Checks", "", true},
      {"STEP 9/9 AI review", "", false},
      {"STEP 9/9 Tickets", "", false},
  };
  for (const auto& c : cases) {
    r.line(c.line);
    EXPECT_EQ(r.st.later_step, c.later) << c.line;
    EXPECT_EQ(r.st.in_checks, c.checks) << c.line;
  }
  // A job that does not begin with a crawl (an import) has no such steps.
  Feed other;
  other.line("STEP 2/3 Lighthouse");
  EXPECT_EQ(other.st.later_step, "");
}

// What a step did not do reaches the terminal without --verbose, one line
// each and once: a note, a skipped step, a stalled one.
TEST(JobLines, WhatAStepDidNotDoIsSaidWithoutVerbose) {
  Feed r;
  const struct {
    const char* line;
    const char* said;
  } cases[] = {
      {"@NOTE\tlogs\tThe server log was not read, so the log checks do not run on this crawl: "
       "no list",
       "The server log was not read, so the log checks do not run on this crawl: no list.\n"},
      {"@NOTE\tsources\tProduct feed: not read, the site has no product feed address set up.",
       "Product feed: not read, the site has no product feed address set up.\n"},
      {"@SKIPPED\tLighthouse\tthe crawl was stopped",
       "Lighthouse was skipped: the crawl was stopped.\n"},
      {"@STALL\trendering\t15\tlast words",
       "The rendering step stalled: nothing came from it for 15 minutes, so it was ended.\n"},
      {"@NOTE\tsources\tProduct feed: not read, the site has no product feed address set up.",
       ""},  // said once
      {"@NOTE\tempty\t", ""},
  };
  for (const auto& c : cases) {
    r.screen.text.clear();
    r.line(c.line);
    EXPECT_EQ(r.screen.text, c.said) << c.line;
  }
  EXPECT_EQ(r.st.not_done.size(), 4u);
  // On a terminal a long sentence is broken at blanks within its width.
  r.screen.tty = true;
  r.screen.width = 40;
  r.screen.text.clear();
  r.line("@NOTE\tlogs\tThe server log was not read, so the log checks do not run on this crawl.");
  EXPECT_EQ(r.screen.text,
            "The server log was not read, so the log\n"
            "  checks do not run on this crawl.\n");
}

// After its last URL the crawl still works (the links to other sites, the
// language probes, the save): the progress line on a terminal says which,
// and drops it once that ended.
TEST(JobLines, ProgressLineSaysWhatRunsOnceEveryURLIsFetched) {
  Feed r;
  r.st.t0 = 0;
  r.st.crawling_first = r.st.crawling = true;
  r.screen.tty = true;
  r.line("@Q\t123\t0\t127\t92\t0\t31\t0\t0\t0");
  const struct {
    const char* line;
    const char* drawn;  // the progress line drawn last
  } cases[] = {
      {"@EXT\t5\t40",
       "Crawling: 123 of 123 URLs fetched (100%); now checking the links to other sites: 5 of 40 "
       "addresses, 00:00:01"},
      {"@EXT\t40\t40",
       "Crawling: 123 of 123 URLs fetched (100%), 127 found, 0 in queue, 123.0 per second, "
       "00:00:01"},
      {"@STAGE\tlanguages\trunning\t",
       "Crawling: 123 of 123 URLs fetched (100%); now asking pages in other languages "
       "(Accept-Language), 00:00:01"},
      {"@STAGE\tlanguages\tdone\t",
       "Crawling: 123 of 123 URLs fetched (100%), 127 found, 0 in queue, 123.0 per second, "
       "00:00:01"},
      {"@SAVE\thtml\t0\t95",
       "Crawling: 123 of 123 URLs fetched (100%); now saving the crawl, 00:00:01"},
  };
  for (const auto& c : cases) {
    r.line(c.line);
    const std::size_t at = r.screen.text.rfind('\r');
    ASSERT_NE(at, std::string::npos) << c.line;
    std::string drawn = r.screen.text.substr(at + 1);
    while (!drawn.empty() && drawn.back() == ' ') drawn.pop_back();
    EXPECT_EQ(drawn, c.drawn) << c.line;
  }
  // A later step ends what the crawl did.
  r.line("STEP 2/4 Lighthouse");
  EXPECT_EQ(r.st.work, "");
}

// While the rendering step renders, the progress line on a terminal counts
// its pages; off a terminal nothing is drawn for them.
TEST(JobLines, ProgressLineCountsThePagesRenderedInChrome) {
  Feed r;
  r.st.t0 = 0;
  r.st.crawling_first = r.st.crawling = true;
  r.screen.tty = true;
  r.line("@Q\t12\t0\t12\t12\t0\t0\t0\t0\t0");
  r.line("STEP 2/4 Rendering in Chrome");
  r.line("  rendered 3 of 12 HTML pages");
  const std::size_t at = r.screen.text.rfind('\r');
  ASSERT_NE(at, std::string::npos) << r.screen.text;
  EXPECT_EQ(r.screen.text.substr(at + 1),
            "Crawling: 12 of 12 URLs fetched (100%); now rendering in Chrome: 3 of 12 pages, "
            "00:00:01");
  r.line("STEP 3/4 Checks");
  EXPECT_EQ(r.st.work, "");
  // The same words in another step, or off a terminal, draw nothing.
  r.screen.text.clear();
  r.line("  rendered 4 of 12 HTML pages");
  EXPECT_EQ(r.screen.text, "");
  Feed pipe;
  pipe.st.crawling_first = true;
  pipe.line("STEP 2/4 Rendering in Chrome");
  pipe.screen.text.clear();
  pipe.line("  rendered 1 of 12 HTML pages");
  EXPECT_EQ(pipe.screen.text, "");
}

TEST(JobLines, ProgressLine) {
  Feed r;
  r.st.t0 = 0;
  EXPECT_EQ(progress_text(r.st, r.a, 0.5),
            "Crawling: 0 of 0 URLs fetched (n/a), 0 found, 0 in queue, 0.0 per second, 00:00:00");
  r.st.fetched = 40;
  r.st.queued = 500;
  r.st.found = 1234;
  EXPECT_EQ(progress_text(r.st, r.a, 90061),
            "Crawling: 40 of 540 URLs fetched (7%), 1,234 found, 500 in queue, 0.0 per second, "
            "01:01:01");
  r.a["max"] = 100;
  EXPECT_EQ(progress_text(r.st, r.a, 10).substr(0, 38), "Crawling: 40 of 100 URLs fetched (40%)");
  // A limit of 10 pages with 20 URLs fetched (pages and the rest).
  r.a["max"] = 10;
  r.st.fetched = 20;
  EXPECT_EQ(progress_text(r.st, r.a, 10).substr(0, 38), "Crawling: 20 of 20 URLs fetched (100%)");

  // Elsewhere than a terminal: one line at each multiple of 50.
  Feed file;
  for (int fetched : {0, 1, 49, 50, 50, 51, 100}) {
    file.line("@Q\t" + std::to_string(fetched) + "\t5\t9\t0\t0\t0\t0\t0\t0");
  }
  std::vector<std::string> counts;
  for (std::size_t at = 0; (at = file.screen.text.find("Crawling: ", at)) != std::string::npos;) {
    at += 10;
    counts.push_back(file.screen.text.substr(at, file.screen.text.find(' ', at) - at));
  }
  EXPECT_EQ(counts, (std::vector<std::string>{"0", "50", "50", "100"}));

  // On a terminal: redrawn in place, cut at the width minus one, and a
  // message goes under it.
  Feed tty;
  tty.screen.tty = true;
  tty.screen.width = 40;
  tty.line("@Q\t5\t5\t10");
  EXPECT_EQ(tty.screen.text, "\rCrawling: 5 of 10 URLs fetched (50%), 1");
  EXPECT_EQ(tty.screen.text.size(), 40u);
  tty.line("STEP 2/3 Checks");
  EXPECT_EQ(tty.screen.text.substr(40), "\nStep 2 of 3: Checks\n");
}

TEST(Names, SiteKeys) {
  struct Case {
    std::string ref, key;
  } cases[] = {
      {"example.com", "example.com"},
      {"https://WWW.Example.com/a/b?q=1", "example.com"},
      {"http://www.example.com", "example.com"},
      {"HTTPS://example.com/", "example.com"},  // the scheme in capitals too
      {"www.www.example.com", "www.example.com"},
      {"example.com:8080/x", "example.com_8080"},  // the run-folder key of the site
      {"example.com:443", "example.com"},          // the usual port is no port
      {"user@example.com", "example.com"},
  };
  for (const Case& c : cases) EXPECT_EQ(site_key(c.ref), c.key) << c.ref;
}

TEST(Names, PickPrefersNamesThenTheSitesNewestEndedCrawl) {
  Json crawls = Json::array({
      {{"run", "b.test"}, {"host", "a.test"}, {"kind", "crawl"}},
      {{"run", "imp"}, {"host", "b.test"}, {"kind", "import"}},
      {{"run", "b2"}, {"host", "b.test"}, {"kind", "crawl"}},
      {{"run", "b3"}, {"host", "b.test"}, {"kind", "crawl"}},
      {{"run", "only-import"}, {"host", "c.test"}, {"kind", "import"}},
      {{"run", "port"}, {"host", "d.test:8080"}, {"kind", "crawl"}},
      {{"run", "local"}, {"host", "127.0.0.1_8080"}, {"kind", "crawl"}},
      // Newest first: a crawl still running, a newer import, a crawl cut
      // off, one stopped early, one its URL limit ended, one that fetched
      // nothing and one whose checks did not run give way to the newest
      // crawl that ended whole.
      {{"run", "e-running"}, {"host", "e.test"}, {"kind", "crawl"}, {"state", "running"}},
      {{"run", "e-import"}, {"host", "e.test"}, {"kind", "import"}, {"state", "done"}},
      {{"run", "e-cut"}, {"host", "e.test"}, {"kind", "crawl"}, {"state", "interrupted"}},
      {{"run", "e-stopped"}, {"host", "e.test"}, {"kind", "crawl"}, {"state", "stopped"}},
      {{"run", "e-limit"}, {"host", "e.test"}, {"kind", "crawl"}, {"state", "limit"}},
      {{"run", "e-empty"}, {"host", "e.test"}, {"kind", "crawl"}, {"state", "empty"}},
      {{"run", "e-unchecked"},
       {"host", "e.test"},
       {"kind", "crawl"},
       {"state", "done"},
       {"checks_ran", false}},
      {{"run", "e-done"}, {"host", "e.test"}, {"kind", "crawl"}, {"state", "done"}},
      {{"run", "f-running"}, {"host", "f.test"}, {"kind", "crawl"}, {"state", "running"}},
      // A site whose only crawls were stopped early: the newest is read.
      {{"run", "g-stopped"}, {"host", "g.test"}, {"kind", "crawl"}, {"state", "stopped"}},
      {{"run", "g-older"}, {"host", "g.test"}, {"kind", "crawl"}, {"state", "stopped"}},
  });
  bool exact = false;
  EXPECT_EQ(pick_crawl(crawls, "b.test", &exact)["run"], "b.test");  // a name wins
  EXPECT_TRUE(exact);
  EXPECT_EQ(pick_crawl(crawls, "https://www.B.test/x", &exact)["run"], "b2");
  EXPECT_FALSE(exact);
  EXPECT_EQ(pick_crawl(crawls, "c.test")["run"], "only-import");
  EXPECT_EQ(pick_crawl(crawls, "e.test")["run"], "e-done");
  EXPECT_EQ(pick_crawl(crawls, "f.test")["run"], "f-running");  // the only one
  EXPECT_EQ(pick_crawl(crawls, "g.test")["run"], "g-stopped");
  EXPECT_EQ(pick_crawl(crawls, "d.test:8080")["run"], "port");
  EXPECT_TRUE(pick_crawl(crawls, "d.test").is_null());
  // The engine's own key of a site with a port.
  EXPECT_EQ(pick_crawl(crawls, "http://127.0.0.1:8080/")["run"], "local");
  EXPECT_TRUE(pick_crawl(crawls, "http://127.0.0.1:9090/").is_null());
  EXPECT_TRUE(pick_crawl(Json::array(), "a.test").is_null());
}

TEST(Names, WhatKeepsACrawlFromBeingWhole) {
  struct Case {
    Json crawl;
    std::string words;
  } cases[] = {
      {{{"state", "stopped"}, {"urls", 5}, {"left", 12}}, "stopped early at 5 of 17 URLs"},
      {{{"state", "stopped"}, {"urls", 1}, {"left", 0}}, "stopped early at 1 URL"},
      // Killed during its checks once every URL was fetched.
      {{{"state", "stopped"}, {"urls", 124}, {"left", 0}, {"checks_ran", false}},
       "fetched all its 124 URLs but was stopped before its checks ran"},
      {{{"state", "stopped"}, {"urls", 5}, {"left", 12}, {"checks_ran", false}},
       "stopped early at 5 of 17 URLs"},
      {{{"state", "stopped"}, {"urls", 1200}, {"left", 3400}},
       "stopped early at 1,200 of 4,600 URLs"},
      {{{"state", "interrupted"}, {"urls", 5}, {"left", 12}}, "did not end"},
      {{{"state", "running"}}, "is still running"},
      {{{"state", "done"}, {"urls", 5}, {"left", 0}}, ""},
      {{{"state", "done"}, {"kind", "crawl"}, {"checks_ran", true}}, ""},
      {{{"state", "done"}, {"opts", {{"max_depth", 0}}}}, ""},
      // A depth limit leaves out what lies deeper, as a URL limit does.
      {{{"state", "done"}, {"opts", {{"max_depth", 1}}}},
       "was limited to pages within 1 link of its start address"},
      {{{"state", "done"}, {"opts", {{"max_depth", 3}}}},
       "was limited to pages within 3 links of its start address"},
      // A crawl that kept the URLs its depth limit left out counts them,
      // and one whose limit left nothing out is whole.
      {{{"state", "done"}, {"opts", {{"max_depth", 1}}}, {"deeper", 15}},
       "was limited to pages within 1 link of its start address, with 15 URLs deeper than that "
       "never fetched"},
      {{{"state", "done"}, {"opts", {{"max_depth", 2}}}, {"deeper", 1}},
       "was limited to pages within 2 links of its start address, with 1 URL deeper than that "
       "never fetched"},
      {{{"state", "done"}, {"opts", {{"max_depth", 2}}}, {"deeper", 0}}, ""},
      // Every other way a crawl falls short has its words too.
      {{{"state", "limit"}, {"urls", 4}, {"left", 15}, {"opts", {{"max", 4}}}},
       "reached its URL limit of 4 pages, with 15 URLs never fetched"},
      {{{"state", "limit"}, {"urls", 20}, {"left", 1}, {"capped", "the URL limit ended it"}},
       "reached its URL limit, with 1 URL never fetched"},
      {{{"state", "limit"}, {"urls", 20}, {"left", 2}}, "ended with 2 URLs never fetched"},
      {{{"state", "empty"}, {"urls", 0}}, "fetched nothing"},
      {{{"state", "blocked"}, {"urls", 3}}, "was refused by the site"},
      {{{"state", "blocked"}, {"urls", 0}, {"access", {{"code", "unreachable"}}}},
       "fetched nothing: nothing answered at the site's address"},
      {{{"state", "damaged"}}, "cannot be read"},
      {{{"state", "stopped"}, {"stopped_why", ""}, {"stopped_stage", "rendering"}},
       "was stopped in its rendering step"},
      {{{"state", "stopped"},
        {"urls", 124},
        {"left", 0},
        {"stopped_why", "by the user during Lighthouse; Resume continues it"},
        {"stopped_stage", "Lighthouse"}},
       "was stopped in its Lighthouse step"},
      {{{"state", "done"}, {"kind", "crawl"}, {"checks_ran", false}},
       "ran no checks: they did not run to their end on it"},
      {{{"state", "done"}, {"kind", "sample"}, {"checks_ran", true}},
       "covers only part of the site"},
      {{{"state", "done"}, {"kind", "watch"}, {"checks_ran", true}},
       "covers only part of the site"},
      // An import covers what the export holds, and says how much of it was judged.
      {{{"state", "done"}, {"kind", "import"}, {"checks_ran", false}},
       "is an import of another crawler's export"},
      {{{"state", "done"},
        {"kind", "import"},
        {"checks_ran", true},
        {"counts", {{"ran", 16}, {"checks", 491}}}},
       "is an import of another crawler's export, with 16 of the 491 checks run on what it holds"},
  };
  for (const Case& c : cases) EXPECT_EQ(partial_words(c.crawl), c.words) << c.crawl;
}

// What the client files say of a crawl on their first page: nothing of a
// whole crawl; of any other, its words and whether its checks ran.
TEST(Names, TheFilesOfACrawlCutShortCarryItsWordsAndWhetherItsChecksRan) {
  EXPECT_TRUE(
      runs::partial_of({{"state", "done"}, {"kind", "crawl"}, {"checks_ran", true}}).is_null());
  EXPECT_TRUE(runs::partial_of(nullptr).is_null());
  EXPECT_EQ(runs::partial_of({{"state", "interrupted"}, {"urls", 19}, {"checks_ran", false}}),
            Json({{"said", "did not end"}, {"checks", "not run"}, {"urls", 19}}));
  EXPECT_EQ(runs::partial_of({{"state", "limit"},
                              {"urls", 10},
                              {"left", 53},
                              {"opts", {{"max", 10}}},
                              {"checks_ran", true}}),
            Json({{"said", "reached its URL limit of 10 pages, with 53 URLs never fetched"},
                  {"checks", "ran"},
                  {"urls", 10}}));
  // A depth-limited crawl is no comparison base, as a URL-limited one is not.
  const Json deep = {
      {"run", "deep"},   {"host", "a.test"},   {"started_at", 100},         {"state", "done"},
      {"kind", "crawl"}, {"checks_ran", true}, {"opts", {{"max_depth", 1}}}};
  EXPECT_FALSE(runs::ended_whole(deep));
  EXPECT_TRUE(runs::comparison_base(
                  Json::array({deep}),
                  {{"run", "me"}, {"host", "a.test"}, {"started_at", 200}, {"kind", "crawl"}})
                  .is_null());
}

// A crawl of the whole site stopped in a step after the fetch once every
// URL was fetched has whole pages, and its files say what that step left
// out; a limit that held URLs back, one left in the queue or a depth
// limit keeps it a crawl of part of the site.
TEST(Names, AStopAfterAWholeFetchLeavesThePagesWholeAndSaysWhatIsMissing) {
  struct Case {
    const char* stage;
    Json more;
    const char* missing;  // "" where the pages are not whole
    // The step as the words name it: the server log step's stage is kept
    // as "log file", and is named as the step is.
    const char* step;
  };
  const Case cases[] = {
      {"rendering", Json::object(), "the rendering in Chrome of the pages it had not reached",
       "rendering"},
      {"extra requests", Json::object(), "the extra requests", "extra requests"},
      {"Lighthouse", Json::object(), "the Lighthouse measures", "Lighthouse"},
      {"data sources", Json::object(), "the connected sources' data", "data sources"},
      {"log file", Json::object(), "the server log analysis", "server log"},
      {"log file", {{"opts", {{"max_depth", 2}}}}, "", "server log"},
      {"log file", {{"opts", {{"max", 12}}}}, "", "server log"},
      {"rendering", {{"left", 3}}, "", "rendering"},
  };
  for (const Case& c : cases) {
    Json crawl = {{"state", "stopped"}, {"kind", "crawl"},          {"checks_ran", true},
                  {"urls", 12},         {"stopped_stage", c.stage}, {"opts", Json::object()}};
    crawl.update(c.more);
    const Json cut = runs::partial_of(crawl);
    SCOPED_TRACE(crawl.dump());
    ASSERT_TRUE(cut.is_object());
    EXPECT_EQ(cut.value("said", std::string()),
              std::string("was stopped in its ") + c.step + " step");
    EXPECT_EQ(cut.value("pages", std::string()), *c.missing ? "whole" : "");
    EXPECT_EQ(cut.value("missing", std::string()), c.missing);
  }
}

// A crawl stopped in its checks once every URL was fetched (its command
// killed during them) has its pages fetched and its checks and tickets
// missing, as a kill in a step after the fetch has; one that left URLs to
// fetch, or was held back by a limit, covers only what it fetched.
TEST(Names, AStopInTheChecksAfterAWholeFetchSaysTheChecksAndTicketsAreMissing) {
  struct Case {
    const char* name;
    Json more;
    const char* lacks;  // "" where the pages are not all fetched
  };
  const Case cases[] = {
      {"every URL fetched", Json::object(),
       "every URL was fetched, but the checks and the tickets are missing"},
      {"URLs left", {{"left", 3}}, ""},
      {"URL limit reached", {{"opts", {{"max", 12}}}}, ""},
      {"depth limit", {{"opts", {{"max_depth", 1}}}}, ""},
      {"nothing fetched", {{"urls", 0}}, ""},
      {"its checks ran", {{"checks_ran", true}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json crawl = {{"state", "stopped"}, {"kind", "crawl"}, {"checks_ran", false},
                  {"urls", 12},         {"left", 0},       {"opts", Json::object()}};
    crawl.update(c.more);
    const Json cut = runs::partial_of(crawl);
    ASSERT_TRUE(cut.is_object());
    EXPECT_EQ(runs::after_fetch_words(cut), c.lacks);
  }
}

// A stop sentence the window's Resume button reads as it stands says,
// outside the window, where a crawl is resumed.
TEST(Names, AStopSentenceSaysWhereTheCrawlIsResumed) {
  EXPECT_EQ(runs::stop_words_outside("by the user after 5 fetched; Resume continues it"),
            "by the user after 5 fetched; Resume in the Zelto app continues it");
  EXPECT_EQ(runs::stop_words_outside("by the site after 3 fetched: 503"),
            "by the site after 3 fetched: 503");
  const std::pair<const char*, const char*> lines[] = {
      {"the crawl was stopped during Lighthouse; Resume runs it",
       "the crawl was stopped during Lighthouse; Resume in the Zelto app runs it"},
      {"4 of 9 pages rendered; Resume renders the 5 left",
       "4 of 9 pages rendered; Resume in the Zelto app renders the 5 left"},
      {"stopped by you during Rendering in Chrome (Resume in the Zelto app goes on there)",
       "stopped by you during Rendering in Chrome (Resume in the Zelto app goes on there)"},
      {"Resume continues it", "Resume in the Zelto app continues it"},
      {"; Resume in the Zelto app runs it", "; Resume in the Zelto app runs it"},
      {"it keeps what was read; Resume it in the Zelto app to read the rest.",
       "it keeps what was read; Resume it in the Zelto app to read the rest."},
      {"the Resume button", "the Resume button"},
  };
  for (const auto& [in, want] : lines) EXPECT_EQ(runs::stop_words_outside(in), want) << in;
}

// The comparison base of a crawl is the site's newest earlier crawl that
// ran to its end, of the whole site or of the crawl's own kind.
TEST(Names, TheComparisonBaseIsTheNewestEarlierCrawlThatRanToItsEnd) {
  auto crawl = [](const char* run, double at, const char* state, const char* kind = "crawl",
                  bool checked = true) {
    return Json{{"run", run},     {"host", "a.test"}, {"started_at", at},
                {"state", state}, {"kind", kind},     {"checks_ran", checked}};
  };
  const Json crawls = Json::array({
      crawl("later", 900, "done"),
      crawl("me", 800, "running"),
      crawl("killed", 700, "interrupted"),
      crawl("capped", 600, "limit"),
      crawl("empty", 500, "empty"),
      crawl("unchecked", 400, "done", "crawl", false),
      crawl("sample", 300, "done", "sample"),
      crawl("whole", 200, "done"),
      crawl("older", 100, "done"),
      {{"run", "other"},
       {"host", "b.test"},
       {"started_at", 750},
       {"state", "done"},
       {"kind", "crawl"},
       {"checks_ran", true}},
  });
  EXPECT_EQ(runs::comparison_base(crawls, crawl("me", 800, "running"))["run"], "whole");
  EXPECT_EQ(runs::comparison_base(crawls, crawl("me", 800, "running", "sample"))["run"], "sample");
  EXPECT_TRUE(runs::comparison_base(crawls, crawl("first", 50, "running")).is_null());
}

// A crawl whose rendering gave pages up ran to its end and says so, but it
// stands for its site nowhere: it is neither whole nor a comparison base,
// and the words of why come from its rendering. A failed Chrome UX Report
// read is said beside it and leaves the crawl whole.
TEST(Names, ACrawlWhoseRenderingGaveUpIsNoBase) {
  const Json whole = {{"run", "whole"},
                      {"host", "a.test"},
                      {"started_at", 100},
                      {"state", "done"},
                      {"kind", "crawl"},
                      {"checks_ran", true},
                      {"render", {{"done", 3}, {"of", 3}}}};
  Json gave_up = whole;
  gave_up["run"] = "gave-up";
  gave_up["started_at"] = 200;
  gave_up["render"] = {{"done", 2}, {"of", 3}, {"gave_up", 1}};
  Json field = whole;
  field["lighthouse"] = {{"done", 1},
                         {"of", 1},
                         {"field_failed",
                          "the Chrome UX Report read "
                          "failed for 2 of 2 addresses"}};
  EXPECT_TRUE(runs::ended_whole(whole));
  EXPECT_FALSE(runs::ended_whole(gave_up));
  EXPECT_EQ(partial_words(gave_up), "") << "the client files say it apart, as given up";
  EXPECT_EQ(runs::not_whole_words(gave_up),
            "gave up rendering 1 of the 3 pages it tried: Chrome did not render it, and the "
            "checks judged it on the raw HTML");
  const Json me = {{"run", "me"}, {"host", "a.test"}, {"started_at", 300}, {"kind", "crawl"}};
  EXPECT_EQ(runs::comparison_base(Json::array({gave_up, whole}), me)["run"], "whole");
  EXPECT_EQ(runs::pick_crawl(Json::array({gave_up, whole}), "a.test")["run"], "whole");
  EXPECT_TRUE(runs::ended_whole(field));
  EXPECT_EQ(runs::gave_up_words(field),
            "ran its Lighthouse step with a failure: the Chrome UX Report read failed for 2 of 2 "
            "addresses");
  gave_up["lighthouse"] = field["lighthouse"];
  EXPECT_NE(runs::gave_up_words(gave_up).find("on the raw HTML; it also ran its Lighthouse step"),
            std::string::npos)
      << runs::gave_up_words(gave_up);
}

TEST(Summary, Lines) {
  Json r = {{"label", "Crawl of a.test"}, {"run", "a.test-1"}, {"html200", 1204}, {"urls", 3410},
            {"findings", nullptr},        {"checks", 85},      {"open", 3},       {"tickets", 12}};
  EXPECT_EQ(summary(r, 41.7, false),
            "Done in 42 seconds: Crawl of a.test (a.test-1), 1,204 HTML pages of 3,410 URLs,  "
            "findings from 85 checks, 3 open tickets of 12\n"
            "See it: zelto pages a.test-1   or open it in the Zelto app");
  EXPECT_EQ(summary(r, 0.4, true).substr(0, 36), "Done in 0 seconds, stopped by you: C");
  // A stop in a step after the fetching is named with where Resume goes on.
  r["stopped"] = "by the user during Rendering in Chrome; Resume continues it";
  EXPECT_EQ(summary(r, 1, true)
                .rfind("Done in 1 second, stopped by you during Rendering in Chrome "
                       "(Resume in the Zelto app goes on there): C",
                       0),
            0u)
      << summary(r, 1, true);
  // A stop the person did not make opens the summary, never "Done".
  r["stopped"] =
      "by the site's slowness after 1 fetched: the site took the connections, but 10 requests in "
      "a row got no answer within the 2-second timeout; lower the crawl's speed, or raise the "
      "timeout (ZELTO_FETCH_TIMEOUT, now 2 seconds), and Resume continues it";
  EXPECT_EQ(
      summary(r, 70.6, false)
          .rfind("Stopped after 71 seconds by the site's slowness after 1 fetched: Crawl of a.test "
                 "(a.test-1), 1,204 HTML pages",
                 0),
      0u)
      << summary(r, 70.6, false);
  r["stopped"] = "because nothing answered at the site's address: timed out";
  EXPECT_EQ(
      summary(r, 3, false)
          .rfind("Stopped after 3 seconds because nothing answered at the site's address: C", 0),
      0u)
      << summary(r, 3, false);
  r.erase("stopped");
  r["grade"] = Json::array({"A", "B"});
  std::string graded = summary(r, 1, false);
  EXPECT_NE(graded.find("\nGrade: A; B\nSee it: "), std::string::npos);
  r["grade"] = Json::array();
  EXPECT_EQ(summary(r, 1, false).find("Grade"), std::string::npos);
  r["capped"] = "the URL limit of 4 pages ended the crawl with 15 URLs still queued";
  EXPECT_NE(summary(r, 1, false)
                .find("\nNot the whole site: the URL limit of 4 pages ended the crawl with 15 "
                      "URLs still queued, so its checks cover only what it fetched\nSee it: "),
            std::string::npos);
  // A depth limit that kept URLs out is said in the run list's words.
  r.erase("capped");
  r["deeper"] = 15;
  r["partial"] =
      "was limited to pages within 1 link of its start address, with 15 URLs deeper than that "
      "never fetched";
  EXPECT_NE(summary(r, 1, false)
                .find("\nNot the whole site: this crawl was limited to pages within 1 link of its "
                      "start address, with 15 URLs deeper than that never fetched, so its checks "
                      "cover only what it fetched\nSee it: "),
            std::string::npos)
      << summary(r, 1, false);
  r["deeper"] = 0;
  r["partial"] = "";
  EXPECT_EQ(summary(r, 1, false).find("Not the whole site"), std::string::npos);
  r.erase("checks");
  EXPECT_THROW(summary(r, 1, false), Exit);
}

// Every crawl that does not stand for its site ends its summary saying so
// in the run list's words: a sample, an import, a stop the person did not
// make with its sentence; a stop in a later step once every URL was
// fetched says its pages were all fetched and checked.
TEST(Summary, SaysOfEveryPartialCrawlThatItIsNotTheWholeSite) {
  const Json base = {{"label", "Crawl of a.test"},
                     {"run", "a.test-1"},
                     {"html200", 4},
                     {"urls", 4},
                     {"findings", 2},
                     {"checks", 85},
                     {"open", 1},
                     {"tickets", 1}};
  struct Case {
    Json more;
    const char* line;  // "" for none
  };
  const Case cases[] = {
      {{{"partial", "covers only part of the site"}},
       "\nNot the whole site: this crawl covers only part of the site, so its checks cover only "
       "what it fetched\n"},
      {{{"partial", "is an import of another crawler's export"}},
       "\nNot the whole site: this crawl is an import of another crawler's export, so its checks "
       "cover only what it fetched\n"},
      {{{"partial", "stopped early at 4 of 9 URLs"},
        {"stopped",
         "by the disk after 4 fetched: it had less than 3 GB free; Resume continues it "
         "once space is freed"}},
       "\nNot the whole site: this crawl stopped early at 4 of 9 URLs (by the disk after 4 "
       "fetched: it had less than 3 GB free; Resume in the Zelto app continues it once space is "
       "freed), so its checks cover only what it fetched\n"},
      {{{"partial", "was stopped in its rendering step"},
        {"stopped_stage", "rendering"},
        {"left", 0}},
       "\nNot whole: this crawl was stopped in its rendering step; every URL was fetched and "
       "checked\n"},
      {{{"partial", ""}}, ""},
  };
  for (const Case& c : cases) {
    Json r = base;
    r.update(c.more);
    const std::string said = summary(r, 1, false);
    if (*c.line) {
      EXPECT_NE(said.find(c.line), std::string::npos) << said;
    } else {
      EXPECT_EQ(said.find("Not "), std::string::npos) << said;
    }
  }
}

// A step the person asked for that failed is named in the summary's first
// words, so it never reads "Done" alone.
TEST(Summary, NamesTheStepsThatFailed) {
  Json r = {{"label", "Crawl of a.test"},
            {"run", "a.test-1"},
            {"html200", 1},
            {"urls", 1},
            {"findings", 0},
            {"checks", 1},
            {"open", 0},
            {"tickets", 0}};
  const struct {
    Json steps;
    const char* first;
  } cases[] = {
      {{{"checks", "done"}, {"server_log", {{"outcome", "done"}}}}, "Done in 1 second: Crawl"},
      {{{"server_log", {{"outcome", "failed"}}}},
       "Done in 1 second, but the server log failed (said above): Crawl"},
      {{{"lighthouse", "stalled"}, {"dataforseo", {{"outcome", "failed"}}}},
       "Done in 1 second, but Lighthouse and DataForSEO failed (said above): Crawl"},
      {{{"render", "failed"},
        {"sources", {{"gsc", "sc-domain:a.test: 3 pages"}, {"ga4", "failed"}, {"bing", "skipped"}}},
        {"ai_review", "failed"}},
       "Done in 1 second, but the rendering, the AI review and Google Analytics 4 failed (said "
       "above): Crawl"},
      {{{"render", "stopped"}, {"sources", {{"gsc", "stopped"}}}}, "Done in 1 second: Crawl"},
      // Steps that could not run here, or did only part of their work.
      {{{"render", "not run"}, {"lighthouse", "not run"}},
       "Done in 1 second, but the rendering and Lighthouse did not run (said above): Crawl"},
      {{{"render", "partial"}, {"clarity", {{"ok", false}, {"outcome", "failed"}}}},
       "Done in 1 second, but Microsoft Clarity failed and the rendering did only part of its "
       "work (said above): Crawl"},
      // DataForSEO without a login ends well and brings nothing.
      {{{"dataforseo",
         {{"outcome", "done"},
          {"state", "not connected: needs a DataForSEO login (Settings, Connections)"}}}},
       "Done in 1 second, but DataForSEO failed (said above): Crawl"},
      // A connected source whose read brought nothing is a failed step too.
      {{{"sources",
         {{"ga4", "not connected: Google Analytics could not be reached for property 1"},
          {"bing",
           "the last read failed: Bing answered 503 (the 2 rows of the earlier read are "
           "kept, and the checks use them)"}}}},
       "Done in 1 second, but Google Analytics 4 and Bing Webmaster Tools failed (said above): "
       "Crawl"},
      // A connected source's first read that failed says so, not "not connected".
      {{{"sources",
         {{"gsc",
           "the read failed: Google Search Console broke its answer off before the end for "
           "sc-domain:a.test; the next crawl asks again"}}}},
       "Done in 1 second, but Google Search Console failed (said above): Crawl"},
  };
  for (const auto& c : cases) {
    r["steps"] = c.steps;
    EXPECT_EQ(summary(r, 1, false).rfind(c.first, 0), 0u) << summary(r, 1, false);
  }
}

GateSummary check(long long urls, std::string sev, long long judged, std::string title = "T") {
  return {urls, std::move(sev), std::move(title), judged};
}

GateSummary unjudged(long long urls, std::string sev, long long judged, long long not_checkable) {
  return {urls, std::move(sev), "T", judged, not_checkable};
}

TEST(Gate, NewGrownAndFixed) {
  struct Case {
    std::string why;
    SummaryMap crawl, base;
    std::string fail_on;
    double growth;
    std::vector<std::string> fresh, grew, fixed;
  } cases[] = {
      {"a fail check where the baseline judged pages and found none is new",
       {{"IN-001", check(5, "fail", 120)}},
       {{"IN-001", check(0, "fail", 120)}},
       "fix",
       0,
       {"IN-001"},
       {},
       {}},
      {"not when the baseline judged no page",
       {{"IN-001", check(5, "fail", 120)}},
       {{"IN-001", check(0, "fail", 0)}},
       "fix",
       0,
       {},
       {},
       {}},
      {"not when the baseline lacks the check",
       {{"IN-001", check(5, "fail", 120)}},
       {},
       "fix",
       0,
       {},
       {},
       {}},
      {"a review counts only with any",
       {{"R-1", check(5, "review", 9)}, {"A-1", check(5, "advisory", 9)}},
       {{"R-1", check(0, "review", 9)}, {"A-1", check(0, "advisory", 9)}},
       "fix",
       0,
       {},
       {},
       {}},
      {"any counts reviews and advisories",
       {{"R-1", check(5, "review", 9)}, {"A-1", check(5, "advisory", 9)}},
       {{"R-1", check(0, "review", 9)}, {"A-1", check(0, "advisory", 9)}},
       "any",
       0,
       {"A-1", "R-1"},
       {},
       {}},
      {"an optional check is never new, but is fixed",
       {{"O-1", check(5, "optional", 9)}, {"O-2", check(0, "optional", 9)}},
       {{"O-1", check(0, "optional", 9)}, {"O-2", check(4, "optional", 9)}},
       "any",
       0,
       {},
       {},
       {"O-2"}},
      {"110 of 100 with 10% is not grown (100 x 1.1 is above 110)",
       {{"G-1", check(110, "fail", 9)}},
       {{"G-1", check(100, "fail", 9)}},
       "fix",
       10,
       {},
       {},
       {}},
      {"111 of 100 with 10% has grown",
       {{"G-1", check(111, "fail", 9)}},
       {{"G-1", check(100, "fail", 9)}},
       "fix",
       10,
       {},
       {"G-1"},
       {}},
      {"without a growth limit 1 to 1,000 passes",
       {{"G-1", check(1000, "fail", 9)}},
       {{"G-1", check(1, "fail", 9)}},
       "fix",
       0,
       {},
       {},
       {}},
      {"a negative limit lowers the threshold",
       {{"G-1", check(51, "fail", 9)}, {"G-2", check(50, "fail", 9)}},
       {{"G-1", check(100, "fail", 9)}, {"G-2", check(100, "fail", 9)}},
       "fix",
       -50,
       {},
       {"G-1"},
       {}},
      {"fixed when 80 of 100 pages were judged again",
       {{"F-1", check(0, "fail", 80)}},
       {{"F-1", check(7, "fail", 100)}},
       "fix",
       0,
       {},
       {},
       {"F-1"}},
      {"not fixed at 79 of 100",
       {{"F-1", check(0, "fail", 79)}},
       {{"F-1", check(7, "fail", 100)}},
       "fix",
       0,
       {},
       {},
       {}},
      // A check that needs two crawls could not judge on the site's first
      // crawl the pages it flags on the second: no new issue, unless it
      // flags more than the baseline left unjudged.
      {"not new where the baseline could not judge them yet",
       {{"IN-035B", check(2, "fail", 9)}, {"IN-033B", check(3, "fail", 9)}},
       {{"IN-035B", unjudged(0, "fail", 7, 2)}, {"IN-033B", unjudged(0, "fail", 7, 2)}},
       "fix",
       0,
       {"IN-033B"},
       {},
       {}},
      {"ids sort by code point",
       {{"IN-018B", check(1, "fail", 1)},
        {"IN-018", check(1, "fail", 1)},
        {"AC-002", check(1, "fail", 1)}},
       {{"IN-018B", check(0, "fail", 1)},
        {"IN-018", check(0, "fail", 1)},
        {"AC-002", check(0, "fail", 1)}},
       "fix",
       0,
       {"AC-002", "IN-018", "IN-018B"},
       {},
       {}},
  };
  for (const Case& c : cases) {
    Json r = gate_result("c", "b", c.crawl, c.base, c.fail_on, c.growth);
    auto ids = [&](const char* key) {
      std::vector<std::string> out;
      for (const Json& e : r[key]) out.push_back(e["check"]);
      return out;
    };
    EXPECT_EQ(ids("new"), c.fresh) << c.why;
    EXPECT_EQ(ids("grew"), c.grew) << c.why;
    EXPECT_EQ(ids("fixed"), c.fixed) << c.why;
    EXPECT_EQ(r["passed"], c.fresh.empty() && c.grew.empty()) << c.why;
  }
}

TEST(Gate, Text) {
  std::string long_title(100, 't');
  Json r = gate_result("c", "b",
                       {{"ON-037", check(1234, "fail", 9, long_title)},
                        {"GROWING1X", check(111, "fail", 9, long_title)},
                        {"FX-1", check(0, "fail", 9, "now")}},
                       {{"ON-037", check(0, "fail", 9)},
                        {"GROWING1X", check(100, "fail", 9)},
                        {"FX-1", check(3, "fail", 9, "then")}},
                       "fix", 10);
  EXPECT_EQ(gate_text(r),
            "SEO gate: c against b: FAILED\n"
            "  new    ON-037    1,234 URLs  " +
                std::string(90, 't') +
                "\n"
                "  grew   GROWING1X 100 -> 111 URLs  " +
                std::string(80, 't') +
                "\n"
                "  fixed  FX-1     then\n");
  EXPECT_EQ(r["new"][0]["title"], long_title);  // whole in JSON
  EXPECT_EQ(dumps(r["grew"][0]), "{\"check\": \"GROWING1X\", \"title\": \"" + long_title +
                                     "\", \"urls\": 111, \"was\": 100}");
}

// One of a thing is said in the singular, every other count in the plural.
TEST(Summary, OneIsSingular) {
  Json one = {{"label", "Crawl of a.test"},
              {"run", "a.test-1"},
              {"html200", 1},
              {"urls", 1},
              {"findings", 1},
              {"checks", 1},
              {"open", 1},
              {"tickets", 1}};
  EXPECT_EQ(summary(one, 1.2, false).substr(0, summary(one, 1.2, false).find('\n')),
            "Done in 1 second: Crawl of a.test (a.test-1), 1 HTML page of 1 URL, 1 finding from 1 "
            "check, 1 open ticket of 1");
  Json none = one;
  for (const char* key : {"html200", "urls", "findings", "checks", "open", "tickets"})
    none[key] = 0;
  EXPECT_EQ(summary(none, 0, false).substr(0, summary(none, 0, false).find('\n')),
            "Done in 0 seconds: Crawl of a.test (a.test-1), 0 HTML pages of 0 URLs, 0 findings "
            "from 0 checks, 0 open tickets of 0");
  Feed r;
  r.st.fetched = 1;
  r.st.found = 1;
  EXPECT_EQ(progress_text(r.st, r.a, 1).substr(0, 33), "Crawling: 1 of 1 URL fetched (100");
  Json gate = gate_result("b", "a", {{"X-1", check(1, "fail", 10, "One")}},
                          {{"X-1", check(0, "fail", 10, "One")}}, "fix", 0);
  EXPECT_NE(gate_text(gate).find("      1 URL   One"), std::string::npos) << gate_text(gate);
}

}  // namespace
}  // namespace zelto::cli
