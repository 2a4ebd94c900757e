// A part of a connected source that fails while the rest of it answers,
// through the real engine host and the services' stand-ins: URL Inspection
// refused for every page beside Search Console's answering reports, on a
// new crawl and on a read again in place (the window's "Reading the
// connected services and running the checks again"), and a refused Search
// Console report. Each part's outcome is kept with the crawl, and every
// door reads it: the terminal's summary, the source's line, `zelto sites`,
// MCP's diagnosis, the window's Overview, the PDF report, the All flags
// workbook and the checks' reasons; a read that failed keeps what an
// earlier read stored.
#include <gtest/gtest.h>

#include <ctime>
#include <nlohmann/json.hpp>
#include <set>

#include "client_doors.h"
#include "connected_sources.h"
#include "core/clock.h"
#include "core/files.h"
#include "job_records.h"

namespace zelto::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The checks that read URL Inspection's verdicts.
const char* const INSPECTION_CHECKS[] = {"OR-001", "OR-007", "OR-015", "OR-016",
                                         "OR-017", "OR-025", "TE-014"};

// Every URL Inspection request answered 401.
Json inspection_refused() {
  return Json::array({{{"method", "POST"},
                       {"path", "/v1/urlInspection/"},
                       {"every", true},
                       {"status", 401},
                       {"reason", "authError"}}});
}

class SourceParts : public ::testing::Test {
 protected:
  void SetUp() override {
    serve_small_site(server);
    loopback_only(engine);
    engine.env()["ZELTO_LIGHTHOUSE"] = "off";
    engine.env()["ZELTO_BACKOFF_PERCENT"] = "1";
  }

  // A crawl through the terminal command: what it printed; `run` is set to
  // the new crawl.
  std::string terminal_crawl() {
    std::set<std::string> before;
    for (const Json& site : Json::parse(engine.run({"sites"}).out))
      for (const Json& c : site["crawls"]) before.insert(c.value("run", std::string()));
    const fs::path zelto = fs::path(ZELTO_ENGINE_DIR) / ".." / "bin" / "zelto";
    auto env = engine.env();
    env["COLUMNS"] = "400";
    JobProcess terminal({"crawl", server.url("/"), "--rps", "3"}, env, "", zelto.string());
    Answer said = terminal.finish(600s);
    EXPECT_EQ(said.status, 0) << said.out << said.err;
    run.clear();
    for (const Json& site : Json::parse(engine.run({"sites"}).out))
      for (const Json& c : site["crawls"])
        if (!before.count(c.value("run", std::string()))) run = c.value("run", std::string());
    return said.out + said.err;
  }

  // A crawl of the engine host's own job: `run` is set.
  void crawl() {
    Answer a = engine.start({"crawl", server.url("/"), "--rps=100"})->finish(600s);
    ASSERT_EQ(a.status, 0) << a.err << a.out;
    run = result_of(a.out)["run"].get<std::string>();
  }

  Json entry() {
    for (const Json& site : Json::parse(engine.run({"sites"}).out))
      for (const Json& c : site["crawls"])
        if (c["run"] == run) return c;
    return Json();
  }

  // The crawl's failed source of the word, or null.
  Json failed(const std::string& word) {
    for (const Json& s : entry().value("sources_failed", Json::array()))
      if (s.value("source", std::string()) == word) return s;
    return Json();
  }

  sql::Db db() {
    return sql::Db(engine.runs() / run / "crawl.sqlite", {.read_only = true, .create = false});
  }

  std::string setting(const std::string& key) {
    auto r = db().query_one("SELECT value FROM settings WHERE key=?", {key});
    return r && !(*r)[0].is_null() ? (*r)[0].as_text() : "";
  }

  std::int64_t inspections() {
    return db()
        .scalar("SELECT count(*) FROM source_rows WHERE source='gsc' AND kind='inspection'")
        .as_int();
  }

  std::pair<std::string, std::string> check(const std::string& id) {
    auto r = db().query_one("SELECT state, needs FROM checks_run WHERE check_id=?", {id});
    if (!r) return {"", ""};
    return {(*r)[0].as_text(), (*r)[1].is_null() ? "" : (*r)[1].as_text()};
  }

  std::int64_t findings_of(const std::string& id) {
    return db().scalar("SELECT count(*) FROM findings WHERE check_id=?", {id}).as_int();
  }

  void every_door_names(const std::string& name) { expect_failure_named(engine, run, name); }

  // Connects the site's Clarity project (its Data Export API answering
  // the home page's visits), then forgets the day that connecting archived
  // (or, with `keep_day`, dates it the day before, as a day archived
  // earlier) and has every later call refused with 401.
  void connect_clarity_refused(bool keep_day = false) {
    const std::string api = "/export-data/api/v1/project-live-insights";
    const Json traffic = Json::array(
        {{{"metricName", "Traffic"},
          {"information", Json::array({{{"URL", server.url("/")}, {"totalSessionCount", "9"}}})}}});
    clarity.answer(api + "?numOfDays=3&dimension1=URL", json(traffic));
    engine.env()["ZELTO_CLARITY_API"] = clarity.url(api);
    engine.env()["ZELTO_CLARITY_AI_API"] = clarity.url("/mcp");
    Answer saved = engine.run({"connections", "key-set", "clarity"},
                              Json{{"key", "clarity-token-1"}, {"name", "Shop"}}.dump());
    ASSERT_EQ(saved.status, 0) << saved.out << saved.err;
    if (keep_day)
      date_archived_days_before();
    else
      fs::remove_all(engine.data() / "clarity");
    const testkit::Answer refused = testkit::Answer::with_status(401, R"({"message": "no"})");
    for (const char* q :
         {"?numOfDays=3&dimension1=URL", "?numOfDays=3&dimension1=URL&dimension2=Device"})
      clarity.answer(api + q, refused);
  }

  // Dates every day file of the Clarity archive, named and recorded
  // today, the UTC day before.
  void date_archived_days_before() {
    const double now = static_cast<double>(std::time(nullptr));
    const std::string today = format_utc(now, "%Y-%m-%d");
    const std::string before = format_utc(now - 86400, "%Y-%m-%d");
    std::vector<fs::path> days;
    for (const auto& e : fs::recursive_directory_iterator(engine.data() / "clarity"))
      if (e.is_regular_file() && e.path().filename().string().starts_with(today))
        days.push_back(e.path());
    ASSERT_FALSE(days.empty()) << "connecting archived no day";
    for (const fs::path& day : days) {
      Json record = Json::parse(read_file(day));
      record["date"] = before;
      write_atomic(day.parent_path() / (before + day.filename().string().substr(today.size())),
                   record.dump());
      fs::remove(day);
    }
  }

  static testkit::Answer json(const Json& body) {
    testkit::Answer a = testkit::Answer::html(body.dump());
    a.content_type = "application/json";
    return a;
  }

  // Keeps a Clarity export of the site's two pages through the window's
  // store word, on the crawl `on`.
  void keep_clarity_export(const std::string& on) {
    const fs::path file = engine.root() / "clarity-flat.csv";
    write_atomic(file, "Page URL,Sessions,Rage clicks,Scroll depth\n" + server.url("/p1") +
                           ",200,1,80%\n" + server.url("/p2") + ",150,0,70%\n");
    Answer a = engine.run({"dataimport", "add", file.string()}, Json{{"run", on}}.dump());
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(Json::parse(a.out).value("ok", false), true) << a.out;
  }

  testkit::FixtureServer server, clarity;
  Engine engine;
  ConnectedSources sources;
  std::string run;
};

TEST_F(SourceParts, UrlInspectionRefusedForEveryPageIsNamedByEveryDoor) {
  sources.connect(engine, server, 0, inspection_refused());
  const std::string text = terminal_crawl();
  ASSERT_FALSE(run.empty()) << text;
  EXPECT_TRUE(has(text, ", but Google Search Console's URL Inspection failed (said above)"))
      << text;

  // The source's line says the inspections failed, not that Google had
  // none to give.
  const std::string line = setting("source_gsc");
  EXPECT_TRUE(has(line, "0 URL inspections (URL Inspection failed: it answered 401")) << line;
  EXPECT_TRUE(has(text, "URL Inspection failed: it answered 401")) << text;
  EXPECT_EQ(inspections(), 0);

  const Json gsc = failed("gsc");
  ASSERT_TRUE(gsc.is_object()) << entry().dump(1);
  EXPECT_EQ(gsc.value("parts", Json()), Json::array({"URL Inspection"})) << gsc.dump();
  // The part's own word, which the window matches rather than its name.
  EXPECT_EQ(gsc.value("part_words", Json()), Json::array({"inspection"})) << gsc.dump();
  EXPECT_TRUE(has(gsc.value("said", std::string()), "URL Inspection (it answered 401"))
      << gsc.dump();
  const Json blamed = gsc.value("checks", Json::array());
  const std::set<std::string> left(blamed.begin(), blamed.end());
  for (const char* id : INSPECTION_CHECKS) {
    SCOPED_TRACE(id);
    auto [state, needs] = check(id);
    EXPECT_EQ(state, "cant") << needs;
    EXPECT_TRUE(has(needs, "URL Inspection failed: it answered 401")) << needs;
    EXPECT_TRUE(left.count(id)) << blamed;
  }
  every_door_names("Google Search Console");
}

TEST_F(SourceParts, UrlInspectionRefusedOnAReadInPlaceKeepsTheEarlierInspections) {
  sources.connect(engine, server);
  crawl();
  if (HasFatalFailure()) return;
  const std::int64_t before = inspections();
  ASSERT_GT(before, 0) << setting("source_gsc");
  EXPECT_FALSE(failed("gsc").is_object()) << entry().dump(1);
  std::map<std::string, std::int64_t> found;
  for (const char* id : INSPECTION_CHECKS) found[id] = findings_of(id);

  // Read again in place with URL Inspection refused.
  sources.start_google(engine, server, 0, inspection_refused());
  Answer again = engine.run({"recheck", run, "--sources"});
  ASSERT_EQ(again.status, 0) << again.err;

  EXPECT_EQ(inspections(), before) << "the earlier inspections stay";
  for (const char* id : INSPECTION_CHECKS) {
    SCOPED_TRACE(id);
    EXPECT_EQ(findings_of(id), found[id]);
    auto [state, needs] = check(id);
    EXPECT_TRUE(has(needs, "URL Inspection failed: it answered 401")) << needs;
    EXPECT_TRUE(has(needs, "the " + std::to_string(before) + " earlier inspections are kept"))
        << needs;
  }
  // The line counts the inspections the crawl holds, the kept ones among
  // them, never "0 URL inspections" beside them.
  const std::string line = setting("source_gsc");
  EXPECT_TRUE(has(
      line, std::to_string(before) + " URL inspections (URL Inspection failed: it answered 401"))
      << line;
  const Json gsc = failed("gsc");
  ASSERT_TRUE(gsc.is_object()) << entry().dump(1);
  EXPECT_EQ(gsc.value("parts", Json()), Json::array({"URL Inspection"})) << gsc.dump();
  EXPECT_EQ(gsc.value("part_words", Json()), Json::array({"inspection"})) << gsc.dump();
  every_door_names("Google Search Console");
}

TEST_F(SourceParts, ARefusedSearchConsoleReportIsNamedByTheTerminal) {
  // The second search analytics request is the clicks by device report.
  sources.connect(engine, server, 0,
                  Json::array({{{"method", "POST"},
                                {"path", "/webmasters/v3/"},
                                {"nth", 2},
                                {"status", 401},
                                {"reason", "authError"}}}));
  const std::string text = terminal_crawl();
  ASSERT_FALSE(run.empty()) << text;
  EXPECT_TRUE(has(text, ", but Google Search Console's clicks by device failed (said above)"))
      << text;
  const Json gsc = failed("gsc");
  ASSERT_TRUE(gsc.is_object()) << entry().dump(1);
  EXPECT_TRUE(has(gsc.value("said", std::string()), "clicks by device (it answered 401"))
      << gsc.dump();
}

// The Clarity checks that run on a crawl of the small site.
const char* const CLARITY_CHECKS[] = {"UX-900", "UX-904", "UX-905", "UX-906", "UX-907"};

// Clarity refusing its token with no day archived, with and without an
// export kept for the site: a failed read every door names, its checks not
// checkable with the failure as their reason, none judged on the file.
TEST_F(SourceParts, ARefusedClarityPullIsNamedByEveryDoorBesideAKeptExportOrNot) {
  sources.connect(engine, server);
  connect_clarity_refused();
  if (HasFatalFailure()) return;
  for (const bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "beside a kept export" : "alone");
    if (kept) {
      keep_clarity_export(run);
      if (HasFatalFailure()) return;
    }
    const std::string text = terminal_crawl();
    ASSERT_FALSE(run.empty()) << text;
    EXPECT_TRUE(has(text, "Microsoft Clarity failed")) << text;
    const std::string line = setting("source_clarity");
    EXPECT_TRUE(line.starts_with("the read failed: Clarity refused the token (401)")) << line;
    EXPECT_EQ(has(line, "; imported from clarity-flat.csv"), kept) << line;
    const Json failure = failed("clarity");
    ASSERT_TRUE(failure.is_object()) << entry().dump(1);
    EXPECT_TRUE(failure.value("whole", false)) << failure.dump();
    const Json blamed = failure.value("checks", Json::array());
    const std::set<std::string> left(blamed.begin(), blamed.end());
    for (const char* id : CLARITY_CHECKS) {
      SCOPED_TRACE(id);
      auto [state, needs] = check(id);
      EXPECT_EQ(state, "cant") << needs;
      EXPECT_TRUE(has(needs, "the read failed: Clarity refused the token (401)")) << needs;
      EXPECT_TRUE(left.count(id)) << blamed;
    }
    every_door_names("Microsoft Clarity");
    const Json window = overview_of(engine, run);
    // Nothing the file held is taken for a check cleared since the crawl
    // before.
    if (kept) {
      EXPECT_TRUE(has(window.value("studio", std::string()), " 0 Resolved Checks"))
          << window.value("studio", std::string());
    }
  }
}

// Clarity refusing its token on a crawl of a site with a day archived
// earlier: the crawl reads the archived day, every door names today's pull
// as failed, and the checks that wait for what the archive does not hold
// (its AI Visibility, its visits by device) are not laid on the failure,
// which left none of them waiting.
TEST_F(SourceParts, ARefusedClarityPullBesideADayArchivedEarlierIsNamedAndBlamesNoCheck) {
  sources.connect(engine, server);
  connect_clarity_refused(true);
  if (HasFatalFailure()) return;
  const std::string text = terminal_crawl();
  ASSERT_FALSE(run.empty()) << text;
  const Json failure = failed("clarity");
  ASSERT_TRUE(failure.is_object()) << entry().dump(1);
  EXPECT_FALSE(failure.value("whole", true)) << failure.dump();
  EXPECT_EQ(failure.value("parts", Json()), Json::array({"today's pull"})) << failure.dump();
  EXPECT_EQ(failure.value("checks", Json()), Json::array()) << failure.dump();
  for (const char* id : {"UX-908", "UX-909", "UX-910"}) {
    auto [state, needs] = check(id);
    EXPECT_EQ(state, "cant") << id << ": " << needs;
  }
  every_door_names("Microsoft Clarity");
}

// Analytics 4's AI-referred landing pages refused beside a kept export of
// them while its organic landing pages answer: the part is named by every
// door, and TE-004 never sets the file's AI figures beside the live
// organic ones.
TEST_F(SourceParts, AnAnalyticsReportRefusedBesideAKeptFileIsNamedAndNeverMixedWithLiveFigures) {
  sources.connect(engine, server);
  crawl();
  if (HasFatalFailure()) return;
  const fs::path file = engine.root() / "ga4-ai.csv";
  write_atomic(file, "Landing page,Sessions,Engaged sessions\n/p1,40,10\n/p2,30,12\n");
  Answer kept = engine.run({"dataimport", "add", file.string()},
                           Json{{"run", run}, {"traffic", "ai"}}.dump());
  ASSERT_EQ(kept.status, 0) << kept.err;
  // The second report a read asks is the AI-referred landing pages.
  sources.start_google(engine, server, 0,
                       Json::array({{{"method", "POST"},
                                     {"path", "/v1beta/"},
                                     {"nth", 2},
                                     {"status", 403},
                                     {"reason", "forbidden"}}}));
  const std::string text = terminal_crawl();
  ASSERT_FALSE(run.empty()) << text;
  EXPECT_TRUE(has(text, ", but Google Analytics 4's AI-referred landing pages failed (said above)"))
      << text;
  const Json ga4 = failed("ga4");
  ASSERT_TRUE(ga4.is_object()) << entry().dump(1);
  EXPECT_EQ(ga4.value("parts", Json()), Json::array({"AI-referred landing pages"})) << ga4.dump();
  EXPECT_TRUE(has(ga4.value("said", std::string()), "AI-referred landing pages (it answered 403"))
      << ga4.dump();
  auto [state, needs] = check("TE-004");
  EXPECT_EQ(state, "cant") << needs;
  EXPECT_TRUE(has(needs, "AI-referred landing pages not read: the read failed: it answered 403"))
      << needs;
  EXPECT_EQ(findings_of("TE-004"), 0) << "no finding mixes the file's figures with live ones";
  const Json blamed = ga4.value("checks", Json::array());
  EXPECT_TRUE(std::find(blamed.begin(), blamed.end(), "TE-004") != blamed.end()) << blamed;
  every_door_names("Google Analytics 4");
}

// Bing's page statistics refused on a site's first crawl while its query
// statistics answer: no earlier rows are said to be kept, the part is named
// by every door, and TE-014 waits for Bing's half rather than losing it.
TEST_F(SourceParts, BingPageStatisticsRefusedOnAFirstCrawlAreNamedAndLeaveTheirCheck) {
  sources.connect(engine, server);
  sources.bing.stats.erase("GetPageStats");
  const std::string text = terminal_crawl();
  ASSERT_FALSE(run.empty()) << text;
  EXPECT_TRUE(has(text, ", but Bing Webmaster Tools' page statistics failed (said above)")) << text;
  // What the summary's "said above" points at.
  EXPECT_TRUE(has(text, "Bing Webmaster Tools brought only part of its data: ")) << text;
  const std::string line = setting("source_bing");
  EXPECT_FALSE(has(line, "earlier rows")) << line;
  EXPECT_TRUE(has(line, "the crawl holds none of what failed")) << line;
  const Json bing = failed("bing");
  ASSERT_TRUE(bing.is_object()) << entry().dump(1);
  EXPECT_EQ(bing.value("parts", Json()), Json::array({"page statistics"})) << bing.dump();
  auto [state, needs] = check("TE-014");
  EXPECT_EQ(state, "cant") << needs;
  EXPECT_TRUE(has(needs,
                  "Bing not judged: Bing Webmaster Tools page statistics (the read "
                  "failed: it answered 400"))
      << needs;
  const Json blamed = bing.value("checks", Json::array());
  EXPECT_TRUE(std::find(blamed.begin(), blamed.end(), "TE-014") != blamed.end()) << blamed;
  every_door_names("Bing Webmaster Tools");
}

// A server log given to the crawl that cannot be read (a folder in the
// log's place): kept with the crawl as a failed read that every door names,
// the log checks not checkable with it as their reason rather than told to
// add a log.
TEST_F(SourceParts, AServerLogThatCannotBeReadIsNamedByEveryDoor) {
  const std::string folder = engine.root().string();
  const std::string text = [&] {
    const fs::path zelto = fs::path(ZELTO_ENGINE_DIR) / ".." / "bin" / "zelto";
    auto env = engine.env();
    env["COLUMNS"] = "400";
    JobProcess terminal({"crawl", server.url("/"), "--rps", "3", "--", "--log", folder}, env, "",
                        zelto.string());
    Answer said = terminal.finish(600s);
    EXPECT_EQ(said.status, 0) << said.out << said.err;
    return said.out + said.err;
  }();
  for (const Json& site : Json::parse(engine.run({"sites"}).out))
    for (const Json& c : site["crawls"]) run = c.value("run", std::string());
  ASSERT_FALSE(run.empty()) << text;
  EXPECT_TRUE(has(text, "the server log failed")) << text;
  const Json logs = failed("logs");
  ASSERT_TRUE(logs.is_object()) << entry().dump(1);
  EXPECT_TRUE(has(logs.value("said", std::string()), "was not read: no such file: " + folder))
      << logs.dump();
  const Json blamed = logs.value("checks", Json::array());
  const std::set<std::string> left(blamed.begin(), blamed.end());
  for (const char* id : {"TE-033", "TE-035", "TE-040", "TE-045", "TE-052"}) {
    SCOPED_TRACE(id);
    auto [state, needs] = check(id);
    EXPECT_EQ(state, "cant") << needs;
    EXPECT_TRUE(has(needs, "the read failed: the server log " + folder)) << needs;
    EXPECT_FALSE(has(needs, "not added")) << needs;
    EXPECT_TRUE(left.count(id)) << blamed;
  }
  every_door_names("Server log");
}

}  // namespace
}  // namespace zelto::testing
