// Status and removal of a host's logging, against the API stand-in.
#include <gtest/gtest.h>

#include "folders/secrets/secrets.h"
#include "sources/cloudflare/cloudflare.h"
#include "standins.h"

namespace zelto::cloudflare {
namespace {

using zelto::testing::EnvGuard;
using zelto::testing::write_text;

const Json kEntry = {{"zone_id", "z9"},         {"zone", "example.com"}, {"account_id", "acc"},
                     {"plan", nullptr},         {"job_id", 42},          {"bucket", BUCKET},
                     {"prefix", "example.com"}, {"since", 1700000000.5}};

struct Logging : ::testing::Test {
  ScratchDir dir;
  EnvGuard env;
  testkit::FixtureServer& cf = api_standin();
  void SetUp() override {
    env.set("ZELTO_SECRETS_FILE", "1");
    env.set("ZELTO_DATA", dir.str());
    secrets::secret_set(ITEM, "tok", "Cloudflare");
    save_state(
        {{"example.com", kEntry}, {"blog.example.com", kEntry}, {"empty.test", Json::object()}});
    cf.clear_requests();
  }
};

TEST_F(Logging, StatusAsksForTheJobAndCountsTheCachedFiles) {
  cf.answer("GET", "/client/v4/zones/z9/logpush/jobs/42",
            json_answer(R"({"success": true, "result": {"enabled": false, "last_complete":
                            "2025-03-04T03:00:00Z", "error_message": "bucket gone"}})"));
  write_text(cache_dir("example.com") / "20250304" / "a.log.gz", "x");
  write_text(cache_dir("example.com") / "combined.log", "x");
  Json s = status("https://www.example.com/");
  EXPECT_EQ(s, Json({{"ok", true},
                     {"set", true},
                     {"host", "example.com"},
                     {"zone", "example.com"},
                     {"enabled", false},
                     {"last_complete", "2025-03-04T03:00:00Z"},
                     {"last_error", nullptr},
                     {"error_message", "bucket gone"},
                     {"since", 1700000000.5},
                     {"last_pull", nullptr},
                     {"files", 2}}));
  for (const char* host : {"shop.test", "empty.test", ""})
    EXPECT_EQ(status(host), Json({{"ok", true}, {"set", false}, {"host", host}})) << host;
  EXPECT_EQ(cf.requests().size(), 1u);
}

TEST_F(Logging, RemoveDeletesTheJobOnlyWhenNoOtherHostSharesIt) {
  cf.answer("DELETE", "/client/v4/zones/z9/logpush/jobs/42",
            json_answer(R"({"success": true, "result": {"id": 42}})"));
  write_text(cache_dir("example.com") / "combined.log", "kept");
  EXPECT_EQ(remove("example.com"),
            Json({{"ok", true},
                  {"removed", true},
                  {"kept",
                   "the bucket zelto-crawler-logs in Cloudflare and the files on this "
                   "computer"}}));
  EXPECT_TRUE(cf.requests().empty());  // blog.example.com still logs through the job
  Json state = load_state();
  EXPECT_FALSE(state.contains("example.com"));
  EXPECT_TRUE(state.contains("blog.example.com"));
  EXPECT_TRUE(std::filesystem::exists(cache_dir("example.com") / "combined.log"));
  EXPECT_EQ(remove("example.com"), Json({{"ok", true}, {"removed", false}}));

  // The last host of the zone: the job goes, and one Cloudflare no longer
  // has ("not found") counts as gone.
  cf.answer(
      "DELETE", "/client/v4/zones/z9/logpush/jobs/42",
      json_answer(R"({"success": false, "errors": [{"code": 1000, "message": "Job Not Found"}]})",
                  404));
  EXPECT_EQ(remove("blog.example.com")["removed"], true);
  EXPECT_EQ(cf.requests().size(), 1u);
  // Any other refusal leaves the entry in place.
  save_state({{"example.com", kEntry}});
  cf.answer(
      "DELETE", "/client/v4/zones/z9/logpush/jobs/42",
      json_answer(
          R"({"success": false, "errors": [{"code": 10000, "message": "Authentication error"}]})",
          403));
  EXPECT_THROW(remove("example.com"), CFError);
  EXPECT_TRUE(load_state().contains("example.com"));
}

}  // namespace
}  // namespace zelto::cloudflare
