// The real `zelto` (the launcher in the build tree, the engine host, this
// module) on crawls stored by hand in a scratch runs folder: exit statuses,
// messages, the read subcommands' CSV and JSON read back by python3, the
// SEO gate on check summaries, export and the sites list.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include "core/files.h"
#include "core/json.h"
#include "core/sqlite.h"
#include "fixture_server.h"
#include "front/cli/commands.h"
#include "measured_child.h"
#include "outputs/rows/rows.h"
#include "scratch_folder.h"
#include "share_standin_process.h"
#include "stored_crawl.h"

namespace zelto::cli {
namespace {

namespace fs = std::filesystem;

struct Ran {
  int status = -1;
  std::string out, err;
};

std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Zelto : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new fs::path(testkit::scratch_folder("zelto-cli", "command"));
    fs::create_directories(*root_ / "runs");
    fs::create_directories(*root_ / "data");
    store("shop.test-1", "http://shop.test/", 1700000000, 3000, true);
    store("shop.test-2", "http://shop.test/", 1700100000, 20, false);
    tickets_and_alerts("shop.test-2");
    summaries();
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(*root_, ec);
    delete root_;
  }

  static fs::path runs() { return *root_ / "runs"; }

  // A crawl of `pages` pages (the first titled with a terminal escape), its
  // checks and findings; `big` gives every page a long title.
  static void store(const std::string& run, const std::string& start, double at, int pages,
                    bool big) {
    testing::StoredCrawl s(start);
    for (int i = 0; i < pages; ++i) {
      std::string url = start + "p" + std::to_string(i);
      std::string title = i == 0 ? "Red \x1b[31malert\x1b[0m" : "Page, number " + std::to_string(i);
      if (big) title += std::string(80, 'x');
      s.page({.url = url,
              .html = "<title>t</title>",
              .status = i % 10 == 9 ? 404 : 200,
              .title = title});
    }
    s.save();
    fs::create_directories(runs() / run);
    fs::copy_file(s.run / "crawl.sqlite", runs() / run / "crawl.sqlite");
    sql::Db db(runs() / run / "crawl.sqlite");
    db.execute("INSERT OR REPLACE INTO settings VALUES('started_at', ?)", {std::to_string(at)});
    db.execute("INSERT OR REPLACE INTO settings VALUES('finished_at', ?)",
               {std::to_string(at + 60)});
    db.script(
        "CREATE TABLE findings(check_id TEXT, url TEXT, evidence TEXT, severity TEXT);"
        "CREATE TABLE checks_run(check_id TEXT, title TEXT, acceptance TEXT, source TEXT, needs "
        "TEXT, pages_judged INT, pages_not_checkable INT, findings INT, ran_at REAL, grp TEXT, "
        "state TEXT);");
    db.execute("INSERT INTO checks_run(check_id, title, pages_judged, findings) VALUES(?,?,?,?)",
               {"ON-037", "Thin pages", pages, 2});
    db.execute("INSERT INTO findings VALUES(?,?,?,?)",
               {"ON-037", start + "p1", "=cmd, 3 words", "fail"});
    db.execute("INSERT INTO findings VALUES(?,?,?,?)", {"ON-037", start + "p2", "few", "fail"});
    db.execute("INSERT INTO findings VALUES(?,?,?,?)", {"IN-001", start + "p3", "old", "review"});
    db.commit();
  }

  // The ticket builder's and the alert delivery's rows, as they store them:
  // two tickets (one closed) with their summaries in tickets.json, an alert
  // ticket and one alert event.
  static void tickets_and_alerts(const std::string& run) {
    sql::Db db(runs() / run / "crawl.sqlite");
    db.script(
        "CREATE TABLE tickets(key TEXT PRIMARY KEY, check_id TEXT, template TEXT, severity TEXT, "
        "urls INT, state TEXT, first_seen REAL, last_seen REAL);"
        "CREATE TABLE alerts(crawl_id TEXT, rule TEXT, url TEXT, before TEXT, after TEXT, "
        "evidence TEXT, severity TEXT, ts REAL);"
        "INSERT INTO tickets VALUES('ON-037|product', 'ON-037', 'product', 'fail', 2, 'open', 1, "
        "2), ('IN-001|blog', 'IN-001', 'blog', 'review', 1, 'closed', 1, 1), "
        "('ALERT-title|product', 'ALERT-title', 'product', 'review', 1, 'open', 2, 2);"
        "INSERT INTO alerts VALUES('shop.test-2', 'title', 'http://shop.test/p1', 'Tea', "
        "'Teas', 'the title changed', 'review', 2);");
    db.commit();
    fs::create_directories(runs() / run / "tickets");
    std::ofstream(runs() / run / "tickets" / "tickets.json")
        << R"([{"key": "ON-037|product", "summary": "Thin pages on 2 product pages"}])";
  }

  static void summary_file(const std::string& run, const Json& records) {
    std::ofstream(runs() / run / "checks_summary.json") << dumps(records);
  }

  static void summaries() {
    summary_file("shop.test-2", Json::array({
                                    {{"check", "ON-037"},
                                     {"title", "Thin pages"},
                                     {"severity", "fail"},
                                     {"findings", 5},
                                     {"pages_judged", 120}},
                                    {{"check", "GR-1"},
                                     {"title", "Grows"},
                                     {"severity", "fail"},
                                     {"findings", 111},
                                     {"pages_judged", 120}},
                                }));
    summary_file("shop.test-1", Json::array({
                                    {{"check", "ON-037"},
                                     {"title", "Thin pages"},
                                     {"severity", "fail"},
                                     {"findings", 0},
                                     {"pages_judged", 120}},
                                    {{"check", "GR-1"},
                                     {"title", "Grows"},
                                     {"severity", "fail"},
                                     {"findings", 100},
                                     {"pages_judged", 120}},
                                }));
  }

  // Runs a shell line with `zelto` standing for the command, in the
  // scratch folders' environment.
  static Ran sh(const std::string& line) {
    fs::path out = *root_ / "out.txt", err = *root_ / "err.txt";
    std::string zelto = std::string(ZELTO_ENGINE_DIR) + "/../bin/zelto";
    std::string script = "zelto() { " + quote(zelto) + " \"$@\"; }; set -o pipefail; " + line;
    std::string cmd = "env -u COLUMNS ZELTO_RUNS=" + quote(runs().string()) +
                      " ZELTO_DATA=" + quote((*root_ / "data").string()) + " bash -c " +
                      quote(script) + " >" + quote(out.string()) + " 2>" + quote(err.string()) +
                      " </dev/null";
    int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(out), read_text(err)};
  }

  static fs::path* root_;
};

fs::path* Zelto::root_ = nullptr;

TEST_F(Zelto, ExitStatusesAndMessages) {
  struct Case {
    std::string line;
    int status;
    std::string err_has;  // a part of standard error
  } cases[] = {
      {"zelto", 2, "the following arguments are required: <command>"},
      {"zelto mcp extra", 2, "unrecognized arguments: extra"},
      {"zelto pages nosuch.test", 1,
       "zelto: no crawl or site named nosuch.test on this machine; `zelto sites` lists them\n"},
      {"zelto crawl HTTPS://shop.test/", 2,
       "zelto: the start URL must begin with http:// or https://\n"},
      {"zelto crawl 'https:// shop.test'", 2, "must begin with"},
      {"zelto crawl https://shop.test/ --baseline nosuch", 1, "no crawl or site named nosuch"},
      // An id no check library knows is wrong usage, as findings takes it.
      {"zelto pages shop.test --check NO-1", 2,
       "zelto: no check NO-1 on this crawl; `zelto findings shop.test-2 --checks` lists them\n"},
      {"zelto pages shop.test --status '['", 1, "zelto: the status pattern"},
      // A word --status does not know is wrong usage, not a list of nothing.
      {"zelto pages shop.test --status abc", 2,
       "zelto: error: argument --status: invalid value 'abc': give a status such as 200 or 404, "
       "x for any digit as in 3xx or 4xx, or statuses joined by | as in 301|302\n"},
      {"zelto export shop.test pages --status ok", 2, "argument --status: invalid value 'ok'"},
      {"zelto pages shop.test --status '40X|[23]0[0-9]'", 0, ""},
      {"zelto check shop.test-2 --baseline shop.test-1 --json --fail-on any", 3, ""},
      // A check id no catalogue and no check of the crawl knows, or a
      // negative count of rows, is wrong usage, not a list of nothing or of
      // everything.
      {"zelto findings shop.test-2 --check ZZ-999", 2,
       "zelto: no check has the id ZZ-999: `zelto findings shop.test-2 --checks` lists the checks "
       "of the crawl\n"},
      {"zelto pages shop.test --limit -5", 2,
       "zelto: --limit -5 is no number of rows: give how many rows to show, or 0 for all of "
       "them\n"},
      {"zelto findings shop.test --limit -1 --format csv", 2, "--limit -1 is no number of rows"},
  };
  for (const Case& c : cases) {
    Ran r = sh(c.line);
    EXPECT_EQ(r.status, c.status) << c.line << "\n" << r.err;
    EXPECT_NE(r.err.find(c.err_has), std::string::npos) << c.line << "\n" << r.err;
  }
  // Until the MCP server module is in the engine folder, `mcp` says so.
  if (!fs::exists(fs::path(ZELTO_ENGINE_DIR) / "app" / "libzelto_mcp.so")) {
    Ran mcp = sh("zelto mcp");
    EXPECT_EQ(mcp.status, 1);
    EXPECT_EQ(mcp.err.rfind("zelto: the MCP server is not part of this engine yet", 0), 0u)
        << mcp.err;
  }
  // A job that fails ends with its sentence alone, not a success.
  Ran import = sh("zelto import sitebulb nothing.csv");
  EXPECT_EQ(import.status, 1);
  EXPECT_EQ(import.err.rfind("zelto: Could not read \"", 0), 0u) << import.err;
  EXPECT_NE(import.err.find("nothing.csv\": No such file or directory"), std::string::npos)
      << import.err;
  EXPECT_EQ(import.err.find("RESULT"), std::string::npos) << import.err;
  EXPECT_EQ(import.out, "");
  // A cell that held a NUL byte is imported, and the terminal says so.
  {
    const fs::path damaged = *root_ / "internal_all.csv";
    std::ofstream(damaged, std::ios::binary)
        << std::string("Address,Status Code,Title 1\nhttps://nul.test/a,200,Ti") +
               std::string(1, '\0') + "tle\n";
    Ran told = sh("zelto import screamingfrog " + quote(damaged.string()) + " --no-grade");
    EXPECT_EQ(told.status, 0) << told.err;
    EXPECT_NE(told.err.find("internal_all.csv: 1 cell held a NUL byte, read as the replacement "
                            "character \xEF\xBF\xBD (the first in row 2, column C): the file may "
                            "be damaged; export it again if the text matters."),
              std::string::npos)
        << told.err;
    for (const auto& e : fs::directory_iterator(runs()))
      if (e.path().filename().string().starts_with("nul.test")) fs::remove_all(e.path());
  }
  // Without an upload token or a signed-in account, publishing says how to get one.
  Ran publish = sh("zelto publish shop.test");
  EXPECT_EQ(publish.status, 1);
  EXPECT_EQ(publish.out, "");
  EXPECT_NE(publish.err.find("Share links go through your Zelto Online account: sign in to Zelto "
                             "Online in Settings, then try again."),
            std::string::npos)
      << publish.err;
  Ran help = sh("zelto --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("    mcp"), std::string::npos);
  EXPECT_EQ(help.err, "");
}

// `zelto publish` puts one locked copy of every crawl of the site on the
// share service (the loopback stand-in) and prints the link last.
TEST_F(Zelto, PublishPutsOneLockedCopyOnTheShareServiceAndPrintsItsLink) {
  testkit::ShareStandIn share(testkit::scratch_folder("zelto-cli", "share"));
  for (const char* run : {"shop.test-1", "shop.test-2"})
    if (!fs::exists(runs() / run / "ledger.json"))
      std::ofstream(runs() / run / "ledger.json") << "{}";
  const fs::path secrets = *root_ / "data" / "secrets.json";
  std::ofstream(secrets) << R"({"zelto-mirror-token": "mt-1"})";
  Ran r =
      sh("export ZELTO_SECRETS_FILE=1 ZELTO_MIRROR=" + share.base() + "; zelto publish shop.test");
  fs::remove(secrets);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  // The site's URLs once each: the 20 of the newer crawl are among the 3,000.
  // "in 1 second" or "in N seconds", as long as the publishing took.
  EXPECT_EQ(lines[0].rfind("Published in ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(": 2 crawls of shop.test, 3,000 URLs, "), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1],
            "Share link (the part after # is the key; anyone with the whole link can read this "
            "copy):");
  const std::string link = lines[2];
  ASSERT_EQ(link.rfind(share.base() + "/v/", 0), 0u) << link;
  const std::string bid = link.substr(share.base().size() + 3, 20);
  EXPECT_TRUE(fs::exists(share.blob(bid)));
  EXPECT_EQ(r.err.find(link.substr(link.find('#') + 1)), std::string::npos)
      << "the key shows only on standard output";
}

// --rps keeps to what the help says: 3 at most, 50 for a site marked as
// the person's own in the crawl settings; a rate above is refused before
// anything starts.
TEST_F(Zelto, TheCrawlRateKeepsToItsCap) {
  fs::path data = *root_ / "rate-data";
  fs::create_directories(data);
  std::ofstream(data / "crawl-settings.json")
      << R"({"version": 1, "exclude": [], "defaults": {}, )"
         R"("properties": {"own.test:8080": {"own_site": true}}})";
  const std::string env = "ZELTO_DATA=" + quote(data.string()) + " ";
  struct Case {
    std::string line, err;
  } cases[] = {
      {"zelto crawl http://shop.test/ --rps 20",
       "zelto: --rps 20 is more than 3 requests a second, the most Zelto asks of a site that is "
       "not yours: give 3 or less, or mark shop.test as your own site (own_site in the crawl "
       "settings) to crawl it at up to 50\n"},
      {"zelto crawl http://own.test:8080/ --rps 60",
       "zelto: --rps 60 is more than 50 requests a second, the most Zelto asks even of your own "
       "site: give 50 or less\n"},
      {"zelto crawl http://shop.test/ --rps 0",
       "zelto: --rps 0 is too slow to crawl: give a rate from 0.1 requests a second\n"},
  };
  for (const Case& c : cases) {
    Ran r = sh(env + c.line);
    EXPECT_EQ(r.status, 2) << c.line;
    EXPECT_EQ(r.err, c.err) << c.line;
  }
  // The help as one line of words (the option's text wraps).
  Ran help = sh("zelto crawl --help | tr -s ' \\n' '  '");
  EXPECT_NE(help.out.find("requests a second: 3 at most, 50 for a site marked as your own "
                          "(own_site in the crawl settings) (default: the site's crawl "
                          "settings, else 3)"),
            std::string::npos)
      << help.out;
}

// Words the crawl job refuses before it begins (a page cap below 0, given
// to the command or after "--") are the command's wrong usage: exit 2 with
// the job's sentence, as a rate out of bounds is.
TEST_F(Zelto, WordsTheCrawlJobRefusesAreWrongUsage) {
  fs::create_directories(*root_ / "usage-runs");
  const std::string runs = "ZELTO_RUNS=" + quote((*root_ / "usage-runs").string()) + " ";
  for (const char* line : {"zelto crawl http://127.0.0.1:9/ --max -1",
                           "zelto crawl http://127.0.0.1:9/ -- --max=-1"}) {
    Ran r = sh(runs + line);
    EXPECT_EQ(r.status, 2) << line << "\n" << r.err;
    EXPECT_TRUE(
        r.err.ends_with("zelto: crawl: error: --max must be a whole number of at least 0, "
                        "not -1 (0: no page cap)\n"))
        << line << "\n"
        << r.err;
  }
  EXPECT_TRUE(fs::is_empty(*root_ / "usage-runs")) << "a refused crawl leaves no run behind";
}

// Nothing listens on port 9 of the loopback: the crawl ends with the one
// sentence saying so, with the port, and none of the engine's own lines.
TEST_F(Zelto, ACrawlWhereNothingAnswersSaysSoInOneSentence) {
  fs::create_directories(*root_ / "other-runs");
  Ran r = sh("ZELTO_RUNS=" + quote((*root_ / "other-runs").string()) +
             " zelto crawl http://127.0.0.1:9/");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(
      r.err.ends_with("\nzelto: Nothing answered at 127.0.0.1:9 (robots.txt: no response "
                      "(the connection failed)): check that the site is running and that "
                      "its address and port are right, then crawl again.\n"))
      << r.err;
  for (const char* internal : {"{", "}", "RESULT", "@", "refused", "Resume", "exit code"}) {
    EXPECT_EQ(r.err.find(internal), std::string::npos) << internal << " in:\n" << r.err;
  }
}

// The crawl settings file is checked before a crawl as the window's
// changes and MCP's crawls check it: a known setting of the wrong kind is
// refused with each problem named, never crawled as something else. A
// key this version does not know (a newer version's) blocks neither a
// crawl nor a change, and is kept.
TEST_F(Zelto, TheCrawlSettingsFileIsCheckedBeforeACrawl) {
  const fs::path data = *root_ / "checked-data";
  fs::create_directories(data);
  const std::string env = "ZELTO_DATA=" + quote(data.string()) + " ";
  std::ofstream(data / "crawl-settings.json")
      << R"({"version": 1, "exclude": [], "defaults": {"render": 3, "lighthouse": "yes", )"
         R"("max_urls": "ten"}, "properties": {}})";
  Ran r = sh(env + "timeout 60 " + quote(std::string(ZELTO_ENGINE_DIR) + "/../bin/zelto") +
             " crawl http://127.0.0.1:9/");
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_EQ(r.err,
            "zelto: the crawl settings have problems (defaults: render must be str; defaults: "
            "lighthouse must be bool; defaults: max_urls must be int); correct "
            "crawl-settings.json, then crawl again\n");

  std::ofstream(data / "crawl-settings.json")
      << R"({"version": 1, "exclude": [], "defaults": {"future_key": 1}, "properties": {}})";
  const std::string bridge = quote(std::string(ZELTO_ENGINE_DIR) + "/app/bridge");
  Ran put = sh("echo '{\"defaults\": {\"rps\": 2}}' | " + env + "timeout 60 " + bridge +
               " crawlsettings put");
  EXPECT_EQ(put.status, 0) << put.out << put.err;
  const zelto::Json kept = zelto::loads(zelto::read_file(data / "crawl-settings.json"));
  EXPECT_EQ(kept["defaults"], zelto::loads(R"({"future_key": 1, "rps": 2})"));
}

// A FIFO (or any file that is not a regular file) in a settings file's
// place is refused at once with a sentence; reading it would wait forever
// for a writer. `timeout` ends a reader that waits (status 124).
TEST_F(Zelto, AFifoInASettingsFilesPlaceIsRefusedAtOnce) {
  const fs::path data = *root_ / "fifo-data";
  fs::create_directories(data);
  const std::string bridge = quote(std::string(ZELTO_ENGINE_DIR) + "/app/bridge");
  const std::string env = "ZELTO_DATA=" + quote(data.string()) + " ";
  struct Case {
    const char* file;
    std::string line;
  } cases[] = {
      {"prefs.json", env + "timeout 60 " + bridge + " prefs get"},
      {"prefs.json",
       "echo '{\"prefs\": {\"zelto-a\": \"1\"}}' | " + env + "timeout 60 " + bridge + " prefs put"},
      {"crawl-settings.json", env + "timeout 60 " + bridge + " crawlsettings get"},
      {"crawl-settings.json", env + "timeout 60 " +
                                  quote(std::string(ZELTO_ENGINE_DIR) + "/../bin/zelto") +
                                  " crawl http://127.0.0.1:9/"},
  };
  for (const auto& c : cases) {
    const fs::path file = data / c.file;
    fs::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    Ran r = sh(c.line);
    EXPECT_EQ(r.status, 1) << c.line << "\n" << r.out << r.err;
    EXPECT_NE(r.err.find("\"" + file.string() +
                         "\" is not a regular file (it is a folder, a FIFO, a socket or a "
                         "device), so Zelto does not read it; remove it or put the file itself "
                         "in its place."),
              std::string::npos)
        << c.line << "\n"
        << r.err;
    EXPECT_TRUE(fs::is_fifo(file)) << "the FIFO is left as it was";
    fs::remove(file);
  }
}

// Faults a user meets before any crawl data can be read: a start address
// with a port no server can have, and a crawl whose database was damaged.
TEST_F(Zelto, FaultsAreSaidInASentenceEach) {
  const fs::path other = *root_ / "fault-runs";
  fs::create_directories(other / "shop.test-20240101-120000");
  std::ofstream(other / "shop.test-20240101-120000" / "crawl.sqlite")
      << std::string(4096, 'x');  // no SQLite file
  const std::string env = "ZELTO_RUNS=" + quote(other.string()) + " ";
  struct Case {
    std::string line;
    int status;
    std::string said;  // part of standard output and error
  } cases[] = {
      {"zelto crawl http://[::1]:99999/", 1, "names the port 99999"},
      {"zelto sites", 0, "The crawl database of shop.test-20240101-120000 cannot be read"},
      {"zelto findings shop.test-20240101-120000", 1, "cannot be read"},
      {"zelto findings shop.test", 1, "cannot be read"},
  };
  for (const auto& c : cases) {
    Ran r = sh(env + c.line);
    EXPECT_EQ(r.status, c.status) << c.line << "\n" << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(c.said), std::string::npos) << c.line << "\n" << r.out << r.err;
  }
  std::size_t folders = 0;
  for (const auto& e : fs::directory_iterator(other))
    folders += !e.path().filename().string().starts_with(".");
  EXPECT_EQ(folders, 1u) << "the refused crawl left a run folder";
}

// A crawl another program holds (a database browser in a write, for a
// moment) is listed with what to do: close that program or wait, never
// "delete the crawl and crawl again", which would lose a sound crawl.
TEST_F(Zelto, ACrawlAnotherProgramHoldsIsListedAsHeldNotDamaged) {
  const fs::path other = *root_ / "held-runs";
  fs::create_directories(other / "shop.test-1");
  fs::copy_file(runs() / "shop.test-1" / "crawl.sqlite", other / "shop.test-1" / "crawl.sqlite",
                fs::copy_options::overwrite_existing);
  int said[2];
  ASSERT_EQ(::pipe(said), 0);
  const std::string db = (other / "shop.test-1" / "crawl.sqlite").string();
  const pid_t holder = ::fork();
  if (holder == 0) {
    ::dup2(said[1], 1);
    ::execlp("python3", "python3", "-c",
             "import sqlite3, sys, time\n"
             "db = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
             "db.execute('PRAGMA locking_mode=EXCLUSIVE')\n"
             "db.execute('BEGIN EXCLUSIVE')\n"
             "print('holding', flush=True)\n"
             "time.sleep(3600)\n",
             db.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(said[1]);
  char word[16] = {};
  const ssize_t n = ::read(said[0], word, sizeof word - 1);
  ::close(said[0]);
  ASSERT_GT(n, 0) << "the holding program did not start";
  const Ran r = sh("ZELTO_RUNS=" + quote(other.string()) + " zelto sites");
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("is held by another program, so this crawl cannot be read now; close that "
                       "program, or wait for it to end"),
            std::string::npos)
      << r.out << r.err;
  EXPECT_EQ(r.out.find("delete the crawl"), std::string::npos) << r.out;
}

TEST_F(Zelto, CsvEqualsJsonAndAClosedPipeIsNoError) {
  // python3 reads both forms and compares them field by field, as text.
  std::string compare =
      "import csv, json, sys\n"
      "rows = list(csv.DictReader(open(sys.argv[1], newline='')))\n"
      "data = json.load(open(sys.argv[2]))\n"
      "def text(v):\n"
      "    return '' if v is None else str(v)\n"
      "assert len(rows) == len(data) == 3000, (len(rows), len(data))\n"
      "for r, d in zip(rows, data):\n"
      "    assert list(r) == ['url','status','content_type','size','inlinks','title'] + "
      "[k for k in d if k not in ('url','status','content_type','size','inlinks','title')], "
      "list(r)\n"
      "    for k, v in d.items():\n"
      "        assert r[k] == text(v), (k, r[k], v)\n";
  std::ofstream(*root_ / "compare.py") << compare;
  Ran r = sh("zelto pages shop.test-1 --format csv > " + quote((*root_ / "p.csv").string()) +
             " && zelto pages shop.test-1 --format json > " + quote((*root_ / "p.json").string()) +
             " && /usr/bin/python3 " + quote((*root_ / "compare.py").string()) + " " +
             quote((*root_ / "p.csv").string()) + " " + quote((*root_ / "p.json").string()));
  EXPECT_EQ(r.status, 0) << r.err;
  Ran head = sh("zelto pages shop.test-1 --format csv | head -1");
  EXPECT_EQ(head.status, 0);
  EXPECT_EQ(head.out,
            "url,status,content_type,size,inlinks,title,ms,depth,kind,unique_inlinks,"
            "inlinks_body,inlinks_nav,outlinks,external_outlinks,description,h1,"
            "canonical,robots,redirect_to,render_need,noindex,nofollow\r\n")
      << head.out;
  EXPECT_EQ(head.err, "");
}

TEST_F(Zelto, TablesAndSummaryLine) {
  Ran r = sh("zelto pages shop.test-1");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
  EXPECT_NE(r.out.find("Red [31malert[0m"), std::string::npos);
  EXPECT_NE(r.out.find("\n\n50 shown of 3,000 URLs with a response in Crawl of shop.test, "),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("; add --limit 0 for all, or --format csv\n"), std::string::npos);
  Ran f = sh("zelto findings shop.test-1 --type review");
  EXPECT_NE(f.out.find("\n\n1 shown of 1 matching, out of 3 findings in "), std::string::npos)
      << f.out;
  Ran one = sh("zelto findings shop.test-1 --check ON-037 --type review");
  EXPECT_NE(one.out.find("\n\n0 shown of 0 matching, out of 3 findings in "), std::string::npos)
      << one.out;
  Ran c = sh("zelto pages shop.test-1 --check ON-037 --format json");
  Json rows = loads(c.out);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["evidence"], "=cmd, 3 words");
  Ran guarded = sh("zelto findings shop.test-1 --format csv");
  EXPECT_NE(guarded.out.find(",\"'=cmd, 3 words\","), std::string::npos) << guarded.out;
}

// The findings are read from the database as far as the table shows them:
// the summary line still counts every matching row, and the shown rows are
// the first ones in the stored order.
TEST_F(Zelto, FindingsLimitShowsTheFirstRowsAndCountsThemAll) {
  struct Case {
    std::string args;
    std::vector<std::string> urls;  // the shown rows' pages, in order
    std::string line;
  };
  const std::vector<Case> cases = {
      {"--limit 2", {"p3", "p1"}, "2 shown of 3 findings in "},
      {"--limit 0", {"p3", "p1", "p2"}, "3 shown of 3 findings in "},
      {"--check ON-037 --limit 1", {"p1"}, "1 shown of 2 matching, out of 3 findings in "},
      {"--type fix --limit 1", {"p1"}, "1 shown of 2 matching, out of 3 findings in "},
      {"--search few --limit 5", {"p2"}, "1 shown of 1 matching, out of 3 findings in "},
  };
  for (const Case& c : cases) {
    Ran r = sh("zelto findings shop.test-1 " + c.args);
    ASSERT_EQ(r.status, 0) << c.args << ": " << r.err;
    std::vector<std::string> urls;
    std::size_t at = 0;
    while ((at = r.out.find("shop.test/p", at)) != std::string::npos) {
      urls.push_back(r.out.substr(at + 10, 2));
      at += 11;
    }
    EXPECT_EQ(urls, c.urls) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find("\n\n" + c.line), std::string::npos) << c.args << "\n" << r.out;
  }
  // The counted checks read as a to-do list: Must Fix, then Review, then
  // the checks that ran without a flag, each part by check id.
  store("todo.test-1", "http://todo.test/", 1700200000, 5, false);
  {
    sql::Db db(runs() / "todo.test-1" / "crawl.sqlite");
    for (const char* id : {"AC-002", "AM-001", "IN-001"}) {
      db.execute("INSERT INTO checks_run(check_id, title, pages_judged, findings) VALUES(?,?,?,?)",
                 {id, std::string("Check ") + id, 5, 0});
    }
    db.commit();
  }
  Ran todo = sh("zelto findings todo.test-1 --checks --format json");
  fs::remove_all(runs() / "todo.test-1");
  ASSERT_EQ(todo.status, 0) << todo.err;
  std::vector<std::pair<std::string, std::string>> order;
  for (const Json& row : loads(todo.out)) order.emplace_back(row["check_id"], row["counted"]);
  EXPECT_EQ(order, (std::vector<std::pair<std::string, std::string>>{{"ON-037", "Must Fix"},
                                                                     {"IN-001", "Review"},
                                                                     {"AC-002", "Ran, no flag"},
                                                                     {"AM-001", "Ran, no flag"}}))
      << todo.out;

  Ran listed = sh("zelto findings shop.test-1 --checks --format json");
  ASSERT_EQ(listed.status, 0) << listed.err;
  Json rows = loads(listed.out);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["check_id"], "ON-037");
  EXPECT_EQ(rows[0]["findings"], 2);
}

// A filtered read with a limit writes exactly that many rows in CSV and in
// JSON, wherever the matching rows lie among the others.
TEST_F(Zelto, AFilteredReadWritesExactlyItsLimit) {
  store("limits.test-1", "http://limits.test/", 1700400000, 3, false);
  {
    sql::Db db(runs() / "limits.test-1" / "crawl.sqlite");
    for (int i = 0; i < 40; ++i) {
      db.execute(
          "INSERT INTO findings VALUES(?,?,?,?)",
          {i % 2 ? "IN-001" : "ON-037", "http://limits.test/q" + std::to_string(i),
           (i % 4 == 1 ? "thin " : "plain ") + std::to_string(i), i % 2 ? "review" : "fail"});
    }
    db.commit();
  }
  struct Case {
    std::string filter;
    long long limit;
  } cases[] = {{"--type fix", 1},    {"--type fix", 7},    {"--type review", 20},
               {"--search thin", 1}, {"--search thin", 4}, {"--search thin --type review", 3}};
  for (const Case& c : cases) {
    for (const std::string format : {"csv", "json"}) {
      const std::string line = "zelto findings limits.test-1 " + c.filter + " --limit " +
                               std::to_string(c.limit) + " --format " + format;
      Ran r = sh(line);
      ASSERT_EQ(r.status, 0) << line << "\n" << r.err;
      long long rows = 0;
      if (format == "json") {
        rows = static_cast<long long>(loads(r.out).size());
      } else {
        for (std::size_t at = 0; (at = r.out.find("\r\n", at)) != std::string::npos; at += 2)
          ++rows;
        --rows;  // the header
      }
      EXPECT_EQ(rows, c.limit) << line << "\n" << r.out;
    }
  }
  fs::remove_all(runs() / "limits.test-1");
}

// A command whose output cannot be written ends with status 1 and the
// sentence saying why, never the stream's own words.
TEST_F(Zelto, OutputThatCannotBeWrittenIsSaidInASentence) {
  for (const std::string line :
       {"zelto pages shop.test-1 --format json > /dev/full",
        "zelto findings shop.test-1 --format csv > /dev/full",
        "zelto pages shop.test-1 --limit 0 > /dev/full", "zelto sites > /dev/full"}) {
    Ran r = sh(line);
    EXPECT_EQ(r.status, 1) << line;
    EXPECT_EQ(r.err, "zelto: Writing the output failed: No space left on device.\n") << line;
  }
}

// A table of every finding is read twice from the database, never held:
// its memory stays near the CSV's, whatever the number of rows.
TEST_F(Zelto, ATableOfEveryFindingHoldsNoRow) {
  store("many.test-1", "http://many.test/", 1700300000, 3, false);
  {
    sql::Db db(runs() / "many.test-1" / "crawl.sqlite");
    db.execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60000) "
        "INSERT INTO findings SELECT 'ON-037', 'http://many.test/p' || i, 'evidence ' || i || ' ' "
        "|| printf('%.1000c', 'e'), 'fail' FROM n");
    db.commit();
  }
  testkit::Measured m = testkit::measure_child(
      [&] {
        Ran r = sh("zelto findings many.test-1 --limit 0 | tail -n 3");
        return std::to_string(r.status) + "\n" + r.out + r.err;
      },
      300);
  ASSERT_TRUE(m.finished);
  EXPECT_EQ(m.said.substr(0, 2), "0\n") << m.said;
  EXPECT_NE(m.said.find("60,003 shown of 60,003 findings in "), std::string::npos) << m.said;
  EXPECT_LT(m.peak_bytes, 100u << 20) << "peak " << (m.peak_bytes >> 20) << " MiB";
  RecordProperty("peak_bytes", std::to_string(m.peak_bytes));
  fs::remove_all(runs() / "many.test-1");
}

TEST_F(Zelto, SeoGate) {
  Ran failed = sh("zelto check shop.test-2 --baseline shop.test-1");
  EXPECT_EQ(failed.status, 3);
  EXPECT_EQ(failed.out,
            "SEO gate: shop.test-2 against shop.test-1: FAILED\n"
            "  new    ON-037        5 URLs  Thin pages\n");
  Ran grew = sh("zelto check shop.test-2 --baseline shop.test-1 --max-growth 10 --json");
  EXPECT_EQ(grew.status, 3);
  Json r = loads(grew.out);
  EXPECT_EQ(r["grew"],
            Json::array({{{"check", "GR-1"}, {"title", "Grows"}, {"urls", 111}, {"was", 100}}}));
  EXPECT_EQ(r["passed"], false);
  Ran fixed = sh("zelto check shop.test-1 --baseline shop.test-2");
  EXPECT_EQ(fixed.status, 0);
  EXPECT_EQ(fixed.out,
            "SEO gate: shop.test-1 against shop.test-2: passed\n"
            "  fixed  ON-037   Thin pages\n");
  Ran same = sh("zelto check shop.test-1 --baseline shop.test-1 --max-growth 5");
  EXPECT_EQ(same.status, 0);
  fs::rename(runs() / "shop.test-1" / "checks_summary.json", runs() / "kept.json");
  Ran none = sh("zelto check shop.test-1 --baseline shop.test-1");
  fs::rename(runs() / "kept.json", runs() / "shop.test-1" / "checks_summary.json");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "zelto: shop.test-1 has no checks yet\n");
  EXPECT_EQ(none.out, "");
}

// A crawl stopped early is never read as a whole one: the site's name
// passes over it to the newest crawl that ended whole, its own name still
// reads it, and the gate never passes it.
TEST_F(Zelto, AStoppedCrawlIsReadOnlyByItsNameAndNeverPassesTheGate) {
  store("stage.test-1", "http://stage.test/", 1650000000, 17, false);
  store("stage.test-2", "http://stage.test/", 1650100000, 5, false);
  {
    sql::Db db(runs() / "stage.test-2" / "crawl.sqlite");
    db.execute("INSERT OR REPLACE INTO settings VALUES('stopped', ?)",
               {"by the user after 5 fetched; Resume continues it"});
    for (int i = 5; i < 17; ++i) {
      db.execute("INSERT OR REPLACE INTO urls(url, state) VALUES(?, 'queued')",
                 {"http://stage.test/p" + std::to_string(i)});
    }
    db.execute("DELETE FROM findings WHERE url <> 'http://stage.test/p1'");
    db.commit();
  }
  const Json clean = Json::array({{{"check", "ON-037"},
                                   {"title", "Thin pages"},
                                   {"severity", "fail"},
                                   {"findings", 0},
                                   {"pages_judged", 5}}});
  summary_file("stage.test-2", clean);
  summary_file("stage.test-1", Json::array({{{"check", "ON-037"},
                                             {"title", "Thin pages"},
                                             {"severity", "fail"},
                                             {"findings", 0},
                                             {"pages_judged", 17}}}));
  Ran site = sh("zelto findings stage.test --format json");
  Ran named = sh("zelto findings stage.test-2 --format json");
  Ran gate = sh("zelto check stage.test-2 --baseline stage.test-1");
  Ran by_site = sh("zelto check stage.test --baseline stage.test-1");
  std::error_code ec;
  fs::remove_all(runs() / "stage.test-1", ec);
  fs::remove_all(runs() / "stage.test-2", ec);
  ASSERT_EQ(site.status, 0) << site.err;
  EXPECT_EQ(loads(site.out).size(), 3u) << "the site's name reads its whole crawl";
  ASSERT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(loads(named.out).size(), 1u) << "the stopped crawl is read when it is named";
  EXPECT_EQ(gate.status, 1) << gate.out;
  EXPECT_EQ(gate.out, "");
  EXPECT_EQ(gate.err,
            "zelto: the crawl stage.test-2 stopped early at 5 of 17 URLs, so the SEO gate cannot "
            "pass it: its checks cover only what it fetched. Crawl the whole site, then run the "
            "gate on that crawl\n");
  EXPECT_EQ(by_site.status, 0) << by_site.err;
  EXPECT_EQ(by_site.out, "SEO gate: stage.test-1 against stage.test-1: passed\n");
}

// A crawl stopped in a step after its fetching fetched every URL it found:
// the gate and the sites list name the step it was stopped in, and where
// it is resumed, never a count of URLs or a crawl to run again.
TEST_F(Zelto, ACrawlStoppedInALaterStepIsNamedByThatStep) {
  store("step.test-1", "http://step.test/", 1650000000, 7, false);
  {
    sql::Db db(runs() / "step.test-1" / "crawl.sqlite");
    db.execute("INSERT OR REPLACE INTO settings VALUES('stopped', ?)",
               {"by the user during Lighthouse; Resume continues it"});
    db.execute("INSERT OR REPLACE INTO settings VALUES('stopped_stage', 'Lighthouse')");
    db.commit();
  }
  Ran gate = sh("zelto check step.test-1 --baseline step.test-1");
  Ran sites = sh("COLUMNS=250 zelto sites");
  std::error_code ec;
  fs::remove_all(runs() / "step.test-1", ec);
  EXPECT_EQ(gate.status, 1) << gate.out;
  EXPECT_EQ(gate.err.rfind("zelto: the crawl step.test-1 was stopped in its Lighthouse step, so "
                           "the SEO gate cannot pass it",
                           0),
            0u)
      << gate.err;
  // Its pages are whole: the refusal says what the step left, never that
  // the checks cover only what it fetched.
  EXPECT_EQ(gate.err.find("cover only what it fetched"), std::string::npos) << gate.err;
  EXPECT_NE(gate.err.find("but the Lighthouse measures are missing"), std::string::npos)
      << gate.err;
  ASSERT_EQ(sites.status, 0) << sites.err;
  EXPECT_NE(sites.out.find("stopped in its Lighthouse step (by the user during Lighthouse; Resume "
                           "in the Zelto app continues it)"),
            std::string::npos)
      << sites.out;
  EXPECT_EQ(sites.out.find("crawl again to finish"), std::string::npos) << sites.out;
}

// An import holds what another crawler's export holds, and only the checks
// an export's facts allow ran on it: the gate neither passes one nor
// compares with one.
TEST_F(Zelto, TheGateNeverJudgesAnImport) {
  store("imp.test-1", "http://imp.test/", 1650000000, 7, false);
  store("imp.test-2", "http://imp.test/", 1650100000, 3, false);
  {
    sql::Db db(runs() / "imp.test-2" / "crawl.sqlite");
    db.execute("INSERT OR REPLACE INTO settings VALUES('mode', 'import')");
    db.commit();
  }
  Ran crawl = sh("zelto check imp.test-2 --baseline imp.test-1");
  Ran baseline = sh("zelto check imp.test-1 --baseline imp.test-2");
  std::error_code ec;
  fs::remove_all(runs() / "imp.test-1", ec);
  fs::remove_all(runs() / "imp.test-2", ec);
  EXPECT_EQ(crawl.status, 1) << crawl.out;
  EXPECT_EQ(crawl.err,
            "zelto: the crawl imp.test-2 is an import of another crawler's export, so the SEO gate "
            "cannot pass it: its checks cover only what the export holds. Crawl the whole site, "
            "then run the gate on that crawl\n");
  EXPECT_EQ(baseline.status, 1) << baseline.out;
  EXPECT_EQ(baseline.err.rfind("zelto: the baseline imp.test-2 is an import of another crawler's "
                               "export, so the SEO gate cannot compare with it",
                               0),
            0u)
      << baseline.err;
}

// A watch crawl or a sample fetched a few pages, and the checks of the
// whole site's links judge the site on them: the gate does not pass either,
// and says what to run instead; a URL list is still judged on its part.
TEST_F(Zelto, TheGateNeverJudgesAWatchCrawlOrASample) {
  const Json same = Json::array({{{"check", "ON-037"},
                                  {"title", "Thin pages"},
                                  {"severity", "fail"},
                                  {"findings", 2},
                                  {"pages_judged", 7}}});
  store("part.test-1", "http://part.test/", 1650000000, 7, false);
  summary_file("part.test-1", same);
  const std::pair<const char*, const char*> parts[] = {
      {"watch", "is a watch crawl of the pages on its watch list"},
      {"sample", "is a sample of each page group"},
      {"list", ""},
  };
  for (const auto& [mode, words] : parts) {
    SCOPED_TRACE(mode);
    store("part.test-2", "http://part.test/", 1650100000, 7, false);
    {
      sql::Db db(runs() / "part.test-2" / "crawl.sqlite");
      db.execute("INSERT OR REPLACE INTO settings VALUES('mode', ?)", {std::string(mode)});
      db.commit();
    }
    summary_file("part.test-2", same);
    Ran gate = sh("zelto check part.test-2 --baseline part.test-1");
    std::error_code ec;
    fs::remove_all(runs() / "part.test-2", ec);
    if (!*words) {
      EXPECT_EQ(gate.status, 0) << gate.err;
      continue;
    }
    EXPECT_EQ(gate.status, 1) << gate.out;
    EXPECT_EQ(gate.err.rfind("zelto: the crawl part.test-2 " + std::string(words) +
                                 ", so the SEO gate cannot pass it: the checks of the whole "
                                 "site's links and pages judge the site on the few pages it "
                                 "fetched",
                             0),
              0u)
        << gate.err;
    EXPECT_NE(gate.err.find("Instead, "), std::string::npos) << gate.err;
  }
  // A crawl that would be such a part is refused before it is crawled: the
  // address answers nothing, and no run folder is made.
  const std::pair<const char*, const char*> asked[] = {
      {"-- --sample=3", "is a sample of each page group"},
      {"-- --sample 3", "is a sample of each page group"},
      {"-- --list=urls.txt", "is a watch crawl of the pages on its watch list"},
  };
  auto folders = [] {
    return std::distance(fs::directory_iterator(runs()), fs::directory_iterator());
  };
  const auto before = folders();
  for (const auto& [words, is] : asked) {
    SCOPED_TRACE(words);
    Ran crawl = sh(std::string("zelto crawl http://part.test/ --baseline part.test-1 ") + words);
    EXPECT_EQ(crawl.status, 1) << crawl.err;
    EXPECT_NE(crawl.err.find(std::string("\nzelto: the crawl asked for ") + is +
                             ", so the SEO gate of --baseline could not pass it"),
              std::string::npos)
        << crawl.err;
    EXPECT_NE(crawl.err.find("Nothing was crawled."), std::string::npos) << crawl.err;
  }
  EXPECT_EQ(folders(), before) << "no crawl was made";
  std::error_code ec;
  fs::remove_all(runs() / "part.test-1", ec);
}

// Every other way a crawl falls short is passed over as a stopped one is:
// a crawl its URL limit ended, one that fetched nothing and one whose
// checks did not run. The site's name reads the whole crawl and says so on
// any standard error (a CI log's), the gate refuses the cut crawl, and a
// cut baseline too.
TEST_F(Zelto, EveryCrawlThatFellShortIsPassedOverAndNeverJudgedByTheGate) {
  store("cut.test-1", "http://cut.test/", 1640000000, 19, false);
  store("cut.test-2", "http://cut.test/", 1640100000, 4, false);   // its URL limit ended it
  store("cut.test-3", "http://cut.test/", 1640200000, 0, false);   // nothing answered
  store("cut.test-4", "http://cut.test/", 1640300000, 19, false);  // its checks did not run
  {
    sql::Db db(runs() / "cut.test-2" / "crawl.sqlite");
    for (int i = 4; i < 19; ++i) {
      db.execute("INSERT OR REPLACE INTO urls(url, state) VALUES(?, 'queued')",
                 {"http://cut.test/p" + std::to_string(i)});
    }
    db.execute("DELETE FROM findings WHERE url <> 'http://cut.test/p1'");
    db.commit();
    sql::Db unchecked(runs() / "cut.test-4" / "crawl.sqlite");
    unchecked.execute("DELETE FROM checks_run");
    unchecked.execute("DELETE FROM findings");
    unchecked.commit();
  }
  std::ofstream(runs() / "cut.test-2" / "setup.json") << R"({"kept": ["--max=4"]})";
  const Json clean = Json::array({{{"check", "ON-037"},
                                   {"title", "Thin pages"},
                                   {"severity", "fail"},
                                   {"findings", 0},
                                   {"pages_judged", 4}}});
  summary_file("cut.test-2", clean);
  summary_file("cut.test-1", Json::array({{{"check", "ON-037"},
                                           {"title", "Thin pages"},
                                           {"severity", "fail"},
                                           {"findings", 2},
                                           {"pages_judged", 19}}}));
  Ran site = sh("zelto findings cut.test --format json");
  Ran pages = sh("zelto pages cut.test --status 404 --format json");
  Ran gate = sh("zelto check cut.test-2 --baseline cut.test-1");
  Ran cut_base = sh("zelto check cut.test-1 --baseline cut.test-2");
  Ran sites = sh("zelto sites");
  std::error_code ec;
  for (const char* run : {"cut.test-1", "cut.test-2", "cut.test-3", "cut.test-4"})
    fs::remove_all(runs() / run, ec);
  ASSERT_EQ(site.status, 0) << site.err;
  EXPECT_EQ(loads(site.out).size(), 3u) << "the site's name reads its whole crawl";
  EXPECT_NE(site.err.find("cut.test-1; the newer crawl cut.test-4 ran no checks: they did not "
                          "run to their end on it; the newer crawl cut.test-3 fetched nothing; "
                          "the newer crawl cut.test-2 reached its URL limit of 4 pages, with 15 "
                          "URLs never fetched)"),
            std::string::npos)
      << "standard error, though no terminal, names the crawl read and those passed over:\n"
      << site.err;
  ASSERT_EQ(pages.status, 0) << pages.err;
  EXPECT_EQ(loads(pages.out).size(), 1u) << "the whole crawl's one 404 page";
  EXPECT_EQ(gate.status, 1) << gate.out;
  EXPECT_EQ(gate.out, "");
  EXPECT_EQ(gate.err,
            "zelto: the crawl cut.test-2 reached its URL limit of 4 pages, with 15 URLs never "
            "fetched, so the SEO gate cannot pass it: its checks cover only what it fetched. "
            "Crawl the whole site, then run the gate on that crawl\n");
  // The sites list says how each fell short where a completeness stands.
  for (const char* said : {"reached its URL limit of 4 pages", "fetched nothing", "ran no checks"})
    EXPECT_NE(sites.out.find(said), std::string::npos) << said << " in:\n" << sites.out;
  EXPECT_EQ(cut_base.status, 1) << cut_base.out;
  EXPECT_EQ(cut_base.out, "");
  EXPECT_NE(cut_base.err.find("zelto: the baseline cut.test-2 reached its URL limit of 4 pages, "
                              "with 15 URLs never fetched, so the SEO gate cannot compare with "
                              "it: a check it judged on no page could never count as new."),
            std::string::npos)
      << cut_base.err;
}

// The tickets and alert events the crawl stored are listed, and counted in
// the sites list.
TEST_F(Zelto, TicketsAndAlertsAreListedAndCounted) {
  Ran tickets = sh("zelto tickets shop.test-2 --format json");
  ASSERT_EQ(tickets.status, 0) << tickets.err;
  Json rows = loads(tickets.out);
  ASSERT_EQ(rows.size(), 3u) << tickets.out;
  EXPECT_EQ(rows[0]["check_id"], "ON-037");
  EXPECT_EQ(rows[0]["severity"], "Fix");
  EXPECT_EQ(rows[0]["urls"], 2);
  EXPECT_EQ(rows[0]["summary"], "Thin pages on 2 product pages");
  Ran open = sh("zelto tickets shop.test-2 --open");
  EXPECT_NE(open.out.find("\n\n2 shown of 2 matching, out of 3 tickets in "), std::string::npos)
      << open.out;
  EXPECT_EQ(open.out.find("IN-001"), std::string::npos) << open.out;

  Ran alerts = sh("zelto alerts shop.test-2 --format json");
  ASSERT_EQ(alerts.status, 0) << alerts.err;
  Json events = loads(alerts.out);
  ASSERT_EQ(events.size(), 1u) << alerts.out;
  EXPECT_EQ(events[0]["rule"], "title");
  EXPECT_EQ(events[0]["before"], "Tea");
  EXPECT_EQ(events[0]["after"], "Teas");

  Ran one = sh("zelto alerts shop.test-2");
  EXPECT_NE(one.out.find("\n\n1 shown of 1 alert event in "), std::string::npos) << one.out;
  Ran blog = sh("zelto tickets shop.test-2 --search blog");
  EXPECT_NE(blog.out.find("\n\n1 shown of 1 matching, out of 3 tickets in "), std::string::npos)
      << blog.out;
  // The CSV holds the stored times as UTC dates a spreadsheet reads; the
  // JSON keeps the Unix seconds.
  Ran csv = sh("zelto tickets shop.test-2 --format csv");
  EXPECT_NE(csv.out.find(",1970-01-01 00:00:01,1970-01-01 00:00:02\r\n"), std::string::npos)
      << csv.out;
  EXPECT_EQ(rows[0]["first_seen"], 1.0);
  EXPECT_NE(sh("zelto alerts shop.test-2 --format csv").out.find(",1970-01-01 00:00:02"),
            std::string::npos);
  fs::path file = *root_ / "alerts.csv";
  Ran wrote = sh("zelto export shop.test-2 alerts --out " + quote(file.string()));
  EXPECT_EQ(wrote.err.rfind("Wrote 1 alert of ", 0), 0u) << wrote.err;

  // --json and --format json alike, for every subcommand that reads.
  EXPECT_EQ(loads(sh("zelto tickets shop.test-2 --json").out), rows);
  EXPECT_EQ(loads(sh("zelto sites --format json").out), loads(sh("zelto sites --json").out));

  Ran sites = sh("zelto sites --json");
  Json crawls = loads(sites.out)[0]["crawls"];
  EXPECT_EQ(crawls[0]["run"], "shop.test-2");
  EXPECT_EQ(crawls[0]["open"], 2);
  EXPECT_EQ(crawls[0]["tickets"], 3);
  EXPECT_TRUE(crawls[1]["tickets"].is_null()) << "a crawl without tickets has none to count";
  Ran table = sh("zelto sites");
  EXPECT_NE(table.out.find("2 of 3"), std::string::npos) << table.out;
}

// The CSV and JSON listings of pages and tickets, read from the crawl's
// database row by row, hold the rows of the engine host's crawl data with
// the same filters, in its order.
TEST_F(Zelto, StreamedListingsHoldTheEngineDataRows) {
  const std::string bridge = std::string(ZELTO_ENGINE_DIR) + "/app/bridge";
  auto data = [&](const std::string& run) {
    Ran r = sh(quote(bridge) + " crawl-data " + run);
    EXPECT_EQ(r.status, 0) << r.err;
    return loads(r.out);
  };
  const Json one = data("shop.test-1"), two = data("shop.test-2");
  auto pages = [&](const std::function<bool(const Json&)>& keep, std::size_t most) {
    Json out = Json::array();
    for (const Json& p : one["pages"]) {
      if (out.size() < most && keep(p)) out.push_back(p);
    }
    return out;
  };
  auto tickets = [&](bool open_only, const std::string& search) {
    Json out = Json::array();
    for (Json t : two["tickets"]) {
      t["severity"] = t["severity"] == "fail" ? "Fix" : "Review";
      // The ticket file's text is the window's (its inspector shows it);
      // the terminal's rows keep the summary alone.
      t.erase("description");
      if (open_only && t["state"] != "open") continue;
      if (dumps(t).find(search) == std::string::npos) continue;
      out.push_back(t);
    }
    return out;
  };
  const std::size_t all = 1000000;
  struct Case {
    std::string line;
    Json rows;
  };
  const Case cases[] = {
      {"zelto pages shop.test-1 --format json", one["pages"]},
      {"zelto pages shop.test-1 --format json --status 4xx",
       pages([](const Json& p) { return p["status"] == 404; }, all)},
      {"zelto pages shop.test-1 --format json --status 200 --limit 3",
       pages([](const Json& p) { return p["status"] == 200; }, 3)},
      {"zelto pages shop.test-1 --format json --html --search 'number 12'",
       pages(
           [](const Json& p) {
             return p["title"].get<std::string>().find("number 12") != std::string::npos;
           },
           all)},
      {"zelto tickets shop.test-2 --format json", tickets(false, "")},
      {"zelto tickets shop.test-2 --format json --open", tickets(true, "")},
      {"zelto tickets shop.test-2 --format json --search blog", tickets(false, "blog")},
      {"zelto export shop.test-2 tickets --format json", tickets(false, "")},
  };
  for (const Case& c : cases) {
    Ran r = sh(c.line);
    ASSERT_EQ(r.status, 0) << c.line << ": " << r.err;
    EXPECT_EQ(loads(r.out), c.rows) << c.line;
    EXPECT_TRUE(r.out.ends_with("]\n")) << c.line;
  }
  EXPECT_GT(cases[1].rows.size(), 100u) << "every tenth page answered 404";

  // The CSV of the same rows, as the rows module writes a held list.
  std::ostringstream csv;
  rows::csv(one["pages"], rows::cols_of("pages"), csv);
  EXPECT_EQ(sh("zelto pages shop.test-1 --format csv --limit 0").out, csv.str());

  // A listing that cannot be made leaves the file to write as it was.
  fs::path file = *root_ / "pages.csv";
  std::ofstream(file) << "kept";
  Ran pattern = sh("zelto export shop.test-1 pages --status '4(' --out " + quote(file.string()));
  EXPECT_EQ(pattern.status, 1);
  EXPECT_NE(pattern.err.find("the status pattern \"4(\" cannot be read"), std::string::npos)
      << pattern.err;
  Ran missing = sh("zelto export nosuch tickets --out " + quote(file.string()));
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(read_text(file), "kept");
}

// A crawl whose listings differ by filter: 80 pages (every seventh
// answered 404, some 301), fetched out of address order and linked to each
// other, six images, findings of ON-037 on every third page (p3 twice) and
// on two addresses without a page, two records of ON-037's run (the later
// one counts), tickets in three states and alert events.
void store_listed(const fs::path& folder) {
  testing::StoredCrawl s("http://list.test/");
  for (int i = 0; i < 80; ++i) {
    s.page({.url = "http://list.test/p" + std::to_string(i),
            .html = "<title>t</title>",
            .status = i % 7 == 3    ? 404
                      : i % 11 == 5 ? 301
                                    : 200,
            .title = "Page number " + std::to_string(i) + (i % 4 ? "" : ", on sale")});
  }
  for (int i = 0; i < 6; ++i) {
    s.other("http://list.test/i" + std::to_string(i) + ".png", i == 2 ? 404 : 200, "image/png");
  }
  s.save();
  fs::create_directories(folder);
  fs::copy_file(s.run / "crawl.sqlite", folder / "crawl.sqlite");
  sql::Db db(folder / "crawl.sqlite");
  db.script(
      "INSERT OR REPLACE INTO settings VALUES('started_at', '1700200000');"
      "INSERT OR REPLACE INTO settings VALUES('finished_at', '1700200060');"
      "UPDATE responses SET fetched_at = 1700200000 + (CAST(substr(url, 19) AS INT) * 37) % 97 "
      "+ (url LIKE '%.png') * 100;"
      "INSERT INTO links(src, dst, anchor, rel, pos) SELECT a.url, b.url, 'x', '', 'body' FROM "
      "responses a, responses b WHERE a.url LIKE '%/p1%' AND b.url LIKE '%/p_' AND a.url <> "
      "b.url;"
      "CREATE TABLE findings(check_id TEXT, url TEXT, evidence TEXT, severity TEXT);"
      "CREATE TABLE checks_run(check_id TEXT, title TEXT, acceptance TEXT, source TEXT, needs "
      "TEXT, pages_judged INT, pages_not_checkable INT, findings INT, ran_at REAL, grp TEXT, "
      "state TEXT);"
      "INSERT INTO checks_run(check_id, title, pages_judged, findings) VALUES('ON-037', 'Thin "
      "pages', 60, 20), ('IN-001', 'Old pages', 80, 5), ('ON-037', 'Thin pages', 75, 30);"
      "INSERT INTO findings SELECT 'ON-037', url, 'few words (' || substr(url, 18) || ')', "
      "'fail' FROM responses WHERE url LIKE '%/p%' AND CAST(substr(url, 19) AS INT) % 3 = 0;"
      "INSERT INTO findings VALUES('ON-037', 'http://list.test/p3', 'fewer words', 'fail'), "
      "('ON-037', 'http://list.test/gone', 'no words', 'fail'), ('ON-037', "
      "'http://list.test/away', 'few words, away', 'fail'), ('IN-001', 'http://list.test/p4', "
      "'old', 'review');"
      "CREATE TABLE tickets(key TEXT PRIMARY KEY, check_id TEXT, template TEXT, severity TEXT, "
      "urls INT, state TEXT, first_seen REAL, last_seen REAL);"
      "INSERT INTO tickets VALUES('ON-037|product', 'ON-037', 'product', 'fail', 12, 'open', 1, "
      "2), ('ON-037|blog', 'ON-037', 'blog', 'fail', 3, 'fixed', 1, 2), ('IN-001|blog', "
      "'IN-001', 'blog', 'review', 5, 'closed', 1, 1), ('IN-001|shop', 'IN-001', 'shop', "
      "'review', 5, 'open', 1.5, 2.25), ('ALERT-title|product', 'ALERT-title', 'product', "
      "'review', 1, 'open', 2, 2);"
      "CREATE TABLE alerts(crawl_id TEXT, rule TEXT, url TEXT, before TEXT, after TEXT, evidence "
      "TEXT, severity TEXT, ts REAL);"
      "INSERT INTO alerts VALUES('list.test-1', 'title', 'http://list.test/p1', 'Tea', 'Teas', "
      "'the title changed', 'review', 2), ('list.test-1', 'status', 'http://list.test/p3', "
      "'200', '404', 'the page answers 404', 'fail', 1.5);");
  db.commit();
  fs::create_directories(folder / "tickets");
  std::ofstream(folder / "tickets" / "tickets.json")
      << R"([{"key": "ON-037|product", "summary": "Thin pages on 12 product pages"},)"
      << R"( {"key": "IN-001|shop", "summary": "Old shop pages"}])";
}

// The tables, the pages of one check in every format and the alert events,
// read from the crawl's database, print what the same rows of the engine
// host's whole crawl data print: the same rows, columns, order and summary
// line, with every filter and limit.
TEST_F(Zelto, ListingsPrintWhatTheEngineDataRowsPrint) {
  const std::string run = "list.test-1";
  store_listed(runs() / run);
  struct Gone {
    fs::path folder;
    ~Gone() {
      std::error_code ec;
      fs::remove_all(folder, ec);
    }
  } gone{runs() / run};
  const std::string bridge = std::string(ZELTO_ENGINE_DIR) + "/app/bridge";
  Ran data = sh(quote(bridge) + " crawl-data " + run);
  ASSERT_EQ(data.status, 0) << data.err;
  const Json whole = loads(data.out);
  Json crawls = Json::array();
  for (const Json& site : loads(sh(quote(bridge) + " sites").out)) {
    for (const Json& c : site["crawls"]) crawls.push_back(c);
  }
  const Json crawl = pick_crawl(crawls, run);
  ASSERT_FALSE(crawl.is_null());

  using Words = std::vector<std::string>;
  const std::vector<Words> cases = {
      {"pages"},
      {"pages", "--limit", "7"},
      {"pages", "--limit", "0"},
      {"pages", "--status", "4xx"},
      {"pages", "--status", "30X", "--limit", "3"},
      {"pages", "--status", "200", "--html", "--limit", "100"},
      {"pages", "--status", "(301|404)", "--limit", "5"},
      {"pages", "--html", "--limit", "3"},
      {"pages", "--search", "on sale", "--limit", "4"},
      {"pages", "--search", "PNG", "--status", "2xx"},
      {"pages", "--check", "ON-037"},
      {"pages", "--check", "ON-037", "--limit", "3"},
      {"pages", "--check", "ON-037", "--limit", "0"},
      {"pages", "--check", "ON-037", "--limit", "29"},
      {"pages", "--check", "ON-037", "--status", "4xx"},
      {"pages", "--check", "ON-037", "--status", ".*", "--limit", "0"},
      {"pages", "--check", "ON-037", "--html", "--limit", "0"},
      {"pages", "--check", "ON-037", "--search", "away"},
      {"pages", "--check", "ON-037", "--search", "fewer"},
      {"pages", "--check", "ON-037", "--format", "json"},
      {"pages", "--check", "ON-037", "--format", "csv"},
      {"pages", "--check", "ON-037", "--format", "csv", "--status", "404"},
      {"pages", "--check", "IN-001", "--format", "json", "--search", "sale"},
      {"tickets"},
      {"tickets", "--limit", "2"},
      {"tickets", "--open"},
      {"tickets", "--open", "--limit", "1"},
      {"tickets", "--search", "blog", "--limit", "1"},
      {"tickets", "--open", "--search", "shop"},
      {"alerts"},
      {"alerts", "--limit", "1"},
      {"alerts", "--search", "404", "--format", "json"},
      {"alerts", "--format", "csv"},
      {"alerts", "--format", "json", "--limit", "1"},
  };
  for (const Words& c : cases) {
    Words words = {c[0], run};
    words.insert(words.end(), c.begin() + 1, c.end());
    std::string line = "zelto";
    for (const std::string& w : words) line += " " + quote(w);
    const Args a = parse_command_line(words);
    const std::string what = a["what"].get<std::string>();
    std::ostringstream want;
    write_listing(what, select_rows(what, a, crawl, whole), a, want, 160);
    Ran r = sh(line);
    ASSERT_EQ(r.status, 0) << line << ": " << r.err;
    EXPECT_EQ(r.out, want.str()) << line;
    EXPECT_EQ(r.err, "") << line;
  }

  // The same rows in a file, and a check the crawl did not run.
  fs::path file = *root_ / "check.csv";
  Ran wrote = sh("zelto export " + run + " pages --check ON-037 --out " + quote(file.string()));
  ASSERT_EQ(wrote.status, 0) << wrote.err;
  EXPECT_EQ(read_text(file), sh("zelto pages " + run + " --check ON-037 --format csv").out);
  EXPECT_EQ(wrote.err.rfind("Wrote 29 pages of ", 0), 0u) << wrote.err;
  Ran none = sh("zelto pages " + run + " --check NO-1");
  EXPECT_EQ(none.status, 2) << "an id no check library knows is wrong usage";
  EXPECT_EQ(none.err, "zelto: no check NO-1 on this crawl; `zelto findings " + run +
                          " --checks` lists them\n");
}

TEST_F(Zelto, ExportAndSites) {
  fs::path file = *root_ / "findings.csv";
  std::ofstream(file) << "old text that must go";
  Ran wrote = sh("zelto export shop.test-1 findings --out " + quote(file.string()));
  EXPECT_EQ(wrote.status, 0) << wrote.err;
  EXPECT_EQ(wrote.err.rfind("Wrote 3 findings of Crawl of shop.test, ", 0), 0u) << wrote.err;
  EXPECT_TRUE(wrote.err.ends_with(" to " + file.string() + "\n")) << wrote.err;
  const std::string head = "check_id,type,url,evidence,severity\r\n";
  EXPECT_EQ(read_text(file).substr(0, head.size()), head);
  Ran missing = sh("zelto export nosuch findings --out " + quote(file.string()));
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(read_text(file).substr(0, head.size()), head);
  // The file's name says its format when none is asked for, and a format
  // its name contradicts is refused before anything is written.
  fs::path named_json = *root_ / "findings.json";
  Ran as_json = sh("zelto export shop.test-1 findings --out " + quote(named_json.string()));
  EXPECT_EQ(as_json.status, 0) << as_json.err;
  EXPECT_EQ(loads(read_text(named_json)).size(), 3u) << read_text(named_json);
  fs::path csv_asked = *root_ / "asked.json";
  Ran clash =
      sh("zelto export shop.test-1 findings --format csv --out " + quote(csv_asked.string()));
  EXPECT_EQ(clash.status, 2);
  EXPECT_NE(clash.err.find("argument --out: the file " + csv_asked.string() +
                           " is named .json but --format csv writes CSV: name the file .csv or "
                           "leave --format out"),
            std::string::npos)
      << clash.err;
  EXPECT_FALSE(fs::exists(csv_asked));
  Ran bad = sh("zelto export shop.test-1 pages --out /nonexistent/folder/x.csv");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err.rfind("zelto: the file /nonexistent/folder/x.csv cannot be written", 0), 0u)
      << bad.err;

  Ran sites = sh("zelto sites");
  EXPECT_EQ(sites.status, 0) << sites.err;
  EXPECT_EQ(sites.out.rfind("\nshop.test, 2 crawls\nCrawl ", 0), 0u) << sites.out;
  EXPECT_NE(sites.out.find("2,700 of 3,000"), std::string::npos) << sites.out;
  EXPECT_NE(sites.out.find("ledger, completeness n/a"), std::string::npos);
  Ran json = sh("zelto sites --json");
  EXPECT_EQ(loads(json.out)[0]["crawls"].size(), 2u);
  // A crawl the disk guard stopped says so, not a completeness.
  auto stop = [](const char* why) {
    sql::Db db(runs() / "shop.test-1" / "crawl.sqlite");
    db.execute("INSERT OR REPLACE INTO settings VALUES('stopped', ?)", {why});
    db.commit();
  };
  stop("the disk was nearly full");
  Ran stopped = sh("zelto sites");
  // A stop Resume goes on from names that one next step, not a second.
  stop("by the user after 30 fetched; Resume continues it");
  Ran resumable = sh("COLUMNS=400 zelto sites");
  stop("");
  // The grade column cuts the rest of the sentence at the table's width.
  EXPECT_NE(stopped.out.find("stopped early (the disk was nearly full), 0 URLs left unfetched"),
            std::string::npos)
      << stopped.out;
  EXPECT_NE(resumable.out.find("Resume in the Zelto app continues it), 0 URLs left unfetched"),
            std::string::npos)
      << resumable.out;
  EXPECT_EQ(resumable.out.find("crawl again to finish"), std::string::npos) << resumable.out;
}

// The hidden folder a killed install of a Zelto file left is named with
// what it holds; one an install still holds (locked) says it runs.
TEST_F(Zelto, SitesNamesTheFoldersOfInstallsOfZeltoFiles) {
  const fs::path left = runs() / ".incoming-shop.test-9";
  const fs::path running = runs() / ".incoming-shop.test-10";
  fs::create_directories(left / "part");
  fs::create_directories(running);
  std::ofstream(left / "part" / "crawl.sqlite") << std::string(3 << 20, 'x');
  const int held = ::open(running.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  Ran sites = sh("zelto sites");
  ::close(held);
  fs::remove_all(left);
  fs::remove_all(running);
  EXPECT_EQ(sites.status, 0) << sites.err;
  EXPECT_NE(sites.out.find("An install of a Zelto file did not finish and left 3.1 MB in " +
                           left.string() +
                           ": it is removed when the next Zelto file is installed, or delete that "
                           "folder yourself."),
            std::string::npos)
      << sites.out;
  EXPECT_NE(sites.out.find("A Zelto file is being installed: 0.0 MB unpacked so far in " +
                           running.string() + "."),
            std::string::npos)
      << sites.out;
  EXPECT_EQ(sites.out.find("incoming-shop.test-9,"), std::string::npos) << "no site of its own";
}

}  // namespace
// A file the terminal command writes is listed with the crawl's made files,
// as the window's exports are: one entry a place, the newest kept, and the
// Files card of the engine host lists it; a failed write lists nothing.
TEST_F(Zelto, ExportIsListedWithTheCrawlsMadeFiles) {
  const fs::path list = runs() / "shop.test-1" / "files.json";
  std::error_code ec;
  fs::remove(list, ec);
  const fs::path file = *root_ / "listed" / "flags.csv";
  fs::create_directories(file.parent_path());
  Ran refused = sh("zelto export shop.test-1 pages --out " +
                   quote((*root_ / "no-folder" / "x.csv").string()));
  ASSERT_EQ(refused.status, 1);
  EXPECT_FALSE(fs::exists(list)) << "nothing was made, so nothing is listed";

  for (const char* table : {"findings", "pages"}) {
    Ran wrote =
        sh("zelto export shop.test-1 " + std::string(table) + " --out " + quote(file.string()));
    ASSERT_EQ(wrote.status, 0) << wrote.err;
  }
  Json entries = loads(read_text(list));
  ASSERT_EQ(entries.size(), 1u) << "the same file made again is one entry: " << entries.dump();
  EXPECT_EQ(entries[0]["where"], "here");
  EXPECT_EQ(entries[0]["path"], file.string());
  EXPECT_EQ(entries[0]["kind"], "export:pages") << "the newest export of the place is kept";

  // A relative --out is listed by its full path.
  Ran here = sh("cd " + quote(file.parent_path().string()) +
                " && zelto export shop.test-1 tickets --out tickets.csv");
  ASSERT_EQ(here.status, 0) << here.err;
  entries = loads(read_text(list));
  ASSERT_EQ(entries.size(), 2u) << entries.dump();
  EXPECT_EQ(entries[1]["path"], (file.parent_path() / "tickets.csv").string());

  const std::string bridge = std::string(ZELTO_ENGINE_DIR) + "/app/bridge";
  Ran files = sh(quote(bridge) + " files get shop.test");
  ASSERT_EQ(files.status, 0) << files.err;
  const Json listed = loads(files.out);
  std::set<std::string> paths;
  for (const Json& f : listed["files"]) paths.insert(f.value("path", ""));
  EXPECT_TRUE(paths.count(file.string())) << files.out;
  EXPECT_TRUE(paths.count((file.parent_path() / "tickets.csv").string())) << files.out;
}

// A graded import shows its grade's verdicts in `zelto sites`, as the
// grading stored them in its settings; one not graded says so.
TEST_F(Zelto, AGradedImportShowsItsGrade) {
  store("import.test-1", "http://import.test/", 1600000000, 3, false);
  store("import.test-2", "http://import.test/", 1600100000, 3, false);
  for (const char* run : {"import.test-1", "import.test-2"}) {
    sql::Db db(runs() / run / "crawl.sqlite");
    db.execute("INSERT OR REPLACE INTO settings VALUES('mode', 'import')");
    db.commit();
  }
  {
    sql::Db db(runs() / "import.test-2" / "crawl.sqlite");
    db.execute("INSERT OR REPLACE INTO settings VALUES('grade', ?)",
               {R"(["complete: 96% of the sitemap's pages", "fresh: 2 of 25 pages changed"])"});
    db.commit();
  }
  Ran sites = sh("COLUMNS=250 zelto sites");
  std::error_code ec;
  fs::remove_all(runs() / "import.test-1", ec);
  fs::remove_all(runs() / "import.test-2", ec);
  ASSERT_EQ(sites.status, 0) << sites.err;
  EXPECT_NE(sites.out.find("complete: 96% of the sitemap's pages; fresh: 2 of 25 pages changed"),
            std::string::npos)
      << sites.out;
  const auto older = sites.out.find("import.test-1 ");
  ASSERT_NE(older, std::string::npos) << sites.out;
  EXPECT_NE(sites.out.substr(older, sites.out.find('\n', older) - older).find("not graded"),
            std::string::npos)
      << sites.out;
}

// Reports kept for a site (through the engine host's word the window's
// import uses) reach each later `zelto crawl` of it: the summary says per
// source what the files brought, and --json holds it in the steps' sources.
TEST_F(Zelto, KeptFilesReachEveryLaterCrawlAndItsSummary) {
  testkit::FixtureServer site;
  site.answer("/", testkit::Answer::html("<title>Home</title><a href='/a'>a</a>"));
  site.answer("/a", testkit::Answer::html("<title>A</title><a href='/'>home</a>"));
  const fs::path runs = *root_ / "kept-runs", data = *root_ / "kept-data",
                 home = *root_ / "kept-home";
  for (const fs::path& f : {runs, data, home}) fs::create_directories(f);
  // Lighthouse's Chrome gets the scratch home too.
  std::string env = "ZELTO_RUNS=" + quote(runs.string()) + " ZELTO_DATA=" + quote(data.string()) +
                    " HOME=" + quote(home.string());
  for (const char* xdg : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
    env += std::string(" ") + xdg + "=" + quote((home / xdg).string());
  env += " ";
  const std::string crawl = "zelto crawl --no-lighthouse " + quote(site.url("/"));
  Ran first = sh(env + crawl + " --json");
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string run = loads(first.out)["run"].get<std::string>();
  std::ofstream(*root_ / "ga4-landing.csv") << "Landing page,Sessions\n/,30\n/a,12\n";
  std::ofstream(*root_ / "bing-ai.csv") << "Grounding query,Citations\nshoes,3\nboots,1\n";
  const std::string bridge = std::string(ZELTO_ENGINE_DIR) + "/app/bridge";
  const std::pair<std::string, std::string> files[] = {
      {"ga4-landing.csv", ", \"traffic\": \"organic\""}, {"bing-ai.csv", ""}};
  for (const auto& [file, traffic] : files) {
    Ran kept = sh(env + quote(bridge) + " dataimport add " + quote((*root_ / file).string()) +
                  " <<< " + quote("{\"run\": \"" + run + "\"" + traffic + "}"));
    ASSERT_EQ(kept.status, 0) << kept.err;
    ASSERT_NE(kept.out.find("\"ok\": true"), std::string::npos) << kept.out;
  }
  const std::string ga4 = "imported from ga4-landing.csv: 2 organic landing pages";
  const std::string bing = "imported from bing-ai.csv: 2 AI Performance grounding queries";
  for (int later = 1; later <= 2; ++later) {
    Ran said = sh(env + crawl);
    ASSERT_EQ(said.status, 0) << said.err;
    EXPECT_NE(said.out.find("\nFrom a kept file, Google Analytics 4: " + ga4 + "\n"),
              std::string::npos)
        << said.out;
    EXPECT_NE(said.out.find("\nFrom a kept file, Bing Webmaster Tools: " + bing + "\n"),
              std::string::npos)
        << said.out;
    EXPECT_EQ(said.out.find("failed"), std::string::npos) << said.out;
  }
  Ran json = sh(env + crawl + " --json");
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(loads(json.out)["steps"]["sources"]["ga4"], ga4) << json.out;
}

}  // namespace zelto::cli

namespace zelto::cli {
namespace {

// Whether the process `pid` waits to write into a full pipe.
bool writing_into_full_pipe(pid_t pid) {
  std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
  std::string where;
  std::getline(wchan, where);
  return where.find("pipe_write") != std::string::npos;
}

// A Ctrl+C once the crawl's job has ended, while the command writes its
// summary (its standard output a full pipe, so the write waits), stops
// nothing: the crawl ended whole, and the summary is written once the pipe
// is read. Before, the command died by the signal, with no summary.
TEST(ZeltoCtrlC, AfterTheJobEndedTheSummaryIsStillWritten) {
  testkit::FixtureServer site;
  site.answer("/", testkit::Answer::html("<title>Home</title><a href='/a'>a</a>"));
  site.answer("/a", testkit::Answer::html("<title>A</title><a href='/'>home</a>"));
  const fs::path root = testkit::scratch_folder("zelto-cli", "ctrl-c");
  for (const char* f : {"runs", "data", "home"}) fs::create_directories(root / f);
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  // The pipe filled before the command starts: its first write waits.
  ::fcntl(out[1], F_SETFL, O_NONBLOCK);
  const std::string block(4096, 'x');
  while (::write(out[1], block.data(), block.size()) > 0) {
  }
  ::fcntl(out[1], F_SETFL, 0);
  const std::string zelto = std::string(ZELTO_ENGINE_DIR) + "/../bin/zelto";
  const std::string url = site.url("/"), err = (root / "err.txt").string();
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(out[1], 1);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(e, 2);
    ::close(out[0]);
    ::setenv("ZELTO_RUNS", (root / "runs").c_str(), 1);
    ::setenv("ZELTO_DATA", (root / "data").c_str(), 1);
    ::setenv("HOME", (root / "home").c_str(), 1);
    // The rendering's Chrome gets the scratch home too.
    for (const char* xdg : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                            "XDG_RUNTIME_DIR"})
      ::setenv(xdg, (root / "home" / xdg).c_str(), 1);
    ::execl(zelto.c_str(), zelto.c_str(), "crawl", "--no-lighthouse", url.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  // The job ends, then the command waits on its summary's write.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(240);
  bool waiting = false;
  while (!waiting && std::chrono::steady_clock::now() < give_up) {
    waiting = writing_into_full_pipe(pid);
    if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(waiting) << read_text(err);
  ::kill(pid, SIGINT);
  std::string said;
  char buf[65536];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) said.append(buf, n);
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n"
                                 << read_text(err);
  EXPECT_EQ(WEXITSTATUS(status), 0) << read_text(err);
  EXPECT_NE(said.find("Done in "), std::string::npos) << read_text(err);
}

}  // namespace
}  // namespace zelto::cli
