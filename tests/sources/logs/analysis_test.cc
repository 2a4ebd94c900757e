// The whole log analysis on a real crawl database and a real log file:
// what it keeps, what it verifies, the logs.json it writes and the summary.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <functional>

#include "../../folders/paths/scratch.h"
#include "../../kit/bot_lists.h"
#include "../../kit/zone_scope.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/sqlite.h"
#include "sources/logs/logs.h"

namespace zelto::logs {
namespace {

using zelto::testing::EnvGuard;
using zelto::testing::ScratchDir;
using zelto::testing::write_text;

void write_crawl(const std::filesystem::path& run) {
  std::filesystem::create_directories(run);
  sql::Db db(run / "crawl.sqlite");
  db.script(
      "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT);"
      "CREATE TABLE responses(url TEXT, status INTEGER, content_type TEXT);"
      "CREATE TABLE links(src TEXT, dst TEXT);"
      "INSERT INTO settings VALUES('start', 'https://www.Example.com/');"
      "INSERT INTO responses VALUES('https://www.example.com/', 200, 'text/html; charset=utf-8');"
      "INSERT INTO responses VALUES('https://www.example.com/a', 200, 'text/html');"
      "INSERT INTO responses VALUES('https://www.example.com/b', 200, 'text/html');"
      "INSERT INTO responses VALUES('https://www.example.com/c', 200, 'text/html');"
      "INSERT INTO responses VALUES('https://www.example.com/x.css', 200, 'text/css');"
      "INSERT INTO links VALUES('https://www.example.com/', 'https://www.example.com/b');"
      "INSERT INTO links VALUES('https://www.example.com/a', 'https://www.example.com/b');"
      "INSERT INTO links VALUES('https://www.example.com/', 'https://www.example.com/c');");
}

std::string line(const std::string& ip, const std::string& when, const std::string& target,
                 int status, const std::string& ua) {
  // The added +0000 makes each time UTC, and the closing line break lets calls be joined with
  // plus. This format names no host, so these requests count as the site's own.
  return ip + " - - [" + when + " +0000] \"GET " + target + " HTTP/1.1\" " +
         std::to_string(status) + " 512 \"-\" \"" + ua + "\"\n";
}

// A Cloudflare JSON line, which names the host the request was for.
std::string json_line(const std::string& ip, const std::string& when, const std::string& host,
                      const std::string& uri, const std::string& ua) {
  // The last piece is an ordinary literal because it ends in a line break, which a raw string
  // would keep as a backslash and an n.
  return R"({"ClientIP": ")" + ip + R"(", "EdgeStartTimestamp": ")" + when +
         R"(", "ClientRequestHost": ")" + host + R"(", "ClientRequestURI": ")" + uri +
         R"(", "EdgeResponseStatus": 200, "ClientRequestUserAgent": ")" + ua + "\"}\n";
}

constexpr const char* kGooglebot = "Mozilla/5.0 (compatible; Googlebot/2.1)";
constexpr const char* kGptbot = "Mozilla/5.0 (compatible; GPTBot/1.2)";

// Each test gets its own scratch folder, holding the bot lists, the crawl in run and the log. zone
// is declared first, so it is in force before the other members exist and until they are gone.
struct Analysis : ::testing::Test {
  // The record's times and days are the computer's: these read in Chicago,
  // where 03:00 UTC on 4 March is still the 3rd.
  testkit::ZoneScope zone{"America/Chicago"};
  ScratchDir dir;
  EnvGuard env;
  std::vector<std::string> said;
  void SetUp() override {
    env.set("ZELTO_RANGES_DIR", (dir / "lists").string());
    testkit::write_bot_lists(dir / "lists");
    write_crawl(dir / "run");
  }
  // Overwrites the log and analyses it, returning the summary; record() reads what was written to
  // disk. DNS is off unless asked for, so an address is proved by the lists alone.
  Json run(const std::string& log_text, bool dns = false) {
    write_text(dir / "access.log", log_text);
    return analyse(dir / "run", dir / "access.log",
                   {.use_dns = dns, .say = [this](const std::string& s) { said.push_back(s); }});
  }
  Json record() { return loads(read_file(dir / "run" / "logs.json")); }
};

TEST_F(Analysis, CountsVerifiedBotsAndWritesTheRecord) {
  std::string log =
      line("66.249.66.1", "04/Mar/2025:03:00:00", "/a", 200, kGooglebot) +
      line("66.249.66.1", "04/Mar/2025:03:00:00", "/a", 200, kGooglebot) +  // exact repeat
      line("66.249.66.1", "05/Mar/2025:10:00:00", "/a?x=1", 200, kGooglebot) +
      line("66.249.66.2", "06/Mar/2025:10:00:00", "/", 429, kGooglebot) +
      line("1.2.3.4", "06/Mar/2025:11:00:00", "/b", 200, kGooglebot) +        // not Google's
      line("23.98.142.180", "06/Mar/2025:12:00:00", "/gone", 404, kGptbot) +  // any OpenAI list
      line("23.98.142.180", "06/Mar/2025:12:00:01", "/logo.PNG?v=2", 200, kGptbot) +
      line("9.9.9.9", "06/Mar/2025:13:00:00", "/", 429, "Mozilla/5.0 Firefox/128.0") +
      line("9.9.9.9", "06/Mar/2025:13:00:01", "/", 200, "Claude-SearchBot/1.0") +
      line("-", "07/Mar/2025:00:00:00", "/", 200, kGooglebot) +  // no address: dropped
      json_line("66.249.66.1", "2025-03-06T14:00:00Z", "shop.example.com", "/", kGooglebot) +
      json_line("66.249.66.1", "2025-03-06T14:00:01Z", "WWW.EXAMPLE.COM:443", "/c", kGooglebot) +
      "not a log line\n";
  Json summary = run(log);
  Json r = record();
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said[0],
            "read 13 lines of Apache or Nginx combined (10 lines), JSON (2 lines) (1 not read, 1 "
            "exact repeats counted once, 1 of other hosts left out), 7 requests naming the 10 "
            "bots");
  EXPECT_EQ(said[1],
            "checking 4 addresses: 3 on their company's published list, no DNS asked (reverse "
            "DNS is off)");
  std::vector<std::string> keys;
  for (const auto& [k, v] : r.items()) keys.push_back(k);
  EXPECT_EQ(keys.size(), 28u);
  EXPECT_EQ(keys.front(), "crawl_id");
  EXPECT_EQ(keys.back(), "seconds");
  EXPECT_EQ(r["crawl_id"], "run");
  EXPECT_EQ(r["file"], "access.log");
  EXPECT_EQ(r["requests"], 13 - 1 - 1);
  EXPECT_EQ(r["other_hosts"], 1);
  EXPECT_EQ(r["reverse_dns"], false);
  EXPECT_EQ(r["how"], std::string(HOW));
  EXPECT_EQ(r["window"]["first"], "Monday, March 3, 2025, 9:00 PM CST");
  EXPECT_EQ(r["window"]["last_ts"], 1741305600);  // the dropped line still moves the span
  const Json& g = r["bots"][0];
  EXPECT_EQ(g["name"], "Googlebot");
  EXPECT_EQ(g["verified"], 4);
  EXPECT_EQ(g["not_verified"], 1);
  EXPECT_EQ(g["answers"], Json({{"2xx", 3}, {"429", 1}}));
  EXPECT_EQ(g["unverified_answers"], Json({{"2xx", 1}}));
  EXPECT_EQ(g["refused"], 1);
  // /a, / and /c; /a?x=1 is outside the crawl.
  EXPECT_EQ(g["crawl_urls_visited"], 3);
  EXPECT_EQ(g["html200_visited"], 3);
  EXPECT_EQ(r["per_url"]["https://www.example.com/"]["Googlebot"][1], 1);  // the 429
  // GPTBot is at index 6 though only two of the ten bots came, so bots without requests keep their
  // places.
  const Json& gpt = r["bots"][6];
  EXPECT_EQ(gpt["name"], "GPTBot");
  EXPECT_EQ(gpt["verified"], 2);
  EXPECT_EQ(r["others"],
            Json({{"other_bots", {{"requests", 1}, {"refused_429", 0}, {"refused_403", 0}}},
                  {"browsers", {{"requests", 1}, {"refused_429", 1}, {"refused_403", 0}}}}));
  // 03:00 UTC on 4 March is the evening of 3 March in Chicago.
  EXPECT_TRUE(r["daily"].contains("2025-03-03"));
  EXPECT_EQ(r["never_visited"]["urls"], Json::parse(R"([["https://www.example.com/b", 2]])"));
  EXPECT_EQ(r["orphans"]["count"], 3);
  EXPECT_EQ(r["orphans"]["urls"][0][1], "page");
  // /a?x=1, /gone and /logo.PNG?v=2 outside the crawl; of 6 distinct URLs asked.
  EXPECT_EQ(summary["orphans"], "3 of 6 (2 answered 200)");
  // Holds URL, kind, requests, bot, status and time. The kind is recognised despite the query and
  // the upper-case extension.
  EXPECT_EQ(
      r["orphans"]["urls"][2],
      Json::parse(
          R"(["https://www.example.com/logo.PNG?v=2", "file", 1, "GPTBot", 200, 1741262401])"));
  EXPECT_EQ(r["googlebot_revisits"]["pages"], 4);
  // Verified requests for URLs in the crawl: those for /a, / and /c, out of six verified.
  EXPECT_EQ(r["matched"], 3);
  EXPECT_EQ(r["verified"], 6);
  EXPECT_EQ(r["unread_lists"], Json::array());
  EXPECT_FALSE(r.contains("lists_note"));
  EXPECT_FALSE(summary.contains("lists_note"));
}

// The record's figures of each crawl URL, written out byte for byte: the
// URLs in the order a verified bot first asked for them, each URL's bots in
// the order they first came, as [requests, refused, last request's time].
TEST_F(Analysis, WritesEachUrlsFiguresInTheOrderTheyCame) {
  const char* bingbot = "Mozilla/5.0 (compatible; bingbot/2.0)";
  const std::string log = line("66.249.66.1", "04/Mar/2025:03:00:00", "/c", 200, kGooglebot) +
                          line("157.55.39.1", "04/Mar/2025:03:10:00", "/a", 200, bingbot) +
                          line("66.249.66.1", "04/Mar/2025:03:20:00", "/a", 200, kGooglebot) +
                          line("66.249.66.1", "04/Mar/2025:03:30:00", "/", 200, kGooglebot) +
                          line("157.55.39.1", "05/Mar/2025:04:00:00", "/c", 403, bingbot) +
                          line("66.249.66.1", "05/Mar/2025:05:00:00", "/a", 429, kGooglebot) +
                          line("1.2.3.4", "05/Mar/2025:06:00:00", "/b", 200, kGooglebot) +
                          line("66.249.66.1", "06/Mar/2025:07:00:00", "/c", 200, kGooglebot);
  run(log);
  const Json r = record();
  // Compares the written text, so a changed key order fails too. On /c Googlebot's two requests
  // end at 1741244400, 07:00 UTC on 6 March, and Bingbot's 403 counts as refused, as Googlebot's
  // 429 does on /a.
  EXPECT_EQ(dumps(r["per_url"]),
            R"({"https://www.example.com/c": {"Googlebot": [2, 0, 1741244400], "Bingbot": )"
            R"([1, 1, 1741147200]}, "https://www.example.com/a": {"Bingbot": [1, 0, )"
            R"(1741057800], "Googlebot": [2, 1, 1741150800]}, "https://www.example.com/": )"
            R"({"Googlebot": [1, 0, 1741059000]}})");
  EXPECT_EQ(dumps(r["bots"][0]["answers"]), R"({"2xx": 4, "429": 1})");
  // Days in US Central time: 03:00 UTC on 4 March is the evening of 3 March.
  EXPECT_EQ(dumps(r["daily"]),
            R"({"2025-03-03": {"Googlebot": {"2xx": 3}, "Bingbot": {"2xx": 1}}, "2025-03-04": )"
            R"({"Bingbot": {"4xx": 1}, "Googlebot": {"4xx": 1}}, "2025-03-06": {"Googlebot": )"
            R"({"2xx": 1}}})");
  EXPECT_EQ(r["matched"], 7);
}

// A list that is missing or does not read leaves its operator's bots
// unverified where only it would prove them, and says so; every other bot
// is verified and the record is whole.
TEST_F(Analysis, AListThatCannotBeReadLeavesOnlyItsOperatorUnverified) {
  const std::string log = line("66.249.66.1", "04/Mar/2025:03:00:00", "/a", 200, kGooglebot) +
                          line("23.98.142.180", "04/Mar/2025:04:00:00", "/b", 200, kGptbot);
  struct Case {
    const char* name;
    std::function<void()> spoil;
    const char* copy;
    const char* state;
  };
  const Case cases[] = {
      {"missing", [&] { std::filesystem::remove(dir / "lists" / "google-googlebot.json"); },
       "missing", "are not on this computer"},
      {"unreadable", [&] { write_text(dir / "lists" / "google-googlebot.json", "{not json"); },
       "unreadable", "cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Restores the lists before one is spoiled, so what the row before removed does not carry
    // over.
    testkit::write_bot_lists(dir / "lists");
    c.spoil();
    said.clear();
    Json summary = run(log);
    Json r = record();
    ASSERT_EQ(r["unread_lists"].size(), 1u) << r["unread_lists"].dump();
    EXPECT_EQ(r["unread_lists"][0]["list"], "google-googlebot");
    EXPECT_EQ(r["unread_lists"][0]["operator"], "Google");
    EXPECT_EQ(r["unread_lists"][0]["copy"], c.copy);
    EXPECT_EQ(r["bots"][0]["name"], "Googlebot");
    EXPECT_EQ(r["bots"][0]["verified"], 0);
    EXPECT_EQ(r["bots"][0]["not_verified"], 1);
    EXPECT_EQ(r["bots"][6]["name"], "GPTBot");
    EXPECT_EQ(r["bots"][6]["verified"], 1) << "OpenAI's lists still prove GPTBot";
    const std::string note = r.value("lists_note", "");
    // rfind from position 0 can match only at the start, so a result of 0 means the note begins
    // with these words.
    EXPECT_EQ(
        note.rfind("The address lists of Google (google-googlebot) " + std::string(c.state), 0), 0u)
        << note;
    EXPECT_NE(note.find("Update the lists in Technical, Logs (or run `bridge ranges update`)"),
              std::string::npos)
        << note;
    EXPECT_EQ(summary.value("lists_note", ""), note);
    EXPECT_NE(std::find(said.begin(), said.end(), note), said.end()) << "the run says it too";
  }
}

// The write callback for libarchive: into is the pointer given to archive_write_open, and the
// return value must be the number of bytes taken, or libarchive sees a failed or short write.
la_ssize_t append_to(struct archive*, void* into, const void* bytes, size_t size) {
  static_cast<std::string*>(into)->append(static_cast<const char*>(bytes), size);
  return static_cast<la_ssize_t>(size);
}

// An archive of one file, written by libarchive: a zip, or a tar.gz.
std::string packed(bool zip, const std::string& name, const std::string& data) {
  std::string out;
  struct archive* a = archive_write_new();
  if (zip) {
    archive_write_set_format_zip(a);
  } else {
    // A tar.gz is two layers, the tar format and a gzip filter over it, while a zip needs no outer
    // filter.
    archive_write_set_format_pax_restricted(a);
    archive_write_add_filter_gzip(a);
  }
  archive_write_open(a, &out, nullptr, append_to, nullptr);
  archive_entry* e = archive_entry_new();
  archive_entry_set_pathname(e, name.c_str());
  archive_entry_set_filetype(e, AE_IFREG);
  archive_entry_set_perm(e, 0644);
  archive_entry_set_size(e, static_cast<la_int64_t>(data.size()));
  archive_write_header(a, e);
  archive_write_data(a, data.data(), data.size());
  archive_entry_free(e);
  // Closing writes what is still held back, such as the zip's central directory or the end of the
  // gzip stream, so out is whole only after it.
  archive_write_close(a);
  archive_write_free(a);
  return out;
}

// A zip log whose member is a tar.gz of the log: every line is read, and
// the step's report names the archive inside.
TEST_F(Analysis, ATarGzInsideAZipLogIsReadAndNamed) {
  const std::string log = line("66.249.66.1", "04/Mar/2025:03:00:00", "/a", 200, kGooglebot) +
                          line("66.249.66.1", "05/Mar/2025:03:00:00", "/b", 200, kGooglebot);
  write_text(dir / "logs.zip", packed(true, "march.tar.gz", packed(false, "access.log", log)));
  analyse(dir / "run", dir / "logs.zip",
          {.use_dns = false, .say = [this](const std::string& s) { said.push_back(s); }});
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(said[0].rfind("read 2 lines of Apache or Nginx combined (2 lines) (0 not read", 0), 0u)
      << said[0];
  EXPECT_NE(std::find(said.begin(), said.end(),
                      "The member march.tar.gz of the zip log " + (dir / "logs.zip").string() +
                          " is a gzip-packed tar archive; Zelto unpacked it and read what it "
                          "holds."),
            said.end())
      << ::testing::PrintToString(said);
  EXPECT_EQ(record()["requests"], 2);
}

TEST_F(Analysis, StopsWithoutWritingWhenNoLineIsReadable) {
  // Has no referer and no user agent: it is tallied as common, yet no record comes of it, and the
  // error then names the common format. An empty file gives the same opening without that hint.
  const std::string common = "1.2.3.4 - - [04/Mar/2025:03:00:00 +0000] \"GET / HTTP/1.1\" 200 5\n";
  for (const auto& [text, common_said] :
       std::vector<std::pair<std::string, bool>>{{common, true}, {"", false}}) {
    try {
      run(text);
      ADD_FAILURE() << "an unreadable log was analysed";
    } catch (const Error& e) {
      std::string what = e.what();
      EXPECT_EQ(what.rfind("No line of this file is in a log format Zelto reads", 0), 0u) << what;
      EXPECT_EQ(what.find("common format") != std::string::npos, common_said) << what;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "run" / "logs.json"));
  }
}

// A line past the reader's 1 MiB is skipped unread (a file of one 5 GiB
// line is no log): the sentence says it was too long to read, not that it
// was in no format.
TEST_F(Analysis, LinesTooLongToReadAreSaidSo) {
  const std::string long_line = std::string((1u << 20) + 1, 'a') + "\n";
  const std::string common = "1.2.3.4 - - [04/Mar/2025:03:00:00 +0000] \"GET / HTTP/1.1\" 200 5\n";
  // Three wordings: one long line, several, and a long line beside a common one, where the advice
  // on the format comes first and the long line is added after it.
  struct Case {
    std::string text;
    std::string said;
  } cases[] = {
      {long_line,
       "The file's one line is longer than 1 MiB, too long to read as a log line (a server log "
       "holds one request a line); check that this is the server's access log."},
      {long_line + long_line, "Every one of the file's 2 lines is longer than 1 MiB"},
      {long_line + common,
       "; ask for the combined format. One line was longer than 1 MiB, too "
       "long to read."},
  };
  for (const Case& c : cases) {
    try {
      run(c.text);
      ADD_FAILURE() << "an unreadable log was analysed";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "run" / "logs.json"));
  }
}

TEST_F(Analysis, AnEmptySiteLogStillWritesAWholeRecord) {
  // The one line is read but belongs to example.org, so this is no format error: the record is
  // written, with a null first time and empty figures.
  run(json_line("66.249.66.1", "2025-03-04T03:00:00Z", "example.org", "/", kGooglebot));
  Json r = record();
  EXPECT_TRUE(r["window"]["first"].is_null());
  EXPECT_EQ(r["window"]["first_ts"], 0);
  EXPECT_EQ(r["daily"], Json::object());
  EXPECT_EQ(r["googlebot_revisits"], Json::object());
  EXPECT_EQ(r["never_visited"]["count"], 4);
  EXPECT_EQ(said[1],
            "checking 0 addresses: 0 on their company's published list, no DNS asked "
            "(reverse DNS is off)");
}

TEST(Revisits, MeasuresBothHalvesOverThePathsHoldingMostVisits) {
  // The span is fourteen days less one second, so each half is 7 days. The first loop adds one
  // visit a day, 7 in all, and the second one every 12 hours, 14 in all: 7 / 7 = 1.0 and 7 / 14 =
  // 0.5 days.
  const double first = 1'700'000'000, last = first + 14 * 86400 - 1;
  std::vector<double> one;
  for (int i = 0; i < 7; ++i) one.push_back(first + i * 86400);
  for (int i = 0; i < 14; ++i) one.push_back(first + 7 * 86400 + i * 43200);
  Json r = revisits({{"/a", one}}, first, last);
  EXPECT_EQ(r, Json({{"pages", 1}, {"first_half_days", 1.0}, {"second_half_days", 0.5}}));

  // /a and /b hold 8 of the 10 visits, so /c is left out. In the first half 7 days over 6 and over
  // 2 visits give 1.17 and 3.5, whose mean is 2.33. Neither path is visited in the second half,
  // which then counts as its whole 7 days.
  r = revisits(
      {{"/a", std::vector<double>(6, first)}, {"/b", {first, first + 1}}, {"/c", {last, last}}},
      first, last);
  EXPECT_EQ(r, Json({{"pages", 2}, {"first_half_days", 2.33}, {"second_half_days", 7.0}}));

  // A span of one moment has halves of no length: the first gets no figure and the second is 0.0.
  r = revisits({{"/a", {first}}}, first, first);
  EXPECT_TRUE(r["first_half_days"].is_null());
  EXPECT_EQ(r["second_half_days"], 0.0);
  EXPECT_EQ(revisits({}, first, last), Json::object());
  // Without a start there is no span to halve, so the result is empty even though there is a
  // visit.
  EXPECT_EQ(revisits({{"/a", {first}}}, std::nullopt, last), Json::object());
}

// The times and days a user reads are in the computer's zone, named, as
// every other time the program writes: 20:07 UTC on 5 March 2024 reads
// 2:07 PM CST in Chicago and 8:07 PM UTC in UTC; 03:00 UTC on 4 March 2025
// is still the 3rd in Chicago and already the 4th in UTC and Tokyo.
TEST(TimeTexts, AreInTheComputersZone) {
  const struct {
    const char* zone;
    const char* long_form;
    const char* short_form;
    const char* day;
  } cases[] = {
      {"America/Chicago", "Tuesday, March 5, 2024, 2:07 PM CST", "Mar 5, 2024, 2:07 PM CST",
       "2025-03-03"},
      {"UTC", "Tuesday, March 5, 2024, 8:07 PM UTC", "Mar 5, 2024, 8:07 PM UTC", "2025-03-04"},
      {"Asia/Tokyo", "Wednesday, March 6, 2024, 5:07 AM JST", "Mar 6, 2024, 5:07 AM JST",
       "2025-03-04"},
  };
  for (const auto& c : cases) {
    // Lives for one row, so each row is read in its own zone. For the day test, 03:00 UTC is 9 PM
    // the evening before in Chicago and noon in Tokyo.
    testkit::ZoneScope zone(c.zone);
    EXPECT_EQ(time_words(1709669220), c.long_form) << c.zone;
    EXPECT_EQ(time_words(1709669220, true), c.short_form) << c.zone;
    EXPECT_EQ(local_day(1741057200), c.day) << c.zone;
  }
}

TEST(Rounding, TwoDecimalsHalfToEven) {
  // 0.125 and 0.375 are exact in binary, so they are true ties and go to the even digit, 0.12 and
  // 0.38. 2.675 is stored a little below its decimal value, so it is no tie and gives 2.67;
  // multiplying by 100 first would yield exactly 267.5 and round to 2.68.
  EXPECT_EQ(round2(0.125), 0.12);
  EXPECT_EQ(round2(0.375), 0.38);
  EXPECT_EQ(round2(2.675), 2.67);
}

}  // namespace
}  // namespace zelto::logs
