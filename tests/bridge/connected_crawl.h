// A test over a crawl of the small site (serve_small_site) by the real
// engine host, every outside address on loopback and the sources ready to
// connect: the crawl's store read back as its checks left it, and its
// entry in the sites answer the window reads. Shared by the tests of the
// crawl job's Data Sources and of the reports kept for a site.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "connected_sources.h"
#include "core/sqlite.h"

namespace zelto::testing {

class ConnectedCrawlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    serve_small_site(server);
    loopback_only(engine);
  }

  // The store of the crawl `run`.
  sql::Db db() {
    return sql::Db(engine.runs() / run / "crawl.sqlite", {.read_only = true, .create = false});
  }
  std::int64_t rows(const std::string& source, const std::string& kind) {
    sql::Db d = db();
    if (!d.has_table("source_rows")) return 0;
    return d.scalar("SELECT count(*) FROM source_rows WHERE source=? AND kind=?", {source, kind})
        .as_int();
  }
  std::int64_t findings(const std::string& check) {
    return db().scalar("SELECT count(*) FROM findings WHERE check_id=?", {check}).as_int();
  }
  // The crawl's entry in the sites answer the window reads.
  nlohmann::json entry() {
    for (const nlohmann::json& site : nlohmann::json::parse(engine.run({"sites"}).out)) {
      for (const nlohmann::json& c : site["crawls"]) {
        if (c["run"] == run) return c;
      }
    }
    return nlohmann::json();
  }

  testkit::FixtureServer server;
  Engine engine;
  ConnectedSources sources;
  std::string run;
};

}  // namespace zelto::testing
