// Whole alert runs over hand-made crawls with real crawl databases: the
// command line through the engine host, the webhook posted to a loopback
// recorder, the files read back, and the tickets kept across deliveries.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>

#include "core/files.h"
#include "core/sqlite.h"
#include "outputs/alerts/alerts.h"
#include "stored_crawl.h"

namespace zelto::alerts {
namespace {

namespace fs = std::filesystem;
using testing::StoredCrawl;
using testing::StoredPage;

// Engine folder set by the build; bridge() starts app/bridge inside it.
const fs::path kEngine = ZELTO_ENGINE_DIR;

// The 400 filler characters give the page a steady base size, so that a changed title stays far
// below the size threshold. With the title "P3" the page is 479 bytes; "<!channel>" adds just 8 to
// such a page, under 2%.
std::string page_html(const std::string& title) {
  return "<html><head><title>" + title + "</title></head><body class=\"page\"><h1>H</h1>" +
         std::string(400, 'x') + "</body></html>";
}

// Writes the ledger that the site-wide completeness and sitemap rules compare. The mode is fixed
// to "full", so the sitemap counts of two such crawls are comparable.
void ledger(const fs::path& run, double score, int sitemap_urls) {
  write_atomic(
      run / "ledger.json",
      dumps(Json{{"mode", "full"}, {"completeness_score", score}, {"sitemap_urls", sitemap_urls}}));
}

// Records that a check ran on this crawl. Without such a row in both crawls the findings rule
// reports itself as not comparable instead of counting findings.
void checks_ran(const fs::path& run) {
  checks::Crawl c(run);
  c.db.execute("INSERT INTO checks_run(check_id) VALUES('XX-001')");
  c.db.commit();
}

// A loopback server that keeps every body posted to /h.
struct Recorder {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  // Guards bodies and types, because the server calls its handlers on its own threads.
  std::mutex m;
  std::vector<std::string> bodies, types;
  // The order matters: the handlers are registered first, the port is bound before the thread
  // starts so that url() can name it, and the constructor returns only once the server is running,
  // so no test posts too early.
  Recorder() {
    server.Post("/h", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(m);
      bodies.push_back(req.body);
      types.push_back(req.get_header_value("Content-Type"));
      res.set_content("ok", "text/plain");
    });
    // Answers with a redirect to /h, to show that the sender reports a redirect as an error
    // instead of following it.
    server.Post("/moved", [](const httplib::Request&, httplib::Response& res) {
      res.status = 302;
      res.set_header("Location", "/h");
    });
    port = server.bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks until the server stops, so it needs a thread of its own.
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Stopping makes the listening call return, which lets join finish. The join is needed even
  // where a test stopped the server earlier, since destroying a joinable thread ends the program.
  ~Recorder() {
    server.stop();
    thread.join();
  }
  std::string url(const std::string& path = "/h") const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }
};

// Result of one bridge() call: the exit code, with the two output streams kept apart.
struct Ran {
  int status;
  std::string out, err;
};

// Quotes a string for the shell. Nothing is special inside single quotes except the quote itself,
// so it is closed, escaped and reopened: it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
  std::string out = "'";
  for (char ch : s) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

// Runs the alerts command through the shell with input on its standard input. args goes into the
// command line as it is, so callers must quote each path in it. The temporary names hold the
// process id, which keeps test processes running side by side apart; calls within one process
// reuse them one after the other.
Ran bridge(const std::string& args, const std::string& input) {
  fs::path in = fs::temp_directory_path() / ("alerts-in-" + std::to_string(::getpid()));
  fs::path err = in.string() + ".err";
  write_atomic(in, input);
  std::string cmd = quote((kEngine / "app" / "bridge").string()) + " -m zelto_alerts " + args +
                    " <" + quote(in.string()) + " 2>" + quote(err.string());
  // popen gives only standard output, which is why standard error goes to a file.
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // Closed only after reading to the end; waiting earlier could hang on a child blocked by a full
  // pipe.
  int st = pclose(p);
  // The error file has to be read before it is removed below.
  Ran r{WEXITSTATUS(st), out, read_file(err)};
  fs::remove(in);
  fs::remove(err);
  return r;
}

// Two stored crawls of one site that differ in known ways: one title, one status, one size, one
// lost page and two ledger figures, which makes six events.
class TwoCrawls : public ::testing::Test {
 protected:
  // ZELTO_DATA points into the previous crawl's folder, and the command started by bridge()
  // inherits it.
  void SetUp() override {
    ::setenv("ZELTO_DATA", (prev.run / "data").c_str(), 1);
    for (int i = 0; i < 4; ++i) {
      std::string u = "https://shop.test/p" + std::to_string(i);
      prev.page({.url = u,
                 .html = page_html("P" + std::to_string(i)),
                 .title = "P" + std::to_string(i),
                 .h1 = "H"});
    }
    prev.page({.url = "https://shop.test/gone", .html = page_html("G"), .title = "G"});
    prev.save();
    // The current crawl: p1's title became Slack markup, p2 answers 404,
    // "gone" failed, p3 grew past the size threshold.
    cur.page({.url = "https://shop.test/p0", .html = page_html("P0"), .title = "P0", .h1 = "H"});
    cur.page({.url = "https://shop.test/p1",
              .html = page_html("<!channel>"),
              .title = "<!channel>",
              .h1 = "H"});
    cur.page({.url = "https://shop.test/p2",
              .html = page_html("P2"),
              .status = 404,
              .title = "P2",
              .h1 = "H"});
    // 479 bytes grow by 300, about 63%, well over the 30% limit.
    cur.page({.url = "https://shop.test/p3",
              .html = page_html("P3") + std::string(300, 'y'),
              .title = "P3",
              .h1 = "H"});
    cur.save();
    {
      // Opened after save() has written the database, in a block of its own so that the connection
      // is closed before the command reads the file.
      sql::Db db(cur.run / "crawl.sqlite");
      // The address stays known to the current crawl, but as failed and with no page. Its state
      // and reason become the event's after value, "failed: ConnectError".
      db.execute("INSERT INTO urls(url, kind, depth, state, reason) VALUES(?,?,?,?,?)",
                 {"https://shop.test/gone", "html", 1, "failed", "ConnectError"});
      db.commit();
    }
    // Completeness falls from 0.95 to 0.90 and the sitemap count halves; each gives one site-wide
    // event.
    ledger(prev.run, 0.95, 100);
    ledger(cur.run, 0.90, 50);
    watch = prev.run / "watch.txt";
    // Mixes leading blanks, a tab, CRLF, an empty line and a lone carriage return, which must
    // still read as six addresses. The last one is in neither crawl.
    write_atomic(watch,
                 "  https://shop.test/p0\t\r\nhttps://shop.test/p1\n\nhttps://shop.test/p2\r"
                 "https://shop.test/p3\nhttps://shop.test/gone\nhttps://shop.test/never\n");
  }
  // The host is in mixed case and has a port, yet the headlines are expected to say just
  // "shop.test".
  StoredCrawl prev{"https://Shop.Test:8443/"}, cur{"https://Shop.Test:8443/"};
  fs::path watch;
};

TEST_F(TwoCrawls, CommandLinePostsEveryEventAndWritesTheFiles) {
  Recorder rec;
  // The current folder is passed with a trailing slash, which must not empty the crawl_id checked
  // below. "--webhook -" takes the address from standard input, keeping it off the command line.
  Ran r = bridge(quote(prev.run.string()) + " " + quote(cur.run.string() + "/") + " --watch " +
                     quote(watch.string()) + " --webhook -",
                 rec.url() + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  fs::path alerts = cur.run / "alerts";
  EXPECT_EQ(r.out, read_file(alerts / "summary.json") + "\n");
  Json summary = loads(r.out);
  // The address never crawled counts as watched too.
  EXPECT_EQ(summary["watched"], 6);
  Json events = loads(read_file(alerts / "events.json"));
  // completeness, sitemap, size, status, title, vanished
  ASSERT_EQ(summary["events"], 6) << r.out;
  EXPECT_EQ(summary["by_severity"], (Json{{"fail", 3}, {"review", 3}}));
  // The first reason comes from the address in neither crawl, the second from this fixture never
  // calling checks_ran.
  EXPECT_EQ(summary["not_comparable_reasons"],
            (Json{{"not fetched in the previous crawl", 1},
                  {"checks ran on 0 and 0 crawls of the 2", 1}}));
  // Site-wide events come ahead of those of single pages.
  EXPECT_EQ(events[0]["rule"], "completeness");
  EXPECT_EQ(events[0]["crawl_id"], cur.run.filename().string());
  for (const auto& e : events) {
    if (e["rule"] == "vanished") {
      EXPECT_EQ(e["after"], "failed: ConnectError");
    }
  }
  // One compact JSON post per event, recorded one for one.
  ASSERT_EQ(rec.bodies.size(), events.size());
  for (std::size_t i = 0; i < rec.bodies.size(); ++i) {
    // Byte for byte the same event as in events.json, and in the same order.
    EXPECT_EQ(rec.bodies[i], dumps(events[i]));
    EXPECT_EQ(rec.bodies[i].find('\n'), std::string::npos);
    EXPECT_EQ(rec.types[i], "application/json");
  }
  Json hooks = loads(read_file(alerts / "webhook.json"));
  EXPECT_EQ(hooks.size(), events.size());
  EXPECT_EQ(hooks[0]["status"], 200);
  EXPECT_EQ(summary["webhook_posts"], events.size());
  // Slack: within its limits, and crawled text cannot ping the channel.
  std::string slack = read_file(alerts / "slack.json");
  Json sj = loads(slack);
  EXPECT_LE(sj["blocks"].size(), SLACK_BLOCKS);
  EXPECT_NE(slack.find("&lt;!channel&gt;"), std::string::npos);
  EXPECT_EQ(slack.find("<!channel>"), std::string::npos);
  EXPECT_EQ(sj["blocks"][0]["text"]["text"],
            "Zelto alerts for shop.test: 6 events (3 fail, 3 review)");
  // The Teams message parses as an Adaptive Card without complaint.
  fs::path node = fs::path(ZELTO_TEST_DATA) / "node";
  // Runs only where the Node packages are installed; elsewhere this part is skipped without
  // failing.
  if (fs::exists(node / "node_modules")) {
    FILE* p = popen(("cd " + quote(node.string()) + " && node clients.mjs card " +
                     quote((alerts / "teams.json").string()) + " 2>&1")
                        .c_str(),
                    "r");
    std::string said;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) said.append(buf, n);
    ASSERT_EQ(pclose(p), 0) << said;
    Json card = loads(said);
    EXPECT_EQ(card["errors"], Json::array()) << said;
    // One block for each event plus the headline.
    EXPECT_EQ(card["blocks"], events.size() + 1);
  }
  EXPECT_EQ(summary["files"], (Json{"email.txt", "events.json", "ntfy.json", "slack.json",
                                    "teams.json", "webhook.json"}));
  Json cov = loads(read_file(alerts / "coverage.json"));
  EXPECT_EQ(cov["https://shop.test/p0"], (Json{{"state", "unchanged"}}));
  EXPECT_EQ(cov["https://shop.test/p3"]["rules"], Json::array({"size"}));
  // The findings rule could not compare, so it has a coverage entry although it made no event.
  EXPECT_TRUE(cov.contains("site:findings"));
  std::string mail = read_file(alerts / "email.txt");
  EXPECT_TRUE(
      mail.starts_with("Subject: Zelto alerts for shop.test: 6 events (3 fail, 3 review), "));
  // The address itself is in no file the run wrote.
  for (const auto& entry : fs::recursive_directory_iterator(alerts)) {
    if (entry.is_regular_file()) {
      EXPECT_EQ(read_file(entry.path()).find("127.0.0.1"), std::string::npos) << entry.path();
    }
  }
}

TEST_F(TwoCrawls, WebhookAddressesComeOnlyFromSecretSources) {
  Recorder rec;
  std::string folders = quote(prev.run.string()) + " " + quote(cur.run.string()) + " --watch " +
                        quote(watch.string());
  // A literal address is refused before anything is read or written.
  Ran literal = bridge(folders + " --webhook " + quote(rec.url()), "");
  // Refusal has its own exit code, and the missing alerts folder shows that it came before any
  // writing.
  EXPECT_EQ(literal.status, 2);
  EXPECT_NE(literal.err.find("secret"), std::string::npos) << literal.err;
  EXPECT_FALSE(fs::exists(cur.run / "alerts"));
  // A stored item is read from the store's file.
  fs::create_directories(prev.run / "data");
  // This is the folder ZELTO_DATA names in SetUp, and "hook" is the item that "secret:hook" asks
  // for.
  write_atomic(prev.run / "data" / "secrets.json", dumps(Json{{"hook", rec.url("/moved")}}), 0600);
  ::setenv("ZELTO_SECRETS_FILE", "1", 1);
  Ran stored = bridge(folders + " --webhook secret:hook", "");
  ::unsetenv("ZELTO_SECRETS_FILE");
  // A failed delivery does not fail the run: the exit code stays 0 and the error goes into
  // webhook.json.
  ASSERT_EQ(stored.status, 0) << stored.err;
  // The redirect is not followed, and its error names no address.
  EXPECT_TRUE(rec.bodies.empty());
  Json hooks = loads(read_file(cur.run / "alerts" / "webhook.json"));
  // An empty list would make the hooks[0] below meaningless, so the test stops here.
  ASSERT_FALSE(hooks.empty());
  std::string why = hooks[0]["error"];
  EXPECT_NE(why.find("redirect"), std::string::npos);
  EXPECT_EQ(why.find("127.0.0.1"), std::string::npos);
  // A refused connection is recorded per event, again without the address.
  int port = rec.port;
  // With the listener gone, nothing accepts connections on the port, so each post is refused.
  rec.server.stop();
  std::string dead = "http://127.0.0.1:" + std::to_string(port) + "/h";
  Ran refused = bridge(folders + " --webhook -", dead + "\n");
  ASSERT_EQ(refused.status, 0) << refused.err;
  hooks = loads(read_file(cur.run / "alerts" / "webhook.json"));
  for (const auto& h : hooks) {
    ASSERT_TRUE(h.contains("error"));
    EXPECT_EQ(h["error"].get<std::string>().find("127.0.0.1"), std::string::npos);
    EXPECT_LE(h["error"].get<std::string>().size(), ERROR_CHARS);
  }
  EXPECT_EQ(refused.err.find("127.0.0.1"), std::string::npos);
}

// A site-wide fault on a long watch list: every statement stays under a
// parameter limit far below the list's length.
TEST(LongWatchList, ComparesAndDeliversUnderALowParameterLimit) {
  StoredCrawl prev("https://big.test/"), cur("https://big.test/");
  ::setenv("ZELTO_DATA", (prev.run / "data").c_str(), 1);
  std::vector<std::string> watch;
  // The HTML is the same in both crawls and only the stored title differs, so each page gives a
  // title event and no size event.
  for (int i = 0; i < 500; ++i) {
    std::string u = "https://big.test/p" + std::to_string(i);
    watch.push_back(u);
    prev.page({.url = u, .html = page_html("T"), .title = "T"});
    cur.page({.url = u, .html = page_html("T"), .title = "T2"});
  }
  prev.save();
  cur.save();
  // Equal ledgers keep the completeness and sitemap rules silent, which leaves the count of events
  // exact.
  ledger(prev.run, 1.0, 10);
  ledger(cur.run, 1.0, 10);
  checks_ran(prev.run);
  checks_ran(cur.run);
  {
    // The findings exist in the current crawl alone, so all 500 are new. They are merged into one
    // site-wide event.
    sql::Db db(cur.run / "crawl.sqlite");
    for (const auto& u : watch)
      db.execute("INSERT INTO findings VALUES('XX-001', ?, 'e', 'fail')", {u});
    db.commit();
  }
  checks::Crawl P(prev.run), C(cur.run);
  // The limit belongs to a connection, so it is set on both. A statement binding all 500 addresses
  // at once would now fail.
  for (auto* c : {&P, &C}) sqlite3_limit(c->db.handle(), SQLITE_LIMIT_VARIABLE_NUMBER, 100);
  Comparison cmp = compare(P, C, watch, "big-2");
  EXPECT_EQ(cmp.events.size(), 501u);  // 500 titles and one findings event
  EXPECT_EQ(cmp.events.front()["rule"], "findings");
  // The last argument is the webhook address; nullopt means that nothing is posted.
  Json got = deliver(C, cmp.events, cur.run / "alerts", "big.test", std::nullopt);
  // Tickets group events by rule: 500 title events share one and the findings event has the other.
  EXPECT_EQ(got["tickets"], 2);
  // Slack takes at most 50 blocks: the header and the first 49 events;
  // Teams, ntfy and the e-mail carry every event.
  Json slack = loads(read_file(cur.run / "alerts" / "slack.json"));
  ASSERT_EQ(slack["blocks"].size(), SLACK_BLOCKS);
  for (const auto& b : slack["blocks"]) {
    if (b["type"] == "section") {
      EXPECT_LE(b["text"]["text"].get<std::string>().size(), SLACK_TEXT);
    }
  }
  EXPECT_EQ(slack["blocks"][0]["text"]["text"],
            "Zelto alerts for big.test: 501 events (0 fail, 501 review)");
  Json teams = loads(read_file(cur.run / "alerts" / "teams.json"));
  // The headline and 501 events.
  EXPECT_EQ(teams["attachments"][0]["content"]["body"].size(), 502u);
  EXPECT_EQ(loads(read_file(cur.run / "alerts" / "ntfy.json")).size(), 501u);
  // Reads a ticket's state from the current crawl's database, where deliver keeps it between runs.
  auto state = [&](const std::string& key) {
    return C.db.scalar("SELECT state FROM tickets WHERE key=?", {key}).as_text();
  };
  std::string title_key = "ALERT-title|page";
  EXPECT_EQ(state(title_key), "open");
  EXPECT_EQ(state("ALERT-findings|site"), "open");
  // The one title ticket counts all its pages, not just the 49 events that fit in Slack.
  EXPECT_EQ(C.db.scalar("SELECT urls FROM tickets WHERE key=?", {title_key}).as_int(), 500);
  // A ticket of the ticket builder is never touched by the alerts.
  C.db.execute("INSERT INTO tickets(key, state) VALUES('XX-001|page', 'open')");
  C.db.commit();
  // The second delivery: the titles no longer fire, so their ticket closes.
  std::vector<Json> only_findings(cmp.events.begin(), cmp.events.begin() + 1);
  // Delivers again into the same folder and database, now without the title events.
  got = deliver(C, only_findings, cur.run / "alerts", "big.test", std::nullopt);
  EXPECT_EQ(state(title_key), "closed");
  EXPECT_EQ(state("ALERT-findings|site"), "open");
  EXPECT_EQ(state("XX-001|page"), "open");
  // The closed ticket's file is removed as well. In file names the "|" of the key is written as
  // "_".
  EXPECT_FALSE(fs::exists(cur.run / "alerts" / "tickets" / "ALERT-title_page.md"));
  std::string ticket = read_file(cur.run / "alerts" / "tickets" / "ALERT-findings_site.md");
  EXPECT_TRUE(ticket.starts_with(
      "# [ALERT findings] XX-001: 500 new findings on the watched pages on site (1 URLs)\n"));
  // The first delivery had 501 events under this crawl id and the second has one, so a repeated
  // delivery replaces the crawl's rows instead of adding to them.
  EXPECT_EQ(C.db.scalar("SELECT count(*) FROM alerts WHERE crawl_id='big-2'").as_int(), 1);
}

// The sitemap rule compares two sitemap counts only where both crawls read
// the same sitemaps: a watch or list crawl reads none (its ledger's 0 is no
// loss), and a sections crawl counts only its sections' URLs.
TEST(SitemapRule, ComparesOnlyCrawlsThatReadTheSameSitemaps) {
  // One pair of crawl modes with their sitemap counts. A row has either a reason or fires set,
  // never both.
  struct Case {
    const char *before_mode, *after_mode;
    int before, after;
    const char* reason;  // of "site:sitemap", or null when the rule runs
    bool fires;
  } cases[] = {
      {"full", "full", 100, 50, nullptr, true},
      {"full", "sample", 100, 50, nullptr, true},
      {"sections", "sections", 100, 50, nullptr, true},
      {"full", "watch", 74, 0, "the current crawl is a watch crawl, which reads no sitemaps",
       false},
      {"full", "list", 74, 0, "the current crawl is a list crawl, which reads no sitemaps", false},
      {"watch", "full", 0, 74, "the previous crawl is a watch crawl, which reads no sitemaps",
       false},
      {"full", "sections", 1000, 100,
       "previous crawl mode full, current sections: a sections crawl counts only the sitemap URLs "
       "of its sections",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before_mode) + " -> " + c.after_mode);
    // New crawls for each row, so no ledger or database carries over. Their single page is
    // identical on both sides.
    StoredCrawl prev("https://maps.test/"), cur("https://maps.test/");
    prev.page({.url = "https://maps.test/", .html = page_html("T"), .title = "T"});
    cur.page({.url = "https://maps.test/", .html = page_html("T"), .title = "T"});
    prev.save();
    cur.save();
    // Written directly because ledger() always stores the mode "full".
    write_atomic(prev.run / "ledger.json", dumps(Json{{"mode", c.before_mode},
                                                      {"completeness_score", 1.0},
                                                      {"sitemap_urls", c.before}}));
    write_atomic(cur.run / "ledger.json", dumps(Json{{"mode", c.after_mode},
                                                     {"completeness_score", 1.0},
                                                     {"sitemap_urls", c.after}}));
    checks::Crawl P(prev.run), C(cur.run);
    Comparison cmp = compare(P, C, {"https://maps.test/"}, "maps-2");
    bool fired = std::any_of(cmp.events.begin(), cmp.events.end(),
                             [](const Json& e) { return e["rule"] == "sitemap"; });
    EXPECT_EQ(fired, c.fires) << dumps(cmp.events);
    // A rule that was skipped must say why in the coverage; one that ran leaves no "site:sitemap"
    // entry there, since its result is the event itself.
    if (c.reason) {
      EXPECT_EQ(cmp.coverage["site:sitemap"],
                (Json{{"state", "not_comparable"}, {"reason", c.reason}}));
    } else {
      EXPECT_FALSE(cmp.coverage.contains("site:sitemap")) << dumps(cmp.coverage);
    }
  }
}

}  // namespace
}  // namespace zelto::alerts
