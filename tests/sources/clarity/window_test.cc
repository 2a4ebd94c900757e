// The merged window and the summary over day files written by hand: the
// window's records against merge() of each page's days gathered here in
// the order the days come, the summary's rankings and per-day totals, and
// the merge's files on disk gone once it is read.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>

#include "core/sqlite.h"
#include "scratch_folder.h"
#include "sources/clarity/clarity.h"

namespace zelto::clarity {
namespace {

constexpr const char* SITE = "w.example";

// The helpers are public because the summary cases call them through a ClarityWindow reference
// from lambdas inside a derived test class, where protected members would not be reachable.
class ClarityWindow : public ::testing::Test {
 public:
  void SetUp() override {
    dir_ = testkit::scratch_folder("clarity-window",
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_ / "tmp");
    setenv("ZELTO_DATA", (dir_ / "data").c_str(), 1);
    setenv("ZELTO_SECRETS_FILE", "1", 1);
    const char* tmp = std::getenv("TMPDIR");
    // Copied into a string at once, since the pointer from getenv may no longer be valid after the
    // setenv on the next line.
    old_tmp_ = tmp ? tmp : "";
    setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
    // file() opens a plain stream, which does not create folders, so the site's folder has to
    // exist before the first day is written.
    std::filesystem::create_directories(arch_dir(SITE));
  }
  // TMPDIR belongs to the whole process, so it is put back for the tests that follow. An empty old
  // value stands for "was not set" and leads to unsetenv.
  void TearDown() override {
    if (old_tmp_.empty()) {
      unsetenv("TMPDIR");
    } else {
      setenv("TMPDIR", old_tmp_.c_str(), 1);
    }
  }
  // Takes raw text, so a test can write broken JSON or an unusual key order. The stream is a
  // temporary and closes at the end of the statement, so the text is on disk before window() reads
  // it.
  void file(const std::string& name, const std::string& text) {
    std::ofstream(arch_dir(SITE) / name) << text;
  }
  // A day file with the head first, as the pull writes it.
  void day(const std::string& date, int days, const Json& pages, const Json& devices = {},
           bool capped = false) {
    Json rec = {{"date", date},
                {"days", days},
                {"pulled_at", 0},
                {"source", "api"},
                {"pages", pages},
                {"devices", devices.is_null() ? Json::object() : devices},
                {"fields", Json::object()},
                {"capped", capped}};
    // One day gives 2026-03-05.json and three days give 2026-03-05-3d.json, so two pulls of one
    // date can lie side by side.
    file(date + (days == 1 ? ".json" : "-" + std::to_string(days) + "d.json"), dumps(rec));
  }
  bool temporary_folder_empty() const { return std::filesystem::is_empty(dir_ / "tmp"); }
  std::filesystem::path dir_;
  std::string old_tmp_;
};

// Two-digit days keep the names in date order when sorted as text. The argument has to be a day of
// March, 1 to 31.
std::string date_of(int d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "2026-03-%02d", d);
  return buf;
}

// A small generator, so the days are the same on every run.
struct Draw {
  // The fixed start makes the sequence repeatable. It must not be zero: shifts and exclusive-ors
  // of zero give zero for ever.
  std::uint64_t s = 88172645463325252ull;
  std::uint64_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
  // Ranges from 0 to about 2702.7. Dividing by 37 gives fractions a double cannot hold exactly, so
  // adding days in another order can change the last digits, which the exact comparison below
  // would notice.
  double figure() { return static_cast<double>(next() % 100000) / 37.0; }
};

TEST_F(ClarityWindow, EachPageIsMergeOfItsDaysInTheOrderFirstMet) {
  // 30 days of up to 3,000 pages, so every part of the merge holds keys and
  // the two oldest days fall outside the window.
  Draw draw;
  const char* fields[] = {"sessions",   "users",    "dead",     "rage",     "scroll",
                          "engagement", "rage_pct", "dead_pct", "quickback"};
  std::vector<std::string> page_order, device_order;
  std::map<std::string, std::vector<Json>> page_days, device_days;
  for (int d = 1; d <= 30; ++d) {
    Json pages = Json::object(), devices = Json::object();
    // A third of the 3,000 tries is skipped and repeated page numbers are dropped, which leaves
    // about 1,460 pages a day. Many pages are therefore missing on some days and first appear on a
    // later one.
    for (int i = 0; i < 3000; ++i) {
      if (draw.next() % 3 == 0) continue;
      int p = static_cast<int>(draw.next() % 3000);
      std::string key = "https://w.example/p/" + std::to_string(p);
      if (pages.contains(key)) continue;
      Json rec = Json::object();
      for (const char* f : fields) {
        // Each field is left out about one time in four, so the merge meets records with gaps.
        if (draw.next() % 4 != 0) rec[f] = draw.figure();
      }
      // An explicit null is a different case from a missing field, and the merge has to cope with
      // both.
      if (draw.next() % 7 == 0) rec["sessions"] = nullptr;
      pages[key] = rec;
      if (p % 5 == 0) devices[key + "|mobile"] = rec;
    }
    day(date_of(d), 1, pages, devices);
    // Days 1 and 2 are written to disk but not gathered. With the newest file on March 30, the 28
    // days run from March 3 to March 30.
    if (d <= 2) continue;
    for (const auto& [k, v] : pages.items()) {
      // The map sorts its keys, so the order in which pages are first met is kept in a list of its
      // own, and the expected objects are built from that list.
      if (!page_days.count(k)) page_order.push_back(k);
      page_days[k].push_back(v);
    }
    for (const auto& [k, v] : devices.items()) {
      if (!device_days.count(k)) device_order.push_back(k);
      device_days[k].push_back(v);
    }
  }
  Json want_pages = Json::object(), want_devices = Json::object();
  for (const auto& k : page_order) want_pages[k] = merge(page_days[k]);
  for (const auto& k : device_order) want_devices[k] = merge(device_days[k]);

  Json w = window(SITE);
  // Guards against an empty comparison: if the generator or the day files yielded little, the
  // equalities below would prove little.
  ASSERT_GT(want_pages.size(), 2000u);
  EXPECT_EQ(w["pages"].size(), want_pages.size());
  // Comparing inside EXPECT_TRUE keeps a failure from printing both objects with their thousands
  // of records.
  EXPECT_TRUE(w["pages"] == want_pages);
  EXPECT_TRUE(w["devices"] == want_devices);
  EXPECT_EQ(w["days"], 28);
  EXPECT_EQ(w["pulls"], 28);
  // "from" is the oldest file's date less the days it covers: March 3 less 1 is March 2, the day
  // before the first one counted.
  EXPECT_EQ(w["from"], date_of(2));
  EXPECT_TRUE(temporary_folder_empty());
}

// The window spans 28 days back from the newest day file, by date rather
// than by count: a file 27 days before the newest is in it, one exactly 28
// days before is not, however few files there are.
TEST_F(ClarityWindow, TheDayTwentyEightDaysBeforeTheNewestIsOutside) {
  const Json visit = {{"sessions", 1}};
  day("2026-03-01", 1, {{"https://w.example/28-before", visit}});
  day("2026-03-02", 1, {{"https://w.example/27-before", visit}});
  day("2026-03-29", 1, {{"https://w.example/newest", visit}});
  Json w = window(SITE);
  EXPECT_FALSE(w["pages"].contains("https://w.example/28-before")) << dumps(w);
  EXPECT_TRUE(w["pages"].contains("https://w.example/27-before")) << dumps(w);
  EXPECT_TRUE(w["pages"].contains("https://w.example/newest")) << dumps(w);
  // Here pulls counts the files inside the window. In get() the same field goes beyond it: a
  // hundred daily files give 100 there.
  EXPECT_EQ(w["pulls"], 2);
  EXPECT_EQ(w["to"], "2026-03-29");
}

TEST_F(ClarityWindow, CrawlRowsAreTheWindowsRecordsInOrder) {
  // Page b is met first, in the older file, so it comes before a in the window although the newer
  // file lists a first.
  day(date_of(1), 3, {{"https://w.example/b", {{"sessions", 10.0}, {"rage", 1.0}}}});
  day(date_of(2), 1,
      {{"https://w.example/a", {{"sessions", 5.0}}},
       {"https://w.example/b", {{"sessions", 2.0}, {"scroll", 40.0}}}},
      {{"https://w.example/a|pc", {{"sessions", 5.0}}}});
  std::filesystem::path db_file = dir_ / "crawl.sqlite";
  // The database is new and has no tables, so write_window has to create source_rows itself.
  sql::Db db(db_file);
  Json facts = write_window(db, SITE);
  db.commit();
  // The days add up to 3 + 1 = 4, and the three-day file of March 1 moves the start back to
  // February 26.
  EXPECT_EQ(dumps(facts), R"({"pages": 2, "devices": 1, "days": 4, "from": "2026-02-26", )"
                          R"("to": "2026-03-02", "capped": false})");
  Json w = window(SITE);
  Json rows = Json::array(), want = Json::array();
  for (const auto& r : db.query("SELECT kind, key, data FROM source_rows ORDER BY rowid")) {
    rows.push_back({r[0].as_text(), r[1].as_text(), r[2].as_text()});
  }
  // Records are compared as written text, so the key order and number format in the rows must
  // match window() too, not just the values.
  for (const auto& [k, v] : w["pages"].items()) want.push_back({"page", k, dumps(v)});
  for (const auto& [k, v] : w["devices"].items()) want.push_back({"device", k, dumps(v)});
  EXPECT_EQ(dumps(rows), dumps(want));
  EXPECT_TRUE(temporary_folder_empty());
}

// One page record with sessions and the three shares friction adds up.
Json visited(double sessions, double friction) {
  // The whole friction sits in dead_pct, so visited(29, 50) adds up to 50 + 0 + 0 = 50 over 29
  // sessions.
  return {
      {"sessions", sessions}, {"dead_pct", friction}, {"rage_pct", 0.0}, {"quickback_pct", 0.0}};
}

TEST_F(ClarityWindow, SummaryRanksAndTotals) {
  // archive fills an emptied site folder, then each pointer in want is looked up in the summary.
  // The expected value is JSON text, and "null" also stands for a place that does not exist, such
  // as the entry after the last.
  struct Case {
    const char* name;
    std::function<void(ClarityWindow&)> archive;
    std::vector<std::pair<std::string, std::string>> want;  // JSON pointer, its value
  };
  const Case cases[] = {
      {"29 sessions are too few for the friction ranking, 30 are enough",
       [](ClarityWindow& t) {
         // The page with 29 sessions has the higher friction, 50 against 10, so it would lead the
         // ranking if it were let in.
         t.day(date_of(5), 1,
               {{"https://w.example/few", visited(29, 50)},
                {"https://w.example/enough", visited(30, 10)}});
       },
       {{"/worst/0/url", R"("https://w.example/enough")"}, {"/worst/1", "null"}}},
      {"equal figures keep the window's order; friction 0 is never worst",
       [](ClarityWindow& t) {
         // z and y tie at friction 7, and z stays first although y has more sessions. By sessions,
         // y and w tie at 90 and z and x at 40, again in window order. The total is 40 + 90 + 40 +
         // 90 = 260.
         t.day(date_of(5), 1,
               {{"https://w.example/z", visited(40, 7)},
                {"https://w.example/y", visited(90, 7)},
                {"https://w.example/x", visited(40, 0)}});
         t.day(date_of(6), 1, {{"https://w.example/w", visited(90, 9)}});
       },
       {{"/worst/0/url", R"("https://w.example/w")"},
        {"/worst/1/url", R"("https://w.example/z")"},
        {"/worst/2/url", R"("https://w.example/y")"},
        {"/worst/3", "null"},
        {"/top/0/url", R"("https://w.example/y")"},
        {"/top/1/url", R"("https://w.example/w")"},
        {"/top/2/url", R"("https://w.example/z")"},
        {"/top/3/url", R"("https://w.example/x")"},
        {"/sessions", "260.0"}}},
      {"fifteen pages list ten",
       [](ClarityWindow& t) {
         Json pages = Json::object();
         // Page 14 has 114 sessions and friction 15, so both rankings run downwards from it and
         // the tenth place is page 5. The page count is still 15.
         for (int i = 0; i < 15; ++i) {
           pages["https://w.example/" + std::to_string(i)] = visited(100 + i, i + 1);
         }
         t.day(date_of(5), 1, pages);
       },
       {{"/top/0/url", R"("https://w.example/14")"},
        {"/top/9/url", R"("https://w.example/5")"},
        {"/top/10", "null"},
        {"/worst/9/url", R"("https://w.example/5")"},
        {"/pages", "15"}}},
      {"a first three-day pull alone gives no day totals",
       [](ClarityWindow& t) {
         // A three-day figure cannot be split into days, so per_day stays empty while the window
         // still counts 3 days and the 50 sessions.
         t.day(date_of(5), 3, {{"https://w.example/", visited(50, 1)}});
       },
       {{"/per_day", "[]"}, {"/days", "3"}, {"/pages", "1"}, {"/top/0/sessions", "50.0"}}},
      {"a three-day and a one-day pull of one date total the one-day pull",
       [](ClarityWindow& t) {
         t.day(date_of(5), 3, {{"https://w.example/", visited(50, 1)}});
         // The window covers 3 + 1 = 4 days from two files, but the daily line takes its 4
         // sessions from this one. The missing quickback is totalled as 0.0.
         t.day(date_of(5), 1,
               {{"https://w.example/", {{"sessions", 4.0}, {"dead", 1.0}, {"rage", 2.0}}}});
       },
       {{"/per_day",
         R"([{"date": "2026-03-05", "sessions": 4.0, "dead": 1.0, "rage": 2.0, "quickback": 0.0}])"},
        {"/days", "4"},
        {"/pulls", "2"}}},
      {"a day file whose head comes after its pages still counts its day",
       [](ClarityWindow& t) {
         // The days value that decides whether the pages count towards a daily total is read after
         // the pages themselves.
         t.file(date_of(5) + ".json",
                R"({"pages": {"https://w.example/": {"sessions": 6.0, "quickback": 2.0}},)"
                R"( "date": "2026-03-05", "days": 1})");
         // Its name looks like a one-day file, but the days field inside says 3, and that decides:
         // no daily line for March 6, while its session still makes 6 + 1 = 7 for the page.
         t.file(date_of(6) + ".json",
                R"({"pages": {"https://w.example/": {"sessions": 1.0}}, "days": 3,)"
                R"( "date": "2026-03-06"})");
       },
       {{"/per_day",
         R"([{"date": "2026-03-05", "sessions": 6.0, "dead": 0.0, "rage": 0.0, "quickback": 2.0}])"},
        {"/pulls", "2"},
        {"/top/0/sessions", "7.0"}}},
      {"a day file that cannot be read is left out",
       [](ClarityWindow& t) {
         t.day(date_of(5), 1, {{"https://w.example/", visited(50, 1)}});
         // The text breaks off inside a key. The file adds neither a pull nor a daily line, yet
         // its date still ends the window.
         t.file(date_of(6) + ".json", R"({"date": "2026-03-06", "days": 1, "pages": {"https:)");
       },
       {{"/pulls", "1"}, {"/to", R"("2026-03-06")"}, {"/per_day/1", "null"}}},
      {"a hundred daily pulls: the 90 latest dates, the window's 28 days",
       [](ClarityWindow& t) {
         using namespace std::chrono;
         // Day 99 after January 1 is April 10. The latest 90 dates are days 10 to 99, so the first
         // one listed is January 11.
         for (int d = 0; d < 100; ++d) {
           year_month_day ymd{sys_days{2026y / January / 1} + days{d}};
           char date[16];
           std::snprintf(date, sizeof date, "%d-%02u-%02u", static_cast<int>(ymd.year()),
                         static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
           t.day(date, 1, {{"https://w.example/", visited(1, 1)}});
         }
       },
       {{"/pulls", "100"},
        {"/days", "28"},
        {"/per_day/0/date", R"("2026-01-11")"},
        {"/per_day/89/date", R"("2026-04-10")"},
        {"/per_day/90", "null"}}},
      {"no archive",
       [](ClarityWindow&) {},
       {{"/pulls", "0"}, {"/from", "null"}, {"/days", "0"}, {"/pages", "0"}, {"/top", "[]"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Files of the previous case would otherwise join this one's window. The folder is made again
    // empty, which is also what the last case tests.
    std::filesystem::remove_all(arch_dir(SITE));
    std::filesystem::create_directories(arch_dir(SITE));
    c.archive(*this);
    Json s = get(SITE);
    for (const auto& [pointer, value] : c.want) {
      Json::json_pointer at(pointer);
      // The contains check comes first because looking up a missing place would throw. Comparing
      // dumped text also tells 260.0 from 260.
      EXPECT_EQ(s.contains(at) ? dumps(s[at]) : "null", value) << pointer << " in " << dumps(s);
    }
    EXPECT_TRUE(temporary_folder_empty());
  }
}

TEST_F(ClarityWindow, AMergeThatCannotBeKeptFailsAndKeepsTheCrawlsRows) {
  day(date_of(5), 1, {{"https://w.example/", visited(50, 1)}});
  sql::Db db(dir_ / "crawl.sqlite");
  db.script(
      "CREATE TABLE source_rows(source TEXT, kind TEXT, key TEXT, data TEXT);"
      "INSERT INTO source_rows VALUES('clarity', 'page', 'https://w.example/old', '{}');");
  // An ordinary file stands where the temporary folder should be, so no file can be created
  // beneath it. TearDown restores TMPDIR even though it is changed a second time here.
  std::ofstream(dir_ / "not-a-folder") << "x";
  setenv("TMPDIR", (dir_ / "not-a-folder").c_str(), 1);
  try {
    write_window(db, SITE);
    ADD_FAILURE() << "the window was written without a place for its merge";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("temporary folder"), std::string::npos) << e.what();
  }
  // write_window leaves the transaction to its caller: the test above commits, and here the
  // rollback undoes whatever was done before the failure, so the earlier crawl's row must be there
  // again.
  db.rollback();
  EXPECT_EQ(db.scalar("SELECT key FROM source_rows").as_text(), "https://w.example/old");
}

}  // namespace
}  // namespace zelto::clarity
