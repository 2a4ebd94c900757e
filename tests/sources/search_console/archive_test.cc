// The monthly archive of a site from a scratch data folder into a crawl.
#include <gtest/gtest.h>

#include "core/files.h"
#include "scratch_folder.h"
#include "sources/client/source_store.h"
#include "sources/search_console/search_console.h"

namespace zelto::gsc {
namespace {

namespace fs = std::filesystem;

class Archive : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder carries the running test's name, which keeps the tests of this fixture out of
    // each other's files.
    dir_ = testkit::scratch_folder("gsc-archive",
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The archive is looked up under ZELTO_DATA, so it must be set before archive_months runs. The
    // 1 overwrites a value left by an earlier test.
    setenv("ZELTO_DATA", (dir_ / "data").c_str(), 1);
    db_ = std::make_unique<sql::Db>(dir_ / "crawl.sqlite");
    // archive_months writes to two places, the gsc_months setting and the page_month rows, so both
    // tables must exist first.
    db_->script("CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT);");
    db_->script(sources::SCHEMA);
  }
  void month(const std::string& site, const std::string& name, const Json& d) {
    fs::create_directories(dir_ / "data" / "gsc" / site);
    write_atomic(dir_ / "data" / "gsc" / site / name, dumps(d));
  }
  static Json whole_month(const std::string& label, Json pages) {
    return Json{{"month", label}, {"complete", true}, {"pages", std::move(pages)}};
  }
  std::string months() {
    return db_->scalar("SELECT value FROM settings WHERE key='gsc_months'").as_text();
  }
  // One text per page in the order the rows were inserted. " timed" is added only when a fetch
  // time is stored, so its absence is part of what gets compared.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    for (auto& r : db_->query("SELECT key, data, fetched_at FROM source_rows WHERE "
                              "kind='page_month' ORDER BY rowid")) {
      out.push_back(r[0].as_text() + " " + r[1].as_text() + (r[2].is_null() ? "" : " timed"));
    }
    return out;
  }
  fs::path dir_;
  std::unique_ptr<sql::Db> db_;
};

TEST_F(Archive, LoadsWholeMonthsOldestFirst) {
  // December is written before November, so the expected order has to come from the months and not
  // from when the files were made. In the numbers, null becomes 0 and the text "7" becomes 7.
  month("example.com", "2024-12.json",
        whole_month("Dec 2024", {{"/a", 5, 50}, {"/b", nullptr, "7"}}));
  // 1.9 is cut to 1, not rounded, and members after the third are ignored.
  month("example.com", "2024-11.json", whole_month("Nov 2024", {{"/a", 1.9, 10, "extra", 4}}));
  month("example.com", "2025-01.json", whole_month("Jan 2025", {{"/a", 2, 20}, {"/c", 1}}));
  // A month not marked complete is left out altogether, and so is the next one, which is complete
  // but marked empty.
  month("example.com", "2025-02.json",
        {{"month", "Feb 2025"}, {"complete", false}, {"pages", {{"/a", 9, 9}}}});
  month("example.com", "2025-03.json",
        {{"month", "Mar 2025"}, {"complete", true}, {"empty", true}});
  // Only names of four digits, a dash, two digits and a lower-case .json count as months.
  for (const char* ignored : {"2025-1.json", "2025-04.json.bak", "2025-05.JSON", "notes.txt"}) {
    month("example.com", ignored, whole_month("ignored", {{"/a", 9, 9}}));
  }
  // A file that is not JSON is passed over and the other months still load. A readable month
  // without its label is treated more strictly, see ABrokenMonth below.
  write_atomic(dir_ / "data" / "gsc" / "example.com" / "2025-07.json", "{not json");
  // A row from an earlier load must go, while the row of kind "page" must stay: only page_month is
  // replaced.
  sources::put(*db_, "gsc", "page_month", "stale", Json::object());
  sources::put(*db_, "gsc", "page", "/a", Json::object());
  archive_months(*db_, "www.Example.com");
  EXPECT_EQ(months(), R"(["Nov 2024", "Dec 2024", "Jan 2025"])");
  // A page lists only the months it appears in: /b has December alone, with no zeros filled in for
  // the others.
  EXPECT_EQ(rows(), (std::vector<std::string>{
                        R"(/a {"Nov 2024": [1, 10], "Dec 2024": [5, 50], "Jan 2025": [2, 20]})",
                        R"(/b {"Dec 2024": [0, 7]})"}))
      << "an entry of two members is skipped; no fetch time";
  EXPECT_EQ(db_->scalar("SELECT count(*) FROM source_rows WHERE kind='page'").as_int(), 1);
}

TEST_F(Archive, FindsTheSiteFolderByItsNames) {
  struct Case {
    const char* why;
    std::vector<std::string> folders;
    std::string host;
    std::string found;  // the folder whose month loads, "" for none
  };
  const Case cases[] = {
      {"www. is dropped first",
       {"example.com", "www.example.com"},
       "www.example.com",
       "example.com"},
      {"then tried with www.", {"www.example.com"}, "example.com", "www.example.com"},
      {"then the host unchanged", {"Example.COM"}, "Example.COM", "Example.COM"},
      {"an empty host finds nothing", {"example.com"}, "", ""},
  };
  for (const auto& c : cases) {
    // Folders of the previous case would otherwise still match and hide which name was tried.
    fs::remove_all(dir_ / "data" / "gsc");
    // The month's label is the folder's own name, so the stored list of months tells which folder
    // was read.
    for (const auto& f : c.folders) month(f, "2025-01.json", whole_month(f, {{"/p", 1, 2}}));
    archive_months(*db_, c.host);
    EXPECT_EQ(months(), c.found.empty() ? "[]" : "[\"" + c.found + "\"]") << c.why;
  }
  // The last case, the empty host, has to clear what the cases before it loaded, and months() then
  // holds "[]" instead of an old list.
  EXPECT_TRUE(rows().empty()) << "the earlier rows are gone when nothing is found";
}

TEST_F(Archive, ABrokenMonthStopsWithASentence) {
  // This month is valid JSON and marked complete but has no "month" label, so the load stops with
  // an Error instead of skipping it.
  month("example.com", "2025-01.json", Json{{"complete", true}, {"pages", Json::array()}});
  EXPECT_THROW(archive_months(*db_, "example.com"), Error);
}

}  // namespace
}  // namespace zelto::gsc
