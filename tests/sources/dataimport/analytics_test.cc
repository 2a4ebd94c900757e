// Google Analytics 4 exports: landing pages split into organic and
// AI-referred visits by channel, by source or by the traffic the user
// names, the need record when none of them says, sessions-weighted bounce
// rates, engagement time from its average, organic days and page views.
#include <gtest/gtest.h>

#include "../../folders/paths/scratch.h"
#include "archives.h"
#include "sources/dataimport/dataimport.h"

namespace zelto::dataimport {
namespace {

using namespace testing;
using zelto::testing::ScratchDir;

// Writes the text to a scratch file and reads it back through the public entry point. The file is
// always called "ga.csv", which is the table name the expected records show. Without traffic the
// user has said nothing; start is the address that relative pages are resolved against, and an
// empty one leaves them as written.
Json read_text(const std::string& text, std::optional<std::string> traffic = std::nullopt,
               const std::string& start = "") {
  ScratchDir dir;
  write_bytes(dir / "ga.csv", text);
  return read((dir / "ga.csv").string(), {.traffic = traffic, .start = start});
}

// Lists the record keys of one kind in the order they are stored. A missing kind gives an empty
// list, so a comparison with Keys{} passes whether the kind is absent or merely empty. The
// contains checks come first because rows is const and cannot grow a missing key when indexed.
std::vector<std::string> keys(const Json& rows, const char* kind) {
  std::vector<std::string> out;
  if (!rows.contains("ga4") || !rows["ga4"].contains(kind)) return out;
  for (const auto& [key, record] : rows["ga4"][kind].items()) out.push_back(key);
  return out;
}

using Keys = std::vector<std::string>;

// The channel is matched without regard to case or repeated blanks, and as a whole: "Organic
// Social" is not organic search. Rows of other channels, or with an empty one, are left out.
TEST(Analytics, TheChannelDecidesTheTraffic) {
  Json r = read_text(
      "Landing page,Session default channel group,Sessions\n"
      "/a,Organic Search,1\n/b,organic   SEARCH,1\n/c,Organic Social,1\n/d,Direct,1\n/e,,1\n",
      "ai");
  EXPECT_EQ(keys(r["rows"], "landing_organic"), (Keys{"/a", "/b"}));
  EXPECT_EQ(keys(r["rows"], "landing_ai"), Keys{}) << "the option is not used with a channel";
}

TEST(Analytics, TheSourceDecidesTheTraffic) {
  Json r = read_text(
      "Landing page,Session source / medium,Session default channel group,Sessions\n"
      "/a,chatgpt.com / referral,Referral,1\n/b,google / organic,Organic Search,1\n"
      "/c,perplexity.ai / referral,Organic Search,1\n");
  // /c has an AI source and the channel Organic Search. It lands in the AI list and not in the
  // organic one, so no visit is counted twice.
  EXPECT_EQ(keys(r["rows"], "landing_ai"), (Keys{"/a", "/c"})) << "an AI source wins";
  EXPECT_EQ(keys(r["rows"], "landing_organic"), Keys{"/b"});

  // Without a channel, a search engine counts as organic only with the medium "organic", so google
  // / cpc is dropped. An AI source is known by its name alone, in any case and without a medium.
  r = read_text(
      "Landing page,Session source / medium,Sessions\n"
      "/a,google / organic,1\n/b,bing / organic,1\n/c,google / cpc,1\n/d,(direct) / (none),1\n"
      "/e,CHATGPT.COM,1\n");
  EXPECT_EQ(keys(r["rows"], "landing_organic"), (Keys{"/a", "/b"}));
  EXPECT_EQ(keys(r["rows"], "landing_ai"), Keys{"/e"});

  r = read_text("Landing page,Session source,Sessions\n/a,google,1\n");
  EXPECT_EQ(dumps(r["tables"][0]["why"]), R"("no row with a value Zelto reads")")
      << "a source alone is no organic visit";
}

TEST(Analytics, WithoutChannelOrSourceTheUserSays) {
  // The second row has sessions but no page. It must not become a record under an empty key.
  const std::string table = "Landing page,Sessions\n/a,3\n,9\n";
  EXPECT_EQ(keys(read_text(table, "ai")["rows"], "landing_ai"), Keys{"/a"});
  EXPECT_EQ(keys(read_text(table, "organic")["rows"], "landing_organic"), Keys{"/a"});
  // No option, an empty one and an unknown word such as "paid" are handled alike: the table is not
  // used and the need is reported, rather than a traffic being assumed.
  for (std::optional<std::string> option :
       {std::optional<std::string>(), std::optional<std::string>(""),
        std::optional<std::string>("paid")}) {
    Json r = read_text(table, option);
    EXPECT_EQ(dumps(r["needs"]), R"([{"table": "ga.csv", "need": "traffic"}])");
    // The columns that were recognised are listed even though the table is not used. Its reason
    // asks for the traffic, and no rows are taken until that is known.
    EXPECT_EQ(
        dumps(r["tables"]),
        R"([{"table": "ga.csv", "used": false, "why": "which traffic it holds is not in )"
        R"(the file: say Organic Search or AI assistants", "columns": {"url": "Landing page", )"
        R"("sessions": "Sessions"}}])");
    EXPECT_EQ(r["rows"], Json::object());
  }
}

struct BounceCase {
  // Only the data lines; the test puts the same header in front of each case. All of them use page
  // /a, so they end in one record.
  const char* rows;  // page,sessions,bounce lines
  double want;
  const char* why;
};

TEST(Analytics, BounceRatesAreWeightedBySessions) {
  // The first case is (100 x 0.6 + 300 x 0.2) / 400 = 0.3. Order matters for a row without a rate:
  // coming first, its 100 sessions weigh in and give 50 / 200 = 0.25; coming after, it leaves the
  // 0.5 as it was. A bare number is divided by 100 only when it is above 1, so 45 is 0.45 but 1
  // stays a full share.
  const BounceCase cases[] = {
      {"/a,100,0.6\n/a,300,0.2\n", 0.3, "weighted"},
      {"/a,100,\n/a,100,0.5\n", 0.25, "a row without bounce weighs in the sessions"},
      {"/a,100,0.5\n/a,100,\n", 0.5, "the other order"},
      {"/a,10,45\n", 0.45, "above 1 is a percentage"},
      {"/a,10,45%\n", 0.45, "a percent sign"},
      {"/a,10,0.45\n", 0.45, "a fraction"},
      {"/a,10,1\n", 1, "one stays one"},
      {"/a,10,-\n", 0, "a dash is zero"},
  };
  for (const BounceCase& c : cases) {
    Json r = read_text(std::string("Landing page,Sessions,Bounce rate\n") + c.rows, "organic");
    // The weighted mean is computed in floating point, so it is compared within a small tolerance
    // and not for equality.
    EXPECT_NEAR(r["rows"]["ga4"]["landing_organic"]["/a"]["bounceRate"].get<double>(), c.want,
                1e-12)
        << c.why;
  }
}

TEST(Analytics, ALandingRecordAddsUp) {
  Json r = read_text(
      "Landing page,Sessions,Engaged sessions,Average engagement time per session,Key events\n"
      "/a,10,4,1m 30s,1\nhttps://example.com/a,5,1,0:00:10,2\n/b,1,1,2s,0\n",
      "organic", "https://example.com/");
  // The average is turned into a total row by row before adding: 10 sessions x 90 s + 5 x 10 s =
  // 950 s for /a. The three time formats "1m 30s", "0:00:10" and "2s" all become seconds. The
  // relative /a is resolved against the start and so joins the row that gives the full address.
  EXPECT_EQ(dumps(r["rows"]["ga4"]["landing_organic"]),
            R"({"https://example.com/a": {"sessions": 15.0, "engagedSessions": 5.0, )"
            R"("userEngagementDuration": 950.0, "keyEvents": 3.0}, "https://example.com/b": )"
            R"({"sessions": 1.0, "engagedSessions": 1.0, "userEngagementDuration": 2.0, )"
            R"("keyEvents": 0.0}})");
  EXPECT_EQ(r["tables"][0]["rows"], 3) << "records taken, not keys";
  EXPECT_EQ(r["tables"][0]["what"], "landing pages");

  r = read_text(
      "Landing page,Sessions,User engagement,Average engagement time per session\n"
      "/a,10,100,1m\n",
      "ai");
  // The average would give 10 x 60 = 600, so a value of 100 shows that the total column was used.
  EXPECT_EQ(r["rows"]["ga4"]["landing_ai"]["/a"]["userEngagementDuration"], 100.0)
      << "the total wins over the average";
}

TEST(Analytics, TheLandingPageReportsEngagementColumnsAreRead) {
  struct Case {
    std::string header, row;
    // The first entry is the time and the second the engaged sessions.
    Json want;  // userEngagementDuration and engagedSessions of /a; null: not there
    const char* why;
  };
  // An average is multiplied by what it was averaged over. Per active user, 8 users x 45 s = 360
  // s; per session, 10 sessions x 20 s = 200 s. A plain "Average engagement time" goes by the
  // users too: 4 x 60 s = 240 s. Engaged sessions come from the rate when they have no column: 60%
  // of 10 is 6.
  const std::vector<Case> cases = {
      {"Landing page,Sessions,Active users,Average engagement time per active user,Engaged "
       "sessions",
       "/a,10,8,45,6", Json::array({360.0, 6.0}), "the report's current column names"},
      {"Landing page,Sessions,Users,Average engagement time,Engagement rate", "/a,10,4,1m 0s,60%",
       Json::array({240.0, 6.0}), "an older export's names, and the rate"},
      {"Landing page,Sessions,Average engagement time per session,Engagement rate",
       "/a,10,0:00:20,0.5", Json::array({200.0, 5.0}), "per session"},
      {"Landing page,Sessions,Engagement rate", "/a,10,1", Json::array({nullptr, 10.0}),
       "a rate of exactly 1 is every session (a share), not 1%"},
      {"Landing page,Sessions,Engagement rate", "/a,10,50", Json::array({nullptr, 5.0}),
       "a rate above 1 is a percentage"},
      {"Landing page,Sessions,Engagement rate", "/a,10,0.25", Json::array({nullptr, 2.5}),
       "a rate below 1 is a share"},
      {"Landing page,Sessions,Engagement quality score", "/a,10,77", Json::array({nullptr, 0.0}),
       "a column Zelto does not know leaves the time unknown, never 0"},
      {"Landing page,Sessions,Average engagement time per active user", "/a,10,45",
       Json::array({nullptr, 0.0}), "an average per user without the users is unknown too"},
  };
  for (const Case& c : cases) {
    Json r = read_text(c.header + "\n" + c.row + "\n", "organic");
    const Json& a = r["rows"]["ga4"]["landing_organic"]["/a"];
    // A missing time is turned into null, so that the comparison can tell an unknown time from a
    // measured 0. Engaged sessions have no such state: without a column or a rate they are 0.
    EXPECT_EQ(a.contains("userEngagementDuration") ? a["userEngagementDuration"] : Json(nullptr),
              c.want[0])
        << c.why << ": " << a.dump();
    EXPECT_EQ(a["engagedSessions"], c.want[1]) << c.why;
  }
}

// A key's length is kept before its text in 7-bit groups, doubled to hold
// whether it begins with the first key's scheme and host: the lengths at
// each group's edge come back whole, for a key kept whole (64 takes a second
// byte, 8,192 a third) and for one kept behind the shared host (the same
// edges of what follows the host), and so do the old edges at 128 and 16,384.
TEST(Analytics, KeysOfEveryLengthComeBackWhole) {
  // The short lengths also matter: 1 is the bare "/", the smallest page a row can name here.
  const std::size_t lengths[] = {1,   63,   64,   65,   127,   128,   129,  255,
                                 256, 8191, 8192, 8193, 16383, 16384, 16385};
  for (const std::string start : {"", "https://example.com/"}) {
    std::string csv = "Landing page,Session default channel group,Sessions\n";
    Keys want;
    for (std::size_t length : lengths) {
      // Each length gets its own letter, "a" for the first and "o" for the fifteenth, so a key
      // that is cut short or mixed up with its neighbour cannot pass for another.
      const std::string page = "/" + std::string(length - 1, static_cast<char>('a' + want.size()));
      // The host is added to the expected key only, and the length counts the page alone. This
      // puts the edges on the part behind the host.
      want.push_back(start.empty() ? page : "https://example.com" + page);
      csv += page + ",Organic Search,1\n";
    }
    EXPECT_EQ(keys(read_text(csv, std::nullopt, start)["rows"], "landing_organic"), want)
        << (start.empty() ? "kept whole" : "kept behind the host");
  }
}

// The scheme and host of the first key are kept once for the keys that
// begin with them: every key still comes back whole and once, those that
// only look alike (another scheme, a longer host, the bare origin) too, and
// the rows of one key add up whichever way the file wrote it.
TEST(Analytics, KeysSharingTheFirstKeysHostComeBackWhole) {
  struct Case {
    const char* why;
    const char* start;
    std::vector<std::string> pages;
    Keys want;
    double first_sessions;
  } const cases[] = {
      {"resolved against the start",
       "https://example.com/",
       {"/a", "https://example.com/b", "https://example.com.evil/c", "https://other.org/a",
        "http://example.com/a", "https://example.com", "https://example.com/a", "/b?x=1"},
       {"https://example.com/a", "https://example.com/b", "https://example.com.evil/c",
        "https://other.org/a", "http://example.com/a", "https://example.com",
        "https://example.com/b?x=1"},
       2},
      {"a first key that is no address",
       "",
       {"/a", "https://example.com/a", "/a"},
       {"/a", "https://example.com/a"},
       2},
      {"a first key of a bare origin",
       "",
       {"https://example.com", "https://example.com/", "https://example.com:8080/",
        "https://example.com"},
       {"https://example.com", "https://example.com/", "https://example.com:8080/"},
       2},
  };
  for (const Case& c : cases) {
    std::string csv = "Landing page,Session default channel group,Sessions\n";
    for (const std::string& page : c.pages) csv += page + ",Organic Search,1\n";
    Json rows = read_text(csv, std::nullopt, c.start)["rows"];
    // The lists are compared in order, so the keys must also come back in the order in which the
    // file first named them.
    EXPECT_EQ(keys(rows, "landing_organic"), c.want) << c.why;
    EXPECT_EQ(rows["ga4"]["landing_organic"][c.want[0]]["sessions"], c.first_sessions) << c.why;
  }
}

TEST(Analytics, OrganicDaysAndPageViews) {
  Json r = read_text(
      "Date,Session default channel group,Sessions\n"
      "20240105,Organic Search,3\n20240105,Organic Search,2\n20240106,Direct,9\nnot a day,Organic "
      "Search,1\n");
  // The two organic rows of one day add up to 3 + 2 = 5. The Direct day is no organic record, yet
  // its date still counts among the dates and days the table covers. A row without a readable date
  // counts in neither.
  EXPECT_EQ(dumps(r["rows"]), R"({"ga4": {"daily_organic": {"20240105": {"sessions": 5.0}}}})");
  EXPECT_EQ(r["dates"], Json::array({"2024-01-05", "2024-01-06"}));
  EXPECT_EQ(r["days"], 2);

  // The option "ai" does not turn a table by date into AI visits. It yields no row, and the table
  // is reported as unused.
  r = read_text("Date,Sessions\n20240105,3\n", "ai");
  EXPECT_EQ(r["tables"][0]["why"], "no row with a value Zelto reads") << "days are organic only";

  r = read_text("Page path and screen class,Views\n/a,3\n/a,4\n,100\n");
  // The views of one page add up to 3 + 4 = 7. The row without a page is dropped, so its 100 views
  // appear nowhere.
  EXPECT_EQ(dumps(r["rows"]), R"({"ga4": {"views": {"/a": {"screenPageViews": 7.0}}}})");
  EXPECT_TRUE(r["needs"].empty()) << "views never ask for the traffic";
}

// The one traffic option holds for both tables of the archive, and their rows meet in the same
// record: 1 + 2 = 3 sessions.
TEST(Analytics, TwoTablesOfOneFileAddUp) {
  ScratchDir dir;
  write_zip(dir / "ga.zip", {{"a.csv", "Landing page,Sessions\n/a,1\n"},
                             {"b.csv", "Landing page,Sessions\n/a,2\n"}});
  Json r = read((dir / "ga.zip").string(), {.traffic = "organic"});
  EXPECT_EQ(r["rows"]["ga4"]["landing_organic"]["/a"]["sessions"], 3.0);
}

// One table can fill two sources: clicks and impressions by page go to gsc, and the sessions of
// the same rows go to ga4. Each reading has its own entry in tables, hence two entries for a
// single file.
TEST(Analytics, ASearchTableWithSessionsIsReadTwice) {
  Json r = read_text("Page,Clicks,Impressions,Sessions\n/a,1,10,4\n", "organic");
  EXPECT_EQ(r["tables"].size(), 2u);
  EXPECT_EQ(r["rows"]["gsc"]["page"]["/a"]["clicks"], 1.0);
  EXPECT_EQ(r["rows"]["ga4"]["landing_organic"]["/a"]["sessions"], 4.0);
}

}  // namespace
}  // namespace zelto::dataimport
