// An import audited on what it holds, over the real engine host: a
// Semrush export of six pages (two titled alike, one without a
// description, a redirect and a page gone, each with the inlinks the
// export counts) imported into a real crawl store, its checks run on the
// stored facts, and the comparison with an earlier crawl, which resolves
// only what the import judged.
#include <gtest/gtest.h>
#include <sys/time.h>

#include <fstream>
#include <map>
#include <set>

#include "core/files.h"
#include "core/json.h"
#include "core/sqlite.h"
#include "engine_process.h"

namespace zelto::testing {
namespace {

namespace fs = std::filesystem;

// Crawled Pages of Semrush Site Audit: no content type, no H1 and no
// size column.
constexpr const char* kExport =
    "Page URL,Page Title,Description,HTTP Status Code,Crawl Depth,ILR,Incoming Internal Links\n"
    "https://tea.example/,Harbor Tea Co.,Loose-leaf tea blended in small batches by the "
    "harbour.,200,0,12,40\n"
    "https://tea.example/about,About Us,Who blends the tea and where it comes from.,200,1,8,30\n"
    "https://tea.example/about-us,About Us,Three generations of tea blenders by the harbour.,"
    "200,1,8,35\n"
    "https://tea.example/contact,Contact the Tea Shop,,200,1,6,12\n"
    "https://tea.example/old-shop,,,301,2,2,3\n"
    "https://tea.example/gone,,,404,2,2,5\n";

// The checks a six-page export holds the facts of, with the pages each
// flags.
const std::map<std::string, std::set<std::string>> kFlagged = {
    {"DU-006", {"https://tea.example/about", "https://tea.example/about-us"}},
    {"ON-018", {"https://tea.example/contact"}},
    {"IN-001B", {"https://tea.example/gone"}},
};

// Checks that read what this export does not hold: the markup (an H1, the
// body, the head), a page's content against the link graph, and the fields
// the export lacks (a canonical, an H1), which would read as none on every
// page.
const std::vector<std::string> kNeedPages = {"ON-004", "ON-012", "IN-001", "DU-002",
                                             "CO-040", "IN-016", "TE-018B"};

void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

Json result_of(const Answer& a) {
  auto at = a.out.rfind("RESULT ");
  if (at == std::string::npos) return nullptr;
  return Json::parse(a.out.substr(at + 7, a.out.find('\n', at) - at - 7), nullptr, false);
}

// Imports the export as a crawl; its run folder name.
std::string import_export(Engine& engine, const fs::path& file) {
  Answer a = engine.run({"import", "semrush", file.string(), "--no-grade"});
  EXPECT_EQ(a.status, 0) << a.out << a.err;
  Json result = result_of(a);
  EXPECT_TRUE(result.is_object() && result.contains("run")) << a.out;
  return result.is_object() ? result.value("run", "") : "";
}

std::map<std::string, std::set<std::string>> findings_of(sql::Db& db) {
  std::map<std::string, std::set<std::string>> out;
  for (const sql::Row& r : db.query("SELECT check_id, url FROM findings"))
    out[r[0].as_text()].insert(r[1].as_text());
  return out;
}

std::string state_of(sql::Db& db, const std::string& id) {
  auto row = db.query_one("SELECT state FROM checks_run WHERE check_id = ?", {id});
  return row ? (*row)[0].as_text() : "";
}

class ImportAudit : public ::testing::Test {
 protected:
  void SetUp() override {
    file = engine.root() / "crawled_pages.csv";
    write(file, kExport);
    run = import_export(engine, file);
    ASSERT_FALSE(run.empty());
  }
  fs::path db_path(const std::string& name) const { return engine.runs() / name / "crawl.sqlite"; }
  Engine engine;
  fs::path file;
  std::string run;
};

TEST_F(ImportAudit, TheChecksOfTheFactsItHoldsFlagAndTheRestNeedThePages) {
  sql::Db db(db_path(run), {.read_only = true, .create = false});
  const auto found = findings_of(db);
  for (const auto& [id, urls] : kFlagged) {
    auto it = found.find(id);
    ASSERT_NE(it, found.end()) << id << " flags nothing on the import";
    EXPECT_EQ(it->second, urls) << id;
  }
  // The pages with a title, a description and an answer pass.
  for (const char* id : {"ON-036", "DU-005"}) {
    EXPECT_EQ(found.count(id), 0u) << id;
    EXPECT_EQ(state_of(db, id), "clean") << id;
  }
  // The broken page's evidence counts the inlinks the export gives it.
  auto gone = db.query_one("SELECT evidence FROM findings WHERE check_id = 'IN-001B'");
  ASSERT_TRUE(gone);
  EXPECT_NE((*gone)[0].as_text().find("5 inlinks"), std::string::npos) << (*gone)[0].as_text();
  // What an export of pages does not hold is not run, and says so.
  for (const std::string& id : kNeedPages) {
    auto row = db.query_one("SELECT state, needs FROM checks_run WHERE check_id = ?", {id});
    ASSERT_TRUE(row) << id;
    EXPECT_EQ((*row)[0].as_text(), "cant") << id << ": " << (*row)[1].as_text();
  }
  // No check of the import judged nothing and passed as not applicable.
  EXPECT_EQ(db.scalar("SELECT count(*) FROM checks_run WHERE state = 'na'").as_int(), 0);

  // The page rows the window and the terminal read: the export's inlinks,
  // and no size or response time the export did not give.
  Answer data = engine.run({"crawl-data", run});
  ASSERT_EQ(data.status, 0) << data.err;
  Json answer = Json::parse(data.out, nullptr, false);
  ASSERT_TRUE(answer.is_object()) << data.out.substr(0, 400);
  std::map<std::string, Json> rows;
  for (const Json& p : answer["pages"]) rows[p["url"].get<std::string>()] = p;
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows["https://tea.example/"]["inlinks"], 40);
  EXPECT_EQ(rows["https://tea.example/about"]["inlinks"], 30);
  EXPECT_EQ(rows["https://tea.example/about-us"]["inlinks"], 35);
  for (const auto& [url, p] : rows) {
    EXPECT_TRUE(p["size"].is_null()) << url << " " << p.dump();
    EXPECT_TRUE(p["ms"].is_null()) << url << " " << p.dump();
    EXPECT_TRUE(p["outlinks"].is_null()) << url << " " << p.dump();
  }
}

// An export without a date of its own is dated by its file, in the zone of
// the computer that imports it, named: a file written at 17:30 UTC on 3
// January 2027 reads 5:30 PM UTC on a computer in UTC and 2:30 AM the next
// day in Tokyo, never the 11:30 AM CST of Chicago.
TEST(ImportDate, TheFileDateIsInTheComputersZone) {
  const struct {
    const char* zone;
    const char* said;
  } cases[] = {
      {"UTC", "Sunday, January 3, 2027, 5:30 PM UTC (file date; the export carries no date)"},
      {"Asia/Tokyo",
       "Monday, January 4, 2027, 2:30 AM JST (file date; the export carries no date)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    Engine engine;
    engine.env()["TZ"] = c.zone;
    const fs::path file = engine.root() / "crawled_pages.csv";
    write(file, kExport);
    const struct timeval at[2] = {{1798997400, 0}, {1798997400, 0}};
    ASSERT_EQ(::utimes(file.c_str(), at), 0);
    const std::string run = import_export(engine, file);
    ASSERT_FALSE(run.empty());
    const Json ledger = loads(read_file(engine.runs() / run / "ledger.json"));
    EXPECT_EQ(ledger["export_date"], c.said) << ledger.dump();
    Json sites = Json::parse(engine.run({"sites"}).out, nullptr, false);
    ASSERT_TRUE(sites.is_array() && !sites.empty() && !sites[0]["crawls"].empty());
    EXPECT_EQ(sites[0]["crawls"][0]["export_date"], c.said) << sites.dump();
  }
}

// The rows of a connected source are held by an import as by a crawl: a
// page the export lists as gone that earns search clicks is flagged.
TEST_F(ImportAudit, TheChecksOfAConnectedSourceRunOnIt) {
  {
    sql::Db db(db_path(run), {.create = false});
    db.script(
        "CREATE TABLE IF NOT EXISTS source_rows(source TEXT, kind TEXT, key TEXT, data TEXT, "
        "fetched_at REAL);"
        "INSERT INTO source_rows VALUES ('gsc', 'page', 'https://tea.example/gone',"
        " '{\"clicks\": 5, \"impressions\": 100}', 0);"
        "INSERT OR REPLACE INTO settings VALUES ('source_gsc', "
        "'Search Console, 2026-11-01 to 2026-11-28');");
  }
  Answer a = engine.run({"recheck", run});
  ASSERT_EQ(a.status, 0) << a.out << a.err;
  sql::Db db(db_path(run), {.read_only = true, .create = false});
  const auto found = findings_of(db);
  ASSERT_TRUE(found.count("OR-009")) << state_of(db, "OR-009");
  EXPECT_EQ(found.at("OR-009"), std::set<std::string>{"https://tea.example/gone"});
}

// The import set against an earlier crawl of the site: a check the import
// could not run is neither resolved nor counted, and the figures against
// the earlier crawl count only the checks and pages the import judged.
TEST_F(ImportAudit, AgainstAnEarlierCrawlOnlyWhatItJudgedIsResolved) {
  const std::string earlier = import_export(engine, file);
  ASSERT_FALSE(earlier.empty());
  ASSERT_NE(earlier, run);
  {
    sql::Db db(db_path(earlier), {.create = false});
    // As a crawl of the pages had them: an H1 missing on /about, an image
    // without alt text on the home page, both markup the import cannot
    // read; and a title missing on /about, which the import judges.
    db.script(
        // And an H1 shared by the two About pages, which an export
        // without an H1 column cannot judge though the check runs.
        "UPDATE checks_run SET state = 'found' WHERE check_id IN ('ON-004', 'ON-014', 'ON-036', "
        "'DU-004');"
        "INSERT INTO findings VALUES ('ON-004', 'https://tea.example/about', 'no H1', 'warn'),"
        " ('DU-004', 'https://tea.example/about', 'H1 shared', 'fail'),"
        " ('DU-004', 'https://tea.example/about-us', 'H1 shared', 'fail'),"
        " ('ON-014', 'https://tea.example/', '1 image without alt', 'fail'),"
        " ('ON-036', 'https://tea.example/about', 'no title element', 'fail');"
        // Pages of the site the import does not list.
        "INSERT INTO responses(url, status, content_type) VALUES"
        " ('https://tea.example/shop', 200, 'text/html'),"
        " ('https://tea.example/blog', 200, 'text/html');"
        "INSERT INTO urls(url, kind, state) VALUES ('https://tea.example/shop', 'html', "
        "'fetched'), ('https://tea.example/blog', 'html', 'fetched');");
  }
  Answer a = engine.run({"issuediff", "get", run + "\t" + earlier});
  ASSERT_EQ(a.status, 0) << a.err;
  Json diff = Json::parse(a.out, nullptr, false);
  ASSERT_TRUE(diff.is_object()) << a.out;
  ASSERT_EQ(diff["known"], true) << a.out;
  std::set<std::string> fixed;
  for (const Json& f : diff["fixed"]) fixed.insert(f[0].get<std::string>());
  EXPECT_EQ(fixed, std::set<std::string>{"ON-036"}) << diff.dump();
  // The checks of the markup are neither fixed nor counted as the earlier
  // crawl's; the fixed one and those flagging in both are.
  const Json& was_urls = diff["was_urls"];
  EXPECT_FALSE(was_urls.contains("ON-004")) << diff.dump();
  EXPECT_FALSE(was_urls.contains("ON-014")) << diff.dump();
  EXPECT_FALSE(was_urls.contains("DU-004")) << diff.dump();
  EXPECT_EQ(was_urls.value("ON-036", 0), 1) << diff.dump();
  // The import lacks pages the earlier crawl held: a check that judges a
  // page by the other pages (the shared title) says nothing of a change,
  // though it flags both; the others are counted.
  EXPECT_FALSE(was_urls.contains("DU-006")) << diff.dump();
  for (const auto& [id, urls] : kFlagged) {
    if (id == "DU-006") continue;
    EXPECT_EQ(was_urls.value(id, 0), static_cast<int>(urls.size())) << id << diff.dump();
  }
  const long long was_checks =
      diff["was"]["must_fix"].get<long long>() + diff["was"]["review"].get<long long>();
  EXPECT_EQ(was_checks, static_cast<long long>(was_urls.size())) << diff.dump();
  // The earlier flags of the checks the import judged, and its HTML pages
  // among those the import holds.
  const long long import_flags = diff["flags"].get<long long>();
  EXPECT_EQ(diff["was_flags"].get<long long>(), import_flags + 1) << diff.dump();
  EXPECT_EQ(diff["was_html_pages"], 4) << diff.dump();
}

}  // namespace
}  // namespace zelto::testing
