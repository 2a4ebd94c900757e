// Whole crawls of the demo site on loopback through the engine host: what
// is fetched, what the end files say, stops by signal, kills and resumes,
// live controls, the disk stop, the command line and the crawl job.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "core/json.h"
#include "core/sqlite.h"
#include "crawl_runner.h"
#include "fixture_server.h"

namespace {

namespace fs = std::filesystem;
using crawltest::Ran;
using crawltest::run_bridge;
using zelto::Json;
using zelto::sql::Db;
using zelto::testkit::Answer;
using zelto::testkit::FixtureServer;

// The demo site; its one page answering 500 is made a 404 where a test
// needs no retries (the fetcher waits 2 + 6 seconds before giving up on it).
std::unique_ptr<FixtureServer> demo_server(bool quick = true,
                                           zelto::testkit::ServerOptions options = {}) {
  auto server = std::make_unique<FixtureServer>(std::move(options));
  server->serve_folder(crawltest::demo_site());
  if (quick) server->answer("/order-tracking/", Answer::with_status(404));
  return server;
}

std::vector<std::string> crawl_words(const FixtureServer& s, const fs::path& out,
                                     std::vector<std::string> more = {}) {
  std::vector<std::string> w = {"-m", "zelto_crawl", s.url("/"), out.string()};
  w.insert(w.end(), more.begin(), more.end());
  return w;
}

std::set<std::string> column(Db& db, const std::string& query) {
  std::set<std::string> out;
  db.each(query, {}, [&](const zelto::sql::Row& r) {
    out.insert(r[0].as_text());
    return true;
  });
  return out;
}

std::int64_t count(Db& db, const std::string& query) {
  return db.scalar(query).as_int();
}

std::string setting(Db& db, const std::string& key) {
  auto row = db.query_one("SELECT value FROM settings WHERE key=?", {key});
  return row ? (*row)[0].as_text() : "";
}

Json read_json(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return zelto::loads(ss.str());
}

// Runs at the n-th line that begins with prefix.
crawltest::OnLine at_line(const std::string& prefix, int n, std::function<void(pid_t)> act) {
  auto seen = std::make_shared<int>(0);
  return [=](const std::string& line, pid_t pid) {
    if (line.rfind(prefix, 0) == 0 && ++*seen == n) act(pid);
  };
}

std::string origin_of(const FixtureServer& s) {
  return s.origin();
}

TEST(DemoCrawl, FetchesLinkedAndSitemapPagesAndNothingRobotsBlocks) {
  auto server = demo_server(false);
  fs::path out = crawltest::scratch("demo") / "run";
  // The failing page's retries wait 1% of the usual back-off.
  Ran r = run_bridge(crawl_words(*server, out, {"--rps", "200"}), {{"ZELTO_BACKOFF_PERCENT", "1"}});
  ASSERT_EQ(r.status, 0) << r.err;
  // The phases name the site as people know it, its port included.
  const std::string address = "127.0.0.1:" + std::to_string(server->port());
  EXPECT_EQ(r.starting("@PHASE\tCrawling\tFollowing"),
            std::vector<std::string>{"@PHASE\tCrawling\tFollowing the links of " + address});
  EXPECT_EQ(r.starting("@PHASE\tSitemaps\tReading"),
            std::vector<std::string>{"@PHASE\tSitemaps\tReading the XML sitemaps of " + address});
  Db db(out / "crawl.sqlite");
  const std::string site = origin_of(*server) + "/";

  // Every followed link to the site and every sitemap entry was fetched,
  // unless robots.txt disallows it.
  for (const char* q :
       {"SELECT DISTINCT l.dst, coalesce(u.state,''), coalesce(u.reason,'') FROM links l "
        "LEFT JOIN urls u ON u.url=l.dst WHERE substr(l.dst,1,?)=? AND l.rel<>'nofollow'",
        "SELECT DISTINCT e.url, coalesce(u.state,''), coalesce(u.reason,'') FROM sitemap_entries "
        "e LEFT JOIN urls u ON u.url=e.url WHERE substr(e.url,1,?)=?"}) {
    int rows = 0;
    db.each(q, {static_cast<long long>(site.size()), site}, [&](const zelto::sql::Row& row) {
      ++rows;
      std::string state = row[1].as_text(), reason = row[2].as_text();
      EXPECT_TRUE(state == "fetched" || (state == "skipped" && reason == "robots"))
          << row[0].as_text() << " is " << state << " " << reason;
      return true;
    });
    EXPECT_GT(rows, 40);
  }
  // Pages only the sitemaps list were fetched as well.
  EXPECT_EQ(setting(db, "mode"), "full");
  EXPECT_EQ(count(db, "SELECT count(*) FROM urls WHERE url='" + site +
                          "blog/tea-and-cheese-pairing/' AND state='fetched' AND "
                          "discovered_from='sitemap'"),
            1);
  // The sitemap index names a child sitemap that is missing: the user is told once.
  auto notes = r.starting("@NOTE\tsitemap\t");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("/sitemap-archive.xml could not be read (status 404)"), std::string::npos)
      << notes[0];
  // A page nothing links to and no sitemap lists cannot be found.
  EXPECT_EQ(count(db, "SELECT count(*) FROM urls WHERE url LIKE '%/drafts/%'"), 0);
  // The deepest page is reached through the pagination links.
  EXPECT_EQ(count(db, "SELECT depth FROM urls WHERE url='" + site +
                          "blog/archive/2019/autumn/harvest-notes/tasting-log/'"),
            8);
  // robots.txt was read and what it disallows was never asked for.
  EXPECT_FALSE(server->requests_to("/robots.txt").empty());
  for (const auto& req : server->requests()) {
    EXPECT_NE(req.path().rfind("/private/", 0), 0u) << req.target;
    EXPECT_NE(req.path(), "/cart/");
  }
  // /cart/, the two /private/ pages and the cart script the gift sets page loads.
  EXPECT_EQ(count(db, "SELECT count(*) FROM urls WHERE reason='robots'"), 4);
  // The failing page was retried, then kept with its status.
  EXPECT_EQ(server->requests_to("/order-tracking/").size(), 3u);
  EXPECT_EQ(count(db, "SELECT status FROM responses WHERE url='" + site + "order-tracking/'"), 500);
  // Each page keeps why its robots meta or its X-Robots-Tag header keeps it
  // out of the index, "" when nothing does.
  const std::pair<const char*, const char*> reasons[] = {
      {"", ""}, {"search/", "header"}, {"print/brewing-chart/", "header"}, {"thank-you/", "meta"}};
  for (const auto& [path, reason] : reasons) {
    auto row = db.query_one("SELECT noindex FROM responses WHERE url=?", {site + path});
    ASSERT_TRUE(row) << path;
    EXPECT_EQ((*row)[0].as_text(), reason) << path;
  }

  // ledger.json and pages.csv agree with the database.
  Json ledger = read_json(out / "ledger.json");
  std::map<std::string, std::int64_t> states;
  db.each("SELECT state, count(*) FROM urls GROUP BY state", {}, [&](const zelto::sql::Row& row) {
    states[row[0].as_text()] = row[1].as_int();
    return true;
  });
  ASSERT_EQ(ledger["states"].size(), states.size());
  for (const auto& [state, n] : states) EXPECT_EQ(ledger["states"][state].get<std::int64_t>(), n);
  EXPECT_EQ(ledger["html_200"].get<std::int64_t>(),
            count(db,
                  "SELECT count(*) FROM responses WHERE status=200 AND content_type LIKE "
                  "'text/html%'"));
  EXPECT_EQ(ledger["mode"], "full");
  // The completeness score read off the database: the pages fetched whole
  // among those fetched, failed or listed only by a sitemap.
  const double whole = static_cast<double>(count(
      db, "SELECT count(*) FROM responses WHERE status=200 AND content_type LIKE 'text/html%'"));
  const double missed = static_cast<double>(
      count(db, "SELECT count(*) FROM urls WHERE kind='html' AND state='failed'") +
      count(db,
            "SELECT count(DISTINCT url) FROM sitemap_entries WHERE url NOT IN (SELECT url FROM "
            "responses WHERE status=200 AND content_type LIKE 'text/html%')"));
  EXPECT_GT(missed, 0) << "the demo site lists pages the crawl could not fetch whole";
  EXPECT_NEAR(ledger["completeness_score"].get<double>(), whole / (whole + missed), 0.00005);
  std::ifstream csv(out / "pages.csv");
  std::string line;
  std::getline(csv, line);
  std::set<std::string> csv_urls;
  while (std::getline(csv, line)) csv_urls.insert(line.substr(0, line.find(',')));
  EXPECT_EQ(csv_urls, column(db, "SELECT url FROM responses"));

  // The run's progress lines: stages in order, every fetch reported.
  EXPECT_TRUE(r.has("@STAGE\tlinks\tdone"));
  EXPECT_TRUE(r.has("@STAGE\tsitemaps\tdone\t"));
  EXPECT_TRUE(r.has("@FILES\t"));
  EXPECT_TRUE(r.has("@STAGE\tresources\tdone"));
  EXPECT_TRUE(r.has("@SAVE\tdone"));
  EXPECT_EQ(r.starting("@URL\t").size(),
            static_cast<std::size_t>(count(db, "SELECT count(*) FROM responses")));
  EXPECT_FALSE(r.has("RESULT"));
  EXPECT_NE(setting(db, "started_at"), "");
  EXPECT_NE(setting(db, "finished_at"), "");
  EXPECT_EQ(setting(db, "stopped"), "");
  EXPECT_EQ(setting(db, "user_agent").rfind("ZeltoBot/", 0), 0u);
}

// What a finished crawl holds, to compare runs.
struct Outcome {
  std::set<std::string> fetched;
  std::map<std::string, std::int64_t> links_per_page;
  std::int64_t urls = 0;
};

Outcome outcome_of(const fs::path& out) {
  Db db(out / "crawl.sqlite");
  Outcome o;
  o.fetched = column(db, "SELECT url FROM urls WHERE state='fetched'");
  db.each("SELECT src, count(*) FROM links GROUP BY src", {}, [&](const zelto::sql::Row& r) {
    o.links_per_page[r[0].as_text()] = r[1].as_int();
    return true;
  });
  o.urls = count(db, "SELECT count(*) FROM urls");
  EXPECT_EQ(count(db, "SELECT count(*) FROM urls WHERE state IN ('queued','fetching','held')"), 0);
  EXPECT_EQ(count(db, "SELECT count(*) FROM responses"),
            count(db, "SELECT count(*) FROM urls WHERE state='fetched'"));
  return o;
}

TEST(DemoCrawl, KilledAtSeveralPointsThenResumedEndsLikeAnUninterruptedCrawl) {
  crawltest::Gate gate(0);
  gate.open();
  auto server = demo_server(true, {.before = gate.hook()});
  fs::path dir = crawltest::scratch("kill");
  Ran whole = run_bridge(crawl_words(*server, dir / "whole", {"--rps", "200"}));
  ASSERT_EQ(whole.status, 0) << whole.err;
  Outcome expected = outcome_of(dir / "whole");

  // Kill points: early in the links, later in the links, as the files
  // begin, and during the final save (which may already be over). Until
  // each kill the gate holds the requests past the point, so it lands there.
  // The files kill holds only images: a document a page links to (a PDF, say)
  // may sit in the same folder and is fetched with the links, where a request
  // held past the fetch time limit would end as a timeout, not a kill.
  struct Kill {
    std::string line;
    int nth;
    int free;            // requests answered before the gate holds the rest
    std::string prefix;  // of the paths the gate counts
  };
  const Kill kills[] = {{"@URL\t", 3, 8, ""},
                        {"@URL\t", 30, 34, ""},
                        {"@FILES\t", 1, 0, "/assets/img/"},
                        {"@SAVE\thtml", 1, 1 << 20, ""}};
  fs::path out = dir / "killed";
  for (std::size_t i = 0; i < std::size(kills); ++i) {
    std::vector<std::string> more = {"--rps", "200"};
    if (i > 0) more.push_back("--resume");
    gate.arm(kills[i].free, kills[i].prefix);
    Ran r = run_bridge(crawl_words(*server, out, more), {},
                       at_line(kills[i].line, kills[i].nth, [&](pid_t p) {
                         ::kill(p, SIGKILL);
                         gate.open();
                       }));
    gate.open();
    if (i + 1 < std::size(kills)) {
      ASSERT_EQ(r.status, 128 + SIGKILL) << "kill " << i << " came too late: " << r.err;
    } else {
      ASSERT_TRUE(r.status == 128 + SIGKILL || r.status == 0) << r.err;
    }
  }
  Ran last = run_bridge(crawl_words(*server, out, {"--rps", "200", "--resume"}));
  ASSERT_EQ(last.status, 0) << last.err;
  EXPECT_TRUE(last.has("  URL Breakdown: "));
  Outcome got = outcome_of(out);
  EXPECT_EQ(got.fetched, expected.fetched);
  EXPECT_EQ(got.links_per_page, expected.links_per_page);
  EXPECT_EQ(got.urls, expected.urls);
  Json ledger = read_json(out / "ledger.json");
  EXPECT_EQ(ledger["html_200"], read_json(dir / "whole" / "ledger.json")["html_200"]);
}

TEST(DemoCrawl, TermStopsSafelyByTheUserAndResumeFinishes) {
  crawltest::Gate gate(8);  // no ninth request is answered before the signal
  auto server = demo_server(true, {.before = gate.hook()});
  fs::path out = crawltest::scratch("term") / "run";
  Ran r = run_bridge(crawl_words(*server, out, {"--rps", "200"}), {},
                     at_line("@URL\t", 3, [&](pid_t p) {
                       ::kill(p, SIGTERM);
                       gate.open();
                     }));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.has("@STAGE\tlinks\tstopped"));
  EXPECT_TRUE(r.has("@SAVE\tdone"));
  {
    Db db(out / "crawl.sqlite");
    std::string stopped = setting(db, "stopped");
    EXPECT_NE(stopped.find("by the user"), std::string::npos) << stopped;
    EXPECT_NE(setting(db, "sitemaps_not_read").find("by the user"), std::string::npos);
    EXPECT_GT(count(db, "SELECT count(*) FROM urls WHERE state='queued'"), 0);
    EXPECT_EQ(count(db, "SELECT count(*) FROM urls WHERE state='fetching'"), 0);
  }
  EXPECT_TRUE(fs::exists(out / "ledger.json"));

  Ran again = run_bridge(crawl_words(*server, out, {"--rps", "200", "--resume"}));
  ASSERT_EQ(again.status, 0) << again.err;
  Db db(out / "crawl.sqlite");
  EXPECT_EQ(setting(db, "stopped"), "");
  EXPECT_EQ(count(db, "SELECT count(*) FROM urls WHERE state='queued'"), 0);
}

TEST(DemoCrawl, Usr1DuringTheLinksMovesOnToTheSitemaps) {
  crawltest::Gate gate(8);  // no ninth request is answered before the signal
  auto server = demo_server(true, {.before = gate.hook()});
  fs::path out = crawltest::scratch("usr1") / "run";
  Ran r = run_bridge(crawl_words(*server, out, {"--rps", "200"}), {},
                     at_line("@URL\t", 3, [&](pid_t p) {
                       ::kill(p, SIGUSR1);
                       gate.open();
                     }));
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(r.has("@PHASE\tSitemaps\tLinks no longer followed: "));
  EXPECT_TRUE(r.has("@STAGE\tlinks\theld\t"));
  EXPECT_TRUE(r.has("@STAGE\tsitemaps\tdone\t"));
  std::set<std::string> held;
  {
    Db db(out / "crawl.sqlite");
    held = column(db, "SELECT url FROM urls WHERE state='held'");
    EXPECT_FALSE(held.empty());
    // Every page a sitemap lists was fetched all the same.
    EXPECT_EQ(count(db,
                    "SELECT count(*) FROM sitemap_entries e JOIN urls u ON u.url=e.url "
                    "WHERE u.state='held'"),
              0);
    EXPECT_EQ(setting(db, "stopped"), "");
  }
  // A resume takes the held pages back.
  Ran again = run_bridge(crawl_words(*server, out, {"--rps", "200", "--resume"}));
  ASSERT_EQ(again.status, 0) << again.err;
  Db db(out / "crawl.sqlite");
  EXPECT_EQ(count(db, "SELECT count(*) FROM urls WHERE state IN ('held','queued')"), 0);
  for (const auto& u : held)
    EXPECT_EQ(count(db, "SELECT count(*) FROM urls WHERE state='fetched' AND url='" + u + "'"), 1)
        << u;
}

// With the sitemaps read before the links (New Crawl's starting mode), a
// move on during the links keeps its word all the same: the queued pages
// the sitemaps list, the sitemap-only ones among them, are fetched; only
// the pages links alone found are held for a resume.
TEST(DemoCrawl, Usr1DuringTheLinksAfterEarlySitemapsFetchesTheListedPages) {
  // The sitemaps are read freely; once the links are followed, no ninth
  // request is answered before the signal.
  crawltest::Gate gate(1 << 20);
  auto server = demo_server(true, {.before = gate.hook()});
  fs::path out = crawltest::scratch("usr1early") / "run";
  int urls = -1;
  Ran r = run_bridge(crawl_words(*server, out, {"--rps", "200", "--from-sitemaps"}), {},
                     [&](const std::string& line, pid_t p) {
                       if (line.rfind("@PHASE\tCrawling", 0) == 0) {
                         urls = 0;
                         gate.arm(8);
                       } else if (urls >= 0 && line.rfind("@URL\t", 0) == 0 && ++urls == 3) {
                         ::kill(p, SIGUSR1);
                         gate.open();
                       }
                     });
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(r.has("@STAGE\tsitemaps\tdone\t")) << "the sitemaps were read first";
  ASSERT_TRUE(r.has("@PHASE\tSitemaps\tLinks no longer followed: "));
  EXPECT_TRUE(r.has("@STAGE\tlinks\theld\t"));
  Db db(out / "crawl.sqlite");
  EXPECT_EQ(count(db,
                  "SELECT count(*) FROM sitemap_entries e JOIN urls u ON u.url=e.url "
                  "WHERE u.state IN ('held','queued')"),
            0)
      << "a page the sitemaps list is fetched, never held";
  EXPECT_EQ(count(db,
                  "SELECT count(*) FROM urls WHERE state='fetched' AND "
                  "url LIKE '%/blog/tea-and-cheese-pairing/'"),
            1)
      << "the sitemap-only page";
  EXPECT_EQ(setting(db, "stopped"), "");
}

// A move on that reaches the crawl once it reads its XML Sitemaps (chosen
// in a Stop dialog opened while the links were followed) has nothing to move
// on to: the pages only the sitemaps list are fetched all the same, not held,
// and the files after them are not skipped.
TEST(DemoCrawl, Usr1WhileTheSitemapsAreReadKeepsFetchingTheirPages) {
  // The sitemap index is not answered before the signal.
  crawltest::Gate gate(0, "/sitemap_index.xml");
  auto server = demo_server(true, {.before = gate.hook()});
  fs::path out = crawltest::scratch("usr1late") / "run";
  Ran r = run_bridge(crawl_words(*server, out, {"--rps", "200"}), {},
                     at_line("@PHASE\tSitemaps\tReading the XML sitemaps", 1, [&](pid_t p) {
                       ::kill(p, SIGUSR1);
                       gate.open();
                     }));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.has("@STAGE\tlinks\tdone")) << "the links were followed to their end";
  EXPECT_TRUE(r.has("@NOTE\tmove\tThe crawl already fetches the pages its XML Sitemaps list"));
  EXPECT_TRUE(r.has("@STAGE\tsitemaps\tdone\t"));
  EXPECT_FALSE(r.has("@STAGE\tsitemaps\theld"));
  EXPECT_TRUE(r.has("@STAGE\tresources\tdone"));
  Db db(out / "crawl.sqlite");
  EXPECT_EQ(count(db, "SELECT count(*) FROM urls WHERE state IN ('held','queued')"), 0);
  EXPECT_EQ(count(db,
                  "SELECT count(*) FROM urls WHERE state='fetched' AND "
                  "discovered_from='sitemap' AND url LIKE '%/blog/tea-and-cheese-pairing/'"),
            1);
  EXPECT_EQ(setting(db, "resources_skipped"), "");
}

TEST(DemoCrawl, ExcludeLineInTheControlFileTakesEffectOnTheNextBatch) {
  crawltest::Gate gate(8);  // no ninth request is answered before the line is written
  auto server = demo_server(true, {.before = gate.hook()});
  fs::path out = crawltest::scratch("ctl") / "run";
  Ran r =
      run_bridge(crawl_words(*server, out, {"--rps", "200"}), {}, at_line("@URL\t", 3, [&](pid_t) {
                   std::ofstream(out / "control.jsonl", std::ios::app)
                       << R"({"do": "exclude", "pattern": "/blog/"})"
                       << "\n";
                   gate.open();
                 }));
  ASSERT_EQ(r.status, 0) << r.err;
  auto ctl = std::find_if(r.lines.begin(), r.lines.end(), [](const std::string& l) {
    return l.rfind("@CTL\texclude\t/blog/\t", 0) == 0;
  });
  ASSERT_NE(ctl, r.lines.end());
  EXPECT_NE(*ctl, "@CTL\texclude\t/blog/\t0");
  for (auto it = ctl; it != r.lines.end(); ++it) {
    if (it->rfind("@URL\t", 0) == 0) {
      EXPECT_EQ(it->find("/blog/"), std::string::npos) << *it;
    }
  }
  Db db(out / "crawl.sqlite");
  EXPECT_GT(count(db, "SELECT count(*) FROM urls WHERE reason='excluded'"), 0);
  EXPECT_NE(setting(db, "crawl_options").find("/blog/"), std::string::npos);
}

TEST(DemoCrawl, TooLittleFreeDiskStopsSafelyWithTheDiskNote) {
  auto server = demo_server();
  fs::path out = crawltest::scratch("disk") / "run";
  Ran r = run_bridge(crawl_words(*server, out, {"--rps", "200"}),
                     {{"ZELTO_DISK_STOP_BYTES", "1000000000000000000"}, {"ZELTO_DISK_EVERY", "0"}});
  ASSERT_EQ(r.status, 0) << r.err;
  auto disk = r.starting("@DISK\t");
  ASSERT_EQ(disk.size(), 1u);
  EXPECT_NE(disk[0].find("\t1000000000000000000"), std::string::npos);
  EXPECT_TRUE(r.has("  the disk has "));
  Db db(out / "crawl.sqlite");
  EXPECT_EQ(setting(db, "stopped")
                .rfind("by the disk after 0 URLs fetched: it had less than "
                       "1000000000 GB free; Resume continues it once space is "
                       "freed",
                       0),
            0u)
      << setting(db, "stopped");
  EXPECT_EQ(count(db, "SELECT count(*) FROM responses"), 0);
}

TEST(DemoCrawl, GrowthAndAccountReportAtEveryBatchWhenAsked) {
  auto server = demo_server();
  fs::path out = crawltest::scratch("grow") / "run";
  Ran r = run_bridge(crawl_words(*server, out, {"--rps", "200", "--max", "20"}),
                     {{"ZELTO_GROW_SECS", "0"}});
  ASSERT_EQ(r.status, 0) << r.err;
  auto grows = r.starting("@GROW\t");
  EXPECT_GE(grows.size(), 3u);
  EXPECT_EQ(r.starting("@ACCT\t").size(), grows.size());
  Db db(out / "crawl.sqlite");
  Json acct = zelto::loads(setting(db, "acct"));
  EXPECT_EQ(acct["total"].get<std::int64_t>(), count(db, "SELECT count(*) FROM urls"));
  EXPECT_EQ(acct["rows"][0]["b"], "pages");
  // The page cap: at most 20 pages, the files of those pages still fetched.
  EXPECT_EQ(count(db,
                  "SELECT count(*) FROM urls WHERE kind='html' AND state IN "
                  "('fetched','failed')"),
            20);
  EXPECT_GT(count(db, "SELECT count(*) FROM urls WHERE kind='html' AND state='queued'"), 0);
}

TEST(CrawlCommandLine, ItsOwnEntryAnswersAndBadWordsAreRefused) {
  // The module's own zelto_main, not the robots module's that it links.
  Ran help = run_bridge({"-m", "zelto_crawl", "--help"});
  EXPECT_EQ(help.status, 0);
  std::string text;
  for (const auto& l : help.lines) text += l + "\n";
  EXPECT_NE(text.find("--from-sitemaps"), std::string::npos) << text;

  fs::path dir = crawltest::scratch("cli");
  struct Case {
    std::vector<std::string> words;
    int status;
    std::string said;
  };
  const std::vector<Case> cases = {
      {{"http://127.0.0.1:9/", (dir / "a").string(), "--order", "sideways"}, 2, "usage:"},
      {{"http://127.0.0.1:9/"}, 2, "usage:"},
      {{"http://127.0.0.1:9/", (dir / "b").string(), "--rps", "fast"}, 2, "usage:"},
      {{"http://127.0.0.1:9/", (dir / "c").string(), "--exclude", "(unclosed"},
       1,
       "a pattern is not a valid regular expression: "},
      {{"http://127.0.0.1:9/", (dir / "d").string(), "--list", (dir / "missing.txt").string()},
       1,
       "missing.txt"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words = {"-m", "zelto_crawl"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    Ran r = run_bridge(words);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_TRUE(r.lines.empty());
  }
  for (const char* name : {"a", "b", "c", "d"}) EXPECT_FALSE(fs::exists(dir / name)) << name;
}

TEST(CrawlJob, CrawlAndResumeRunTheChainsFirstStep) {
  auto server = demo_server();
  fs::path dir = crawltest::scratch("job");
  std::map<std::string, std::string> env = {{"ZELTO_RUNS", (dir / "runs").string()},
                                            {"ZELTO_DATA", (dir / "data").string()}};
  fs::create_directories(dir / "runs");
  fs::create_directories(dir / "data");
  Ran r =
      run_bridge({"crawl", server->url("/"), "--rps", "200", "--max", "5", "--render", "off"}, env);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_FALSE(r.lines.empty());
  ASSERT_EQ(r.lines[0].rfind("@RUN ", 0), 0u);
  std::string run = r.lines[0].substr(5);
  // Without rendering the chain has three steps: the crawl, the audit and
  // the tickets of its findings.
  EXPECT_TRUE(r.has("STEP 1/3 Crawling"));
  EXPECT_TRUE(r.starting("@SKIPPED\t").empty());
  EXPECT_TRUE(r.has("STEP 2/3 Checks"));
  EXPECT_TRUE(r.has("STEP 3/3 Tickets"));
  ASSERT_EQ(r.lines.back().rfind("RESULT ", 0), 0u);
  Json result = zelto::loads(r.lines.back().substr(7));
  EXPECT_EQ(result["ok"], true);
  EXPECT_EQ(result["checks"], "done");
  EXPECT_EQ(result["tickets"], "done")
      << (r.starting("@NOTE\ttickets").empty() ? "" : r.starting("@NOTE\ttickets")[0]);
  EXPECT_TRUE(fs::exists(dir / "runs" / run / "checks_summary.json"));
  EXPECT_TRUE(fs::exists(dir / "runs" / run / "tickets" / "t8.json"));
  EXPECT_EQ(result["run"], run);
  EXPECT_EQ(result["fetched"], 5);
  EXPECT_TRUE(fs::exists(dir / "runs" / run / "ledger.json"));
  EXPECT_TRUE(fs::exists(dir / "runs" / run / "crawl.log"));

  // Past the crawl's limit: a resume keeps the limit unless it names one.
  Ran again = run_bridge({"resume", run, "--rps", "200", "--max", "0"}, env);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.lines[0], "@RUN " + run);
  EXPECT_TRUE(again.has("@KEPT\t"));
  Json done = zelto::loads(again.lines.back().substr(7));
  EXPECT_GT(done["fetched"].get<std::int64_t>(), 5);

  Ran missing = run_bridge({"resume", "no-such-run"}, env);
  EXPECT_NE(missing.status, 0);
  EXPECT_NE(missing.err.find("no crawl to resume"), std::string::npos) << missing.err;
}

}  // namespace

namespace {

TEST(CrawlJob, TermAndUsr1ReachTheCrawlThroughTheJob) {
  // No ninth request of a crawl is answered before its signal.
  crawltest::Gate first(8), second(8);
  auto server = demo_server(true, {.before = first.hook()});
  auto again = demo_server(true, {.before = second.hook()});
  fs::path dir = crawltest::scratch("jobsignals");
  std::map<std::string, std::string> env = {{"ZELTO_RUNS", (dir / "runs").string()},
                                            {"ZELTO_DATA", (dir / "data").string()}};
  fs::create_directories(dir / "runs");
  fs::create_directories(dir / "data");

  // USR1 ends the links only: the sitemaps and the files still follow.
  Ran next = run_bridge({"crawl", server->url("/"), "--rps", "200", "--max", "0"}, env,
                        at_line("@URL\t", 3, [&](pid_t p) {
                          ::kill(p, SIGUSR1);
                          first.open();
                        }));
  ASSERT_EQ(next.status, 0) << next.err;
  EXPECT_TRUE(next.has("@PHASE\tSitemaps\tLinks no longer followed: "));
  EXPECT_TRUE(next.has("@STAGE\tsitemaps\tdone\t"));
  EXPECT_TRUE(next.has("@STAGE\tresources\tdone"));

  // TERM stops safely: the job says so and ends with its stopped status.
  Ran stop = run_bridge({"crawl", again->url("/"), "--rps", "200", "--max", "0"}, env,
                        at_line("@URL\t", 3, [&](pid_t p) {
                          ::kill(p, SIGTERM);
                          second.open();
                        }));
  EXPECT_EQ(stop.status, 3) << stop.err;
  EXPECT_TRUE(stop.has("@STOPPED"));
  Json result = zelto::loads(stop.lines.back().substr(7));
  EXPECT_EQ(result["ok"], false);
  EXPECT_NE(result["stopped"].get<std::string>().find("by the user"), std::string::npos);
}

}  // namespace
