// The Search Console pull over a real crawl database against the Google
// stand-in: the six reports paged by startRow, their rows and the status
// lines of every way the pull ends.
#include "../pull_fixture.h"
#include "sources/client/source_names.h"
#include "sources/search_console/search_console.h"

namespace zelto::gsc {
namespace {

namespace fs = std::filesystem;

class Pull : public sources::testing::PullFixture {
 protected:
  void start(const Json& gsc = Json::object(), const std::string& refresh = "refresh-1") {
    PullFixture::start("--gsc", gsc, refresh);
  }
  Options options(std::vector<std::string> args = {}) {
    OptionParser p("t");
    p.option("--property", "", {.default_value = ""});
    p.option("--days", "", {.default_value = "90", .type = OptionType::Int});
    p.option("--inspect", "", {.default_value = "0", .type = OptionType::Int});
    return p.parse(args);
  }
  void pull(std::vector<std::string> args = {}, sources::CallsOptions o = {}) {
    o.pause = [](double) {};
    sources::Calls calls(std::move(o));
    gsc(*db_, dir_.string(), options(args), calls);
  }
  std::int64_t count(const std::string& kind) { return PullFixture::count("gsc", kind); }
};

TEST_F(Pull, ReadsTheSixReportsPageByPage) {
  // 30,000 rows need a second page of 5,000, and 25,000 fill one page exactly, the edge where the
  // client can't yet know that the report has ended. Reports not listed here answer with 3 rows.
  start({{"rows", {{"page", 30000}, {"query,page", 25000}, {"page/discover", 2}}}});
  sign_in();
  // This row stands for an earlier pull's inspection. The pull below inspects nothing, so the
  // count of 0 shows that a successful pull clears old rows even for a part it has no new rows
  // for.
  sources::put(*db_, "gsc", "inspection", "old", Json::object());
  pull();
  auto [d0, d1] = sources::dates(90);
  EXPECT_EQ(count("page"), 30000);
  EXPECT_EQ(count("page_device"), 3);
  EXPECT_EQ(count("query_page"), 25000);
  EXPECT_EQ(count("appearance"), 3);
  EXPECT_EQ(count("page_country"), 3);
  EXPECT_EQ(count("discover_page"), 2);
  EXPECT_EQ(count("inspection"), 0) << "an earlier pull's rows are gone";
  // The page list is filled from the page report alone; the 25,000 query rows add nothing to it.
  EXPECT_EQ(db_->scalar("SELECT count(*) FROM source_pages WHERE source='Search Console'").as_int(),
            30000);
  EXPECT_EQ(setting("gsc_days"), "90");
  EXPECT_EQ(setting("source_gsc_failed"), "");
  EXPECT_TRUE(setting("source_gsc")
                  .starts_with("sc-domain:example.com, " + d0 + " to " + d1 +
                               ": 30,000 pages with impressions"))
      << setting("source_gsc");

  auto asked = report_requests();
  std::vector<std::string> order;
  for (auto& r : asked)
    order.push_back(r["report"].get<std::string>() + "@" +
                    std::to_string(r["json"]["startRow"].get<int>()));
  // The second page of "page" brings 5,000 rows, which is short of 25,000 and ends the report. The
  // second page of "query,page" is empty, and that ends it too without counting as a failure.
  EXPECT_EQ(order, (std::vector<std::string>{
                       "page@0", "page@25000", "page,device@0", "query,page@0", "query,page@25000",
                       "searchAppearance@0", "page,country@0", "page/discover@0"}))
      << "a full page of 25,000 asks for one more";
  EXPECT_EQ(asked[0]["path"], "/webmasters/v3/sites/sc-domain%3Aexample.com/searchAnalytics/query");
  EXPECT_TRUE(asked[0]["authorization"].get<std::string>().starts_with("Bearer tok-"));
  // The whole body is compared, so an added or missing field fails here, not just a wrong value.
  EXPECT_EQ(dumps(asked[0]["json"]), dumps(Json{{"startDate", d0},
                                                {"endDate", d1},
                                                {"dimensions", {"page"}},
                                                {"rowLimit", 25000},
                                                {"startRow", 0},
                                                {"dataState", "final"}}));
  EXPECT_EQ(asked.back()["json"]["type"], "discover");
  EXPECT_FALSE(asked.back()["json"].contains("dataState"));

  auto row = db_->query(
      "SELECT key, data FROM source_rows WHERE kind='page_device' ORDER BY rowid LIMIT 1")[0];
  // The values of a report with two dimensions are joined by a bar into one key, in the order of
  // the dimensions.
  EXPECT_EQ(row[0].as_text(), "https://example.com/p0|DESKTOP");
  // Rows by device keep clicks and impressions only, while the page rows below also keep ctr and
  // position.
  EXPECT_EQ(row[1].as_text(), R"({"clicks": 0, "impressions": 10})");
  row = db_->query("SELECT key, data FROM source_rows WHERE kind='page' ORDER BY rowid LIMIT 1")[0];
  EXPECT_EQ(row[1].as_text(), R"({"clicks": 0, "impressions": 10, "ctr": 0.1, "position": 1.5})");
}

TEST_F(Pull, APropertyIsEncodedWholeInThePath) {
  start();
  sign_in();
  // The slashes of a URL property must become %2F, or they would split the property into several
  // path segments.
  pull({"--property", "https://shop.example/", "--days", "28"});
  EXPECT_EQ(report_requests()[0]["path"],
            "/webmasters/v3/sites/https%3A%2F%2Fshop.example%2F/searchAnalytics/query");
  EXPECT_EQ(setting("gsc_days"), "28");
  EXPECT_TRUE(setting("source_gsc").starts_with("https://shop.example/, "));
}

TEST_F(Pull, ARefusedPageReportKeepsTheEarlierRows) {
  start({{"fail", {{"page", 403}}}});
  sign_in();
  // The earlier read is put in by hand, one row in each table, which is where "the 1 rows" in the
  // status line comes from.
  sources::put(*db_, "gsc", "page", "old", Json::object());
  db_->execute("INSERT INTO source_pages VALUES('old', 'Search Console')");
  pull();
  EXPECT_EQ(setting("source_gsc"),
            "the last read failed: Google Search Console answered 403 (the account or key may "
            "not read it) for sc-domain:example.com; check the account and the property in "
            "Settings, Connections, then run the checks again (the 1 rows of the earlier read "
            "are kept, and the checks use them)");
  EXPECT_EQ(count("page"), 1);
  EXPECT_EQ(db_->scalar("SELECT count(*) FROM source_pages").as_int(), 1);
  EXPECT_EQ(report_requests().size(), 1u) << "no further report is asked";
}

TEST_F(Pull, FailedFurtherReportsAreNamedAndTheRestStored) {
  // The reports by appearance and by country are asked after "query,page", so their rows show that
  // a refusal in the middle does not end the pull.
  start({{"fail", {{"query,page", 403}, {"page/discover", 500}}}});
  sign_in();
  pull();
  EXPECT_EQ(setting("source_gsc_failed"), "query-page,discover-page");
  EXPECT_EQ(count("page"), 3);
  EXPECT_EQ(count("page_country"), 3);
  EXPECT_EQ(count("query_page"), 0);
}

TEST_F(Pull, WithoutAnAccountOnlyTheConnectLine) {
  start();
  sources::put(*db_, "gsc", "page", "kept", Json::object());
  pull();
  EXPECT_EQ(setting("source_gsc"),
            "not connected: connect Google in Settings, Connections, and choose the site's "
            "Google Search Console property");
  EXPECT_EQ(count("page"), 1) << "nothing is deleted";
  EXPECT_TRUE(report_requests().empty());
}

// A revoked sign-in (the refresh answered 400 invalid_grant) is no passing
// failure: the line sends the person to sign in again, where Connections
// marks the account revoked, and no crawl is promised to mend it.
TEST_F(Pull, ARevokedSignInSaysToSignInAgainInConnections) {
  start(Json::object(), "another-refresh-token");
  sign_in();
  sources::put(*db_, "gsc", "page", "old", Json::object());
  pull();
  const std::string refused =
      "Google refused the sign-in of the Google account (Google answered 400, invalid_grant: "
      "Token has been expired or revoked.): it was revoked or has expired, so no later crawl can "
      "read it; sign in with Google again in Settings, Connections, where the account is marked "
      "revoked";
  EXPECT_EQ(setting("source_gsc"), "the last read failed: " + refused +
                                       " (the 1 rows of the earlier read are kept, and the checks "
                                       "use them)");
  EXPECT_EQ(count("page"), 1) << "a failed sign-in deletes nothing";
  // With the rows gone the same refusal reads "the read failed" and loses the clause about kept
  // rows: the wording follows what the database holds, not how many pulls ran.
  db_->execute("DELETE FROM source_rows");
  pull();
  EXPECT_EQ(setting("source_gsc"), "the read failed: " + refused);
  EXPECT_EQ(setting("source_gsc").find("the next crawl asks again"), std::string::npos);
}

TEST_F(Pull, ASignInGoogleDidNotAnswerIsAskedAgainByTheNextCrawl) {
  start();
  sign_in();
  const char* was = std::getenv("ZELTO_ENDPOINT_GOOGLE_OAUTH");
  // The value is copied because setenv may invalidate the pointer getenv returned. The optional
  // keeps a variable that was unset apart from one that was empty, so each can be put back as it
  // was.
  const std::optional<std::string> kept = was ? std::optional<std::string>(was) : std::nullopt;
  ::setenv("ZELTO_ENDPOINT_GOOGLE_OAUTH", "http://127.0.0.1:9", 1);  // nothing answers there
  pull();
  // The environment belongs to the whole process, so a later test would inherit the dead endpoint
  // if it were not put back.
  if (kept)
    ::setenv("ZELTO_ENDPOINT_GOOGLE_OAUTH", kept->c_str(), 1);
  else
    ::unsetenv("ZELTO_ENDPOINT_GOOGLE_OAUTH");
  const std::string said = setting("source_gsc");
  EXPECT_TRUE(
      said.starts_with("the read failed: Google did not answer the sign-in of the Google "
                       "account ("))
      << said;
  EXPECT_TRUE(said.ends_with("); the next crawl asks again")) << said;
}

TEST_F(Pull, ASpentBudgetNamesThePartsLeft) {
  start({{"delay", 0.6}});
  sign_in();
  // The page report takes until about 0.6 s and the device report starts inside the 1.2 s. When
  // that one ends the time is spent, so the other four are named as failed without a request.
  pull({}, {.budget = 1.2});
  EXPECT_EQ(count("page"), 3);
  EXPECT_EQ(count("page_device"), 3) << "asked before the budget ran out";
  EXPECT_EQ(setting("source_gsc_failed"), "query-page,appearance,page-country,discover-page");
  EXPECT_EQ(report_requests().size(), 2u);
}

TEST_F(Pull, AReplayWithoutThePageReportDidNotAnswer) {
  // The folder is empty, so already the first recorded answer is missing; that reads like a
  // service that did not answer in time.
  fs::create_directories(dir_ / "replay");
  pull({}, {.recorded = dir_ / "replay"});
  EXPECT_EQ(setting("source_gsc"),
            "the read failed: Google Search Console did not answer in time for "
            "sc-domain:example.com; the next crawl asks again");
}

TEST_F(Pull, AReplayNeedsNoAccountAndKeepsTheFirstPageWhenTheSecondIsMissing) {
  fs::path replay = dir_ / "replay";
  fs::create_directories(replay);
  Json full = Json::object();
  full["rows"] = Json::array();
  // Exactly 25,000 rows make a full page, so the client looks for a second one. They carry keys
  // and no figures.
  for (int i = 0; i < 25000; ++i) {
    full["rows"].push_back(Json{{"keys", {"https://example.com/" + std::to_string(i)}}});
  }
  // A recorded answer is found by the report's name and its startRow, here 0 and 25000.
  write_atomic(replay / "gsc-page-0.json", dumps(full));
  write_atomic(replay / "gsc-page-25000.json", R"({"rows": []})");
  write_atomic(replay / "gsc-page-device-0.json", dumps(full));
  pull({}, {.recorded = replay});
  EXPECT_EQ(count("page"), 25000);
  EXPECT_EQ(count("page_device"), 25000) << "the rows before the missing page stay";
  // The device report has no file for startRow 25000, so it is named as failed although its first
  // 25,000 rows are stored. "page" is not named, because its second file exists and is empty.
  EXPECT_EQ(setting("source_gsc_failed"),
            "page-device,query-page,appearance,page-country,discover-page");
  auto row = db_->query("SELECT data FROM source_rows WHERE kind='page' LIMIT 1")[0];
  // Figures absent from an answer are stored as null, so they can't be taken for a measured 0.
  EXPECT_EQ(row[0].as_text(),
            R"({"clicks": null, "impressions": null, "ctr": null, "position": null})");
}

}  // namespace
}  // namespace zelto::gsc
