// Kept imports on real files: a report added for the site of a fixture
// crawl keeps its copy and description in the site's folder and writes its
// rows and settings into the crawl database; listing, applying again and
// forgetting; refusals that leave nothing behind.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <regex>

#include "../../folders/paths/scratch.h"
#include "archives.h"
#include "core/files.h"
#include "core/sqlite.h"
#include "measured_child.h"
#include "sources/dataimport/dataimport.h"

namespace zelto::dataimport {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using zelto::testing::EnvGuard;
using zelto::testing::ScratchDir;

class Kept : public ::testing::Test {
 protected:
  void SetUp() override {
    env.set("ZELTO_DATA", (dir / "data").string());
    env.unset("HOME");
    env.unset("XDG_DATA_HOME");
    run = make_run("run1", "https://www.Example.com/");
  }

  std::string make_run(const std::string& name, const std::string& start) {
    fs::path folder = dir / "runs" / name;
    fs::create_directories(folder);
    sql::Db db(folder / "crawl.sqlite");
    db.script("CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT)");
    if (!start.empty()) db.execute("INSERT INTO settings VALUES ('start', ?)", {start});
    db.commit();
    return folder.string();
  }

  std::string report(const std::string& name, const std::string& text) {
    write_bytes(dir / name, text);
    return (dir / name).string();
  }

  std::vector<std::vector<std::string>> rows_in(const std::string& run_folder) {
    sql::Db db(fs::path(run_folder) / "crawl.sqlite");
    std::vector<std::vector<std::string>> out;
    for (const sql::Row& r :
         db.query("SELECT source, kind, key, data FROM source_rows ORDER BY rowid")) {
      out.push_back({r[0].as_text(), r[1].as_text(), r[2].as_text(), r[3].as_text()});
    }
    return out;
  }

  std::string setting(const std::string& run_folder, const std::string& key) {
    sql::Db db(fs::path(run_folder) / "crawl.sqlite");
    auto row = db.query_one("SELECT value FROM settings WHERE key = ?", {key});
    return row ? (*row)[0].as_text() : "(absent)";
  }

  ScratchDir dir;
  EnvGuard env;
  std::string run;
};

// Adding a report reads its rows, keeps the file and applies the kept file,
// which reads them again: the first reading's rows are gone by then, so an
// add of 300,000 pages peaks near what detecting it does.
TEST_F(Kept, AddingAReportHoldsItsRowsOnce) {
  std::string text = "Top pages,Clicks,Impressions,CTR,Position\n";
  for (int i = 0; i < 300'000; ++i)
    text += "https://example.com/section/page-" + std::to_string(i) + ",1,20,5%,3.5\n";
  std::string path = report("pages.csv", text);
  text.clear();
  testkit::Measured detected =
      testkit::measure_child([&] { return dumps(summary(read(path))); }, 120);
  testkit::Measured added =
      testkit::measure_child([&] { return dumps(add(run, path)["found"]); }, 120);
  ASSERT_TRUE(detected.finished && added.finished);
  ASSERT_EQ(added.exit_code, 0) << added.said;
  EXPECT_EQ(loads(added.said)[0]["rows"], 300'000) << added.said;
  EXPECT_LT(added.peak_bytes, detected.peak_bytes + detected.peak_bytes / 8)
      << "add " << (added.peak_bytes >> 20) << " MiB, detect " << (detected.peak_bytes >> 20)
      << " MiB";
  RecordProperty("detect_peak_bytes", std::to_string(detected.peak_bytes));
  RecordProperty("add_peak_bytes", std::to_string(added.peak_bytes));
}

const std::string kPages =
    "Top pages,Clicks,Impressions,CTR,Position\n"
    "https://example.com/,30,1000,3%,4.2\n"
    "/a,1,10,10%,2\n";

struct HostCase {
  const char* address;
  const char* host;
  const char* key;
};

TEST(SiteKey, HostsAndTheirFolders) {
  const HostCase cases[] = {
      {"https://WWW.Example.COM/", "www.example.com", "example.com"},
      {"https://www.b\xC3\xBC"
       "cher.example/",
       "www.b\xC3\xBC"
       "cher.example",
       "b_cher.example"},
      {"https://www.www.example.org/x", "www.www.example.org", "www.example.org"},
      {"Example.com:8080/x", "example.com", "example.com"},
      {"https://user:pw@shop.example:443/", "shop.example", "shop.example"},
      {"http://[::1]:8080/", "::1", "__1"},
      {"", "", ""},
  };
  for (const HostCase& c : cases) {
    EXPECT_EQ(site_host(c.address), c.host) << c.address;
    EXPECT_EQ(site_key(site_host(c.address)), c.key) << c.address;
  }
  EXPECT_EQ(site_key("a  b"), "a__b") << "each character its own underscore";
}

TEST_F(Kept, AddKeepsTheCopyAndItsDescription) {
  std::string path = report("GSC export (May).CSV", kPages);
  Json answer = add(run, path, {.source = "gsc", .days = 0});
  ASSERT_TRUE(answer["ok"].get<bool>());
  std::string id = answer["id"];
  EXPECT_TRUE(std::regex_match(id, std::regex(R"(\d{8}-\d{6}-GSC-export-May-\.CSV)"))) << id;
  EXPECT_EQ(answer["host"], "example.com") << "the site, as every module names it";
  fs::path folder = dir / "data" / "imports" / "example.com" / id;
  EXPECT_EQ(read_file(folder / "file.csv"), kPages) << "a byte-for-byte copy, extension lowered";
  Json meta = loads(read_file(folder / "meta.json"));
  std::vector<std::string> keys;
  for (const auto& [k, v] : meta.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "file", "added", "sources", "found", "source",
                                            "traffic", "days", "dates", "map", "seq"}));
  EXPECT_EQ(meta["seq"], 1) << "the site's first import";
  EXPECT_EQ(meta["file"], "GSC export (May).CSV");
  EXPECT_EQ(meta["sources"], Json::array({"gsc"}));
  EXPECT_EQ(
      dumps(meta["found"]),
      R"([{"source": "gsc", "kind": "page", "rows": 2, "what": "pages with clicks and impressions"}])");
  EXPECT_EQ(meta["traffic"], nullptr);
  EXPECT_EQ(meta["map"], Json::object());
  EXPECT_EQ(read_file(folder / "meta.json").substr(0, 9), "{\n \"id\": ") << "one space a level";

  EXPECT_EQ(rows_in(run),
            (std::vector<std::vector<std::string>>{
                {"gsc", "page", "https://example.com/",
                 R"({"clicks": 30.0, "impressions": 1000.0, "position": 4.2, "ctr": 0.03})"},
                {"gsc", "page", "https://www.Example.com/a",
                 R"({"clicks": 1.0, "impressions": 10.0, "position": 2.0, "ctr": 0.1})"}}));
  EXPECT_EQ(setting(run, "source_gsc"),
            "imported from GSC export (May).CSV: 2 pages with clicks and impressions (no URL "
            "Inspection: Search Console has no export of it)");
  EXPECT_EQ(setting(run, "source_gsc_file"), "GSC export (May).CSV");
  EXPECT_EQ(setting(run, "source_gsc_failed"), "query-page,page-device,appearance,inspection");
  EXPECT_EQ(setting(run, "gsc_days"), "90");
  EXPECT_EQ(answer["applied"]["gsc"], setting(run, "source_gsc"));

  Json listed = kept("example.com");
  ASSERT_EQ(listed.size(), 1u) << "the page's host without www reaches the same folder";
  EXPECT_EQ(listed[0], meta);
}

// Two reports of the same name, each another kind of rows, kept in the
// same second: the later one's folder takes a suffix.
TEST_F(Kept, TheSameNameInTheSameSecondGetsASuffix) {
  std::string path = report("Pages.csv", kPages);
  std::string first = add(run, path)["id"];
  report("Pages.csv", "Query,Page,Clicks,Impressions\nshoes,/a,1,2\n");
  std::string second = add(run, path)["id"];
  if (first.substr(0, 15) != second.substr(0, 15)) GTEST_SKIP() << "the second changed between";
  EXPECT_EQ(second, first + "-2");
  EXPECT_EQ(kept("example.com").size(), 2u);
  EXPECT_EQ(kept("example.com")[1]["id"], second);
}

// Importing a report again replaces its kept copy: the same bytes under
// any name, or a newer export of the same name giving the same kinds. A
// report of another kind under the same name stays beside it.
TEST_F(Kept, ImportingAReportAgainKeepsOneCopy) {
  struct Case {
    const char* name;
    std::string file, text;
    std::size_t kept;
  } cases[] = {
      {"the same file again", "Pages.csv", kPages, 1},
      {"the same bytes under another name", "Pages (1).csv", kPages, 1},
      {"a newer export of the same name", "Pages.csv", kPages + "/b,2,20,10%,3\n", 1},
      {"another report of the same name", "Pages.csv",
       "Query,Page,Clicks,Impressions\nshoes,/a,1,2\n", 2},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir / "data" / "imports");
    add(run, report("Pages.csv", kPages));
    Json again = add(run, report(c.file, c.text));
    Json listed = kept("example.com");
    ASSERT_EQ(listed.size(), c.kept) << c.name << ": " << listed.dump();
    EXPECT_EQ(listed.back()["id"], again["id"]) << c.name;
    std::size_t folders = 0;
    for (const auto& e : fs::directory_iterator(dir / "data" / "imports" / "example.com")) {
      folders += e.is_directory() ? 1 : 0;
    }
    EXPECT_EQ(folders, c.kept) << c.name << ": no copy left behind";
  }
}

TEST_F(Kept, NothingToImportIsRefusedAndLeavesNothing) {
  std::string path = report("odd.zip", "");
  write_zip(dir / "odd.zip",
            {{"a.csv", "nothing,known\n"}, {"b.csv", "Page,Clicks,Impressions\n"}});
  try {
    add(run, path);
    FAIL() << "no refusal";
  } catch (const Refusal& e) {
    EXPECT_STREQ(e.what(),
                 "nothing to import from odd.zip: a.csv: no column names Zelto knows in its "
                 "first 15 lines; b.csv: no row with a value Zelto reads");
  }
  EXPECT_FALSE(fs::exists(dir / "data" / "imports" / "example.com"));
  write_zip(dir / "odd.zip", {{"x.pdf", "%PDF"}});
  EXPECT_THROW(
      {
        try {
          add(run, path);
        } catch (const Refusal& e) {
          EXPECT_STREQ(e.what(), "nothing to import from odd.zip: no table Zelto reads");
          throw;
        }
      },
      Refusal);
}

// A workbook of one sheet whose rows are the given inline texts.
std::string workbook_of(const std::vector<std::vector<std::string>>& rows) {
  std::string sheet =
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
  for (std::size_t r = 0; r < rows.size(); ++r) {
    sheet += "<row r=\"" + std::to_string(r + 1) + "\">";
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      sheet += "<c r=\"" + std::string(1, char('A' + c)) + std::to_string(r + 1) +
               "\" t=\"inlineStr\"><is><t>" + rows[r][c] + "</t></is></c>";
    }
    sheet += "</row>";
  }
  sheet += "</sheetData></worksheet>";
  std::string packed = (fs::path(::testing::TempDir()) / "cell-bound.xlsx").string();
  write_zip(packed,
            {{"[Content_Types].xml",
              "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
             {"xl/workbook.xml",
              "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
              "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
              "<sheets><sheet name=\"Pages\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
             {"xl/_rels/workbook.xml.rels",
              "<Relationships "
              "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
              "officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
              "</Relationships>"},
             {"xl/worksheets/sheet1.xml", sheet}});
  std::string bytes = read_bytes(packed);
  fs::remove(packed);
  return bytes;
}

// A report cell longer than the crawler reads of a page (a URL of 3 MiB) is
// refused as another crawler's export refuses it, with the same sentence
// naming the file, row and column, in every form a report comes in; nothing
// is kept and no row is written. A cell of exactly the bound is read.
TEST_F(Kept, ACellPastTheBoundIsRefusedAndKeepsNothing) {
  // Addresses of letters that pack no tighter than text does, so the
  // workbook is no zip bomb.
  auto address = [](std::size_t size) {
    std::string out = "https://www.example.com/";
    for (std::uint32_t x = 1; out.size() < size;) {
      x = x * 1103515245u + 12345u;
      out += char('a' + (x >> 16) % 26);
    }
    return out;
  };
  const std::string over = address(3 << 20), at_bound = address(2 << 20);
  const std::string gsc = "Top pages,Clicks,Impressions,CTR,Position\n";
  struct Case {
    const char* name;
    std::string bytes;
    std::string place;            // empty: read
    const char* named = nullptr;  // the table the sentence names, when not the file
  } cases[] = {
      {"pages.csv", gsc + "https://www.example.com/,3,40,7.5%,2.5\n" + over + ",1,9,1%,4\n",
       "row 3, column A"},
      {"landing.tsv",
       "Landing page\tSession default channel group\tSessions\n/a\tOrganic Search\t4\n"
       "/b\tOrganic Search\t" +
           std::string(3 << 20, '7') + "\n",
       "row 3, column C"},
      {"ai-pages.csv", "Page,Citations\n" + over + ",2\n", "row 2, column A"},
      {"pages.csv.gz", gzip_member(gsc + over + ",1,9,1%,4\n"), "row 2, column A", "pages.csv"},
      {"pages.xlsx",
       workbook_of({{"Top pages", "Clicks", "Impressions"}, {"/a", "1", "2"}, {over, "1", "2"}}),
       "row 3, column A"},
      {"bound.csv", gsc + at_bound + ",1,9,1%,4\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = report(c.name, c.bytes);
    const std::string fresh = make_run(std::string("cell-") + c.name, "https://www.example.com/");
    if (c.place.empty()) {
      add(fresh, path);
      std::size_t longest = 0;
      for (const auto& row : rows_in(fresh)) longest = std::max(longest, row[2].size());
      EXPECT_EQ(longest, at_bound.size());
      continue;
    }
    const std::string sentence =
        std::string(c.named ? c.named : c.name) + ": the cell in " + c.place +
        " is longer than 2,097,152 characters, more than Zelto reads in one cell, so nothing of "
        "the file was imported; check that it is the export you meant, or export it again.";
    try {
      add(fresh, path);
      ADD_FAILURE() << "the cell was kept";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, 4000), sentence);
    }
    EXPECT_EQ(fs::exists(dir / "data" / "imports" / "example.com") ? "kept" : "none", "none");
    {
      sql::Db db(fs::path(fresh) / "crawl.sqlite");
      EXPECT_FALSE(db.has_table("source_rows")) << "rows were written";
    }
    try {
      detect(path, {});
      ADD_FAILURE() << "detect read the cell";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, 4000), sentence);
    }
  }
}

TEST_F(Kept, ApplyTakesTheLaterImportAndForgetRemovesIt) {
  std::string older = report("Older.csv", "Page,Clicks,Impressions\n/old,1,2\n");
  std::string newer = report(
      "Newer.csv", "Page,Date,Clicks,Impressions\n/new,2024-03-01,5,6\n/new,2024-03-28,1,1\n");
  std::string a = add(run, older)["id"];
  // Added a second later in the listing's order: its description says so.
  Json b_answer = add(run, newer);
  std::string b = b_answer["id"];
  fs::path site = dir / "data" / "imports" / "example.com";
  Json meta = loads(read_file(site / a / "meta.json"));
  meta["added"] = meta["added"].get<long>() - 10;
  write_atomic(site / a / "meta.json", dumps(meta, {.indent = 1}));

  // The later file's pages stand in for the older one's: the line names
  // the file whose rows the crawl holds, and its period.
  Json applied = apply(run);
  EXPECT_EQ(applied["gsc"],
            "imported from Newer.csv, 2024-03-01 to 2024-03-28: 1 page with clicks and "
            "impressions (no URL Inspection: Search Console has no export of it)");
  EXPECT_EQ(setting(run, "source_gsc_file"), "Newer.csv");
  EXPECT_EQ(rows_in(run).size(), 1u) << "rows of one kind are not merged across imports";
  EXPECT_EQ(rows_in(run)[0][2], "https://www.Example.com/new");
  EXPECT_EQ(setting(run, "gsc_days"), "28");

  Json gone = forget("www.example.com", b, run);
  EXPECT_EQ(dumps(gone["applied"]),
            R"x({"gsc": "imported from Older.csv: 1 page with clicks and impressions (no URL )x"
            R"x(Inspection: Search Console has no export of it)"})x");
  EXPECT_FALSE(fs::exists(site / b));
  forget("example.com", a, run);
  EXPECT_TRUE(rows_in(run).empty());
  EXPECT_EQ(setting(run, "source_gsc"), "(absent)");
  EXPECT_EQ(setting(run, "source_gsc_file"), "(absent)");
  EXPECT_EQ(setting(run, "gsc_days"), "90") << "gsc_days stays as the last apply wrote it";
  EXPECT_EQ(dumps(apply(run)), "{}") << "taken out once; then left alone";
}

// Two files of one source each giving kinds of their own are both named,
// oldest first; a file all of whose kinds a later one gives again is not.
TEST_F(Kept, TheLineNamesTheFilesWhoseRowsTheCrawlHolds) {
  add(run, report("Pages.csv", kPages));
  add(run, report("Appearance.csv",
                  "Search Appearance,Clicks,Impressions,CTR,Position\nVideos,2,40,5%,6\n"));
  Json both = apply(run);
  EXPECT_TRUE(both["gsc"].get<std::string>().starts_with(
      "imported from Pages.csv, Appearance.csv: 2 pages with clicks and impressions, 1 row of "
      "search appearance"))
      << both.dump();
  add(run, report("Later pages.csv", "Page,Clicks,Impressions\n/z,3,4\n"));
  Json later = apply(run);
  EXPECT_TRUE(later["gsc"].get<std::string>().starts_with(
      "imported from Appearance.csv, Later pages.csv: 1 page with clicks and impressions"))
      << later.dump();
  EXPECT_EQ(setting(run, "source_gsc_file"), "Appearance.csv, Later pages.csv");
}

// Imports kept in the same second list in the order they were kept, never
// by their names: "b.csv", kept first, stays first and the later "a.csv"
// gives the crawl its rows.
TEST_F(Kept, ImportsOfOneSecondListInTheOrderKept) {
  std::string b = add(run, report("b.csv", "Page,Clicks,Impressions\n/from-b,1,2\n"))["id"];
  std::string a = add(run, report("a.csv", "Page,Clicks,Impressions\n/from-a,1,2\n"))["id"];
  fs::path site = dir / "data" / "imports" / "example.com";
  const long second = loads(read_file(site / b / "meta.json"))["added"].get<long>();
  for (const std::string& id : {a, b}) {  // one second for both, whatever the clock did
    Json meta = loads(read_file(site / id / "meta.json"));
    meta["added"] = second;
    write_atomic(site / id / "meta.json", dumps(meta, {.indent = 1}));
  }
  Json listed = kept("example.com");
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0]["file"], "b.csv");
  EXPECT_EQ(listed[1]["file"], "a.csv");
  EXPECT_LT(listed[0]["seq"].get<long>(), listed[1]["seq"].get<long>());
  apply(run);
  ASSERT_EQ(rows_in(run).size(), 1u);
  EXPECT_EQ(rows_in(run)[0][2], "https://www.Example.com/from-a");
  EXPECT_TRUE(setting(run, "source_gsc").starts_with("imported from a.csv:"))
      << setting(run, "source_gsc");
}

// Applying Search Console rebuilds the site's kept months beside the
// imported rows: a stale month row goes, the archive's months come in.
TEST_F(Kept, ApplyingSearchConsolePutsTheKeptMonthsBack) {
  fs::path months = dir / "data" / "gsc" / "example.com";
  fs::create_directories(months);
  write_bytes(
      months / "2025-01.json",
      R"({"month": "2025-01", "complete": true, "pages": [["https://example.com/a", 4, 40]]})");
  write_bytes(months / "2025-02.json", R"({"month": "2025-02", "complete": false, "pages": []})");
  {
    sql::Db db(fs::path(run) / "crawl.sqlite");
    db.script("CREATE TABLE source_rows (source TEXT, kind TEXT, key TEXT, data TEXT)");
    db.execute("INSERT INTO source_rows VALUES ('gsc', 'page_month', 'stale', '{}')");
    db.commit();
  }
  add(run, report("Pages.csv", kPages));
  std::vector<std::string> month_rows;
  for (const auto& r : rows_in(run)) {
    if (r[1] == "page_month") month_rows.push_back(r[2] + " " + r[3]);
  }
  EXPECT_EQ(month_rows, std::vector<std::string>{R"(https://example.com/a {"2025-01": [4, 40]})"});
  EXPECT_EQ(setting(run, "gsc_months"), R"(["2025-01"])") << "the partial month is not loaded";
}

TEST_F(Kept, ForgetRefusesWhatIsNotThisSitesImport) {
  std::string id = add(run, report("Pages.csv", kPages))["id"];
  auto refused = [&](const std::string& host, const std::string& i) {
    try {
      forget(host, i);
    } catch (const Refusal& e) {
      return std::string(e.what());
    }
    return std::string("(removed)");
  };
  EXPECT_EQ(refused("other.example", id), "no such import: " + id);
  EXPECT_EQ(refused("example.com", "../other/" + id), "(removed)")
      << "only the last path component counts";
  EXPECT_FALSE(fs::exists(dir / "data" / "imports" / "example.com" / id));

  // With the empty host the site folder is the imports folder: a site's
  // folder there is no import of the empty host.
  add(run, report("Pages.csv", kPages));
  write_bytes(dir / "data" / "imports" / "example.com" / "meta.json", "{\"id\": \"x\"}");
  EXPECT_EQ(refused("", "example.com"), "no such import: example.com");
  EXPECT_TRUE(fs::exists(dir / "data" / "imports" / "example.com"));
  EXPECT_THROW(kept(".."), Error);
  EXPECT_THROW(kept("."), Error);
}

TEST_F(Kept, ListingPassesOverBrokenEntries) {
  fs::path site = dir / "data" / "imports" / "example.com";
  fs::create_directories(site / "no-meta");
  fs::create_directories(site / "bad-meta");
  write_bytes(site / "bad-meta" / "meta.json", "{\"id\": ");
  write_bytes(site / "stray.txt", "x");
  fs::create_directories(site / ".20240101-000000-x.123.1.tmp");
  write_bytes(site / ".20240101-000000-x.123.1.tmp" / "meta.json", "{\"id\": \"x\"}");
  EXPECT_EQ(kept("example.com"), Json::array());
  EXPECT_EQ(kept("never.example"), Json::array());
}

TEST_F(Kept, DetectDescribesWithoutKeeping) {
  Json d = detect(report("p.csv", kPages), {}, run);
  EXPECT_EQ(d["file"], "p.csv");
  EXPECT_EQ(d["sources"], Json::array({"gsc"}));
  EXPECT_EQ(d["found"][0]["rows"], 2);
  EXPECT_FALSE(fs::exists(dir / "data" / "imports"));
}

TEST_F(Kept, DetectListsWhatItFoundInOrder) {
  write_zip(
      dir / "both.zip",
      {{"bing.csv", "Page URL,Clicks,Impressions,Avg. Position\nhttps://example.com/,1,2,3\n"},
       {"qp.csv", "Query,Page,Clicks,Impressions\nshoes,/a,1,2\nboots,/a,1,2\n"}});
  Json d = detect((dir / "both.zip").string(), {});
  EXPECT_EQ(d["sources"], Json::array({"bing", "gsc"}));
  EXPECT_EQ(dumps(d["found"]),
            R"([{"source": "bing", "kind": "page", "rows": 1, "what": "pages with Bing traffic"}, )"
            R"({"source": "gsc", "kind": "page", "rows": 1, "what": "pages with clicks and )"
            R"(impressions"}, {"source": "gsc", "kind": "query_page", "rows": 2, "what": )"
            R"("searches by page"}])");

  write_bytes(dir / "ga.csv.gz", gzip_member("Landing page,Sessions\n/a,3\n"));
  d = detect((dir / "ga.csv.gz").string(), {});
  EXPECT_EQ(d["file"], "ga.csv.gz") << "the file keeps its .gz; its table does not";
  EXPECT_EQ(d["tables"][0]["table"], "ga.csv");
  EXPECT_EQ(dumps(d["needs"]), R"([{"table": "ga.csv", "need": "traffic"}])");
  EXPECT_EQ(d["found"], Json::array());
  d = detect((dir / "ga.csv.gz").string(), {.traffic = "organic"});
  EXPECT_EQ(d["found"][0]["kind"], "landing_organic");
}

// A live read's rows of one kind, stamped with their fetch time as the
// sources command stores them, and its line.
void store_live(const std::string& run_folder, const std::string& source, const std::string& kind,
                int rows, const std::string& said) {
  sql::Db db(fs::path(run_folder) / "crawl.sqlite");
  db.script(
      "CREATE TABLE IF NOT EXISTS source_rows (source TEXT, kind TEXT, key TEXT, data TEXT, "
      "fetched_at REAL)");
  for (int i = 0; i < rows; ++i) {
    db.execute("INSERT INTO source_rows VALUES (?, ?, ?, '{\"clicks\": 1}', 1700000000)",
               {source, kind, "https://example.com/live" + std::to_string(i)});
  }
  db.execute("INSERT OR REPLACE INTO settings VALUES (?, ?)", {"source_" + source, said});
  db.commit();
}

// Rows of the crawl by "source/kind", with how many of each.
std::map<std::string, int> kinds_in(const std::vector<std::vector<std::string>>& rows) {
  std::map<std::string, int> out;
  for (const auto& r : rows) ++out[r[0] + "/" + r[1]];
  return out;
}

// An import replaces only the kinds of rows it holds: what a live read
// stored of the same source's other kinds stays, and so do its words, in
// front of the import's. Forgetting the import takes out its kinds alone.
TEST_F(Kept, AnImportBesideALiveReadReplacesOnlyItsKinds) {
  struct Case {
    const char* source;
    std::vector<std::pair<std::string, int>> live;  // kind, rows
    std::string live_said, file, text;
    std::optional<std::string> traffic;
    std::map<std::string, int> after;
    std::string said;
  } cases[] = {
      {"bing",
       {{"page", 3}, {"query", 1}},
       "example.com: 3 pages with Bing traffic, no AI Performance export (CSV) added",
       "ai.csv",
       "Grounding query,Citations\nshoes,3\nboots,1\nhats,2\nsocks,1\n",
       std::nullopt,
       {{"bing/page", 3}, {"bing/query", 1}, {"bing/ai_query", 4}},
       "example.com: 3 pages with Bing traffic; imported from ai.csv: 4 AI Performance "
       "grounding queries"},
      {"gsc",
       {{"inspection", 2}},
       "sc-domain:example.com: URL Inspection of 2 key pages",
       "Queries.csv",
       "Query,Page,Clicks,Impressions\nshoes,/a,1,2\n",
       std::nullopt,
       {{"gsc/inspection", 2}, {"gsc/page", 1}, {"gsc/query_page", 1}},
       "sc-domain:example.com: URL Inspection of 2 key pages; imported from Queries.csv: 1 page "
       "with clicks and impressions, 1 search by page (no URL Inspection: Search Console has no "
       "export of it)"},
      {"ga4",
       {{"landing_organic", 2}},
       "property 123, 2026-01-01 to 2026-01-28: 2 organic landing pages",
       "ai-visits.csv",
       "Landing page,Sessions\n/a,3\n/b,4\n",
       "ai",
       {{"ga4/landing_organic", 2}, {"ga4/landing_ai", 2}},
       "property 123, 2026-01-01 to 2026-01-28: 2 organic landing pages; imported from "
       "ai-visits.csv: 2 AI-referred landing pages"},
      {"clarity",
       {{"page", 2}},
       "2 pages with visits",
       "cited.csv",
       "Page URL,Citations\nhttps://example.com/a,5\n",
       std::nullopt,
       {{"clarity/page", 2}, {"clarity/cited", 1}},
       "2 pages with visits; imported from cited.csv: 1 page cited in AI answers"},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir / "data" / "imports");
    std::string r = make_run(std::string("live-") + c.source, "https://www.Example.com/");
    for (const auto& [kind, n] : c.live) store_live(r, c.source, kind, n, c.live_said);
    Json added = add(r, report(c.file, c.text), {.traffic = c.traffic});
    EXPECT_EQ(kinds_in(rows_in(r)), c.after) << c.source;
    EXPECT_EQ(setting(r, std::string("source_") + c.source), c.said) << c.source;
    EXPECT_EQ(added["applied"][c.source], c.said) << c.source;
    // Applied again, as each crawl of the site applies it: the same.
    apply(r);
    EXPECT_EQ(kinds_in(rows_in(r)), c.after) << c.source << " applied again";
    EXPECT_EQ(setting(r, std::string("source_") + c.source), c.said) << c.source;

    forget("example.com", added["id"], r);
    std::map<std::string, int> live;
    for (const auto& [kind, n] : c.live) live[std::string(c.source) + "/" + kind] = n;
    EXPECT_EQ(kinds_in(rows_in(r)), live) << c.source << ": the live rows stay";
    EXPECT_EQ(setting(r, std::string("source_") + c.source),
              c.live_said.substr(0, c.live_said.find(", no AI Performance")))
        << c.source;
    EXPECT_EQ(setting(r, std::string("source_") + c.source + "_file"), "(absent)") << c.source;
  }
}

// The crawl's own Data Sources apply the kept imports after their live
// reads: a kind a live read filled on the crawl is left to it, and a
// source whose imported kinds it all filled keeps the live read whole.
TEST_F(Kept, BesideTheCrawlsLiveReadsAKindReadLiveIsLeftToIt) {
  add(run, report("landing.csv", "Landing page,Sessions\n/a,3\n/b,4\n/c,1\n"),
      {.traffic = "organic"});
  ASSERT_EQ(kinds_in(rows_in(run)), (std::map<std::string, int>{{"ga4/landing_organic", 3}}));
  // The next read of Analytics replaces every row of it.
  {
    sql::Db db(fs::path(run) / "crawl.sqlite");
    db.execute("DELETE FROM source_rows WHERE source = 'ga4'");
    db.commit();
  }
  store_live(run, "ga4", "landing_organic", 2, "property 123: 2 organic landing pages");
  Json applied = apply(run, {}, std::nullopt, true);
  EXPECT_EQ(applied["ga4"], std::string(LIVE_READ_KEPT));
  EXPECT_EQ(kinds_in(rows_in(run)), (std::map<std::string, int>{{"ga4/landing_organic", 2}}));
  EXPECT_EQ(setting(run, "source_ga4"), "property 123: 2 organic landing pages");
  EXPECT_EQ(setting(run, "source_ga4_file"), "(absent)") << "the crawl's Analytics is no file's";
}

// Two kept files of the kind a live read filled on the crawl: removing one
// applies the other beside the live read, as adding them did, so the live
// rows and their words stay; the file left never takes the kind over.
TEST_F(Kept, RemovingOneOfTwoKeptFilesOfAKindLeavesTheLiveRead) {
  store_live(run, "ga4", "landing_organic", 2, "property 123: 2 organic landing pages");
  const std::map<std::string, int> live = {{"ga4/landing_organic", 2}};
  Json first = add(run, report("landing.csv", "Landing page,Sessions\n/a,3\n/b,4\n/c,1\n"),
                   {.traffic = "organic"});
  Json second =
      add(run, report("landing-june.csv", "Landing page,Sessions\n/d,5\n"), {.traffic = "organic"});
  ASSERT_EQ(kinds_in(rows_in(run)), live);
  forget("example.com", second["id"], run);
  EXPECT_EQ(kinds_in(rows_in(run)), live);
  for (const auto& r : rows_in(run))
    EXPECT_EQ(r[2].rfind("https://example.com/live", 0), 0u) << r[2] << ": not the live read's";
  EXPECT_EQ(setting(run, "source_ga4"), "property 123: 2 organic landing pages");
  EXPECT_EQ(setting(run, "source_ga4_file"), "(absent)");
  // The first file is still kept, for a later crawl without a live read.
  const Json left = kept("example.com");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]["id"], first["id"]);
}

// A live read that failed keeps its line in its own setting: a file
// applied beside it keeps that failure in front of its words, lists every
// part neither gives as missing, and leaves the failure whole once it is
// forgotten; a live read of the same kind on the crawl is left to it.
TEST_F(Kept, AnImportBesideAFailedReadKeepsTheFailure) {
  struct Case {
    const char* source;
    std::string file, text;
    std::optional<std::string> traffic;
    std::string failure, said, missing;
  } cases[] = {
      {"bing", "ai.csv", "Grounding query,Citations\nshoes,3\nboots,1\n", std::nullopt,
       "the read failed: Bing Webmaster Tools answered 401 for https://example.com/",
       "the read failed: Bing Webmaster Tools answered 401 for https://example.com/; imported "
       "from ai.csv: 2 AI Performance grounding queries",
       "page,query"},
      {"ga4", "ai-visits.csv", "Landing page,Sessions\n/a,3\n/b,4\n", "ai",
       "the read failed: Google Analytics answered 401 (authError) for property 123",
       "the read failed: Google Analytics answered 401 (authError) for property 123; imported "
       "from ai-visits.csv: 2 AI-referred landing pages",
       "landing-organic,daily-organic,views,scroll"},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir / "data" / "imports");
    const std::string r = make_run(std::string("failed-") + c.source, "https://www.Example.com/");
    {
      sql::Db db(fs::path(r) / "crawl.sqlite");
      for (const std::string& key :
           {std::string("source_") + c.source, std::string("source_") + c.source + "_read_failed"})
        db.execute("INSERT OR REPLACE INTO settings VALUES (?, ?)", {key, c.failure});
      db.commit();
    }
    Json added = add(r, report(c.file, c.text), {.traffic = c.traffic});
    EXPECT_EQ(added["applied"][c.source], c.said) << c.source;
    EXPECT_EQ(setting(r, std::string("source_") + c.source), c.said) << c.source;
    EXPECT_EQ(setting(r, std::string("source_") + c.source + "_failed"), c.missing) << c.source;
    // Applied again, as the next crawl's Data Sources apply it: the same.
    apply(r, {}, std::nullopt, true);
    EXPECT_EQ(setting(r, std::string("source_") + c.source), c.said) << c.source;
    forget("example.com", added["id"], r);
    EXPECT_EQ(setting(r, std::string("source_") + c.source), c.failure) << c.source;
    EXPECT_EQ(setting(r, std::string("source_") + c.source + "_failed"), "(absent)") << c.source;
    EXPECT_EQ(setting(r, std::string("source_") + c.source + "_read_failed"), c.failure);
  }
}

// The window's import into the open crawl leaves the kinds its live read
// filled to it, and forgetting the file leaves them too.
TEST_F(Kept, AnImportIntoTheOpenCrawlLeavesItsLiveRows) {
  const std::string said = "property 123: 2 organic landing pages";
  store_live(run, "ga4", "landing_organic", 2, said);
  Json added = add(run, report("landing.csv", "Landing page,Sessions\n/a,3\n/b,4\n/c,1\n"),
                   {.traffic = "organic"});
  EXPECT_EQ(added["applied"]["ga4"], std::string(LIVE_READ_KEPT));
  EXPECT_EQ(kinds_in(rows_in(run)), (std::map<std::string, int>{{"ga4/landing_organic", 2}}));
  EXPECT_EQ(setting(run, "source_ga4"), said);
  forget("example.com", added["id"], run);
  EXPECT_EQ(kinds_in(rows_in(run)), (std::map<std::string, int>{{"ga4/landing_organic", 2}}));
  EXPECT_EQ(setting(run, "source_ga4"), said);
}

}  // namespace
}  // namespace zelto::dataimport
