// The server log checks on stored crawls with a logs.json beside them.
#include <gtest/gtest.h>

#include "audit/groups/logs/logs.h"
#include "core/files.h"
#include "stored_crawl.h"

namespace zelto::checks::logs_group {
namespace {

using testing::StoredCrawl;

// Runs the five server log checks over crawls saved to disk and compares what they report.
// outcomes() saves a one-page crawl, writes a logs.json into its run directory, opens the two as a
// Crawl and resolves what run() gives into one Final per id. The tests up to LogInput use the
// stored fixture, a changed copy of it or small literal logs; the later ones build their logs with
// daily_log(), with numbers on either side of each threshold. Evidence and basis texts are
// compared whole or from their start, so wording, number format and the order of names are part of
// what is tested.
const std::string S = "https://shop.test/";
// Has to agree with the window recorded in the fixture's logs.json. Expected basis texts are built
// on it, and one test cuts off its first words to get the bare window.
const std::string kWindow =
    "the server log, Saturday, March 1, 2025, 12:00 AM CT to Sunday, March 16, 2025, 11:00 PM CT";

// The outcomes of one run over a crawl with the given logs.json (none when
// empty).
std::map<std::string, Final> outcomes(const std::string& logs_json) {
  StoredCrawl s(S);
  s.page({.url = S, .html = "<title>Home</title>"});
  s.save();
  if (!logs_json.empty()) write_atomic(s.run / "logs.json", logs_json);
  Crawl c(s.run);
  std::map<std::string, Final> out;
  // The ids are kept in a vector as well, because the map sorts its keys and would hide the order
  // run() gave them in.
  std::vector<std::string> order;
  for (auto& [id, o] : run(c)) {
    order.push_back(id);
    out[id] = resolve(o);
  }
  // With a log, TE-052 comes before TE-045. EXPECT is needed here, since a gtest ASSERT returns
  // without a value and does not compile in a function that returns one.
  EXPECT_EQ(order, (std::vector<std::string>{"TE-033", "TE-035", "TE-040", "TE-052", "TE-045"}))
      << "without a log the ids come in the table's order instead";
  return out;
}

// Returned as text, so that a test can parse it, change some members and hand the result to
// outcomes() without touching the stored file.
std::string fixture() {
  return read_file(std::filesystem::path(ZELTO_TEST_DATA) / "logs.json");
}

TEST(NoLog, EveryCheckIsNotCheckableAndSaysWhereALogIsAdded) {
  StoredCrawl s(S);
  s.save();
  Crawl c(s.run);
  std::vector<std::string> ids;
  for (auto& [id, o] : run(c)) {
    ids.push_back(id);
    // The members of Final are the findings, the number judged, the number not checkable and the
    // basis text. So 0 and 1 say that nothing was judged and one thing could not be checked, which
    // is not the same as a pass.
    EXPECT_EQ(resolve(o), (Final{{}, 0, 1, "a server log (not added: Technical, Logs)"})) << id;
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"TE-033", "TE-035", "TE-040", "TE-045", "TE-052"}));
}

TEST(PublishedLists, FlagsAiBotsServedFromUnpublishedAddresses) {
  auto r = outcomes(fixture());
  const Final& te033 = r["TE-033"];
  // ASSERT ends the test here when the count is wrong; reading findings[0] of an empty vector
  // would be undefined.
  ASSERT_EQ(te033.findings.size(), 1u);
  EXPECT_EQ(te033.findings[0].url, S);
  EXPECT_EQ(te033.findings[0].evidence,
            "1,234 requests named GPTBot from addresses not on its company's published list were "
            "answered 2xx: if a firewall or bot rule lets GPTBot in by its name, pair it with the "
            "published list (a site that blocks no one has no such rule)");
  EXPECT_EQ(te033.judged, 4);  // the AI bots the file has records for
  EXPECT_EQ(te033.needs, kWindow);
}

TEST(VisitsMeasured, FlagsAiBotsSeenOnlyByNameWithTheirListsDate) {
  auto r = outcomes(fixture());
  const Final& te035 = r["TE-035"];
  // Two of the four AI bots are flagged. GPTBot is not among them although TE-033 flags it on the
  // same log: it also has 3 verified requests, and this check is about bots with none.
  ASSERT_EQ(te035.findings.size(), 2u);
  // OpenAI's copies in text order: "April 1, 2026" first.
  EXPECT_EQ(te035.findings[0].evidence,
            "5 requests name OAI-SearchBot, none from the addresses on OpenAI's published list "
            "(the copy dated April 1, 2026): Zelto does not count them as OAI-SearchBot; a report "
            "that counts the name alone would. If OAI-SearchBot recently changed addresses, "
            "update the lists (Technical, Logs) and read the log again");
  // Anthropic's one copy has no date: no date part.
  EXPECT_EQ(te035.findings[1].evidence.rfind(
                "7 requests name ClaudeBot, none from the addresses on Anthropic's published "
                "list: Zelto",
                0),
            0u)
      << te035.findings[1].evidence;
  // Bots that do have verified requests are not findings; their counts follow the window after a
  // colon, joined by semicolons.
  EXPECT_EQ(te035.needs, kWindow + ": GPTBot 3 verified; PerplexityBot 12 verified");
}

// A log read without one of OpenAI's lists: OpenAI's bots are judged by
// neither identity check (their unverified requests prove nothing), the
// other AI bots are, and both checks say which bots were left out.
TEST(UnreadLists, LeaveTheirOperatorsBotsUnjudgedAndSaySo) {
  Json record = loads(fixture());
  // One unread list takes out every bot of its operator: the entry names only openai-gptbot, yet
  // OAI-SearchBot goes unjudged too.
  record["unread_lists"] = Json::array(
      {{{"list", "openai-gptbot"}, {"operator", "OpenAI"}, {"copy", "missing"}, {"why", "gone"}}});
  auto r = outcomes(dumps(record));
  const std::string left_out =
      kWindow +
      "; the bots of OpenAI not judged: their address lists were not read (update the lists in "
      "Technical, Logs)";
  const Final& te033 = r["TE-033"];
  EXPECT_TRUE(te033.findings.empty()) << "GPTBot's unverified requests are no impostors now";
  EXPECT_EQ(te033.judged, 2);  // ClaudeBot and PerplexityBot
  EXPECT_EQ(te033.not_checkable, 2) << "GPTBot and OAI-SearchBot: partial, not clean";
  EXPECT_EQ(te033.needs, left_out);
  const Final& te035 = r["TE-035"];
  // OAI-SearchBot's finding is gone, so ClaudeBot's, second in the unchanged fixture, is now the
  // first and only one.
  ASSERT_EQ(te035.findings.size(), 1u);
  EXPECT_EQ(te035.findings[0].evidence.rfind("7 requests name ClaudeBot", 0), 0u);
  // Only the start is compared, because the verified counts of the bots still judged come after
  // it.
  EXPECT_EQ(te035.needs.rfind(left_out + ": ", 0), 0u) << te035.needs;
}

// A log of 22 days read before any address list was downloaded: no bot is
// verified, so no day counts, and every check names the lists that are
// missing rather than the log's length.
TEST(UnreadLists, TheLogsTrendsNameTheMissingListsNotTheLogsLength) {
  Json record = loads(fixture());
  // The three tables that the trend checks read are emptied, while the bot records stay, so TE-033
  // and TE-035 still know which bots the log names.
  record["daily"] = Json::object();
  record["new_urls_daily"] = Json::object();
  record["googlebot_revisits"] = Json::object();
  record["unread_lists"] = Json::array();
  // The operators are added out of alphabetical order on purpose of the comparison below, which
  // expects them sorted in the text.
  for (const char* op : {"Google", "Microsoft", "OpenAI", "Anthropic", "Perplexity"})
    record["unread_lists"].push_back(
        {{"list", std::string(op) + "-list"}, {"operator", op}, {"copy", "missing"}});
  auto r = outcomes(dumps(record));
  const std::string lists =
      "; the bots of Anthropic, Google, Microsoft, OpenAI, Perplexity not judged: their address "
      "lists were not read (update the lists in Technical, Logs)";
  // Drops the leading "the server log, ", since the trend checks put the bare window in brackets.
  const std::string window = kWindow.substr(std::string("the server log, ").size());
  const Final gate{
      {},
      0,
      1,
      "14 days of server log with verified bot visits (0 such days, " + window + ")" + lists};
  EXPECT_EQ(r["TE-040"], gate);
  EXPECT_EQ(r["TE-052"], gate);
  // TE-045 measures Googlebot alone, so it names Google's lists and not those of the other four
  // operators.
  EXPECT_EQ(r["TE-045"],
            (Final{{},
                   0,
                   1,
                   "Googlebot visits to the same pages in both halves of 14 days of server log or "
                   "more (" +
                       window +
                       "); the bots of Google not judged: their address lists were not read "
                       "(update the lists in Technical, Logs)"}));
  for (const char* id : {"TE-033", "TE-035"}) {
    EXPECT_EQ(r[id].judged, 0) << id;
    EXPECT_EQ(r[id].not_checkable, 4) << id << ": not checkable, not nothing to judge";
    EXPECT_EQ(r[id].needs.rfind(kWindow + lists, 0), 0u) << r[id].needs;
  }
}

TEST(LogInput, ToleratesMissingMembersAndRefusesADamagedFile) {
  // A null "lists" and absent tables are tolerated. The missing window shows as None to None, and
  // the missing daily table counts as 0 days.
  auto r = outcomes(R"({"lists": null})");
  // Both counts are 0, unlike the run with no log at all: the log was read, but it has no bot
  // records to judge.
  EXPECT_EQ(r["TE-033"], (Final{{}, 0, 0, "the server log, None to None"}));
  EXPECT_EQ(r["TE-035"].needs, "the server log, None to None: ");
  EXPECT_EQ(r["TE-040"].needs, "14 days of server log (0 in the log)");
  // In turn: an array where an object belongs, a null bot table, a bot record with little but a
  // count, and JSON that breaks off.
  for (const char* bad : {"[1, 2]", "{\"bots\": null}", "{\"bots\": [{\"verified\": 1}]}", "{"}) {
    StoredCrawl s(S);
    s.save();
    write_atomic(s.run / "logs.json", bad);
    // Opened outside EXPECT_THROW, so the damage has to surface in run() and not while the crawl
    // is being opened.
    Crawl c(s.run);
    EXPECT_THROW(run(c), Error) << bad;
  }
}

// The i-th day of the log, from 1 March 2025.
std::string day_key(int i) {
  // i counts from 0: 0 gives 2025-03-01, 8 gives 2025-03-09 and 9 gives 2025-03-10. The zero
  // padding keeps the keys in date order when sorted as text; i must stay below 31.
  return "2025-03-" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1);
}

// A logs.json whose daily table has `days` days of Googlebot answers: the
// earlier days `before`, the last 7 days `recent`, each a class -> count.
std::string daily_log(int days, const Json& before, const Json& recent,
                      const Json& new_urls = Json::object(),
                      const Json& revisits = Json::object()) {
  Json daily = Json::object();
  for (int i = 0; i < days; ++i) {
    // With 14 days, i from 0 to 6 gets before and 7 to 13 gets recent. GPTBot's 50 server errors a
    // day are there to be ignored: if they counted, the row with 14 Googlebot requests a day would
    // report 448 requests for the week and not 98.
    daily[day_key(i)] = {{"Googlebot", i >= days - 7 ? recent : before}, {"GPTBot", {{"5xx", 50}}}};
  }
  // A and B are plain labels, and the expected texts show them unchanged as "A to B".
  return dumps(Json{{"window", {{"first", "A"}, {"last", "B"}}},
                    {"daily", daily},
                    {"new_urls_daily", new_urls},
                    {"googlebot_revisits", revisits}});
}

TEST(ErrorsRising, ComparesTheLastWeekWithTheDaysBefore) {
  // A class is reported when its recent share is above 1% and at least twice the earlier one. 2 of
  // 200 is exactly 1% and passes; 10% against 5% is reported, 10% against 6% is not. One 4xx in 15
  // a day is 6.7%, but only 7 answers in the week, too few to report. Several classes share one
  // finding, in the order 5xx, 4xx, 3xx.
  struct Case {
    const char* why;
    int days;
    Json before, recent;
    std::string evidence;  // "": judged, no finding
    std::string basis = "the server log, A to B";
  } cases[] = {
      {"13 days", 13, {{"2xx", 100}}, {{"2xx", 100}}, "", "14 days of server log (13 in the log)"},
      {"99 requests in the last week",
       14,
       {{"2xx", 100}},
       {{"2xx", 13}, {"5xx", 1}},
       "",
       "100 verified Googlebot and Bingbot requests in the last 7 days of the server log (only "
       "98, A to B)"},
      {"from nothing to 2%",
       14,
       {{"2xx", 100}},
       {{"2xx", 98}, {"4xx", 2}},
       "4xx answers to Googlebot and Bingbot rose to 2.0% of their requests in the last 7 days, "
       "from 0.0%"},
      {"exactly 1% is not above it", 14, {{"2xx", 100}}, {{"2xx", 198}, {"4xx", 2}}, ""},
      {"7 answers of the class are too few", 14, {{"2xx", 100}}, {{"2xx", 14}, {"4xx", 1}}, ""},
      {"all three classes",
       14,
       {{"2xx", 100}},
       {{"2xx", 10}, {"5xx", 2}, {"4xx", 2}, {"3xx", 2}},
       "5xx answers to Googlebot and Bingbot rose to 12.5% of their requests in the last 7 days, "
       "from 0.0% (fix 5xx at once: Google slows its crawl when server errors rise); 4xx answers "
       "to Googlebot and Bingbot rose to 12.5% of their requests in the last 7 days, from 0.0%; "
       "3xx answers to Googlebot and Bingbot rose to 12.5% of their requests in the last 7 days, "
       "from 0.0%"},
      {"exactly twice the earlier share",
       14,
       {{"2xx", 95}, {"3xx", 5}},
       {{"2xx", 90}, {"3xx", 10}},
       "3xx answers to Googlebot and Bingbot rose to 10.0% of their requests in the last 7 days, "
       "from 5.0%"},
      {"less than twice", 14, {{"2xx", 94}, {"3xx", 6}}, {{"2xx", 90}, {"3xx", 10}}, ""},
  };
  for (const auto& c : cases) {
    auto r = outcomes(daily_log(c.days, c.before, c.recent));
    const Final& f = r["TE-040"];
    EXPECT_EQ(f.needs, c.basis) << c.why;
    if (c.evidence.empty()) {
      // The message is built only when the expectation fails, that is when there is a finding, so
      // findings[0] is there to read.
      EXPECT_TRUE(f.findings.empty()) << c.why << ": " << f.findings[0].evidence;
    } else {
      ASSERT_EQ(f.findings.size(), 1u) << c.why;
      EXPECT_EQ(f.findings[0].evidence, c.evidence) << c.why;
    }
  }
}

TEST(NeverSeen, NeedsTenADayAndTwiceTheBaseline) {
  auto new_urls = [](int warm, int baseline, int recent) {
    Json m = Json::object();
    for (int i = 0; i < 14; ++i) {
      // Days 1 to 3 are the warm-up, days 4 to 7 the baseline and the last 7 days the recent week.
      m[day_key(i)] = i < 3 ? warm : i < 7 ? baseline : recent;
    }
    return m;
  };
  // Recent days need at least 10 new URLs and at least twice the baseline: against 6, 11 passes
  // and 12 is flagged. In the last row, counting the 900s would lift the earlier average to about
  // 386 a day and hide the rise to 10.
  struct Case {
    int warm, baseline, recent;
    bool found;
  } cases[] = {{0, 0, 10, true},
               {0, 6, 11, false},
               {0, 6, 12, true},
               {0, 0, 9, false},
               {900, 0, 10, true}};  // the warm-up burst is left out
  for (const auto& c : cases) {
    // One Googlebot answer a day is enough to make all 14 days count as days with verified visits.
    auto r =
        outcomes(daily_log(14, {{"2xx", 1}}, {{"2xx", 1}}, new_urls(c.warm, c.baseline, c.recent)));
    EXPECT_EQ(r["TE-052"].findings.size(), c.found ? 1u : 0u) << c.baseline << " " << c.recent;
  }
  auto r = outcomes(daily_log(14, {{"2xx", 1}}, {{"2xx", 1}}, new_urls(0, 2, 1235)));
  EXPECT_EQ(r["TE-052"].findings[0].evidence,
            "verified bots asked for 1,235 URLs a day not seen earlier in the log in the last 7 "
            "days, against 2 before (its first 3 days left out): a launch or a new sitemap "
            "explains it, anything else is worth a look");
}

TEST(Recrawl, FlagsASecondHalfOneAndAHalfTimesSlower) {
  // 3.0 days against 2.0 is exactly 1.5 times and is flagged; 2.9 is 1.45 times and is not. A
  // first half of 0 gives no ratio and is reported like a log without revisits, and 13 days are
  // refused whatever the revisits say.
  struct Case {
    int days;
    Json revisits;
    std::size_t findings;
    std::string basis;
  } cases[] = {
      {14,
       {{"pages", 3}, {"first_half_days", 2.0}, {"second_half_days", 3.0}},
       1,
       "the server log, A to B"},
      {14,
       {{"pages", 3}, {"first_half_days", 2.0}, {"second_half_days", 2.9}},
       0,
       "the server log, A to B"},
      {14,
       {{"pages", 3}, {"first_half_days", 0}, {"second_half_days", 2.9}},
       0,
       "Googlebot visits to the same pages in both halves of 14 days of server log or more"},
      {14, Json::object(), 0,
       "Googlebot visits to the same pages in both halves of 14 days of server log or more"},
      {13,
       {{"pages", 3}, {"first_half_days", 2.0}, {"second_half_days", 3.0}},
       0,
       "Googlebot visits to the same pages in both halves of 14 days of server log or more (13 "
       "in the log)"},
  };
  for (const auto& c : cases) {
    auto r = outcomes(daily_log(c.days, {{"2xx", 1}}, {{"2xx", 1}}, Json::object(), c.revisits));
    EXPECT_EQ(r["TE-045"].findings.size(), c.findings) << c.revisits.dump();
    EXPECT_EQ(r["TE-045"].needs, c.basis) << c.revisits.dump();
  }
  auto r = outcomes(daily_log(14, {{"2xx", 1}}, {{"2xx", 1}}, Json::object(),
                              {{"pages", 3}, {"first_half_days", 2.0}, {"second_half_days", 3.0}}));
  EXPECT_EQ(r["TE-045"].findings[0].evidence,
            "Googlebot came back to its 3 most visited pages every 3.0 days in the second half of "
            "the log, every 2.0 days in the first (other bots and the discovery of new pages are "
            "not measured)");
}

}  // namespace
}  // namespace zelto::checks::logs_group
