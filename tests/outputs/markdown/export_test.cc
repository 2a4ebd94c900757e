// The export of a run: a crawl database and body store made by the crawl's
// own store code, exported into a real folder, read back byte for byte;
// its command line and the engine host's "exportall make".
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <ctime>

#include <fstream>

#include "core/files.h"
#include "core/json.h"
#include "crawl/crawler/store/finish.h"
#include "crawl/crawler/store/store.h"
#include "demo_crawl.h"
#include "outputs/markdown/markdown.h"
#include "stored_crawl.h"

namespace zelto::markdown {
namespace {

namespace fs = std::filesystem;
using testing::StoredCrawl;
using testkit::shell_quote;

// Stores a small shop crawl, exports it as Markdown, and compares the written files, the counts
// and the error texts with exact expectations. The early tests call export_run in this process.
// The later ones start the engine host through a shell, by its module command line and by its
// exportall word. Both ways share fill, whose rows end as 5 pages, 2 skipped and 2 passed over, so
// a row added there changes the numbers in several tests. Scratch folders take the output, and
// host_env points the host at the stored run and at folders under the scratch home.
const fs::path kEngine = ZELTO_ENGINE_DIR;

// A scratch folder removed at the end.
struct Scratch {
  fs::path dir;
  Scratch() {
    // The counter separates the folders of one process and the process id separates test programs
    // that run at the same time. A folder left by an earlier process with the same id is cleared
    // before use.
    static int n = 0;
    dir = fs::temp_directory_path() /
          ("zelto-md-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~Scratch() {
    // With an error code, remove_all reports a failed removal instead of throwing. An exception
    // leaving a destructor would end the whole test program.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// Wraps the word "bottom" in the given number of nested divs: deep_page(2) gives
// <main><div><div>bottom</div></div></main>. With the 10,000 that fill asks for, a converter that
// recursed once per level would need 10,000 nested calls.
std::string deep_page(int levels) {
  std::string html = "<main>";
  for (int i = 0; i < levels; ++i) html += "<div>";
  html += "bottom";
  for (int i = 0; i < levels; ++i) html += "</div>";
  return html + "</main>";
}

// The shop: pages the export writes, and rows it must pass over.
void fill(StoredCrawl& s) {
  // The canonical address equals the page's own, so the front matter expected for index.md has no
  // canonical line. The stars in the title show the two forms of a title: plain in the front
  // matter, escaped in the index.
  s.page({.url = "https://e.com/",
          .html = "<main><h1>Home</h1><p>Welcome.</p></main>",
          .title = "Home *1*",
          .description = "The shop",
          .canonical = "https://e.com/"});
  // This canonical address differs from the page's own and must therefore appear in the front
  // matter. The page has no title, so the index shows its address as the link text.
  s.page({.url = "https://e.com/b",
          .html = "<main><p>Bee</p></main>",
          .canonical = "https://e.com/other"});
  s.page({.url = "https://e.com/caps", .html = "<p>caps</p>"});
  s.page({.url = "https://e.com/xhtml", .html = "<p>x</p>"});
  // A redirect status takes this row out of the pages altogether: it is counted neither as a page
  // nor as skipped.
  s.page({.url = "https://e.com/moved", .html = "<p>m</p>", .status = 301});
  s.page({.url = "https://e.com/nobody", .html = "<p>n</p>"});
  // The literal is split after the escape because a hex escape takes in as many hex digits as
  // follow it. Unsplit, the "b" and "e" of "ber" would be read as part of the character code.
  s.page({.url = "https://e.com/\xC3\xBC"
                 "ber",
          .html = "<main><h2>\xC3\x9C"
                  "ber</h2></main>",
          .title = "[\xC3\x9C"
                   "ber]"});
  s.page({.url = "https://e.com/deep", .html = deep_page(10'000)});
  s.save();
  // The edits below go straight to the database, to give rows dates, content types and hashes
  // other than those page and save stored.
  crawl::Store st(s.run / "crawl.sqlite");
  // 1699999980 is 22:13:00 UTC on November 14, 2023, which is 4:13 PM in Chicago at six hours
  // behind. The date in b falls in July, when Chicago is five hours behind, so the two rows cover
  // both CST and CDT.
  st.db.execute("UPDATE responses SET fetched_at=? WHERE url=?", {1699999980.0, "https://e.com/"});
  st.db.execute("UPDATE responses SET fetched_at=? WHERE url=?", {1719999990.0, "https://e.com/b"});
  // A fetch time of zero means no date is known: the front matter expected for caps.md has no
  // fetched line, rather than a date in 1969.
  st.db.execute("UPDATE responses SET fetched_at=0 WHERE url=?", {"https://e.com/caps"});
  // Upper case and a charset parameter must not stop a row from counting as HTML; caps is among
  // the 5 pages.
  st.db.execute("UPDATE responses SET content_type='TEXT/HTML; charset=x' WHERE url=?",
                {"https://e.com/caps"});
  st.db.execute("UPDATE responses SET content_type='application/xhtml+xml' WHERE url=?",
                {"https://e.com/xhtml"});
  st.db.execute("UPDATE responses SET body_hash='' WHERE url=?", {"https://e.com/nobody"});
  // This row has the status and type of a page, but no body was stored under its hash. It is one
  // of the two rows counted as skipped.
  st.db.execute("INSERT INTO responses(url, status, content_type, body_hash) VALUES(?,?,?,?)",
                {"https://e.com/gone", 200, "text/html", "0000"});
  // Commits the edits before the run is packed. export_run is given just the run's path, so it
  // sees what was committed to the database and not what is still pending on this connection.
  st.db.commit();
  crawl::pack(st, s.run);
}

// Dates are written in the computer's zone: these in Chicago's.
struct ChicagoZone {
  // Setting TZ alone may not be enough: tzset makes the C library read it again, which localtime_r
  // is not required to do by itself.
  ChicagoZone() {
    ::setenv("TZ", "America/Chicago", 1);
    ::tzset();
  }
  ~ChicagoZone() {
    ::unsetenv("TZ");
    ::tzset();
  }
};

TEST(Export, WritesEveryStoredPageAndTheIndex) {
  // The zone must be set before export_run and last until it returns. It reaches the export
  // because the export runs in this same process.
  ChicagoZone zone;
  StoredCrawl s("https://e.com/");
  fill(s);
  Scratch out;
  fs::path folder = out.dir / "a" / "b";
  fs::create_directories(folder);
  // The output folder already exists and holds two files. The stranger keep.txt must survive,
  // while b.md has the name of an exported page and must be replaced.
  write_atomic(folder / "keep.txt", "mine");
  write_atomic(folder / "b.md", "old");

  ExportResult r = export_run(s.run.string(), folder.string());
  // Of the 9 rows, 5 are written, nobody and gone are skipped, and xhtml and moved are passed over
  // without a count. The 6 files are the 5 pages and _index.md.
  EXPECT_EQ(to_json(r),
            "{\"folder\": \"" + folder.string() + "\", \"files\": 6, \"pages\": 5, \"skipped\": 2}")
      << "nobody has no hash and gone no stored body; xhtml and moved are no pages";
  EXPECT_EQ(read_file(folder / "keep.txt"), "mine");
  EXPECT_EQ(read_file(folder / "index.md"),
            "---\nurl: \"https://e.com/\"\ntitle: \"Home *1*\"\ndescription: \"The shop\"\n"
            "status: 200\nfetched: \"November 14, 2023, 4:13 PM CST\"\n---\n"
            "# Home\n\nWelcome.\n");
  EXPECT_EQ(read_file(folder / "b.md"),
            "---\nurl: \"https://e.com/b\"\ncanonical: \"https://e.com/other\"\nstatus: 200\n"
            "fetched: \"July 3, 2024, 4:46 AM CDT\"\n---\nBee\n");
  EXPECT_EQ(read_file(folder / "caps.md"),
            "---\nurl: \"https://e.com/caps\"\nstatus: 200\n---\ncaps\n");
  // Compares the last 7 bytes, "bottom" and its newline, since the text lies at the very bottom of
  // the nesting.
  EXPECT_EQ(read_file(folder / "deep.md").substr(read_file(folder / "deep.md").size() - 7),
            "bottom\n")
      << "a page nested 10,000 deep converts";
  // The list follows the addresses and not the order of storing: fill stores the page with the
  // umlaut before deep, yet it is listed after it, as its first byte 0xC3 is greater than "d".
  EXPECT_EQ(read_file(folder / "_index.md"),
            "# https://e.com/\n\n5 HTML pages, as Zelto stored them. Each file holds the page's "
            "main content; menus, footers and filters are left out.\n\n"
            "- [Home \\*1\\*](index.md) \xE2\x80\x94 https://e.com/\n"
            "- [https://e.com/b](b.md) \xE2\x80\x94 https://e.com/b\n"
            "- [https://e.com/caps](caps.md) \xE2\x80\x94 https://e.com/caps\n"
            "- [https://e.com/deep](deep.md) \xE2\x80\x94 https://e.com/deep\n"
            "- [\\[\xC3\x9C"
            "ber\\]](%C3%BCber.md) \xE2\x80\x94 https://e.com/\xC3\xBC"
            "ber\n");
  // On disk the name holds the UTF-8 letters themselves; just the link in the index is
  // percent-encoded.
  EXPECT_TRUE(fs::exists(folder / "\xC3\xBC"
                                  "ber.md"));
}

TEST(Export, ARunWithoutBodiesOrPagesWritesAnEmptyIndex) {
  StoredCrawl s("https://e.com/");
  fill(s);
  // The database stays whole, but without this index no body can be found. The 5 pages join the 2
  // rows that had no body, which gives 7 skipped, and the export still succeeds with _index.md as
  // its one file.
  fs::remove(s.run / "bodies.index");
  Scratch out;
  ExportResult r = export_run(s.run.string(), out.dir.string());
  EXPECT_EQ(r.files, 1);
  EXPECT_EQ(r.pages, 0);
  EXPECT_EQ(r.skipped, 7);
  EXPECT_EQ(read_file(out.dir / "_index.md"),
            "# https://e.com/\n\n0 HTML pages, as Zelto stored them. Each file holds the page's "
            "main content; menus, footers and filters are left out.\n\n\n");
}

TEST(Export, FailuresEndTheExportWithoutWritingOutsideTheFolder) {
  Scratch out;
  fs::path folder = out.dir / "never";
  EXPECT_THROW(export_run((out.dir / "no-run").string(), folder.string()), Error);
  EXPECT_FALSE(fs::exists(folder)) << "a missing database fails before the folder is made";

  StoredCrawl empty("https://e.com/");
  empty.save();
  // A regular file stands where the output's parent folder should be, so the folder cannot be
  // created whatever the rights of the user.
  write_atomic(out.dir / "file", "x");
  try {
    export_run(empty.run.string(), (out.dir / "file" / "md").string());
    // Reached if export_run returns without throwing. An exception other than FileError is not
    // caught here and fails the test by itself.
    FAIL() << "an output folder under a file cannot be made";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("could not be made"), std::string::npos) << e.what();
  }

  StoredCrawl s("https://e.com/");
  s.page({.url = "https://e.com/docs/x", .html = "<p>x</p>"});
  s.save();
  {
    // The inner block closes the store before export_run opens the same database by its path.
    crawl::Store st(s.run / "crawl.sqlite");
    crawl::pack(st, s.run);
  }
  fs::path outside = out.dir / "outside";
  fs::create_directories(outside);
  fs::path target = out.dir / "target";
  fs::create_directories(target);
  // The page /docs/x belongs in docs/x.md. With docs linked to the outside folder, following the
  // link would put x.md there, so the export must throw and leave that folder empty.
  fs::create_directory_symlink(outside, target / "docs");
  EXPECT_THROW(export_run(s.run.string(), target.string()), Error);
  EXPECT_TRUE(fs::is_empty(outside)) << "a folder that is a link is not followed";
}

// Builds the start of a shell command: variable assignments and then the bridge program. They
// stand directly before the program, so they also reach it when the text follows a pipe. The runs
// folder must be the parent of the stored run, because exportall finds a crawl by its folder name.
std::string host_env(const fs::path& runs, const fs::path& home) {
  return "ZELTO_HOME=" + shell_quote(kEngine.string()) +
         " ZELTO_DATA=" + shell_quote((home / "data").string()) +
         " ZELTO_RUNS=" + shell_quote(runs.string()) +
         " ZELTO_DOWNLOADS=" + shell_quote((home / "dl").string()) + " " +
         shell_quote((kEngine / "app" / "bridge").string());
}

// --out names the folder as the other exports' command lines take it; a
// name of a Markdown file is refused, and nothing is made for it.
TEST(Export, TheCommandLineTakesOutAsTheFolderAndRefusesAFilesName) {
  StoredCrawl s("https://e.com/");
  fill(s);
  Scratch home;
  std::string bridge = host_env(s.run.parent_path(), home.dir);
  fs::path by_option = home.dir / "by-option";
  auto option = testkit::run_command(bridge + " -m zelto_markdown " + shell_quote(s.run.string()) +
                                     " --out " + shell_quote(by_option.string()));
  EXPECT_EQ(option.status, 0) << option.output;
  EXPECT_TRUE(fs::is_regular_file(by_option / "_index.md"));
  // Tries the file name both as the option's value and as the second plain argument. Error output
  // is joined in, since the refusal is searched for in the captured text.
  for (const std::string& words : {std::string("--out ") + (home.dir / "pages.md").string(),
                                   (home.dir / "pages.md").string()}) {
    auto file = testkit::run_command(bridge + " -m zelto_markdown " + shell_quote(s.run.string()) +
                                     " " + words + " 2>&1");
    EXPECT_EQ(file.status, 2) << words;
    EXPECT_NE(file.output.find("names a Markdown file, but the export writes a folder of pages"),
              std::string::npos)
        << file.output;
    EXPECT_FALSE(fs::exists(home.dir / "pages.md")) << words;
  }
}

// Drives one stored run through both entrances in turn. The steps depend on their order:
// files.json is expected to list the command line's folder first and the host's second.
TEST(Export, CommandLineAndTheHostsExportWord) {
  StoredCrawl s("https://e.com/");
  fill(s);
  Scratch home;
  std::string bridge = host_env(s.run.parent_path(), home.dir);
  fs::path out = home.dir / "out";
  auto ran = testkit::run_command(bridge + " -m zelto_markdown " + shell_quote(s.run.string()) +
                                  " " + shell_quote(out.string()));
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.output,
            "{\"folder\": \"" + out.string() + "\", \"files\": 6, \"pages\": 5, \"skipped\": 2}\n");

  // Leaves out the output folder. Error output is dropped here, so what is captured is standard
  // output alone.
  auto usage = testkit::run_command(bridge + " -m zelto_markdown " + shell_quote(s.run.string()) +
                                    " 2>/dev/null");
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.output, "") << "too few arguments print nothing on standard output";

  std::string run = s.run.filename().string();
  std::string in = "{\"to\": \"\", \"format\": \"markdown\"}";
  auto made = testkit::run_command("echo " + shell_quote(in) + " | " + bridge + " exportall make " +
                                   shell_quote(run));
  ASSERT_EQ(made.status, 0) << made.output;
  Json answer = loads(made.output);
  // The host names the folder itself, from the run's name and the word Markdown, inside the folder
  // given as ZELTO_DOWNLOADS.
  fs::path folder = home.dir / "dl" / (run + " Markdown");
  EXPECT_EQ(answer["folder"], folder.string());
  EXPECT_EQ(answer["pages"], 5);
  EXPECT_EQ(answer["skipped"], 2);
  EXPECT_EQ(answer["to"], "");
  EXPECT_TRUE(fs::exists(folder / "_index.md"));
  // The crawl's list of made files names each folder once, also when it is
  // made again: the command line's first, then the host's.
  auto again = testkit::run_command("echo " + shell_quote(in) + " | " + bridge +
                                    " exportall make " + shell_quote(run));
  ASSERT_EQ(again.status, 0) << again.output;
  Json listed = loads(read_file(s.run / "files.json"));
  // Three exports were made by now, one by the command line and two by the host into one folder,
  // but the list must hold 2 entries.
  ASSERT_EQ(listed.size(), 2u) << listed.dump();
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(listed[i]["where"], "here");
    EXPECT_EQ(listed[i]["kind"], "markdown");
    // The time differs on each run of the test, so just its type is checked.
    EXPECT_TRUE(listed[i]["at"].is_number());
  }
  EXPECT_EQ(listed[0]["path"], out.string());
  EXPECT_EQ(listed[1]["path"], folder.string());
  for (const auto& e : fs::directory_iterator(s.run)) {
    std::string name = e.path().filename().string();
    // Fails for one name, a visible files.json.lock; a name that begins with a dot passes.
    EXPECT_TRUE(name.starts_with(".") || name != "files.json.lock") << "the list's lock is hidden";
  }

  // The export server goes through the export module too, which says when
  // none is set up.
  std::string to_server = "{\"to\": \"server\", \"format\": \"markdown\"}";
  // From here on the requests must fail with status 1, unlike the 2 of a wrong command line, and
  // the message is what tells the causes apart.
  auto server = testkit::run_command("echo " + shell_quote(to_server) + " | " + bridge +
                                     " exportall make " + shell_quote(run) + " 2>&1");
  EXPECT_EQ(server.status, 1);
  EXPECT_NE(server.output.find("No export server is set up; choose A Server in Save To first."),
            std::string::npos)
      << server.output;
  // Google Drive goes through the export module, which names an account
  // that is not signed in.
  std::string to_drive = "{\"to\": \"gdrive:a@e.com\", \"format\": \"markdown\"}";
  auto drive = testkit::run_command("echo " + shell_quote(to_drive) + " | " + bridge +
                                    " exportall make " + shell_quote(run) + " 2>&1");
  EXPECT_EQ(drive.status, 1);
  EXPECT_NE(drive.output.find("a@e.com is not signed in to Zelto."), std::string::npos)
      << drive.output;
  auto relative = testkit::run_command("echo '{\"to\": \"rel\", \"format\": \"markdown\"}' | " +
                                       bridge + " exportall make " + shell_quote(run) + " 2>&1");
  EXPECT_EQ(relative.status, 1);
  EXPECT_NE(relative.output.find("is not a full path"), std::string::npos) << relative.output;
  // The run's name matches no folder in the runs folder, so the answer must name the crawl that
  // was asked for.
  auto missing = testkit::run_command("echo '{\"format\": \"markdown\"}' | " + bridge +
                                      " exportall make no-such-run 2>&1");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.output.find("There is no crawl \"no-such-run\""), std::string::npos);
}

}  // namespace
}  // namespace zelto::markdown
