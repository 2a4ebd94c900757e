// Google Natural Language on a stored crawl's key pages.
#include <gtest/gtest.h>

#include "folders/secrets/secrets.h"
#include "google_standin_process.h"
#include "scratch_folder.h"
#include "sources/client/source_store.h"
#include "sources/entities/entities.h"
#include "stored_crawl.h"

namespace zelto::entities {
namespace {

class Entities : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testkit::scratch_folder("entities",
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    setenv("ZELTO_SECRETS_FILE", "1", 1);
    setenv("ZELTO_DATA", (dir_ / "data").c_str(), 1);
    testkit::loopback_only_endpoints();
    google_ = std::make_unique<testkit::GoogleStandIn>(
        dir_ / "stand-in", std::vector<std::string>{"--api-key", "k-1"});
    setenv("ZELTO_ENDPOINT_GOOGLE_LANGUAGE", google_->base().c_str(), 1);
    setenv("ZELTO_CA_FILE", google_->ca().c_str(), 1);
    // Pages go in as c, b, a, against the order in which the results must come out. The 25000
    // characters exceed the 20000 that are sent.
    site_.page({.url = "https://example.com/c",
                .html = "<title>C</title><h1>Long</h1><p>" + std::string(25000, 'x') + "</p>",
                .h1 = "Long"});
    site_.page({.url = "https://example.com/b", .html = "<p>  </p>"});
    site_.page({.url = "https://example.com/a", .html = "<title></title><p>Shoes and hats.</p>"});
    site_.save();
    db_ = std::make_unique<sql::Db>(site_.run / "crawl.sqlite");
    db_->script(sources::SCHEMA);
  }
  void run(const std::string& pages = "20") {
    OptionParser p("t");
    p.option("--pages", "", {.default_value = "20", .type = OptionType::Int});
    // The pause does nothing, so a wait between calls costs the tests no time.
    sources::Calls calls({.pause = [](double) {}});
    entities(*db_, site_.run.string(), p.parse({"--pages", pages}), calls);
  }
  std::string status() {
    return db_->scalar("SELECT value FROM settings WHERE key='source_entities'").as_text();
  }
  std::vector<Json> asked() {
    std::vector<Json> out;
    for (auto& r : google_->requests()) {
      if (r["path"] == "/v1/documents:analyzeEntities") out.push_back(r);
    }
    return out;
  }
  std::filesystem::path dir_;
  std::unique_ptr<testkit::GoogleStandIn> google_;
  testing::StoredCrawl site_{"https://example.com/"};
  std::unique_ptr<sql::Db> db_;
};

TEST_F(Entities, KeepsTheTwentyMostSalientOfEachPageWithText) {
  secrets::secret_set(KEY_ITEM, "k-1", "x");
  run();
  auto seen = asked();
  // Stops the test on a wrong count, because both requests are indexed below.
  ASSERT_EQ(seen.size(), 2u) << "the page without text is passed over";
  EXPECT_EQ(seen[0]["api_key"], "k-1") << "the key rides in X-Goog-Api-Key only";
  EXPECT_EQ(seen[1]["json"]["document"]["length"], 20000) << "the text is cut";
  EXPECT_EQ(seen[1]["json"]["encodingType"], "UTF8");
  auto rows =
      db_->query("SELECT key, data FROM source_rows WHERE source='entities' ORDER BY rowid");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0].as_text(), "https://example.com/a") << "equal inlinks: in text order";
  Json a = Json::parse(rows[0][1].as_text());
  EXPECT_EQ(a["title"], "");
  // Seven names at 0.4, seven at 0.3 and the first six at 0.2 make up the twenty.
  std::vector<std::string> names;
  for (auto& e : a["entities"]) names.push_back(e["name"]);
  // Salience 0.4 (every fifth from w4), then 0.3, then 0.2, answer order kept.
  EXPECT_EQ(names, (std::vector<std::string>{"w4", "w9", "w14", "w19", "w24", "w29", "w34",
                                             "w3", "w8", "w13", "w18", "w23", "w28", "w33",
                                             "w2", "w7", "w12", "w17", "w22", "w27"}));
  EXPECT_EQ(dumps(a["entities"][0]),
            R"({"name": "w4", "type": "OTHER", "salience": 0.4, "mid": "/m/04", )"
            R"("wikipedia": "https://en.wikipedia.org/wiki/W4", "mentions": 0})");
  // Index 7 is w3, the first name after the seven at 0.4.
  EXPECT_EQ(a["entities"][7]["mentions"], 3);
  // An entity without this identifier keeps the key with an empty text, so a reader need not test
  // for it.
  EXPECT_EQ(a["entities"][1]["mid"], "");
  EXPECT_EQ(Json::parse(rows[1][1].as_text())["h1"], "Long");
  EXPECT_EQ(status(), "Google Natural Language on 2 key pages");
}

TEST_F(Entities, WithoutAKeyNothingChanges) {
  // This earlier row must outlive the run: a missing key has to be noticed before old rows are
  // cleared.
  sources::put(*db_, "entities", "page", "kept", Json::object());
  run();
  EXPECT_EQ(status(),
            "not connected: needs a Google Cloud API key with the Natural Language API "
            "(Settings, Connections, Google)");
  EXPECT_EQ(db_->scalar("SELECT count(*) FROM source_rows WHERE source='entities'").as_int(), 1);
  EXPECT_TRUE(asked().empty());
}

TEST_F(Entities, ARefusedKeyOrNoPagesStoreNothing) {
  secrets::secret_set(KEY_ITEM, "wrong", "x");
  // Unlike a missing key, a refused one clears this earlier row, though nothing comes to replace
  // it.
  sources::put(*db_, "entities", "page", "old", Json::object());
  run();
  EXPECT_EQ(status(), "Google Natural Language on 0 key pages");
  EXPECT_EQ(db_->scalar("SELECT count(*) FROM source_rows WHERE source='entities'").as_int(), 0);
  secrets::secret_set(KEY_ITEM, "k-1", "x");
  std::size_t before = asked().size();
  // The key is good now, so it is the limit of 0 pages alone that keeps requests from being sent.
  run("0");
  EXPECT_EQ(asked().size(), before);
  EXPECT_EQ(status(), "Google Natural Language on 0 key pages");
}

}  // namespace
}  // namespace zelto::entities
