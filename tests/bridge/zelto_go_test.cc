// Zelto Go over the real engine host: the alert list ("alerts check|read|
// clear") over a real crawl of a site on 127.0.0.1 and the Core Web
// Vitals, Search Console and tracked-search files this computer keeps, with
// a Chrome UX Report stand-in for Check Now's one snapshot; and the phone
// summary ("companion on|send|off") sealed into the loopback share service
// stand-in, opened here with the link's own key.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "core/clock.h"
#include "core/gzip.h"
#include "engine_process.h"
#include "fixture_server.h"
#include "scratch_folder.h"
#include "share/share_links/share_links.h"
#include "share_standin_process.h"

namespace zelto::testing {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using Served = testkit::Answer;

// sqlite3_exec runs a whole batch of statements separated by semicolons and stops at the first
// that fails. sqlite3_open creates a file that is missing, so a wrong path shows up as a failed
// statement rather than a failed open. The ASSERT leaves this helper only; the calling test goes
// on.
void sql(const fs::path& db_file, const std::string& statement) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(db_file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error ? error : "");
  // The message comes from SQLite's own allocator, so it is freed here and not with delete. After
  // a success it is still null, which sqlite3_free accepts.
  sqlite3_free(error);
  sqlite3_close(db);
}

// Replaces the whole file. The temporary stream is flushed and closed at the end of its statement,
// so an engine run started afterwards reads complete JSON.
void write_json(const fs::path& file, const json& j) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << j.dump();
}

// One Core Web Vitals snapshot of the origin on phones.
json snapshot(double at, double lcp, double inp, double cls) {
  // `at` is in seconds, as now() gives it. LCP and INP are in milliseconds and CLS has no unit:
  // 3100, 180 and 0.05 come back in an alert as "3.1 s", "180 ms" and "0.05".
  return {{"at", at},
          {"rows",
           {{{"kind", "origin"},
             {"form", "PHONE"},
             {"key", "origin"},
             {"state", "ok"},
             {"metrics",
              {{"largest_contentful_paint", lcp},
               {"interaction_to_next_paint", inp},
               {"cumulative_layout_shift", cls}}}}}}};
}

// 14 days of Search Console clicks: the first 7 at `before` a day, the
// last 7 at `after`.
json gsc_month(int before, int after) {
  json days = json::array();
  // Each row is date, clicks and a fixed 100. With (100, 70) the two weeks sum to 700 and 490, a
  // fall of 30%; with (20, 18) they sum to 140 and 126, a fall of 10%, which raises no alert.
  for (int d = 1; d <= 14; ++d) {
    char date[16];
    std::snprintf(date, sizeof date, "2026-11-%02d", d);
    days.push_back({date, d <= 7 ? before : after, 100});
  }
  return {{"month", "2026-11"}, {"from", "2026-11-01"},   {"to", "2026-11-14"},
          {"complete", false},  {"pages", json::array()}, {"days", days}};
}

// Writes one row per search, all for the same day, with the position last. The other two numbers
// are the same in each row, so position is the one thing that differs between two calls for the
// same searches.
json tracked(const std::vector<std::pair<std::string, double>>& positions, const std::string& day) {
  json queries = json::array(), days = json::array();
  for (const auto& [q, p] : positions) {
    queries.push_back(q);
    days.push_back({day, q, 3, 40, p});
  }
  return {{"queries", queries}, {"days", days}, {"read", 1.0}};
}

class ZeltoGo : public ::testing::Test {
 protected:
  void SetUp() override {
    site.answer("/", Served::html("<title>Home</title><a href='/a'>a</a>"));
    site.answer("/a", Served::html("<title>A</title>"));
    engine.env()["ZELTO_SECRETS_FILE"] = "1";
    Answer crawl = engine.run({"crawl", site.url("/"), "--rps", "100", "--max", "0"});
    ASSERT_EQ(crawl.status, 0) << crawl.err;
    // Progress lines may come before the result, so the last "RESULT " is taken and its 7
    // characters are skipped to reach the JSON.
    run = json::parse(crawl.out.substr(crawl.out.rfind("RESULT ") + 7))["run"];
    host = json::parse(engine.run({"sites"}).out)[0]["host"];
    flag(engine.runs() / run, "('a', 'u1', '', 'fail')");
  }
  // The crawl's checks: a, b and c ran; `rows` flagged.
  void flag(const fs::path& dir, const std::string& rows) {
    // Clearing both tables first lets this run on a fresh crawl and on a copy that already holds
    // flags. `rows` is pasted in as SQL tuples with a value for every column, such as "('a', 'u1',
    // '', 'fail')"; an empty string would leave the INSERT without values and fail.
    sql(dir / "crawl.sqlite",
        "DELETE FROM findings; DELETE FROM checks_run; "
        "INSERT INTO checks_run(check_id, title, state) VALUES "
        "('a', 'Check A', 'found'), ('b', 'Check B', 'found'), ('c', 'Check C', 'clean'); "
        "INSERT INTO findings VALUES " +
            rows);
  }
  // A later crawl of the site: the first one copied, started later.
  fs::path later_crawl(const std::string& name, const std::string& rows, int later = 100) {
    // The copy keeps every page and setting of the first crawl, so only the start and finish times
    // and the flags differ. Several copies in one test need rising `later` values (100, 200, 300,
    // 400) to count as successive crawls, and each needs its own name, because copying over
    // existing files throws.
    fs::path to = engine.runs() / name;
    fs::copy(engine.runs() / run, to, fs::copy_options::recursive);
    sql(to / "crawl.sqlite", "UPDATE settings SET value = value + " + std::to_string(later) +
                                 " WHERE key IN ('started_at', 'finished_at')");
    flag(to, rows);
    return to;
  }
  // For words that must succeed. On a failure it returns null, and indexing a null value that is
  // not const gives null again, so a comparison such as ask(...)["unread"] fails normally instead
  // of throwing.
  json ask(const Words& words, const std::string& input = "") {
    Answer a = engine.run(words, input);
    EXPECT_EQ(a.status, 0) << a.err;
    return a.status == 0 ? json::parse(a.out) : json();
  }
  // One file per site under the given folder. Search Console data does not fit this shape: it has
  // a folder per site with a file per month, so tests spell that path out.
  fs::path kept(const std::string& folder) const {
    return engine.data() / folder / (host + ".json");
  }
  // Writes the whole file anew, so any other entry in it is lost, and leaves it readable and
  // writable by its owner only.
  void save_crux_key() {
    std::ofstream(engine.data() / "secrets.json") << R"({"zelto-crux-key": "crux-key"})";
    fs::permissions(engine.data() / "secrets.json", fs::perms::owner_read | fs::perms::owner_write);
  }

  // Members are destroyed in reverse order, so the engine goes before the server it crawled.
  testkit::FixtureServer site;
  Engine engine;
  std::string run, host;
};

// Comparing as a set ignores the order of the alerts, but it also merges two equal ones. A test
// that must notice a repeated alert has to check the count as well, as the unread check of 5 does.
std::set<std::string> texts_of(const json& alerts) {
  std::set<std::string> out;
  for (const json& a : alerts)
    out.insert(a["level"].get<std::string>() + " " + a["text"].get<std::string>());
  return out;
}

TEST_F(ZeltoGo, TheFirstLookRecordsThenEachChangeRaisesItsAlert) {
  const double t = now();
  write_json(kept("cwv"), {{"snapshots", {snapshot(t - 3600, 2100, 150, 0.05)}}});
  write_json(
      kept("tracked"),
      tracked({{"blue shoes", 8}, {"red hats", 14}, {"green", 3}, {"steady", 5}}, "2026-11-13"));
  write_json(engine.data() / "gsc" / host / "2026-11.json", gsc_month(20, 18));

  // With no earlier look there is nothing to compare with, so this call only records the current
  // state. The files therefore have to be written before it, or the next look would have no "was"
  // value.
  json first = ask({"alerts", "check"});
  EXPECT_EQ(first["alerts"], json::array()) << "the first look raises nothing";
  EXPECT_EQ(first["unread"], 0);
  EXPECT_NEAR(first["checked"].get<double>(), now(), 30);

  // Everything changes.
  write_json(kept("cwv"),
             {{"snapshots", {snapshot(t - 3600, 2100, 150, 0.05), snapshot(t, 3100, 180, 0.05)}}});
  // The file now holds the new day alone, so each "was" value comes from what the last look
  // recorded. 8 to 12.4 leaves the top 10, 14 to 9 enters it, and 3 to 7 stays inside but loses 4
  // places; "steady" slips by one, from 5 to 6, and raises nothing.
  write_json(
      kept("tracked"),
      tracked({{"blue shoes", 12.4}, {"red hats", 9}, {"green", 7}, {"steady", 6}}, "2026-11-14"));
  later_crawl("newer", "('a', 'u1', '', 'fail'), ('c', 'u2', '', 'warn'), ('c', 'u3', '', 'warn')");
  // LCP alone changes the grade: 3100 ms is past the 2500 ms limit for Good, while an INP of 180
  // ms is still under 200. In the crawl, c is flagged on two pages but counts as one check, and a
  // was flagged before, so it is not new.
  json second = ask({"alerts", "check"});
  EXPECT_EQ(texts_of(second["alerts"]),
            (std::set<std::string>{
                "warn Core Web Vitals on phones went from Good to Needs Improvement (LCP 3.1 s, "
                "INP 180 ms, CLS 0.05).",
                "warn \"blue shoes\" left the top 10 on Google: position 12.4, was 8.",
                "good \"red hats\" entered the top 10 on Google: position 9, was 14.",
                "warn \"green\" lost 4 positions on Google: position 7, was 3.",
                "warn The new crawl has new flags in 1 check: c.",
            }));
  EXPECT_EQ(second["unread"], 5);
  for (const json& a : second["alerts"]) {
    EXPECT_EQ(a["host"], "127.0.0.1:" + std::to_string(site.port())) << "as the window names it";
    EXPECT_TRUE(a["ts"].is_number());
  }

  // Read, then nothing new on the next look.
  EXPECT_EQ(ask({"alerts", "read"})["unread"], 0);
  // Reading resets the count and leaves the list, so the five alerts are still there and `unread`
  // alone tells whether this look raised anything.
  json third = ask({"alerts", "check"});
  EXPECT_EQ(third["alerts"].size(), 5u) << "the list is kept";
  EXPECT_EQ(third["unread"], 0) << "nothing changed";
  // A newest crawl with the same flags raises nothing; deleted, it leaves
  // the one before it newest again, which is no new crawl either.
  later_crawl("newest", "('a', 'u1', '', 'fail'), ('c', 'u2', '', 'warn')", 200);
  EXPECT_EQ(ask({"alerts", "check"})["unread"], 0);
  fs::remove_all(engine.runs() / "newest");
  EXPECT_EQ(ask({"alerts", "check"})["unread"], 0);
  // A watch crawl of a few pages is passed over: the whole crawl after it is
  // compared with the whole crawl before, and flags nothing anew.
  fs::path watched = later_crawl("watched", "('a', 'u1', '', 'fail')", 300);
  // This crawl flags only a. If the next crawl were measured against it, c would look new and
  // raise an alert, which the check after "whole" would catch.
  sql(watched / "crawl.sqlite",
      "INSERT OR REPLACE INTO settings(key, value) VALUES ('mode', 'watch')");
  EXPECT_EQ(ask({"alerts", "check"})["unread"], 0);
  later_crawl("whole", "('a', 'u1', '', 'fail'), ('c', 'u2', '', 'warn')", 400);
  EXPECT_EQ(ask({"alerts", "check"})["unread"], 0) << "compared with the watch crawl";
  fs::remove_all(engine.runs() / "whole");
  fs::remove_all(watched);

  // Clicks fall by 20% or more from at least 50: once, until they come back.
  write_json(engine.data() / "gsc" / host / "2026-11.json", gsc_month(100, 70));
  // 7 days at 100 make 700 and 7 days at 70 make 490, so the fall is 30%. The five older alerts
  // were read, which is why `unread` is 1 here.
  json fell = ask({"alerts", "check"});
  ASSERT_EQ(fell["unread"], 1);
  EXPECT_EQ(fell["alerts"][0]["text"],
            "Google Search Console clicks of the 7 days to 2026-11-14: 490, 30% below the 7 days "
            "before (700).");
  EXPECT_EQ(ask({"alerts", "check"})["unread"], 1) << "not raised twice";

  // Poor is "poor"; back to Good is "good".
  write_json(kept("cwv"), {{"snapshots", {snapshot(t + 1, 2100, 600, 0.05)}}});
  // The worst metric decides: LCP and CLS are good, but an INP of 600 ms is past the 500 ms limit
  // for Poor. Index 0 is the alert just raised, so the list runs newest first.
  EXPECT_EQ(ask({"alerts", "check"})["alerts"][0]["level"], "poor");
  write_json(kept("cwv"), {{"snapshots", {snapshot(t + 2, 2000, 100, 0.02)}}});
  json good = ask({"alerts", "check"});
  EXPECT_EQ(good["alerts"][0]["level"], "good");
  EXPECT_EQ(good["alerts"][0]["text"],
            "Core Web Vitals on phones are Good again (LCP 2 s, INP 100 ms, CLS 0.02).");

  json cleared = ask({"alerts", "clear"});
  EXPECT_EQ(cleared["alerts"], json::array());
  EXPECT_EQ(cleared["unread"], 0);
  EXPECT_EQ(ask({"alerts", "check"})["alerts"], json::array())
      << "clearing keeps the looks: nothing is raised again";
}

TEST_F(ZeltoGo, CheckNowReadsCoreWebVitalsAtMostOnceInTwentyHours) {
  int asked = 0;
  testkit::ServerOptions o;
  o.respond = [&](const testkit::RecordedRequest& r) -> std::optional<Served> {
    ++asked;
    // A history request gets an empty record. Any other request gets an LCP of 5000 ms, past the
    // 4000 ms limit for Poor, so a snapshot that was really read shows up as a "poor" alert.
    Served a = Served::html(
        r.target.find("History") != std::string::npos
            ? R"({"record": {}})"
            : R"({"record": {"metrics": {"largest_contentful_paint": {"percentiles": {"p75": 5000}}}}})");
    a.content_type = "application/json";
    return a;
  };
  testkit::FixtureServer crux(o);
  engine.env()["ZELTO_ENDPOINT_CRUX"] = crux.origin();

  // Not followed yet: no snapshot kept, nothing is read.
  ask({"alerts", "check"});
  EXPECT_EQ(asked, 0);
  // Followed, but without the user's own key: nothing is read.
  write_json(kept("cwv"), {{"snapshots", {snapshot(now() - 21 * 3600, 2100, 150, 0.05)}}});
  ask({"alerts", "check"});
  EXPECT_EQ(asked, 0);
  // With the key and a snapshot of 21 hours ago: one snapshot, then none.
  save_crux_key();
  // The look before this one recorded the good snapshot, so the fresh reading counts as a change
  // and raises exactly one alert.
  json after = ask({"alerts", "check"});
  EXPECT_GT(asked, 0);
  ASSERT_EQ(after["alerts"].size(), 1u) << after.dump();
  EXPECT_EQ(after["alerts"][0]["level"], "poor");
  // One snapshot may take several requests, so the next look is held against this count and not
  // against a fixed number.
  const int once = asked;
  ask({"alerts", "check"});
  EXPECT_EQ(asked, once) << "a snapshot of minutes ago is not read again";
}

TEST_F(ZeltoGo, ADamagedListIsNamedAndLeftAlone) {
  // The look must fail with a sentence and leave the broken file byte for byte as it was, so that
  // the user can still rescue its content.
  std::ofstream(engine.data() / "alerts.json") << "{not json";
  Answer a = engine.run({"alerts", "check"});
  EXPECT_EQ(a.status, 1);
  EXPECT_NE(a.err.find("alerts.json is damaged; move it aside"), std::string::npos) << a.err;
  EXPECT_EQ(file_text(engine.data() / "alerts.json"), "{not json");
}

class Companion : public ZeltoGo {
 protected:
  void SetUp() override {
    ZeltoGo::SetUp();
    share = std::make_unique<testkit::ShareStandIn>(testkit::scratch_folder(
        "companion", ::testing::UnitTest::GetInstance()->current_test_info()->name()));
    engine.env()["ZELTO_MIRROR"] = share->base();
    std::ofstream(engine.data() / "secrets.json") << R"({"zelto-mirror-token": "mt-1"})";
    fs::permissions(engine.data() / "secrets.json", fs::perms::owner_read | fs::perms::owner_write);
  }
  // What the phone link's blob says, opened with the key after its "#".
  json opened(const std::string& link) {
    // A link has the form <base>/go/<id>#<key>. Cutting at "#" and then after the last "/" leaves
    // the id, which names the blob; the key is whatever follows "#".
    std::string id = link.substr(0, link.find('#'));
    id = id.substr(id.rfind('/') + 1);
    std::ifstream in(share->blob(id), std::ios::binary);
    std::string blob((std::istreambuf_iterator<char>(in)), {});
    auto plain = link::open(link::key_bytes(link.substr(link.find('#') + 1)), blob, link::TAG);
    // A blob that is missing or sealed with another key ends here as a plain string. Asking that
    // string for ["state"] throws, so the test fails rather than passing by chance.
    if (!plain) return "not opened";
    return json::parse(gunzip(*plain).data)["go"];
  }
  std::unique_ptr<testkit::ShareStandIn> share;
};

TEST_F(Companion, OnSendsTheSealedSummaryAndOffLeavesANote) {
  json off = ask({"companion", "get"});
  EXPECT_EQ(off, json::parse(R"({"on": false, "link": null, "sent": null, "bytes": null,
                                 "error": ""})"));
  EXPECT_EQ(ask({"companion", "send"}), off) << "nothing is sent while off";
  EXPECT_TRUE(share->requests().empty());

  // "on" sends at once, so all the data must be in place before it. The newer crawl flags b and no
  // longer a, which gives the one new and one resolved check expected below.
  write_json(kept("cwv"), {{"snapshots", {snapshot(now(), 2100, 150, 0.05)}}});
  write_json(kept("tracked"), tracked({{"blue shoes", 8}}, "2026-11-13"));
  later_crawl("newer", "('b', 'u1', '', 'warn')");
  json on = ask({"companion", "on"});
  EXPECT_EQ(on["on"], true);
  EXPECT_EQ(on["error"], "");
  EXPECT_TRUE(on["sent"].is_number());
  EXPECT_GT(on["bytes"].get<int>(), 0);
  const std::string link = on["link"];
  ASSERT_TRUE(link.starts_with(share->base() + "/go/")) << link;
  const std::string key = link.substr(link.find('#') + 1);
  EXPECT_EQ(file_text(engine.data() / "companion.json").find(key), std::string::npos)
      << "the key stays in the keyring";

  json go = opened(link);
  EXPECT_EQ(go["state"], "on");
  ASSERT_EQ(go["properties"].size(), 1u) << go.dump();
  const json& p = go["properties"][0];
  EXPECT_EQ(p["host"], host);
  EXPECT_EQ(p["name"], "127.0.0.1:" + std::to_string(site.port()));
  EXPECT_EQ(p["crawl"]["new"], 1) << "b flags anew";
  EXPECT_EQ(p["crawl"]["resolved"], 1) << "a no longer flags";
  EXPECT_EQ(p["cwv"]["grade"], "good");
  EXPECT_EQ(p["tracked"][0]["search"], "blue shoes");
  EXPECT_TRUE(p["next_run"].is_null());
  EXPECT_EQ(go.dump().find(site.url("/a")), std::string::npos) << "no URL list travels";

  json again = ask({"companion", "on"});
  EXPECT_EQ(again["link"], link) << "turning on again keeps the link";
  EXPECT_EQ(ask({"companion", "send"})["link"], link);

  // A send that fails is kept as the record's error.
  share->set_state({{"put_status", 503}});
  // ask() also requires exit status 0, so a send that the service refuses still counts as an
  // answered word and its reason travels in the record.
  EXPECT_EQ(ask({"companion", "send"})["error"], "The share service answered 503.");
  // Off is refused while the phone's copy can be neither replaced nor deleted.
  std::string bid = link.substr(0, link.find('#'));
  bid = bid.substr(bid.rfind('/') + 1);
  // Turning off can end in two ways: the copy is replaced by a note, or it is deleted. Both are
  // blocked here, the second for this id only, so the engine has to refuse and stay on.
  share->set_state({{"put_status", 503}, {"delete_fail", {bid}}});
  Answer refused = engine.run({"companion", "off"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("Zelto Go stays on"), std::string::npos) << refused.err;
  EXPECT_EQ(ask({"companion", "get"})["on"], true);
  share->set_state(json::object());

  json turned = ask({"companion", "off"});
  EXPECT_EQ(turned["on"], false);
  EXPECT_TRUE(turned["link"].is_null());
  EXPECT_EQ(opened(link)["state"], "off") << "the phone reads that it was turned off";
  // The note is sealed with the old key, so the phone's existing link still opens it. It holds two
  // entries, `state` among them, and so no site data.
  EXPECT_EQ(opened(link).size(), 2u) << "and nothing else";
  EXPECT_EQ(file_text(engine.data() / "secrets.json").find(key), std::string::npos)
      << "the key is forgotten";
  json back = ask({"companion", "on"});
  EXPECT_NE(back["link"], link) << "a new link after off";

  // With its key gone from the keyring the copy cannot be sealed again: off
  // deletes it instead.
  const std::string second = back["link"];
  // The rewritten file keeps the share service's token but drops the link's key. The engine can
  // still reach the service to delete the copy, yet can no longer seal a note for it.
  std::ofstream(engine.data() / "secrets.json") << R"({"zelto-mirror-token": "mt-1"})";
  EXPECT_EQ(ask({"companion", "off"})["on"], false);
  std::string second_id = second.substr(0, second.find('#'));
  EXPECT_FALSE(fs::exists(share->blob(second_id.substr(second_id.rfind('/') + 1))))
      << "the copy is deleted";
}

TEST_F(Companion, NotifySwitchesTheAlertNotifications) {
  // Nothing has been set at this point, so this also fixes the default: notifications are on until
  // switched off.
  EXPECT_EQ(ask({"alerts", "get"})["notify"], true);
  ask({"companion", "notify-off"});
  EXPECT_EQ(ask({"alerts", "get"})["notify"], false);
  ask({"companion", "notify-on"});
  EXPECT_EQ(ask({"alerts", "get"})["notify"], true);
}

TEST_F(Companion, WithoutAWayToTheShareServiceOnSaysWhy) {
  // Takes away the share service's token. Turning on still succeeds and is remembered, but nothing
  // is sent: `sent` stays null and `error` carries the reason.
  fs::remove(engine.data() / "secrets.json");
  json on = ask({"companion", "on"});
  EXPECT_EQ(on["on"], true);
  EXPECT_NE(on["error"].get<std::string>().find("Zelto Online"), std::string::npos) << on.dump();
  EXPECT_TRUE(on["sent"].is_null());
}

}  // namespace
}  // namespace zelto::testing
