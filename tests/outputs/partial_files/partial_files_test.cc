// The client files of a crawl that does not stand for its whole site: real
// crawls of a loopback shop through the engine host, cut short in each way
// a user meets (the URL limit, the depth limit, a kill -9 while fetching),
// a sample and an import, then the report (HTML), the All flags workbook
// (read back with openpyxl) and the run pack made of each, as a user makes
// them. Each file says on its first
// page that the crawl is partial and why; a crawl killed before its checks
// says they did not run and counts no flags.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "core/json.h"
#include "core/numbers.h"
#include "core/sqlite.h"
#include "demo_crawl.h"
#include "fixture_server.h"
#include "killed_writer.h"
#include "scratch_folder.h"
#include "workbook_io.h"

namespace zelto {
namespace {

namespace fs = std::filesystem;
using testkit::shell_quote;

const fs::path kEngine = ZELTO_ENGINE_DIR;

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class PartialFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    home = testkit::scratch_folder("zelto-partial", "files");
    server.serve_folder(std::string(ZELTO_TEST_DATA) + "/site");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(home, ec);
  }

  std::string env() const {
    return "env ZELTO_LIGHTHOUSE=off " + testkit::engine_env(kEngine, server.port(), home);
  }

  // A crawl of the shop with the host's crawl word and extra options.
  fs::path crawl(const std::string& options) {
    fs::create_directories(home / "runs");
    fs::create_directories(home / "data");
    testkit::DemoCrawl c = testkit::run_command(env() + " crawl " + shell_quote(server.url("/")) +
                                                " --rps 50 " + options + " 2>&1");
    auto at = c.output.find("@RUN ");
    if (at == std::string::npos) ADD_FAILURE() << "the crawl named no run folder:\n" << c.output;
    return home / "runs" / c.output.substr(at + 5, c.output.find('\n', at) - at - 5);
  }

  // The report's HTML document of run.
  std::string report(const fs::path& run) {
    fs::path out = home / "out";
    fs::create_directories(out);
    testkit::DemoCrawl r =
        testkit::run_command(env() + " -m zelto_report " + shell_quote(run.string()) +
                             " --html --out " + shell_quote(out.string()) + " 2>&1");
    EXPECT_EQ(r.status, 0) << r.output;
    Json line = Json::parse(r.output.substr(r.output.rfind('{')), nullptr, false);
    last_issues = line.is_object() ? line.value("issues", Json("missing")) : Json("missing");
    return read_text(line.is_object() ? line.value("path", std::string()) : std::string());
  }

  // openpyxl's view of run's All flags workbook.
  Json workbook(const fs::path& run) {
    fs::path out = home / "wb";
    fs::create_directories(out);
    xlsx::testing::Ran r =
        xlsx::testing::xlsx(shell_quote(run.string()) + " --out " + shell_quote(out.string()), out,
                            "HOME=" + shell_quote(home.string()));
    EXPECT_EQ(r.status, 0) << r.err;
    Json line = Json::parse(r.out, nullptr, false);
    return xlsx::testing::read_back(line.value("file", std::string()));
  }

  // The run pack's record of run (its readable copy).
  Json pack(const fs::path& run) {
    fs::path out = home / "pack";
    fs::remove_all(out);
    testkit::DemoCrawl r =
        testkit::run_command(env() + " -m zelto_pack " + shell_quote(run.string()) +
                             " --plain --out " + shell_quote(out.string()) + " 2>&1");
    EXPECT_EQ(r.status, 0) << r.output;
    testkit::DemoCrawl plain =
        testkit::run_command("gzip -dc " + shell_quote((out / "pack.json.gz").string()));
    return Json::parse(plain.output, nullptr, false);
  }

  // run's entry in the run list.
  Json entry(const fs::path& run) {
    const std::string out = testkit::run_command(env() + " sites 2>/dev/null").output;
    const Json sites = Json::parse(out, nullptr, false);
    for (const Json& s : sites.is_array() ? sites : Json::array())
      for (const Json& c : s["crawls"])
        if (c.value("run", std::string()) == run.filename().string()) return c;
    ADD_FAILURE() << "the run list holds no crawl " << run << ":\n" << out;
    return Json::object();
  }

  // An import of another crawler's export of a tea shop: its run folder.
  fs::path import_export() {
    fs::create_directories(home / "runs");
    fs::create_directories(home / "data");
    const fs::path file = home / "crawled_pages.csv";
    std::ofstream(file) << "Page URL,Page Title,Description,HTTP Status Code,Crawl Depth\n"
                           "https://tea.example/,Harbor Tea Co.,Loose-leaf tea.,200,0\n"
                           "https://tea.example/about,About Us,Who blends the tea.,200,1\n"
                           "https://tea.example/contact,Contact,,200,1\n";
    testkit::DemoCrawl c = testkit::run_command(env() + " import semrush " +
                                                shell_quote(file.string()) + " --no-grade 2>&1");
    EXPECT_EQ(c.status, 0) << c.output;
    const auto at = c.output.rfind("RESULT ");
    Json result = at == std::string::npos
                      ? Json()
                      : Json::parse(c.output.substr(at + 7, c.output.find('\n', at) - at - 7),
                                    nullptr, false);
    if (!result.is_object()) ADD_FAILURE() << "the import named no run folder:\n" << c.output;
    return home / "runs" / (result.is_object() ? result.value("run", std::string()) : "");
  }

  fs::path home;
  testkit::FixtureServer server;
  Json last_issues;
};

// The cover: everything before the Summary section.
std::string cover_of(const std::string& doc) {
  return doc.substr(0, doc.find("<section>"));
}

std::string first_cell(const Json& wb, std::size_t row) {
  const Json& rows = wb["tabs"]["Summary"]["rows"];
  if (row >= rows.size() || !rows[row][0].is_string()) return "";
  return rows[row][0].get<std::string>();
}

// A crawl its URL limit ended, and one its depth limit kept to the home
// page's links: each file's first page says so in the words every reader
// gives, and their checks ran, so their flags are counted.
TEST_F(PartialFiles, ALimitedCrawlSaysSoOnTheFirstPageOfEachFile) {
  struct Case {
    const char* options;
    const char* words;
  } cases[] = {
      {"--max 3", "reached its URL limit of 3 pages, with "},
      {"--max 0 --max-depth 1", "was limited to pages within 1 link of its start address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    fs::path run = crawl(c.options);
    const std::string cover = cover_of(report(run));
    EXPECT_NE(cover.find("<b>Partial crawl.</b> This crawl " + std::string(c.words)),
              std::string::npos)
        << cover;
    EXPECT_EQ(cover.find("Checks not run"), std::string::npos);
    EXPECT_TRUE(last_issues.is_number()) << last_issues;
    const Json wb = workbook(run);
    EXPECT_EQ(first_cell(wb, 0).rfind("Partial crawl: this crawl " + std::string(c.words), 0), 0u)
        << first_cell(wb, 0);
    EXPECT_EQ(first_cell(wb, 1), "Category") << "the table's head comes below the note";
    const Json record = pack(run);
    EXPECT_EQ(record["partial"]["said"].get<std::string>().rfind(c.words, 0), 0u)
        << record["partial"];
    EXPECT_EQ(record["partial"]["checks"], "ran");
  }
}

// A URL whose connection was dropped is failed, not fetched: the report's
// cover counts it among the crawl's URLs as the run list and the workbook
// do.
TEST_F(PartialFiles, TheCoverCountsAFailedURLAsTheWorkbookDoes) {
  server.answer("/white/", testkit::Answer::dropped(testkit::Drop::Reset));
  fs::path run = crawl("--max 0 --max-depth 1");
  {
    sql::Db db(run / "crawl.sqlite", {.read_only = true, .create = false});
    ASSERT_GT(db.scalar("SELECT count(*) FROM urls WHERE state='failed'").as_int(), 0);
  }
  const std::string urls = std::to_string(entry(run).value("urls", 0));
  const std::string cover = cover_of(report(run));
  EXPECT_NE(cover.find(": its numbers cover the " + urls + " URLs fetched, not the full site."),
            std::string::npos)
      << urls << " URLs in the run list: " << cover;
  const Json wb = workbook(run);
  EXPECT_NE(first_cell(wb, 0).find("Its figures cover the " + urls + " URLs it fetched"),
            std::string::npos)
      << first_cell(wb, 0);
}

// A sample, and an import of another crawler's export: each holds part of
// its site whatever its end, and each file says so on its first page; the
// checks ran on what it holds, so its flags are counted.
TEST_F(PartialFiles, ASampleAndAnImportSayTheyHoldPartOfTheSite) {
  struct Case {
    const char* name;
    const char* words;
    const char* html;  // the words as the report's HTML writes them
  } cases[] = {
      {"sample", "covers only part of the site", "covers only part of the site"},
      {"import", "is an import of another crawler's export, with ",
       "is an import of another crawler&#x27;s export, with "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path run =
        std::string(c.name) == "sample" ? crawl("--max 0 --sample 1") : import_export();
    const std::string cover = cover_of(report(run));
    EXPECT_NE(cover.find("<b>Partial crawl.</b> This crawl " + std::string(c.html)),
              std::string::npos)
        << cover;
    EXPECT_EQ(cover.find("Checks not run"), std::string::npos) << cover;
    EXPECT_TRUE(last_issues.is_number()) << last_issues;
    const Json wb = workbook(run);
    EXPECT_EQ(first_cell(wb, 0).rfind("Partial crawl: this crawl " + std::string(c.words), 0), 0u)
        << first_cell(wb, 0);
    EXPECT_EQ(first_cell(wb, 1), "Category");
    const Json record = pack(run);
    EXPECT_EQ(record["partial"]["said"].get<std::string>().rfind(c.words, 0), 0u)
        << record["partial"];
    EXPECT_EQ(record["partial"]["checks"], "ran") << record["partial"];
    // An import's URLs were imported: Zelto fetched none of them, and its
    // label calls it no crawl.
    const bool imported = std::string(c.name) == "import";
    const std::string verb = imported ? "imported" : "fetched";
    EXPECT_NE(cover.find(" URLs " + verb + ", not the full site."), std::string::npos) << cover;
    EXPECT_NE(first_cell(wb, 0).find(" URLs " + std::string(imported ? "" : "it ") + verb +
                                     ", not the full site."),
              std::string::npos)
        << first_cell(wb, 0);
    const std::string label = entry(run).value("label", std::string());
    EXPECT_EQ(label.rfind(imported ? "Import of tea.example, " : "Crawl of ", 0), 0u) << label;
  }
}

// The URLs of run's queue table that a condition picks.
std::set<std::string> urls_where(const fs::path& run, const std::string& where) {
  sql::Db db(run / "crawl.sqlite", {.read_only = true, .create = false});
  std::set<std::string> out;
  for (const sql::Row& r : db.query("SELECT url FROM urls WHERE " + where))
    out.insert(r[0].as_text());
  return out;
}

// A crawl its depth limit kept to the home page's links keeps what the
// limit left out, as a URL limit keeps its queue: each URL the pages it
// fetched lead to, one link deeper than the limit, is in its store skipped
// "depth" and never fetched, each of them a URL the whole crawl of the
// site fetches; the files count them.
TEST_F(PartialFiles, ADepthLimitedCrawlKeepsTheURLsItLeftOut) {
  const fs::path whole = crawl("--max 0");
  const fs::path deep = crawl("--max 0 --max-depth 1");
  const std::set<std::string> site = urls_where(whole, "state IN ('fetched','failed')");
  const std::set<std::string> fetched = urls_where(deep, "state IN ('fetched','failed')");
  const std::set<std::string> left = urls_where(deep, "state='skipped' AND reason='depth'");
  ASSERT_FALSE(left.empty()) << "the URLs the depth limit left out are kept";
  // What the limit left out: the URLs the pages at the limit link or load
  // that the whole crawl fetched and this one did not.
  std::set<std::string> beyond;
  for (const std::string& u :
       urls_where(deep,
                  "url IN (SELECT l.dst FROM links l JOIN urls p ON p.url = l.src WHERE p.depth = "
                  "1 AND coalesce(l.rel, '') <> 'nofollow' UNION SELECT r.url FROM resources r "
                  "JOIN urls p ON p.url = r.page WHERE "
                  "p.depth = 1)"))
    if (site.contains(u) && !fetched.contains(u)) beyond.insert(u);
  for (const std::string& u : left) {
    EXPECT_TRUE(site.contains(u)) << u << " is a URL of the site";
    EXPECT_FALSE(fetched.contains(u)) << u;
  }
  EXPECT_EQ(left, beyond);
  sql::Db db(deep / "crawl.sqlite", {.read_only = true, .create = false});
  EXPECT_EQ(db.scalar("SELECT min(depth) FROM urls WHERE reason='depth'").as_int(), 2);

  const std::string words = "was limited to pages within 1 link of its start address, with " +
                            format_thousands(static_cast<long long>(left.size())) +
                            " URLs deeper than that never fetched";
  const std::string cover = cover_of(report(deep));
  EXPECT_NE(cover.find("<b>Partial crawl.</b> This crawl " + words), std::string::npos) << cover;
  EXPECT_EQ(first_cell(workbook(deep), 0).rfind("Partial crawl: this crawl " + words, 0), 0u);

  // A resume without the limit fetches what it kept out, and the crawl is whole.
  testkit::DemoCrawl resumed =
      testkit::run_command(env() + " resume " + shell_quote(deep.filename().string()) +
                           " --changes=" + shell_quote(R"({"max_depth": 0})") + " 2>&1");
  ASSERT_EQ(resumed.status, 0) << resumed.output;
  const std::set<std::string> now = urls_where(deep, "state IN ('fetched','failed')");
  for (const std::string& u : left)
    EXPECT_TRUE(now.contains(u)) << u << " is fetched by the resume";
  EXPECT_TRUE(urls_where(deep, "reason='depth'").empty());
  sql::Db after(deep / "crawl.sqlite", {.read_only = true, .create = false});
  EXPECT_FALSE(after.query_one("SELECT 1 FROM settings WHERE key='deeper'").has_value());
  EXPECT_EQ(report(deep).find("Partial crawl"), std::string::npos);
}

// A crawl that ran to its end says nothing of a partial crawl.
TEST_F(PartialFiles, AWholeCrawlCarriesNoNote) {
  fs::path run = crawl("--max 0");
  EXPECT_EQ(report(run).find("Partial crawl"), std::string::npos);
  EXPECT_EQ(first_cell(workbook(run), 0), "Category");
  EXPECT_FALSE(pack(run).contains("partial"));
}

// kill -9 of the crawl while it fetches: its report and workbook say on
// their first page that the crawl did not end and that its checks did not
// run, and count no flags (no "0 of N URLs carry a flag", no "issues": 0).
TEST_F(PartialFiles, AKilledCrawlSaysItsChecksDidNotRun) {
  testkit::Answer slow = testkit::Answer::html("<title>Slow</title><p>slow</p>");
  slow.delay = 120;
  server.answer("/oolong/two.html", slow);
  server.answer("/white/two.html", slow);
  fs::create_directories(home / "runs");
  fs::create_directories(home / "data");
  const fs::path pid_file = home / "crawl.pid";
  // The crawl leads a process group of its own, named once it leads it.
  const std::string crawl_cmd = "echo $$ >" + shell_quote(pid_file.string()) + "; exec " + env() +
                                " crawl " + shell_quote(server.url("/")) + " --rps 50 --max 0";
  const std::string cmd = "setsid sh -c " + shell_quote(crawl_cmd) + " >" +
                          shell_quote((home / "crawl.out").string()) + " 2>&1 &";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  while (read_text(pid_file).empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const pid_t pid = std::stoi(read_text(pid_file));
  // The crawl is killed once it waits on a slow page: in the middle of its fetching.
  auto asked_slow = [&] {
    for (const auto& r : server.requests())
      if (r.path() == "/oolong/two.html" || r.path() == "/white/two.html") return true;
    return false;
  };
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (std::chrono::steady_clock::now() < give_up && ::kill(-pid, 0) == 0 && !asked_slow())
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(::kill(-pid, SIGKILL), 0) << read_text(home / "crawl.out");
  while (::kill(-pid, 0) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  fs::path run;  // the run folder, beside the site's lock file
  for (const auto& e : fs::directory_iterator(home / "runs"))
    if (e.is_directory() && !e.path().filename().string().starts_with(".")) run = e.path();
  ASSERT_FALSE(run.empty());

  const std::string doc = report(run);
  const std::string cover = cover_of(doc);
  EXPECT_NE(cover.find("<b>Partial crawl.</b> This crawl did not end"), std::string::npos) << cover;
  EXPECT_NE(cover.find("<b>Checks not run.</b>"), std::string::npos) << cover;
  EXPECT_EQ(doc.find("carry at least one flag"), std::string::npos);
  EXPECT_EQ(doc.find("Must Fix checks (with a Must Fix flag)"), std::string::npos);
  EXPECT_NE(doc.find("so it has no flags to list"), std::string::npos);
  EXPECT_TRUE(last_issues.is_null()) << last_issues;

  const Json wb = workbook(run);
  EXPECT_EQ(first_cell(wb, 0).rfind("Partial crawl: this crawl did not end.", 0), 0u)
      << first_cell(wb, 0);
  EXPECT_EQ(first_cell(wb, 1).rfind("Checks not run: ", 0), 0u) << first_cell(wb, 1);
  EXPECT_EQ(first_cell(wb, 2), "Category");
  EXPECT_EQ(dumps(wb["tabs"]["Summary"]).find("checks for this crawl ran"), std::string::npos);
  const Json record = pack(run);
  EXPECT_EQ(record["partial"]["said"], "did not end") << record["partial"];
  EXPECT_EQ(record["partial"]["checks"], "not run") << record["partial"];

  // The terminal command: no Flags 0 in the list of sites, and the empty
  // ticket list says why it is empty.
  const std::string zelto = "env -u COLUMNS ZELTO_RUNS=" + shell_quote((home / "runs").string()) +
                            " ZELTO_DATA=" + shell_quote((home / "data").string()) + " " +
                            shell_quote((kEngine / ".." / "bin" / "zelto").string());
  const std::string sites = testkit::run_command(zelto + " sites 2>&1").output;
  EXPECT_NE(sites.find("not run"), std::string::npos) << sites;
  const std::string name = run.filename().string();
  const std::string tickets = testkit::run_command(zelto + " tickets " + name + " 2>&1").output;
  EXPECT_NE(tickets.find("No tickets were built for this crawl: it did not end. "),
            std::string::npos)
      << tickets;
}

// kill -9 of the crawl while its Tickets step builds them (its table made,
// no ticket written yet): `zelto tickets` says no tickets were built and
// why, never "0 tickets" alone.
TEST_F(PartialFiles, ACrawlKilledInItsTicketsStepSaysNoneWereBuilt) {
  // A site of a few hundred pages, whose tickets take a while to build.
  testkit::FixtureServer big;
  std::string home_links;
  for (int i = 0; i < 400; ++i) {
    std::string body = "<!doctype html><html lang=en><head><title>Page " + std::to_string(i) +
                       "</title></head><body><h1>Page " + std::to_string(i) + "</h1><p>";
    for (int k = 1; k <= 8; ++k)
      body += "<a href=\"/p/" + std::to_string((i * 7 + k) % 400) + "\">more</a> ";
    body += "</p><img src=\"/missing.png\"></body></html>";
    big.answer("/p/" + std::to_string(i), testkit::Answer::html(body));
    home_links += "<a href=\"/p/" + std::to_string(i) + "\">" + std::to_string(i) + "</a> ";
  }
  big.answer("/", testkit::Answer::html("<!doctype html><title>Home</title>" + home_links));
  big.answer("/robots.txt", testkit::Answer::with_status(404));
  fs::create_directories(home / "runs");
  fs::create_directories(home / "data");
  const fs::path pid_file = home / "crawl.pid";
  const std::string crawl_cmd = "echo $$ >" + shell_quote(pid_file.string()) +
                                "; exec env ZELTO_LIGHTHOUSE=off " +
                                testkit::engine_env(kEngine, big.port(), home) + " crawl " +
                                shell_quote(big.url("/")) + " --rps 100 --max 0";
  FILE* job = popen(("setsid sh -c " + shell_quote(crawl_cmd) + " 2>&1").c_str(), "r");
  ASSERT_NE(job, nullptr);
  std::string run, said;
  bool killed = false, ended_first = false;
  char buf[65536];
  while (std::fgets(buf, sizeof buf, job)) {
    const std::string line(buf);
    said += line;
    if (line.starts_with("@RUN ")) run = line.substr(5, line.find('\n') - 5);
    if (!line.starts_with("STEP ") || line.find(" Tickets") == std::string::npos) continue;
    // The build makes its table first, then writes its tickets in one
    // transaction: the kill comes once the table is there.
    const fs::path db_file = home / "runs" / run / "crawl.sqlite";
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool made = false;
    while (!made && std::chrono::steady_clock::now() < give_up) {
      sql::Db db(db_file, {.read_only = true, .create = false});
      made = db.has_table("tickets");
    }
    const pid_t pid = std::stoi(read_text(pid_file));
    killed = made && ::kill(-pid, SIGKILL) == 0;
    // On a busy computer this reader may come to the step's line after the
    // crawl has ended: its group is gone.
    ended_first = made && !killed && errno == ESRCH;
    break;
  }
  while (std::fgets(buf, sizeof buf, job)) said += buf;
  pclose(job);
  if (ended_first || fs::exists(home / "runs" / run / "tickets" / "t8.json"))
    GTEST_SKIP() << "the ticket build ended before the kill reached it";
  ASSERT_TRUE(killed) << said;

  const std::string zelto = "env -u COLUMNS ZELTO_RUNS=" + shell_quote((home / "runs").string()) +
                            " ZELTO_DATA=" + shell_quote((home / "data").string()) + " " +
                            shell_quote((kEngine / ".." / "bin" / "zelto").string());
  const std::string tickets = testkit::run_command(zelto + " tickets " + run + " 2>&1").output;
  // On a busy computer the build's one transaction may be in before the
  // kill: then the tickets are whole, and the list says what they cover.
  sql::Db db(home / "runs" / run / "crawl.sqlite", {.read_only = true, .create = false});
  const bool committed = db.scalar("SELECT COUNT(*) FROM tickets").as_int() > 0;
  EXPECT_NE(tickets.find(committed ? "This crawl did not end; its tickets cover what it holds."
                                   : "No tickets were built for this crawl: it did not end. "),
            std::string::npos)
      << tickets;
}

// How a crawl of the table below is ended.
enum class Stop {
  None,       // it ends by itself
  TermAsked,  // a stop (TERM to the job's group) once the slow page is asked for
  KillZelto,  // `zelto crawl`, kill -9 of the command once the slow page is asked for
  TermInLog,  // a stop once the server log step begins
  KillInLog,  // `zelto crawl`, kill -9 of the command once the server log step begins
};

enum class Start { Shop, Robots, Nothing };

struct StopCase {
  const char* name;
  Start start;
  const char* options;
  Stop stop;
  const char* slow;  // the page that answers slowly, the stop sent while it is asked
};

// clang-format off
const StopCase kStops[] = {
    {"the window's stop while fetching", Start::Shop, "", Stop::TermAsked, "/oolong/two.html"},
    {"stop before the first answer", Start::Shop, "", Stop::TermAsked, "/"},
    {"robots.txt refusal", Start::Robots, "", Stop::None, ""},
    {"nothing answers", Start::Nothing, "", Stop::None, ""},
    {"kill -9 of zelto", Start::Shop, "", Stop::KillZelto, "/oolong/two.html"},
    {"stop in the log step", Start::Shop, "", Stop::TermInLog, ""},
    {"kill -9 of zelto in the log step", Start::Shop, "", Stop::KillInLog, ""},
    {"URL limit, then a stop in the log step", Start::Shop, "--max 3", Stop::TermInLog, ""},
    // Whatever it fetched, a depth limit left deeper URLs out: no whole pages.
    {"depth limit, then a stop in the log step", Start::Shop, "--max-depth 1", Stop::TermInLog, ""},
};
// clang-format on

// Every other way a crawl ends short of its site: each file says on its
// first page that the crawl is partial, in the run list's words; where its
// checks never ran it says so and counts no flags ("Checks not run", no
// "0 issues", no "0 of N URLs carry…"); one that fetched nothing presents
// no flags.
TEST_F(PartialFiles, EveryStopSaysOnTheFirstPageOfEachFileWhatTheCrawlHolds) {
  testkit::FixtureServer shut;
  testkit::Answer refusal = testkit::Answer::with_status(200, "User-agent: *\nDisallow: /\n");
  refusal.content_type = "text/plain";
  shut.answer("/robots.txt", refusal);
  shut.answer("/", testkit::Answer::html("<title>Shut</title><a href='/a'>a</a>"));
  fs::create_directories(home / "runs");
  fs::create_directories(home / "data");
  // A server log long enough that a stop sent as its step begins lands
  // while it is read.
  const fs::path log = home / "access.log";
  {
    std::ofstream out(log);
    for (int i = 0; i < 1000000; ++i)
      out << "66.249.66." << (i % 250) << " - - [30/Dec/2026:10:" << (10 + i % 50) << ":"
          << (10 + i % 49) << " +0000] \"GET /green/one.html HTTP/1.1\" 200 5 \"-\" "
          << "\"Googlebot/2.1\"\n";
  }
  // The engine's environment without the host's path, for `zelto`.
  const std::string vars = env().substr(0, env().rfind(" '"));
  const std::string zelto = shell_quote((kEngine / ".." / "bin" / "zelto").string());

  for (const StopCase& c : kStops) {
    SCOPED_TRACE(c.name);
    const std::string start = c.start == Start::Robots    ? shut.url("/")
                              : c.start == Start::Nothing ? "http://127.0.0.1:1/"
                                                          : server.url("/");
    testkit::Answer slow = testkit::Answer::html("<title>Slow</title><p>slow</p>");
    slow.delay = 20;
    if (*c.slow) server.answer(c.slow, slow);
    server.clear_requests();
    std::set<std::string> before;
    for (const auto& e : fs::directory_iterator(home / "runs")) before.insert(e.path().string());

    const fs::path pid_file = home / "crawl.pid", said = home / "crawl.out";
    fs::remove(pid_file);
    const bool by_zelto = c.stop == Stop::KillZelto || c.stop == Stop::KillInLog;
    const bool log_step = c.stop == Stop::TermInLog || c.stop == Stop::KillInLog;
    std::string crawl_cmd =
        by_zelto ? "env -u COLUMNS " + vars.substr(4) + " " + zelto + " crawl " + shell_quote(start)
                 : env() + " crawl " + shell_quote(start) + " --rps 50 " + c.options;
    if (log_step)
      crawl_cmd += std::string(by_zelto ? " --" : "") + " --log " + shell_quote(log.string());
    // The crawl leads a process group of its own, named once it leads it.
    const std::string cmd =
        "setsid sh -c " +
        shell_quote("echo $$ >" + shell_quote(pid_file.string()) + "; exec " + crawl_cmd) + " >" +
        shell_quote(said.string()) + " 2>&1 &";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    while (read_text(pid_file).empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const pid_t pid = std::stoi(read_text(pid_file));
    auto running = [&] { return ::kill(-pid, 0) == 0; };
    auto asked = [&] {
      for (const auto& r : server.requests())
        if (r.path() == c.slow) return true;
      return false;
    };
    auto in_log = [&] {
      // The job records each step it begins in its run folder.
      for (const auto& e : fs::directory_iterator(home / "runs"))
        if (!before.contains(e.path().string()) &&
            read_text(e.path() / "phase.json").find("Reading the server log") != std::string::npos)
          return true;
      const std::string out = read_text(said);
      for (std::size_t at = out.find("STEP "); at != std::string::npos;
           at = out.find("\nSTEP ", at + 1))
        if (out.substr(at, out.find('\n', at + 1) - at).find("Reading the server log") !=
            std::string::npos)
          return true;
      return false;
    };
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    while (c.stop != Stop::None && running() && std::chrono::steady_clock::now() < give_up &&
           !(log_step ? in_log() : asked()))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (by_zelto) {
      EXPECT_EQ(::kill(pid, SIGKILL), 0) << read_text(said);
    }
    if (c.stop == Stop::TermAsked || c.stop == Stop::TermInLog) {
      EXPECT_EQ(::kill(-pid, SIGTERM), 0) << read_text(said);
    }
    // The job of a killed command notices and ends by itself.
    while (running() && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (running()) ::kill(-pid, SIGKILL);
    // The slow page answers as the shop's file again.
    if (*c.slow) {
      const std::string file = std::string(c.slow) == "/" ? "index.html" : c.slow + 1;
      server.answer(c.slow,
                    testkit::Answer::html(read_text(fs::path(ZELTO_TEST_DATA) / "site" / file)));
    }
    fs::path run;
    for (const auto& e : fs::directory_iterator(home / "runs"))
      if (e.is_directory() && !e.path().filename().string().starts_with(".") &&
          !before.contains(e.path().string()))
        run = e.path();
    ASSERT_FALSE(run.empty()) << read_text(said);

    const Json e = entry(run);
    const std::string words = e.value("partial", std::string());
    ASSERT_FALSE(words.empty()) << e.dump();
    const bool checked = e.value("checks_ran", true) != false;
    const bool nothing = e.value("urls", Json(0)) == 0;

    const std::string doc = report(run);
    const std::string cover = cover_of(doc);
    const Json wb = workbook(run);
    const Json record = pack(run);
    std::cout << "| " << c.name << " | " << e.value("state", std::string()) << " | " << words
              << " | "
              << cover.substr(cover.find("<b>Partial crawl.</b>") == std::string::npos
                                  ? 0
                                  : cover.find("<b>Partial crawl.</b>"),
                              400)
              << " | " << first_cell(wb, 0) << " / " << first_cell(wb, 1) << " | "
              << record.value("partial", Json()).dump() << " | issues " << last_issues << "\n";

    // The words as the report's HTML writes them.
    std::string html = words;
    for (auto at = html.find('\''); at != std::string::npos; at = html.find('\'', at))
      html.replace(at, 1, "&#x27;");
    // Stopped in its log step once every URL was fetched, its pages are
    // whole: only the server log's analysis is missing. Killed there before
    // its checks ran, its pages were all fetched, and the checks and
    // tickets are missing too.
    const bool all_fetched = log_step && !*c.options;
    const bool whole_pages = all_fetched && checked;
    const std::string urls = std::to_string(e.value("urls", 0));
    const std::string fetched_note = "all its " + urls +
                                     " URLs were fetched, but the server log analysis, the "
                                     "checks and the tickets are missing.";
    const std::string note =
        whole_pages ? html + ": its pages are whole (all " + urls +
                          " URLs fetched and checked); only the server log analysis is missing."
        : all_fetched
            ? html + ": " + fetched_note
            : html + ": its numbers cover the " + urls + " URLs fetched, not the full site.";
    EXPECT_NE(cover.find("<b>Partial crawl.</b> This crawl " + note), std::string::npos) << cover;
    EXPECT_EQ(first_cell(wb, 0).rfind("Partial crawl: this crawl " + words, 0), 0u)
        << first_cell(wb, 0);
    EXPECT_EQ(whole_pages, first_cell(wb, 0).ends_with(". Its pages are whole (all " + urls +
                                                       " URLs fetched and checked); only the "
                                                       "server log analysis is missing."))
        << first_cell(wb, 0);
    if (all_fetched && !checked) {
      EXPECT_TRUE(first_cell(wb, 0).ends_with(". A" + fetched_note.substr(1))) << first_cell(wb, 0);
    }
    EXPECT_EQ(all_fetched, cover.find("not the full site") == std::string::npos) << cover;
    EXPECT_EQ(record["partial"]["said"], words) << record["partial"];
    // A crawl that fetched nothing gave its checks nothing to flag.
    const bool flagged = checked && !nothing;
    EXPECT_EQ(record["partial"]["checks"], flagged ? "ran" : "not run") << record["partial"];
    if (!flagged) {
      EXPECT_NE(cover.find("<b>Checks not run.</b>"), std::string::npos) << cover;
      EXPECT_EQ(first_cell(wb, 1).rfind("Checks not run: ", 0), 0u) << first_cell(wb, 1);
      EXPECT_TRUE(last_issues.is_null()) << last_issues;
      EXPECT_EQ(doc.find("carry at least one flag"), std::string::npos);
      EXPECT_EQ(doc.find(">0 issues"), std::string::npos);
      EXPECT_EQ(doc.find("Must Fix checks (with a Must Fix flag)"), std::string::npos);
    } else {
      EXPECT_TRUE(last_issues.is_number()) << last_issues;
      EXPECT_EQ(first_cell(wb, 1), "Category") << first_cell(wb, 1);
    }
    // Nothing fetched is nothing to run the checks on again.
    if (nothing) {
      EXPECT_NE(cover.find("This crawl fetched nothing, so the checks had nothing to judge"),
                std::string::npos)
          << cover;
    }
  }
}

// A request the test holds until it lets it go: robots.txt of another host
// name of the site, which the crawl's Extra requests step asks for inside
// its write of what the host names answered.
class HeldVariant {
 public:
  std::function<void(const testkit::RecordedRequest&)> hook() {
    return [this](const testkit::RecordedRequest& r) {
      if (r.path() != "/robots.txt" || !r.header("Host").starts_with("localhost:")) return;
      std::unique_lock lock(mu_);
      arrived_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return released_; });
    };
  }
  bool wait_arrival(std::chrono::seconds limit) {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, limit, [this] { return arrived_; });
  }
  void release() {
    std::lock_guard lock(mu_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  bool arrived_ = false, released_ = false;
};

// A crawl whose job is killed (kill -9 of its process group) in its Extra
// requests step, its store then left mid-write by a writer killed inside a
// transaction (a hot rollback journal beside it, which only a connection
// that may write rolls back): before each reader the writer is killed
// again, and each reads the crawl as it ended, interrupted with its pages
// and its checks not run: the run list (JSON and the terminal's table),
// the findings, the tickets, the gate, the PDF report, the workbook and
// the run pack.
TEST_F(PartialFiles, ACrawlLeftMidWriteReadsAsItEndedInEveryReader) {
  HeldVariant held;
  testkit::FixtureServer shop({.before = held.hook()});
  shop.serve_folder(std::string(ZELTO_TEST_DATA) + "/site");
  struct Release {
    HeldVariant& held;
    ~Release() { held.release(); }
  } release{held};
  fs::create_directories(home / "runs");
  fs::create_directories(home / "data");
  const std::string vars =
      "env ZELTO_LIGHTHOUSE=off " + testkit::engine_env(kEngine, shop.port(), home);
  const std::string start = shell_quote(shop.url("/"));
  testkit::DemoCrawl whole = testkit::run_command(vars + " crawl " + start + " --rps 50 2>&1");
  ASSERT_EQ(whole.status, 0) << whole.output;
  const auto at = whole.output.find("@RUN ");
  ASSERT_NE(at, std::string::npos) << whole.output;
  const std::string baseline = whole.output.substr(at + 5, whole.output.find('\n', at) - at - 5);

  const fs::path pid_file = home / "crawl.pid";
  const std::string crawl_cmd = "echo $$ >" + shell_quote(pid_file.string()) + "; exec " + vars +
                                " crawl " + start + " --rps 50 --extra-requests --hosts " +
                                shell_quote("http://localhost:" + std::to_string(shop.port()));
  const std::string cmd = "setsid sh -c " + shell_quote(crawl_cmd) + " >" +
                          shell_quote((home / "crawl.out").string()) + " 2>&1 &";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  ASSERT_TRUE(held.wait_arrival(std::chrono::seconds(240))) << read_text(home / "crawl.out");
  const pid_t pid = std::stoi(read_text(pid_file));
  ASSERT_EQ(::kill(-pid, SIGKILL), 0);
  while (::kill(-pid, 0) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  held.release();
  fs::path run;
  for (const auto& e : fs::directory_iterator(home / "runs"))
    if (e.is_directory() && e.path().filename() != baseline &&
        !e.path().filename().string().starts_with("."))
      run = e.path();
  ASSERT_FALSE(run.empty());
  const std::string name = run.filename().string();
  const fs::path db = run / "crawl.sqlite";
  const fs::path journal = run / "crawl.sqlite-journal";

  const std::string zelto = "env -u COLUMNS ZELTO_RUNS=" + shell_quote((home / "runs").string()) +
                            " ZELTO_DATA=" + shell_quote((home / "data").string()) + " " +
                            shell_quote((kEngine / ".." / "bin" / "zelto").string());
  auto said = [](const std::string& cmd) {
    testkit::DemoCrawl r = testkit::run_command(cmd + " 2>&1");
    return "exit " + std::to_string(r.status) + "\n" + r.output;
  };
  const long long pages = entry(home / "runs" / baseline).value("html200", 0LL);
  ASSERT_GT(pages, 3);
  struct Reader {
    const char* what;
    std::function<std::string()> read;
    std::string says;
  };
  const fs::path out = home / "out";
  fs::create_directories(out);
  const Reader readers[] = {
      {"the run list",
       [&] {
         const Json e = entry(run);
         return e.value("state", std::string()) + " " + std::to_string(e.value("html200", 0LL));
       },
       "interrupted " + std::to_string(pages)},
      {"zelto sites", [&] { return said(zelto + " sites"); }, "crawl, interrupted"},
      {"zelto findings", [&] { return said(zelto + " findings " + name); },
       "exit 0\nCheck  Type  Address  Evidence"},
      {"zelto tickets", [&] { return said(zelto + " tickets " + name); },
       "No tickets were built for this crawl: it did not end. "},
      {"the gate", [&] { return said(zelto + " check " + name + " --baseline " + baseline); },
       "did not end"},
      {"the PDF report",
       [&] {
         const std::string made = said(env() + " -m zelto_report " + shell_quote(run.string()) +
                                       " --out " + shell_quote(out.string()));
         const Json line = Json::parse(made.substr(made.rfind('{')), nullptr, false);
         const std::string pdf = line.is_object() ? line.value("path", std::string()) : "";
         return pdf.ends_with(".pdf") ? said("pdftotext -raw -f 1 -l 1 " + shell_quote(pdf) + " -")
                                      : made;
       },
       "This crawl did not end"},
      {"the workbook", [&] { return first_cell(workbook(run), 0); },
       "Partial crawl: this crawl did not end."},
      {"the run pack", [&] { return pack(run)["partial"].value("said", std::string()); },
       "did not end"},
  };
  for (const Reader& r : readers) {
    SCOPED_TRACE(r.what);
    testkit::kill_inside_a_write(db, testkit::kCrawlWrite);
    ASSERT_TRUE(fs::exists(journal)) << "the kill left its journal";
    const std::string got = r.read();
    EXPECT_NE(got.find(r.says), std::string::npos) << got;
    EXPECT_FALSE(fs::exists(journal)) << "the reader rolled it back";
  }
}

}  // namespace
}  // namespace zelto
