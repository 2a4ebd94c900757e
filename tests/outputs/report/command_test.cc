// The report command as a terminal user runs it: `bridge -m zelto_report`
// over a hand-made run whose crawled texts are hostile and over the demo
// site crawled by the engine host, writing HTML and, through Debian's
// Chromium, PDF files read back with poppler-utils.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "browser/client/client.h"
#include "core/files.h"
#include "fixture_server.h"
#include "outputs/pack/pack.h"
#include "outputs/report/facts.h"
#include "outputs/report/report.h"
#include "run_folder.h"

namespace zelto::report {
namespace {

namespace fs = std::filesystem;
using pack::testing::RunFolder;

// Both folders are macros that the build must define: the first is the root of the demo site's
// files, the second holds app/bridge and is also handed to it as ZELTO_HOME.
const fs::path kSource = ZELTO_SOURCE_DIR;
const fs::path kEngine = ZELTO_ENGINE_DIR;

// Makes one shell word of any text. Nothing is expanded inside single quotes, and a quote in the
// text closes the word, adds an escaped quote and opens it again, so it's becomes 'it'\''s'. An
// empty text gives '', which the shell still passes on as an argument.
std::string quote(const std::string& s) {
  std::string out = "'";
  for (char ch : s) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

// What a finished command left behind. The status keeps its -1 when the shell did not exit in the
// normal way, which no expected status in these tests equals.
struct Ran {
  int status = -1;
  std::string out, err;
};

// Runs the text through the shell, so callers must quote whatever could hold blanks or shell
// signs. Output comes through the pipe while errors go to a file, which keeps the two apart: tests
// can demand an empty output and still show the error text. With a single pipe to drain, a command
// that writes a lot of both cannot block on the other one.
Ran run_cmd(const std::string& cmd, const fs::path& err_file) {
  Ran r;
  FILE* p = popen((cmd + " 2>" + quote(err_file.string())).c_str(), "r");
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  // pclose waits for the command to end, so the error file is complete when it is read two steps
  // below.
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  try_read_file(err_file, r.err);
  return r;
}

// The engine host with the test's folders; env goes before it (PATH=…).
Ran host(const std::string& args, const fs::path& dir, const std::string& env = "") {
  // A failing demo page is asked again after a hundredth of the usual wait.
  return run_cmd("env ZELTO_BACKOFF_PERCENT=1 ZELTO_HOME=" + quote(kEngine.string()) +
                     " ZELTO_DATA=" + quote((dir / "data").string()) +
                     " ZELTO_RUNS=" + quote((dir / "runs").string()) +
                     " ZELTO_DOWNLOADS=" + quote((dir / "dl").string()) + " " + env + " " +
                     quote((kEngine / "app" / "bridge").string()) + " " + args,
                 dir / ("stderr-" + std::to_string(::getpid())));
}

// Runs a poppler command. Every call writes the same error file, which the shell empties first;
// the text is already in the returned Ran by then, so a later call does not disturb an earlier
// result.
Ran tool(const std::string& cmd, const fs::path& dir) {
  return run_cmd(cmd, dir / "tool-stderr.txt");
}

// The colours of a PPM (P6) image that pdftoppm wrote.
bool has_colour(const std::string& ppm, unsigned char r, unsigned char g, unsigned char b) {
  // The header is four fields parted by white space: P6, width, height and the highest sample
  // value. For a 340 by 440 image, "P6 340 440 255" with one blank after each field, the loop
  // stops at index 14, on the blank behind 255.
  std::size_t at = 0;
  for (int fields = 0; fields < 4 && at < ppm.size();) {
    while (at < ppm.size() && std::isspace(static_cast<unsigned char>(ppm[at]))) ++at;
    while (at < ppm.size() && !std::isspace(static_cast<unsigned char>(ppm[at]))) ++at;
    ++fields;
  }
  // The first step passes the one blank that ends the header, so in the example above pixels start
  // at index 15. From there each pixel is three bytes; starting one byte off would mix the
  // channels of neighbouring pixels.
  for (++at; at + 2 < ppm.size(); at += 3) {
    // The casts matter because plain char may be signed, where a byte from 0x80 up would compare
    // as a negative number. The match is exact, so a pixel blended at an edge does not count.
    if ((unsigned char)ppm[at] == r && (unsigned char)ppm[at + 1] == g &&
        (unsigned char)ppm[at + 2] == b)
      return true;
  }
  return false;
}

// Used as the title of a page and, with an image tag added, of a check, so both ways by which
// crawled or stored text enters the report carry live markup.
const char* kHostileTitle = "<script>alert(1)</script>";

// A run of two HTML pages with one check that flags both. The check's title names an image on the
// beacon, a local server that keeps the requests it gets, so a test can prove that neither making
// nor opening the report fetched anything.
class HostileRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The run folder's parent serves as the test's whole world: the engine's data, runs and
    // downloads folders and the reports all go beside the run.
    dir = run.run.parent_path();
    run.setting("start", "https://shop.test/");
    // Seconds since 1970 for March 3, 2025, 15:05 UTC, the moment the crawl time test expects to
    // read back in three zones.
    run.setting("started_at", "1741014300");
    run.page("https://shop.test/", 200, "text/html", kHostileTitle);
    run.page("https://shop.test/a", 200, "text/html");
    run.check("ON-900", 2, 2, 0);
    // The title is bound as a parameter, so its quotes need no escaping. The row must exist
    // already, since an UPDATE that matches nothing changes nothing; hence the check is added
    // first.
    run.sql("UPDATE checks_run SET title=? WHERE check_id='ON-900'",
            {std::string(kHostileTitle) + "<img src=\"" + beacon.url("/beacon.png") + "\">"});
    // Two findings of one check are one issue with two URLs, which is why the command answers with
    // issues 1.
    run.finding("ON-900", "https://shop.test/", "fail");
    run.finding("ON-900", "https://shop.test/a", "fail");
  }
  // Quotes the run's path itself but passes args and env to the shell as they come, so each test
  // quotes the values it puts in them.
  Ran report(const std::string& args, const std::string& env = "") {
    return host("-m zelto_report " + quote(run.run.string()) + " " + args, dir, env);
  }
  RunFolder run{"shop.test-2025-03-03"};
  testkit::FixtureServer beacon;
  fs::path dir;
};

// The report is dated in the computer's own zone, as the window dates
// things: made just after midnight UTC, its file name and its cover carry
// December 31 on a computer in UTC and December 30 on one in Chicago, as
// the CSV tables and the workbook of that minute do.
TEST_F(HostileRun, TheFileNameAndTheCoverCarryTheDayOfTheComputersZone) {
  // faketime reads its clock in the zone given: both are 00:02 UTC.
  const struct {
    const char* zone;
    // Local time in the case's zone. Chicago is six hours behind UTC in December, so 18:02 on the
    // 30th there is 00:02 on the 31st in UTC.
    const char* clock;
    const char* day;
    const char* cover;
  } cases[] = {{"UTC", "2026-12-31 00:02:00", "2026-12-31", "December 31, 2026"},
               {"America/Chicago", "2026-12-30 18:02:00", "2026-12-30", "December 30, 2026"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    // A folder per zone keeps one case from finding the other's file. The slash in America/Chicago
    // simply makes two nested folders.
    fs::path out = dir / "late" / c.zone;
    // The library is preloaded into the engine and the processes it starts. The @ lets the clock
    // start at the given time and run on from there, rather than stand still, so waits inside the
    // command still end.
    Ran r = report("--html --out " + quote(out.string()),
                   std::string("TZ=") + c.zone +
                       " LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 "
                       "FAKETIME='@" +
                       c.clock + "'");
    // An assertion and not an expectation, because the output of a failed run is empty and parsing
    // it would throw, hiding the error text.
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string name = "SEO audit shop.test " + std::string(c.day) + ".html";
    EXPECT_EQ(Json::parse(r.out)["name"], name);
    std::string doc;
    ASSERT_TRUE(try_read_file(out / name, doc));
    // The closing tag is part of the search, so the date must be the whole value, with no time or
    // zone behind it.
    EXPECT_NE(doc.find("<b>Date</b>" + std::string(c.cover) + "</div>"), std::string::npos);
  }
}

// The crawl's time is in the computer's zone too, named beside it: a start
// at 15:05 UTC reads 3:05 PM UTC on a computer in UTC, 12:05 AM JST the
// next day in Tokyo and 9:05 AM CST in Chicago.
TEST_F(HostileRun, TheCrawlTimeIsInTheComputersZoneWithTheZoneNamed) {
  const struct {
    const char* zone;
    // Ends with the closing paragraph tag, so nothing may follow the zone's short name.
    const char* said;
  } cases[] = {{"UTC", "Crawled Monday, March 3, 2025, 3:05 PM UTC</p>"},
               {"Asia/Tokyo", "Crawled Tuesday, March 4, 2025, 12:05 AM JST</p>"},
               {"America/Chicago", "Crawled Monday, March 3, 2025, 9:05 AM CST</p>"}};
  for (const auto& c : cases) {
    fs::path out = dir / c.zone;
    // No false clock is needed here: the crawl time comes from the run's started_at, and the zone
    // alone changes how it reads. The file's name holds today's date, so it is taken from the
    // command's answer.
    Ran r = report("--html --out " + quote(out.string()), std::string("TZ=") + c.zone);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string doc = read_file(out / Json::parse(r.out)["name"].get<std::string>());
    EXPECT_NE(doc.find(c.said), std::string::npos) << c.zone;
  }
}

// Checks the written HTML twice, as text and as a page in a real browser, because a missing tag in
// the text does not prove that the parser sees none.
TEST_F(HostileRun, HtmlReportEscapesCrawledTextAndRunsNoScript) {
  fs::path out = dir / "out";
  Ran r = report("--html --out " + quote(out.string()) + " --spec " +
                 quote(R"({"agency":"A&B","color":"#123456"})"));
  ASSERT_EQ(r.status, 0) << r.err;
  Json line = Json::parse(r.out);
  std::string name = "SEO audit shop.test " + date_stamp() + ".html";
  // Comparing the whole output pins a single JSON line, its key order and the line break at its
  // end, with nothing printed around it.
  EXPECT_EQ(r.out,
            dumps(Json{{"path", (out / name).string()}, {"name", name}, {"issues", 1}}) + "\n");
  std::string doc = read_file(out / name);
  // The tag is searched without its closing bracket, so a script element with attributes would be
  // found too.
  EXPECT_EQ(doc.find("<script"), std::string::npos);
  EXPECT_EQ(doc.find("<img src=\"http"), std::string::npos);
  // The expected text stops after the address, leaving out the beacon's port, which the fixture
  // picks.
  EXPECT_NE(doc.find("&lt;script&gt;alert(1)&lt;/script&gt;&lt;img src=&quot;http://127.0.0.1"),
            std::string::npos);
  EXPECT_NE(doc.find(":root { --c: #123456;"), std::string::npos);

  // A colour that is not in hex form does not fail the report; the default #2F6FEB takes its
  // place. The text read before this run stays in doc, and the browser below is given that earlier
  // version.
  Ran red =
      report("--html --out " + quote(out.string()) + " --spec " + quote(R"({"color":"red"})"));
  ASSERT_EQ(red.status, 0) << red.err;
  EXPECT_NE(read_file(out / name).find(":root { --c: #2F6FEB;"), std::string::npos)
      << "the second run on the same day replaces the file";

  // Chromium shows the title as text and finds no script element.
  browser::Child child;
  child.launch({});
  Json ctx = child.call("context", Json{{"rules", Json{{"abort_all", true}}}});
  Json page = child.call("page_open", Json{{"context", ctx["context"]}});
  child.call("set_content", Json{{"page", page["page"]}, {"html", doc}});
  // The answer holds the number of script elements and whether the visible text contains the title
  // letter for letter. Zero and true together mean that the title was neither run nor dropped.
  Json seen =
      child.call("evaluate", Json{{"page", page["page"]},
                                  {"expression",
                                   "[document.scripts.length, document.body.innerText.includes("
                                   "'<script>alert(1)</script>')]"}});
  EXPECT_EQ(seen, Json::array({0, true}));
  // The browser is closed before the beacon is asked, so no page is left that could still send a
  // request after the check.
  child.close();
  EXPECT_TRUE(beacon.requests().empty()) << "a server named in crawled text is never asked";
}

// Makes four PDFs in one folder. They share the name built from host and day, so each replaces the
// one before and the path kept from the first run stays right to the end.
TEST_F(HostileRun, PdfOnLetterAndA4WithFooterPageNumbersAndCoverColour) {
  fs::path out = dir / "pdf";
  Ran r = report("--out " + quote(out.string()) + " --spec " +
                 quote(R"({"agency":"A&B","color":"#123456"})"));
  ASSERT_EQ(r.status, 0) << r.err;
  Json line = Json::parse(r.out);
  // The order of the keys is compared too, which works because this Json type keeps the order of
  // insertion; a sorting one would put issues first.
  std::vector<std::string> keys;
  for (const auto& [k, v] : line.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"path", "name", "pages", "issues"}));
  std::string pdf = line["path"];
  int pages = line["pages"];
  // The cover and a page each for the summary, the flags and the crawl (the
  // AI visibility section may share a page).
  EXPECT_GE(pages, 4) << "cover and one page per section";
  EXPECT_EQ(fs::directory_iterator(out)->path().filename(), line["name"].get<std::string>())
      << "the PDF is the only file written";

  // The line break after the number belongs to the search, otherwise 5 pages would also be found
  // in a count of 50. The blanks are those with which pdfinfo lines up its columns.
  Ran info = tool("pdfinfo " + quote(pdf), dir);
  EXPECT_NE(info.out.find("Pages:           " + std::to_string(pages) + "\n"), std::string::npos)
      << info.out;
  // 612 by 792 points is 8.5 by 11 inches at 72 points an inch. The spec names no paper, so this
  // is the default.
  EXPECT_NE(info.out.find("612 x 792 pts (letter)"), std::string::npos) << info.out;

  // Raw order keeps the page number's narrow blanks ("1 / 5").
  Ran text = tool("pdftotext -raw -f 1 -l 1 " + quote(pdf) + " -", dir);
  EXPECT_NE(text.out.find("A&B \u00b7 SEO audit of shop.test \u00b7 Automated analysis by"),
            std::string::npos)
      << text.out;
  // The first page must give the total as well, so the footer's count has to agree with the number
  // the command printed.
  EXPECT_NE(text.out.find("1 / " + std::to_string(pages)), std::string::npos) << text.out;

  // Without a name for its output, pdftoppm writes the image to standard output, where has_colour
  // can take it from. At 40 dots an inch a letter page is just 340 by 440 pixels, which keeps the
  // search short.
  Ran ppm = tool("pdftoppm -f 1 -l 1 -r 40 " + quote(pdf), dir);
  ASSERT_EQ(ppm.status, 0);
  // The three bytes are the spec's colour #123456 taken in pairs.
  EXPECT_TRUE(has_colour(ppm.out, 0x12, 0x34, 0x56)) << "the cover stripe in the accent colour";
  EXPECT_TRUE(beacon.requests().empty()) << "printing asks no server named in crawled text";

  // Written over the letter PDF of the first run, so reading the same path again shows the new
  // paper.
  Ran a4 = report("--out " + quote(out.string()) + " --spec " + quote(R"({"paper":"A4"})"));
  ASSERT_EQ(a4.status, 0) << a4.err;
  Ran a4_info = tool("pdfinfo " + quote(pdf), dir);
  EXPECT_NE(a4_info.out.find(" pts (A4)"), std::string::npos) << a4_info.out;
  // The paper must be the exact text A4. Lower case or a number falls back to letter and the
  // command still succeeds, unlike a bad top, which ends it with an error.
  for (const char* paper : {R"({"paper":"a4"})", R"({"paper":4})"}) {
    ASSERT_EQ(report("--out " + quote(out.string()) + " --spec " + quote(paper)).status, 0);
    EXPECT_NE(tool("pdfinfo " + quote(pdf), dir).out.find("(letter)"), std::string::npos) << paper;
  }
}

TEST_F(HostileRun, NoBrowserOnThePathEndsWithTheLaunchSentence) {
  fs::path bin = dir / "bin-node-only";
  // The folder holds a link to node and nothing else, so the engine's node process can start while
  // a browser cannot be found by name. The engine itself is called by its full path and does not
  // depend on PATH.
  fs::create_directories(bin);
  fs::create_symlink("/usr/bin/node", bin / "node");
  fs::path out = dir / "nobrowser";
  Ran r = report("--out " + quote(out.string()), "PATH=" + quote(bin.string()));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // Searching backwards from position 0 can match at the very start only, so nothing may come
  // before the sentence. What follows the colon is the launch error, which is left open.
  EXPECT_EQ(r.err.rfind("Google Chrome or Chromium could not be started on this computer (is it "
                        "installed?), so the PDF could not be made: ",
                        0),
            0u)
      << r.err;
  // is_empty throws for a path that does not exist, so this also says that the folder has been
  // made by the time the browser fails to start.
  EXPECT_TRUE(fs::is_empty(out)) << "no file";
}

TEST_F(HostileRun, CommandLineFailures) {
  // Status 2 with the usage text answers a command line that cannot be read: no run, an unknown
  // option, a word too many. Status 1 answers a readable one whose spec or run cannot be used,
  // with a sentence that names the reason.
  struct Case {
    std::string args;
    int status;
    std::string err_part;
  } cases[] = {
      {"-m zelto_report", 2, "usage:"},
      {"-m zelto_report " + quote(run.run.string()) + " --bogus", 2, "usage:"},
      {"-m zelto_report " + quote(run.run.string()) + " extra", 2, "usage:"},
      {"-m zelto_report " + quote(run.run.string()) + " --html --spec '[1]'", 1,
       "not a JSON object"},
      {"-m zelto_report " + quote(run.run.string()) + " --html --spec '{bad'", 1, "not valid JSON"},
      {"-m zelto_report " + quote(run.run.string()) + " --html --spec '{\"top\":\"many\"}'", 1,
       "not a whole number"},
      {"-m zelto_report " + quote((dir / "missing-run").string()) + " --html --out " +
           quote((dir / "never").string()),
       1, "does not exist"},
  };
  for (const auto& c : cases) {
    Ran r = host(c.args, dir);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    // Errors must not reach standard output, which a caller parses as the JSON answer.
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_NE(r.err.find(c.err_part), std::string::npos) << c.args << "\n" << r.err;
  }
  EXPECT_FALSE(fs::exists(dir / "never")) << "a failing build makes no folder";
  // Runs without --out, so the report goes to the folder named by ZELTO_DOWNLOADS, checked below.
  Ran empty = host("-m zelto_report " + quote(run.run.string()) + " --html --spec ''", dir);
  EXPECT_EQ(empty.status, 0) << "an empty spec is the default one: " << empty.err;
  EXPECT_TRUE(fs::exists(dir / "dl")) << "the downloads folder is the default";
}

TEST_F(HostileRun, HostWordsMakeTheReportAndKeepALogoCopy) {
  // The ending in upper case must be accepted. The bytes begin like a PNG but hold no picture, so
  // neither keeping the copy nor making the PDF may depend on decoding it. The stream is a
  // temporary and closes at the end of the statement, before the engine opens the file.
  std::ofstream(dir / "brand.PNG", std::ios::binary) << "\x89PNG fake";
  std::ofstream(dir / "brand.txt") << "not an image";
  // host sets ZELTO_RUNS to the runs folder already, but env takes the last value given for a
  // name, so this one wins. The hand-made run lies directly in dir, and with it there the run can
  // be called by its folder name alone.
  std::string env = "ZELTO_RUNS=" + quote(dir.string());
  Ran got = host("report get " + quote((dir / "brand.PNG").string()), dir, env);
  ASSERT_EQ(got.status, 0) << got.err;
  Json logo = Json::parse(got.out);
  EXPECT_EQ(logo["name"], "brand.PNG");
  // The answer names the copy in the engine's data folder, not the file that was chosen, so the
  // report no longer depends on the user's own file staying where it is.
  EXPECT_EQ(fs::path(logo["path"].get<std::string>()).parent_path(), dir / "data" / "logos");
  EXPECT_EQ(read_file(logo["path"].get<std::string>()), "\x89PNG fake");

  Ran refused = host("report get " + quote((dir / "brand.txt").string()), dir, env);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("is not a PNG, JPG, SVG or WebP file"), std::string::npos)
      << refused.err;

  fs::path in = dir / "spec.json";
  // The spec goes to report make on standard input, through the redirection below, while the
  // module's own command line takes it as the value of --spec.
  std::ofstream(in) << Json{
      {"agency", "A&B"},
      {"logo", logo["path"]},
      {"client", "shop.test"},
      {"notes", ""}}.dump();
  Ran made =
      host("report make " + run.run.filename().string() + " <" + quote(in.string()), dir, env);
  ASSERT_EQ(made.status, 0) << made.err;
  Json answer = Json::parse(made.out);
  // A spec without a to sends the PDF to the downloads folder.
  EXPECT_EQ(fs::path(answer["path"].get<std::string>()).parent_path(), dir / "dl");
  EXPECT_GE(answer["pages"].get<int>(), 4);
  EXPECT_TRUE(fs::exists(answer["path"].get<std::string>()));

  // A folder chosen in Save To holds the PDF; the export module's places
  // say what they lack, a folder that is no full path is refused.
  std::ofstream(in) << Json{{"client", "shop.test"}, {"to", (dir / "chosen").string()}}.dump();
  Ran chosen =
      host("report make " + run.run.filename().string() + " <" + quote(in.string()), dir, env);
  ASSERT_EQ(chosen.status, 0) << chosen.err;
  Json there = Json::parse(chosen.out);
  EXPECT_EQ(fs::path(there["path"].get<std::string>()).parent_path(), dir / "chosen");
  EXPECT_EQ(there["to"], (dir / "chosen").string());
  EXPECT_TRUE(fs::exists(there["path"].get<std::string>()));
  // Each row is a value for to, the status and a part of the sentence expected. The spec file is
  // written anew for every row, since opening it for output empties it.
  for (const auto& [to, status, said] : std::vector<std::tuple<std::string, int, std::string>>{
           // Made in the downloads folder, then the export module says why
           // it cannot send it: no server set up, an account not signed in.
           {"server", 1, "No export server is set up; choose A Server in Save To first."},
           {"gdrive:a@b.test", 1, "a@b.test is not signed in to Zelto."},
           {"relative/folder", 1, "is not a full path"}}) {
    std::ofstream(in) << Json{{"to", to}}.dump();
    Ran refused_to =
        host("report make " + run.run.filename().string() + " <" + quote(in.string()), dir, env);
    EXPECT_EQ(refused_to.status, status) << to;
    EXPECT_NE(refused_to.err.find(said), std::string::npos) << to << ": " << refused_to.err;
  }

  // A run name is looked up under ZELTO_RUNS, and an unknown one is answered with the name as it
  // was typed.
  Ran missing = host("report make no-such-run", dir, env);
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("There is no crawl \"no-such-run\""), std::string::npos);
  Ran no_parts = host("report pack " + run.run.filename().string(), dir, env);
  EXPECT_EQ(no_parts.status, 1) << "the client pack answers, and asks for its parts";
  EXPECT_NE(no_parts.err.find("The client pack needs one part at least"), std::string::npos)
      << no_parts.err;
}

// The demo site crawled and audited once by the engine host.
class DemoReport : public ::testing::Test {
 protected:
  // Crawls once for the whole suite, because the crawl is the slow part; the tests then read the
  // finished run and write their reports to a folder of their own.
  static void SetUpTestSuite() {
    // The process number keeps test processes that run at the same time apart. What an earlier
    // process with the same number may have left is removed first.
    home_ = new fs::path(fs::temp_directory_path() /
                         ("zelto-report-demo-" + std::to_string(::getpid())));
    fs::remove_all(*home_);
    fs::create_directories(*home_ / "data");
    server_ = new testkit::FixtureServer();
    server_->serve_folder(kSource / "demo" / "site");
    Ran r = host("crawl " + quote(server_->url("/")) + " --rps 50 --max 0", *home_);
    // Kept before the assertion below, since a later test reads the crawl's output as well.
    crawl_out_ = new std::string(r.out);
    auto at = r.out.find("@RUN ");
    ASSERT_NE(at, std::string::npos) << r.out << r.err;
    // The run's name is what stands between "@RUN " and the end of that line. In "@RUN abc" with a
    // line break at index 8, at is 0, the text starts at 5 and its length is 8 - 0 - 5 = 3.
    run_ = new fs::path(*home_ / "runs" / r.out.substr(at + 5, r.out.find('\n', at) - at - 5));
  }
  // The folder is removed while home_ still names it, and the pointers the suite owns are released
  // after that.
  static void TearDownTestSuite() {
    delete server_;
    fs::remove_all(*home_);
    delete home_;
    delete run_;
    delete crawl_out_;
  }
  // Static because gtest makes a new fixture object for each test, while the crawl has to outlive
  // them all.
  static fs::path* home_;
  static fs::path* run_;
  static std::string* crawl_out_;
  static testkit::FixtureServer* server_;
};
std::string* DemoReport::crawl_out_ = nullptr;
fs::path* DemoReport::home_ = nullptr;
fs::path* DemoReport::run_ = nullptr;
testkit::FixtureServer* DemoReport::server_ = nullptr;

// Moves on by one character after a match, so matches that overlap would each count; the markup
// searched for here cannot overlap itself.
std::size_t occurrences(const std::string& doc, const std::string& what) {
  std::size_t n = 0;
  for (auto at = doc.find(what); at != std::string::npos; at = doc.find(what, at + 1)) ++n;
  return n;
}

TEST_F(DemoReport, HtmlAndPdfOfTheDemoCrawl) {
  fs::path out = *home_ / "out";
  Ran r = host("-m zelto_report " + quote(run_->string()) + " --html --out " + quote(out.string()) +
                   " --spec " + quote(R"({"top":5,"examples":2})"),
               *home_);
  ASSERT_EQ(r.status, 0) << r.err;
  Json line = Json::parse(r.out);
  std::string doc = read_file(line["path"].get<std::string>());

  // The expected numbers are worked out from the same run with the same top and examples as the
  // command was given, so the test holds when the demo site gains or loses faults.
  Json d = pack::pack(*run_).record;
  Facts f = derive(d, Json{{"top", 5}, {"examples", 2}});
  // More issues than top are needed: with five or fewer, the All flags table would be left out and
  // the counts below would prove nothing.
  ASSERT_GT(f.issues.size(), 5u) << "the demo site's planted faults flag many checks";
  EXPECT_EQ(line["issues"], f.issues.size());
  EXPECT_EQ(occurrences(doc, "<div class=\"flag "), 5u);
  const std::size_t all_flags = doc.find("<h2>All flags</h2>");
  ASSERT_NE(all_flags, std::string::npos);
  // Cut to its own section, so rows of a like form in other tables are not counted. The table
  // lists all issues, those shown as cards included.
  const std::string all_section =
      doc.substr(all_flags, doc.find("</section>", all_flags) - all_flags);
  EXPECT_EQ(occurrences(all_section, "<tr><td class=\"mono one\">"), f.issues.size())
      << "All flags rows";
  for (const char* h : {"<h2>Summary</h2>", "<h2>Flags to fix first</h2>", "<h2>All flags</h2>",
                        "<h2>How this crawl was made</h2>"}) {
    EXPECT_NE(doc.find(h), std::string::npos) << h;
  }
  // The AI visibility summary gives the section its AI Search checks and
  // the rendering block from the render judgements the crawl stored for its
  // pages; no AI bot view ran for it, so the crawl's description names that
  // as not measured.
  EXPECT_NE(doc.find("<h2>Rendering and AI Visibility</h2>"), std::string::npos);
  EXPECT_NE(doc.find("<h3>AI Search Checks</h3>"), std::string::npos);
  // Makes sure the run has rendering data before the Rendering heading is demanded, so a crawl
  // that stored none fails here with its own message.
  bool judged = false;
  for (const auto& p : d["pages"]) judged = judged || p.contains("render_need");
  ASSERT_TRUE(judged) << "the crawl judges each page's rendering need";
  EXPECT_NE(doc.find("<h3>Rendering</h3>"), std::string::npos);
  EXPECT_EQ(doc.find("<h3>AI Crawlers</h3>"), std::string::npos);
  EXPECT_EQ(doc.find("Not available yet"), std::string::npos);
  EXPECT_NE(doc.find("class=\"mute\">Not measured</td><td>What AI crawlers are served (no pages "
                     "were fetched as AI crawlers for this crawl)"),
            std::string::npos);
  EXPECT_NE(doc.find("and reached " + fmt(d["pages"].size()) + " URLs"), std::string::npos);
  EXPECT_EQ(doc.find("<script"), std::string::npos);

  // The same run without --html and without a spec, so the PDF is made with the default limits.
  Ran pdf =
      host("-m zelto_report " + quote(run_->string()) + " --out " + quote(out.string()), *home_);
  ASSERT_EQ(pdf.status, 0) << pdf.err;
  Json pl = Json::parse(pdf.out);
  Ran info = tool("pdfinfo " + quote(pl["path"].get<std::string>()), *home_);
  EXPECT_NE(info.out.find("Pages:           " + std::to_string(pl["pages"].get<int>()) + "\n"),
            std::string::npos)
      << info.out;
}

TEST_F(DemoReport, TheCrawlJobEndsWithItsTickets) {
  EXPECT_NE(crawl_out_->find("STEP 3/3 Tickets\n"), std::string::npos) << *crawl_out_;
  EXPECT_EQ(crawl_out_->find("@NOTE\ttickets"), std::string::npos) << *crawl_out_;
  // Both files come from the one crawl, so the number given in t8.json must equal the length of
  // the full list.
  Json list = Json::parse(read_file(*run_ / "tickets" / "tickets.json"));
  Json t8 = Json::parse(read_file(*run_ / "tickets" / "t8.json"));
  EXPECT_GT(list.size(), 10u) << "the demo site's planted faults";
  EXPECT_EQ(t8["tickets"], list.size());
  EXPECT_EQ(t8["html_pages"].get<int>() > 50, true);
}

}  // namespace
}  // namespace zelto::report
