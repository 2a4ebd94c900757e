// The online account over the real engine host: the "online" word against
// the loopback stand-in of the account service, and the sync job's lines.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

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

}  // namespace
}  // namespace zelto::testing
