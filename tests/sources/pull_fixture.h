// A crawl database in a scratch folder, a signed-in Google account in a
// scratch secrets file and the Google stand-in over TLS, for the tests of
// the Google pulls.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/files.h"
#include "google_standin_process.h"
#include "scratch_folder.h"
#include "sources/client/source_store.h"
#include "sources/google/google.h"

namespace zelto::sources::testing {

// The ways a pull fails after its tries, as the stand-in scripts them on
// every request to `path`, and the words its status line says them in.
struct Failure {
  std::string name;
  Json fault;
  std::string said;
};
inline std::vector<Failure> pull_failures(const std::string& path) {
  auto on = [&](Json f) {
    f["method"] = "POST";
    f["path"] = path;
    f["every"] = true;
    return f;
  };
  return {
      {"401", on({{"status", 401}}), "answered 401 (the sign-in or key was refused)"},
      {"429", on({{"status", 429}}), "answered 429 (too many requests) to every try"},
      {"500", on({{"status", 500}}), "answered 500 (a failure on its side) to every try"},
      {"garbage", on({{"status", 200}, {"body", "<html>Service Unavailable"}}),
       "answered with something that is not JSON (garbage)"},
      {"deep", on({{"status", 200}, {"body", std::string(600, '[') + std::string(600, ']')}}),
       "answered JSON that nests deeper than Zelto reads (over 512 levels)"},
      {"cut", on({{"status", 200}, {"shape", "cut"}}), "broke its answer off before the end"},
      {"bomb", on({{"status", 200}, {"shape", "bomb"}}), "sent an answer too large to read"},
  };
}

class PullFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testkit::scratch_folder("google-pull",
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    setenv("ZELTO_SECRETS_FILE", "1", 1);
    setenv("ZELTO_DATA", (dir_ / "data").c_str(), 1);
    unsetenv("ZELTO_GOOGLE_ACCOUNT");
    testkit::loopback_only_endpoints();
    db_ = std::make_unique<sql::Db>(dir_ / "crawl.sqlite");
    db_->script("CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT);");
    db_->execute("INSERT INTO settings VALUES('start', ?)", {start_url()});
    db_->commit();
    db_->script(SCHEMA);
  }
  virtual std::string start_url() const { return "https://www.Example.com/shop"; }

  // Starts the stand-in with its report option (--gsc or --ga4) set to
  // `reports`, pointing every Google address at it.
  void start(const std::string& option, const Json& reports,
             const std::string& refresh = "refresh-1") {
    write_atomic(dir_ / "reports.json", dumps(reports));
    google_ = std::make_unique<testkit::GoogleStandIn>(
        dir_ / "stand-in", std::vector<std::string>{option, (dir_ / "reports.json").string(),
                                                    "--refresh-token", refresh});
    for (const char* name : {"GOOGLE_OAUTH", "GOOGLE_SEARCH_CONSOLE", "GOOGLE_URL_INSPECTION",
                             "GOOGLE_ANALYTICS_DATA"}) {
      setenv(("ZELTO_ENDPOINT_" + std::string(name)).c_str(), google_->base().c_str(), 1);
    }
    setenv("ZELTO_CA_FILE", google_->ca().c_str(), 1);
  }
  // Starts the stand-in again (a new process, the old one stopped) with
  // FAULTS.json scripted, keeping the report option.
  void restart(const std::string& option, const Json& reports, const Json& faults) {
    google_.reset();
    write_atomic(dir_ / "reports.json", dumps(reports));
    write_atomic(dir_ / "faults.json", dumps(faults));
    google_ = std::make_unique<testkit::GoogleStandIn>(
        dir_ / "stand-in-again",
        std::vector<std::string>{option, (dir_ / "reports.json").string(), "--faults",
                                 (dir_ / "faults.json").string(), "--refresh-token", "refresh-1"});
    for (const char* name : {"GOOGLE_OAUTH", "GOOGLE_SEARCH_CONSOLE", "GOOGLE_URL_INSPECTION",
                             "GOOGLE_ANALYTICS_DATA"}) {
      setenv(("ZELTO_ENDPOINT_" + std::string(name)).c_str(), google_->base().c_str(), 1);
    }
    setenv("ZELTO_CA_FILE", google_->ca().c_str(), 1);
  }
  void sign_in() {
    google::google_store_write(Json{{"accounts",
                                     {{"me@example.com",
                                       {{"client_id", "c"},
                                        {"client_secret", "s"},
                                        {"refresh_token", "refresh-1"},
                                        {"email", "me@example.com"}}}}},
                                    {"default", "me@example.com"}});
  }
  std::string setting(const std::string& k) {
    return db_->scalar("SELECT value FROM settings WHERE key=?", {k}).as_text();
  }
  std::int64_t count(const std::string& source, const std::string& kind) {
    return db_->scalar("SELECT count(*) FROM source_rows WHERE source=? AND kind=?", {source, kind})
        .as_int();
  }
  std::vector<Json> report_requests() {
    std::vector<Json> out;
    if (!google_) return out;
    for (auto& r : google_->requests()) {
      if (r.contains("report")) out.push_back(r);
    }
    return out;
  }
  std::filesystem::path dir_;
  std::unique_ptr<sql::Db> db_;
  std::unique_ptr<testkit::GoogleStandIn> google_;
};

}  // namespace zelto::sources::testing
