// The online account over the real engine host: the "online" word against
// the loopback stand-in of the account service, and the sync job's lines.
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "core/digest.h"
#include "core/sqlite.h"
#include "engine_process.h"
#include "online_standin_process.h"
#include "scratch_folder.h"

namespace zelto::testing {
namespace {
namespace fs = std::filesystem;
using nlohmann::ordered_json;

void stored_crawl(const fs::path& dir) {
  fs::create_directories(dir);
  sql::Db db(dir / "crawl.sqlite");
  db.script(
      "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT);"
      "CREATE TABLE urls(url TEXT PRIMARY KEY, state TEXT);"
      "INSERT INTO settings VALUES('start', 'https://shop.test/');");
}

TEST(OnlineAccount, LinkStatusAndAnUploadThroughTheEngineHost) {
  Engine engine;
  testkit::OnlineStandIn server(testkit::scratch_folder("online-host", "standin"));
  engine.env()["ZELTO_SECRETS_FILE"] = "1";
  Answer refused =
      engine.run({"online", "link"}, R"({"password": "right", "server": "http://example.com"})");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("The address of Zelto Online starts with https://"),
            std::string::npos);
  EXPECT_TRUE(server.requests().empty());

  Answer linked = engine.run(
      {"online", "link"},
      R"({"email": "ann@example.com", "password": "right", "server": ")" + server.base() + R"("})");
  ASSERT_EQ(linked.status, 0) << linked.err;
  EXPECT_EQ(ordered_json::parse(linked.out)["linked"], true);
  EXPECT_EQ(ordered_json::parse(file_text(engine.data() / "secrets.json"))["zelto-online-token"],
            "tok-1");

  // The link found nothing on either side and synced at once; a second sync
  // moves nothing and answers "moved" first, then the status.
  Answer again = engine.run({"online", "sync"});
  ASSERT_EQ(again.status, 0) << again.err;
  ordered_json synced = ordered_json::parse(again.out);
  EXPECT_EQ(synced.begin().key(), "moved");
  EXPECT_TRUE(synced["moved"].empty());
  EXPECT_EQ(synced["linked"], true);

  stored_crawl(engine.runs() / "up");
  std::ofstream(engine.runs() / "up" / "ledger.json") << "{}";
  auto job = engine.start({"sync", "push", "up"});
  Answer end = job->finish();
  EXPECT_EQ(end.status, 0) << end.err;
  auto lines = job->out_lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.front().starts_with("STEP 1/2 sending up to Zelto Online (")) << lines.front();
  EXPECT_TRUE(lines.back().starts_with("RESULT {\"ok\": true, \"run\": \"up\"")) << lines.back();
}

// The send job's online target shares a stored crawl through the account:
// the same upload as sync push, its lines and its result; without a crawl
// or with another target it says what it takes.
TEST(OnlineAccount, SendOnlineUploadsTheCrawlToTheAccount) {
  Engine engine;
  testkit::OnlineStandIn server(testkit::scratch_folder("online-send", "standin"));
  engine.env()["ZELTO_SECRETS_FILE"] = "1";
  Answer linked = engine.run(
      {"online", "link"},
      R"({"email": "ann@example.com", "password": "right", "server": ")" + server.base() + R"("})");
  ASSERT_EQ(linked.status, 0) << linked.err;
  stored_crawl(engine.runs() / "shared");
  std::ofstream(engine.runs() / "shared" / "ledger.json") << "{}";

  auto job = engine.start({"send", "online", "shared"});
  Answer end = job->finish();
  EXPECT_EQ(end.status, 0) << end.err;
  auto lines = job->out_lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.front().starts_with("STEP 1/2 sending shared to Zelto Online ("))
      << lines.front();
  EXPECT_TRUE(lines.back().starts_with("RESULT {\"ok\": true, \"run\": \"shared\""))
      << lines.back();
  bool uploaded = false;
  for (const ordered_json& r : server.requests())
    uploaded = uploaded || r.value("path", "") == "/api/sync/upload";
  EXPECT_TRUE(uploaded) << "the crawl went to the account's upload";

  for (const Words& words : {Words{"send", "online"}, Words{"send", "trello", "shared"}}) {
    auto refused = engine.start(words);
    Answer a = refused->finish();
    EXPECT_EQ(a.status, 2) << words.back();
    EXPECT_NE(refused->out_lines().back().find("send: error: the send job"), std::string::npos)
        << refused->out_lines().back();
  }
}

// The sync job killed after two parts, then run again: the second run asks
// for no part below what the account already holds, and the closing digest
// matches the bytes the account holds.
TEST(OnlineAccount, APushKilledAfterTwoPartsResumes) {
  Engine engine;
  testkit::OnlineStandIn server(testkit::scratch_folder("online-host", "killed"));
  engine.env()["ZELTO_SECRETS_FILE"] = "1";
  Answer linked = engine.run(
      {"online", "link"},
      R"({"email": "ann@example.com", "password": "right", "server": ")" + server.base() + R"("})");
  ASSERT_EQ(linked.status, 0) << linked.err;
  const fs::path crawl = engine.runs() / "big";
  stored_crawl(crawl);
  std::ofstream(crawl / "ledger.json") << "{}";
  std::ofstream(crawl / "bodies.zst", std::ios::binary) << std::string(100u << 20, 'x');
  server.set_state({{"part_delay", 2}});
  auto job = engine.start({"sync", "push", "big"});
  int seen = 0;
  ASSERT_TRUE(job->wait_line(
      [&](const std::string& l) { return l.starts_with("@SYNC") && ++seen == 2; }, 60s));
  job->signal(SIGKILL);
  job->finish();
  std::vector<std::int64_t> first;
  for (const auto& r : server.requests())
    if (r.contains("part")) first.push_back(r["part"]["offset"]);
  const std::size_t before = first.size();
  ASSERT_GE(before, 2u);
  const std::int64_t have =
      static_cast<std::int64_t>(fs::file_size(server.dir() / "uploads" / "big.bin"));
  server.set_state(ordered_json::object());
  auto again = engine.start({"sync", "push", "big"});
  Answer end = again->finish(120s);
  ASSERT_EQ(end.status, 0) << end.err;
  auto requests = server.requests();
  std::size_t parts = 0;
  for (const auto& r : requests) {
    if (!r.contains("part")) continue;
    if (parts++ >= before) {
      EXPECT_GE(r["part"]["offset"].get<std::int64_t>(), have);
    }
  }
  EXPECT_GT(parts, before);
  const std::string held = file_text(server.dir() / "uploads" / "big.bin");
  EXPECT_EQ(requests.back()["query"]["sha"], sha256_hex(held));
  EXPECT_TRUE(again->out_lines().back().find("\"stored\": true") != std::string::npos)
      << again->out_lines().back();
}

// follow route: whether sharing may go on, and in one sentence why not.
TEST(ShareRoute, SaysWhetherThisComputerMayShareAndWhyNot) {
  struct Case {
    const char* what;
    bool link;               // signed in to the stand-in first
    const char* conf;        // online.json written after that ("" leaves it)
    const char* mirror_key;  // the share service's own key ("" none)
    const char* mirror;      // ZELTO_MIRROR ("" unset)
    bool can;
    const char* how;
    const char* why_has;
  };
  const std::vector<Case> cases = {
      {"signed out", false, "", "", "", false, "", "not signed in to Zelto Online"},
      {"signed in", true, "", "", "", true, "account", ""},
      {"signed in, its key gone", false, R"({"email": "ann@example.com"})", "", "", false, "",
       "could not be read from the keychain"},
      {"signed in to a plain http address elsewhere", true, "http://online.example.com", "", "",
       false, "account", "sign in again with its https address"},
      {"the share service's own key", false, "", "mk-1", "https://share.example.com/", true,
       "direct", ""},
      {"the share service's own key, a plain http address", false, "", "mk-1",
       "http://share.example.com", false, "direct", "ZELTO_MIRROR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Engine engine;
    testkit::OnlineStandIn server(testkit::scratch_folder("online-route", "standin"));
    engine.env()["ZELTO_SECRETS_FILE"] = "1";
    if (*c.mirror) engine.env()["ZELTO_MIRROR"] = c.mirror;
    if (c.link) {
      Answer linked = engine.run(
          {"online", "link"}, R"({"email": "ann@example.com", "password": "right", "server": ")" +
                                  server.base() + R"("})");
      ASSERT_EQ(linked.status, 0) << linked.err;
    }
    const std::string conf = c.conf;
    if (conf.starts_with("http")) {
      ordered_json o = ordered_json::parse(file_text(engine.data() / "online.json"));
      o["server"] = conf;
      std::ofstream(engine.data() / "online.json") << o.dump();
    } else if (!conf.empty()) {
      std::ofstream(engine.data() / "online.json") << conf;
    }
    if (*c.mirror_key) {
      ordered_json secrets = ordered_json::object();
      if (fs::exists(engine.data() / "secrets.json"))
        secrets = ordered_json::parse(file_text(engine.data() / "secrets.json"));
      secrets["zelto-mirror-token"] = c.mirror_key;
      std::ofstream(engine.data() / "secrets.json") << secrets.dump();
    }
    Answer a = engine.run({"follow", "route"});
    ASSERT_EQ(a.status, 0) << a.err;
    ordered_json r = ordered_json::parse(a.out);
    EXPECT_EQ(r["can"], c.can);
    EXPECT_EQ(r["how"], c.how);
    const std::string why = r["why"];
    if (*c.why_has)
      EXPECT_NE(why.find(c.why_has), std::string::npos) << why;
    else
      EXPECT_EQ(why, "");
    EXPECT_EQ(r["email"], c.link || conf.starts_with("{") ? "ann@example.com" : "");
  }
}

}  // namespace
}  // namespace zelto::testing
