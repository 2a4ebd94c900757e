// Storing an import: the crawl database, its settings and quality record,
// ledger.json with its sixteen members, pages.csv, the empty body files,
// the import date text, and the module's command line end to end.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>

#include "../../folders/paths/scratch.h"
#include "../../kit/zone_scope.h"
#include "core/files.h"
#include "core/sqlite.h"
#include "crawl/import/import.h"

namespace zelto::import {
namespace {
namespace fs = std::filesystem;
using zelto::testing::ScratchDir;

// Sets the three values that the store tests vary; the rest of the row keeps its defaults, which
// end up as the empty cells of pages.csv.
ImportRow page(std::string url, int status, std::string ctype = "text/html") {
  ImportRow row;
  row.url = std::move(url);
  row.status = status;
  row.ctype = std::move(ctype);
  return row;
}

// Opens its own read-only connection, so it sees what is committed to the file, and closes it on
// return, before a later store replaces the database.
std::string setting(const fs::path& db, const std::string& key) {
  sql::Db conn(db, {.read_only = true});
  return conn.scalar("SELECT value FROM settings WHERE key=?", {key}).as_text();
}

// The import's date is in the computer's zone, named, without leading
// zeros; the same moments read otherwise on a computer in UTC.
TEST(ImportDate, TheComputersZoneWithoutLeadingZeros) {
  // The times are seconds since 1970 in UTC. For example, 1741014300 is 15:05 UTC, which is 9:05
  // AM in Chicago at six hours behind, and five hours behind in summer. Midnight and noon are both
  // said as 12, with AM and PM.
  const struct {
    const char* zone;
    double at;
    const char* said;
  } cases[] = {
      {"America/Chicago", 1741014300, "Monday, March 3, 2025, 9:05 AM CST"},
      // midnight, summer time
      {"America/Chicago", 1752384600, "Sunday, July 13, 2025, 12:30 AM CDT"},
      {"America/Chicago", 1760326200, "Sunday, October 12, 2025, 10:30 PM CDT"},
      {"America/Chicago", 1736704800, "Sunday, January 12, 2025, 12:00 PM CST"},  // noon
      {"UTC", 1741014300, "Monday, March 3, 2025, 3:05 PM UTC"},
      {"UTC", 1752384600, "Sunday, July 13, 2025, 5:30 AM UTC"},
      {"UTC", 1760326200, "Monday, October 13, 2025, 3:30 AM UTC"},  // the next day
  };
  for (const auto& c : cases) {
    // Set inside the loop so that each case is read in its own zone; when() has to look the zone
    // up at the call instead of remembering the first one.
    testkit::ZoneScope zone(c.zone);
    EXPECT_EQ(when(c.at), c.said) << c.zone;
  }
}

TEST(Store, PagesOfTheSiteOnceEachWithTheirQuality) {
  ScratchDir dir;
  ImportResult r;
  r.meta.tool = "Sitebulb";
  r.meta.export_name = "URL export (urlresource.csv)";
  r.meta.fields = {"status", "title", "H1"};
  // Capitals in the host, the default port 443 and the fragment are dropped, so the first two rows
  // are one page and the first of them is kept. The www host belongs to the same site. The ftp and
  // mailto rows count as other sites.
  r.rows = {page("https://Example.com:443/a#top", 200, "text/html; charset=utf-8"),
            page("https://example.com/a", 404),  // the same page again
            page("https://www.example.com/B", 200, "TEXT/HTML"),
            page("https://example.com/none", 0, ""),
            page("ftp://files.example.com/x", 200),
            page("mailto:someone", 200)};
  r.rows[0].title = "Title, with \"quotes\"";
  r.rows[0].redirect_to = "/moved";
  // Eighteen rows on seven hosts: b.org 5, c.org and e.org 3, a.org, d.org and f.org 2, g.org 1.
  // The quality record lists five hosts, so f.org drops out although it ties with a.org and d.org.
  const char* hosts[] = {"a.org", "b.org", "b.org", "b.org", "b.org", "b.org",
                         "c.org", "c.org", "c.org", "d.org", "d.org", "a.org",
                         "e.org", "e.org", "e.org", "f.org", "f.org", "g.org"};
  for (const char* h : hosts) r.rows.push_back(page(std::string("https://") + h + "/", 200));
  // The three links cover a relative target, a link between the www and the bare host, and one to
  // another site. All three are counted in the ledger.
  r.links = {{"https://example.com/a", "/B", "to b", ""},
             {"https://www.example.com/B", "https://example.com/a", "back", "nofollow"},
             {"https://example.com/a", "https://other.org/", "away", ""}};
  // r.meta has no export date, so the ledger falls back on the date of this file and says so. The
  // file has to exist for that.
  write_atomic(dir / "export.csv", "x");
  fs::create_directories(dir / "run");
  // Left from an earlier run: store must empty the bodies file and leave the dictionary alone.
  std::ofstream(dir / "run" / "bodies.zst") << "old bodies";
  std::ofstream(dir / "run" / "dict.zst") << "kept";

  Json led = store(r, dir / "run", "https://example.com/", (dir / "export.csv").string());
  std::vector<std::string> keys;
  for (const auto& [k, v] : led.items()) keys.push_back(k);
  // Compares the order as well as the names, since the ledger keeps its members in the order they
  // were added.
  EXPECT_EQ(keys, (std::vector<std::string>{"start", "mode", "source", "export", "export_date",
                                            "imported_on", "urls", "html_200", "links",
                                            "html_failed", "sitemap_urls", "sitemap_only",
                                            "crawl_only", "completeness_score", "bodies", "note"}));
  EXPECT_EQ(led["urls"], 3);
  EXPECT_EQ(led["html_200"], 2);  // the 404 repeat was not stored; capitals count through LIKE
  EXPECT_EQ(led["links"], 3);
  EXPECT_TRUE(
      led["export_date"].get<std::string>().ends_with(" (file date; the export carries no date)"));
  EXPECT_EQ(loads(read_file(dir / "run" / "ledger.json")), led);

  fs::path db = dir / "run" / "crawl.sqlite";
  // The counts add up: 3 kept, 1 duplicate and 20 on other sites make 24 rows, the 20 being the
  // eighteen hosts above plus ftp and mailto. no_status is the page "none", which is one of the 3
  // kept. not_in_file names what neither the options nor r.meta.fields supply.
  Json quality = loads(setting(db, "import_quality"));
  EXPECT_EQ(dumps(quality),
            R"({"rows": 24, "kept": 3, "duplicates": 1, "other_sites": 20, "no_status": 1, )"
            R"("not_in_file": ["user agent", "robots.txt handling", "rendering", "crawl limits", )"
            R"("meta description", "canonical", "meta robots"], )"
            R"("other_hosts": {"b.org": 5, "c.org": 3, "e.org": 3, "a.org": 2, "d.org": 2}})");
  EXPECT_EQ(setting(db, "user_agent"), "imported: not in the export");
  EXPECT_EQ(setting(db, "source_options"), "{}");
  // An import has no duration of its own, so both times are the same.
  EXPECT_EQ(setting(db, "started_at"), setting(db, "finished_at"));
  sql::Db conn(db, {.read_only = true});
  EXPECT_FALSE(conn.has_table("bodies_raw"));
  // The sort fixes the positions used below: /a, then /none, then the www page.
  auto urls = conn.query("SELECT url, kind, state, reason FROM urls ORDER BY url");
  ASSERT_EQ(urls.size(), 3u);
  EXPECT_EQ(urls[0][0].as_text(), "https://example.com/a");
  EXPECT_EQ(urls[0][1].as_text(), "html");
  EXPECT_EQ(urls[1][2].as_text(), "failed");
  EXPECT_EQ(urls[1][3].as_text(), "no status in the export");
  EXPECT_EQ(urls[2][1].as_text(), "resource");  // "TEXT/HTML" is compared as written
  EXPECT_EQ(
      conn.scalar("SELECT redirect_to FROM responses WHERE url='https://example.com/a'").as_text(),
      "https://example.com/moved");
  // The page without a status is in the database but not in this file. The title's quotes are
  // doubled, and the rows end in CRLF. Page a has one inlink, from the www page.
  EXPECT_EQ(read_file(dir / "run" / "pages.csv"),
            "url,status,content_type,size,redirect_to,title,description,canonical,robots,h1,"
            "inlinks\r\n"
            "https://example.com/a,200,text/html; charset=utf-8,0,https://example.com/moved,"
            "\"Title, with \"\"quotes\"\"\",,,,,1\r\n"
            "https://www.example.com/B,200,TEXT/HTML,0,,,,,,,0\r\n");  // linked on the bare host
  EXPECT_EQ(fs::file_size(dir / "run" / "bodies.zst"), 0u);
  EXPECT_EQ(fs::file_size(dir / "run" / "bodies.index"), 0u);
  EXPECT_EQ(read_file(dir / "run" / "dict.zst"), "kept");

  // A second import into the folder starts from an empty database.
  ImportResult none;
  // Same meta but no rows, to show that nothing of the first import is left in the folder.
  none.meta = r.meta;
  none.meta.export_date = "2024-01-09";
  none.meta.options = {{"userAgent", "Bot/1"}, {"maxVisitedUrls", 0}};
  led = store(none, dir / "run", std::nullopt, (dir / "export.csv").string());
  EXPECT_EQ(led["urls"], 0);
  // Without a start address the ledger holds null, as there is no page to take one from.
  EXPECT_TRUE(led["start"].is_null());
  EXPECT_EQ(led["export_date"], "2024-01-09");
  EXPECT_EQ(setting(db, "user_agent"), "imported: Bot/1");
  // The user agent is now known and leaves the list, so "crawl limits" moves from fourth to third
  // place. A maxVisitedUrls of 0 does not count as a limit, so the entry stays.
  EXPECT_EQ(loads(setting(db, "import_quality"))["not_in_file"][2], "crawl limits");
  // With no pages the file is still written, with its header row alone.
  EXPECT_EQ(read_file(dir / "run" / "pages.csv"),
            "url,status,content_type,size,redirect_to,title,description,canonical,robots,h1,"
            "inlinks\r\n");
}

struct Ran {
  int status;
  std::string out;
};

// Reads to the end of the output before pclose, so the child can finish writing and its exit code
// is its own. Paths inside the command have to be quoted by the caller, since the shell splits it.
Ran run(const std::string& command) {
  Ran ran{0, ""};
  FILE* pipe = ::popen(command.c_str(), "r");
  std::array<char, 4096> buffer{};
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    ran.out.append(buffer.data(), n);
  ran.status = WEXITSTATUS(::pclose(pipe));
  return ran;
}

TEST(CommandLine, ImportsPreviewsAndRefuses) {
  ScratchDir dir;
  std::string bridge = "'" + std::string(ZELTO_ENGINE_DIR) + "/app/bridge' -m zelto_import";
  write_atomic(dir / "pages.csv",
               "URL,Status Code,Title\nhttps://e.com:8080/a?x,200,A\nhttps://e.com:8080/b,404,B\n");
  std::string csv = (dir / "pages.csv").string();
  // An out folder is given along with --preview to show that a preview leaves it uncreated.
  Ran preview = run(bridge + " csv '" + csv + "' '" + (dir / "unused").string() +
                    "' --preview --map '{\"_header\": true}'");
  EXPECT_EQ(preview.status, 0);
  EXPECT_EQ(loads(preview.out)["urls"], 2);
  EXPECT_FALSE(fs::exists(dir / "unused"));

  Ran imported = run(bridge + " csv '" + csv + "' '" + (dir / "run").string() +
                     "' --map '{\"_header\": true}' --export-date 'March 1, 2025'");
  ASSERT_EQ(imported.status, 0) << imported.out;
  // The output is the ledger's JSON followed by a line with the time taken. The search runs from
  // the end, and the cut at this position leaves pure JSON for loads. Comparing lengths accepts
  // any time of one digit and one decimal, so a run of ten seconds or more fails here.
  auto seconds = imported.out.rfind("seconds ");
  ASSERT_NE(seconds, std::string::npos);
  EXPECT_EQ(imported.out.substr(seconds).size(), std::string("seconds 0.1\n").size());
  Json led = loads(imported.out.substr(0, seconds));
  // The printed ledger leaves this member out, while the file in the run folder has it.
  EXPECT_FALSE(led.contains("sitemap_only"));
  // No start address is given, so it is derived from the pages: the root of their site, port
  // included.
  EXPECT_EQ(led["start"], "https://e.com:8080/");
  EXPECT_EQ(led["export_date"], "March 1, 2025 (given by the user; the export carries no date)");
  EXPECT_TRUE(loads(read_file(dir / "run" / "ledger.json")).contains("sitemap_only"));
  // The audit driver reads the imported crawl like one it crawled.
  Ran audit = run("'" + std::string(ZELTO_ENGINE_DIR) + "/app/bridge' -m zelto_checks '" +
                  (dir / "run").string() + "' 2>&1");
  EXPECT_EQ(audit.status, 0) << audit.out;
  sql::Db audited(dir / "run" / "crawl.sqlite", {.read_only = true});
  EXPECT_TRUE(audited.has_table("findings") || audited.has_table("check_runs")) << audit.out;

  struct Refusal {
    std::string args;
    int status;
    std::string says;
  };
  // Status 2 is for arguments that do not fit, such as a missing out folder or an unknown reader.
  // Status 1 is for an import that was started and refused, such as a map that is no JSON or a
  // header question left open.
  for (const Refusal& r : {Refusal{"csv '" + csv + "'", 2, "the out folder is needed"},
                           Refusal{"excel '" + csv + "' out", 2, "invalid choice: 'excel'"},
                           Refusal{"sitebulb '" + csv + "' out --map '{'", 1, "not valid"},
                           Refusal{"csv '" + csv + "' '" + (dir / "r2").string() + "'", 1,
                                   "say whether the first row"}}) {
    Ran ran = run(bridge + " " + r.args + " 2>&1");
    EXPECT_EQ(ran.status, r.status) << r.args;
    EXPECT_NE(ran.out.find(r.says), std::string::npos) << ran.out;
  }
  // The refusal comes before the folder is made, so nothing has to be removed afterwards.
  EXPECT_FALSE(fs::exists(dir / "r2"));
}

// A five-column export of pages: the audit of its import finds no empty
// description or H1 on every page; the checks reading the columns it
// lacks are not checkable and say why, those reading the ones it has judge
// its pages.
TEST(CommandLine, TheChecksOfColumnsAnExportLacksAreNotCheckable) {
  ScratchDir dir;
  const std::string bridge = "'" + std::string(ZELTO_ENGINE_DIR) + "/app/bridge'";
  write_atomic(dir / "internal_all.csv",
               "\"Address\",\"Content Type\",\"Status Code\",\"Title 1\",\"Crawl Depth\"\n"
               "\"https://e.com/\",\"text/html\",\"200\",\"Home of the shop\",\"0\"\n"
               "\"https://e.com/a\",\"text/html\",\"200\",\"A page of the shop\",\"1\"\n"
               "\"https://e.com/b\",\"text/html\",\"200\",\"B page of the shop\",\"1\"\n");
  Ran imported = run(bridge + " -m zelto_import screamingfrog '" +
                     (dir / "internal_all.csv").string() + "' '" + (dir / "run").string() + "'");
  ASSERT_EQ(imported.status, 0) << imported.out;
  Ran audit = run(bridge + " -m zelto_checks '" + (dir / "run").string() + "' 2>&1");
  ASSERT_EQ(audit.status, 0) << audit.out;
  sql::Db db(dir / "run" / "crawl.sqlite", {.read_only = true});
  // judged says whether the import holds the field that the check reads. The four ids are looked
  // up in the table that the audit writes.
  struct Row {
    const char* id;
    bool judged;  // else not checkable, saying an import holds no such field
  };
  for (const Row& r :
       {Row{"ON-018", false}, Row{"ON-001", false}, Row{"IN-011", false}, Row{"ON-036", true}}) {
    auto got = db.query_one(
        "SELECT pages_judged, pages_not_checkable, findings, needs FROM checks_run WHERE "
        "check_id=?",
        {r.id});
    ASSERT_TRUE(got.has_value()) << r.id;
    // With the line after it, this demands one or the other: a check has either judged pages or
    // uncheckable ones, never both and never neither.
    EXPECT_EQ((*got)[0].as_int() > 0, r.judged) << r.id;
    EXPECT_EQ((*got)[1].as_int() > 0, !r.judged) << r.id;
    if (!r.judged) {
      EXPECT_EQ((*got)[2].as_int(), 0) << r.id;
      EXPECT_NE((*got)[3].as_text().find("an import holds the facts its export lists"),
                std::string::npos)
          << r.id << ": " << (*got)[3].as_text();
    }
    // Holds for the judged check as well: the three titles differ, and it finds nothing on these
    // pages.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM findings WHERE check_id=?", {r.id}).as_int(), 0)
        << r.id;
  }
}

// A cell that held a NUL byte is told as the job's note, which the
// terminal and the window show, and kept with the import's record of its
// rows for the window's Overview.
TEST(CommandLine, ANulByteInACellIsANote) {
  ScratchDir dir;
  std::string bridge = "'" + std::string(ZELTO_ENGINE_DIR) + "/app/bridge' -m zelto_import";
  write_atomic(dir / "pages.csv", std::string("URL,Status Code,Title\nhttps://e.com/a,200,Ti") +
                                      std::string(1, '\0') + "tle\n");
  Ran imported = run(bridge + " csv '" + (dir / "pages.csv").string() + "' '" +
                     (dir / "run").string() + "' --map '{\"_header\": true}'");
  ASSERT_EQ(imported.status, 0) << imported.out;
  const std::string note =
      "pages.csv: 1 cell held a NUL byte, read as the replacement character \xEF\xBF\xBD (the "
      "first in row 2, column C): the file may be damaged; export it again if the text matters.";
  // Standard error is not joined in, so the note is part of standard output. It comes before the
  // ledger, with tabs between the mark, the job and the sentence.
  EXPECT_TRUE(imported.out.starts_with("@NOTE\timport\t" + note + "\n")) << imported.out;
  Json quality = loads(setting(dir / "run" / "crawl.sqlite", "import_quality"));
  // The same sentence is stored in the quality record, where it can be read after the output is
  // gone.
  EXPECT_EQ(quality["notes"], Json::array({note}));
}

// An export with a cell longer than a crawled page's field can be imports
// nothing: the job ends with the sentence naming the cell, and no crawl
// folder is left behind.
TEST(CommandLine, ACellPastTheBoundImportsNothing) {
  ScratchDir dir;
  std::string bridge = "'" + std::string(ZELTO_ENGINE_DIR) + "/app/bridge' -m zelto_import";
  // 3 << 20 is 3,145,728 characters, past the limit of 2,097,152. The header is row 1, so the long
  // title is in row 3, column C. The valid row before it must not be imported alone.
  write_atomic(dir / "pages.csv",
               "URL,Status Code,Title\nhttps://e.com/a,200,A\nhttps://e.com/b,"
               "200," +
                   std::string(3 << 20, 't') + "\n");
  Ran ran = run(bridge + " csv '" + (dir / "pages.csv").string() + "' '" + (dir / "run").string() +
                "' --map '{\"_header\": true}' 2>&1");
  EXPECT_EQ(ran.status, 1) << ran.out;
  // The failure text is cut to 2000 characters, so a cell of three million does not flood the test
  // log.
  EXPECT_NE(ran.out.find("pages.csv: the cell in row 3, column C is longer than 2,097,152 "
                         "characters"),
            std::string::npos)
      << ran.out.substr(0, 2000);
  EXPECT_FALSE(fs::exists(dir / "run"));
}

TEST(EngineHost, ImportJobAndPreviewRequest) {
  ScratchDir dir;
  // The two variables stand before the command, so they hold for that process alone and put its
  // runs and data in the scratch folder.
  std::string host = "ZELTO_RUNS='" + (dir / "runs").string() + "' ZELTO_DATA='" +
                     (dir / "data").string() + "' '" + std::string(ZELTO_ENGINE_DIR) +
                     "/app/bridge'";
  write_atomic(dir / "internal_all.csv",
               "Address,Status Code,Indexability,Title 1\nhttps://shop.example/,200,Indexable,"
               "Home\nhttps://shop.example/a,404,Non-Indexable,\n");
  std::string file = (dir / "internal_all.csv").string();
  // Both flags have to be accepted by an import job. No out folder is given; the host makes one
  // under the runs folder and reports it.
  Ran job = run(host + " import screamingfrog '" + file + "' --no-grade --sync-jira");
  ASSERT_EQ(job.status, 0) << job.out;
  EXPECT_TRUE(job.out.starts_with("@RUN shop.example-")) << job.out;
  // The last RESULT line carries the outcome; 7 is the length of "RESULT ". The run's name is
  // taken from it, because only its beginning, the site's host, is known in advance.
  Json result = loads(job.out.substr(job.out.rfind("RESULT ") + 7));
  EXPECT_EQ(result["ok"], true);
  fs::path run_dir = dir / "runs" / result["run"].get<std::string>();
  EXPECT_EQ(setting(run_dir / "crawl.sqlite", "mode"), "import");
  EXPECT_EQ(loads(read_file(run_dir / "ledger.json"))["urls"], 2);

  // An empty map changes nothing, so the file is still recognised as Screaming Frog's. --mapping
  // is accepted as another name for --map, and a preset given through it takes over.
  Ran preview = run(host + " import-preview '" + file + "' --map '{}'");
  ASSERT_EQ(preview.status, 0);
  EXPECT_EQ(loads(preview.out)["reader"], "screamingfrog");
  preview = run(host + " import-preview '" + file + "' --mapping '{\"_preset\": \"xenu\"}'");
  EXPECT_EQ(loads(preview.out)["preset"], "xenu");
  // A file that does not exist ends with status 1 and a message naming it, not with an empty
  // preview.
  Ran missing = run(host + " import-preview '" + (dir / "gone.csv").string() + "' 2>&1");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("gone.csv"), std::string::npos);
}

}  // namespace
}  // namespace zelto::import
