// Setting the crawler logs up against the API and R2 stand-ins: the bucket
// already there, the job created after the ownership challenge, the state
// entry, and a repeated setup that creates nothing.
#include <gtest/gtest.h>

#include "folders/secrets/secrets.h"
#include "sources/cloudflare/cloudflare.h"
#include "standins.h"

namespace zelto::cloudflare {
namespace {

using zelto::testing::EnvGuard;

TEST(Filter, IsTheTwelveCrawlerWordsWithinCloudflaresLimit) {
  EXPECT_EQ(filter().size(), 941u);
  EXPECT_EQ(
      filter().rfind(
          R"({"where":{"or":[{"key":"ClientRequestUserAgent","operator":"contains","value":"Googlebot"},)",
          0),
      0u);
  EXPECT_EQ(destination("acc", "id", "sec", "example.com"),
            "r2://zelto-crawler-logs/example.com/{DATE}?account-id=acc&access-key-id=id&"
            "secret-access-key=sec");
}

struct Setup : ::testing::Test {
  ScratchDir dir;
  EnvGuard env;
  testkit::FixtureServer& cf = api_standin();
  std::unique_ptr<StandIn> r2;
  std::pair<std::string, std::string> keys = r2_keys("the-token", "tok-7");

  void SetUp() override {
    if (!have_botocore()) GTEST_SKIP() << "python3-botocore is not installed";
    env.set("ZELTO_SECRETS_FILE", "1");
    env.set("ZELTO_DATA", (dir / "data").string());
    secrets::secret_set(ITEM, "the-token", "Cloudflare");
    write_atomic(dir / "objects.json",
                 dumps(Json{{"example.com/ownership-challenge-abc.txt",
                             "IGNoYWxsZW5nZS10b2tlbgo="}}));  // " challenge-token\n"
    r2 = std::make_unique<StandIn>(dir, keys.first, keys.second, (dir / "objects.json").string());
    ASSERT_FALSE(r2->origin().empty());
    env.set("ZELTO_R2_ENDPOINT", r2->origin());
    const std::string v4 = "/client/v4";
    cf.answer(v4 + "/user/tokens/verify",
              json_answer(R"({"success": true, "result": {"id": "tok-7", "status": "active"}})"));
    cf.answer(v4 + "/zones?name=blog.example.com&status=active",
              json_answer(R"({"success": true, "result": []})"));
    cf.answer(v4 + "/zones?name=example.com&status=active",
              json_answer(R"({"success": true, "result": [{"id": "z1", "name": "example.com",
                              "account": {"id": "acc"}, "plan": {"name": "Free Website"}}]})"));
    cf.answer("POST", v4 + "/accounts/acc/r2/buckets",
              json_answer(R"({"success": false, "errors": [{"code": 10004,
                              "message": "The bucket you tried to create already exists."}]})",
                          409));
    cf.answer("GET", v4 + "/zones/z1/logpush/jobs",
              json_answer(R"({"success": true, "result": []})"));
    cf.answer_sequence("POST", v4 + "/zones/z1/logpush/jobs",
                       {json_answer(R"({"success": false, "errors": [{"code": 1002,
                                        "message": "missing ownership challenge"}]})",
                                    400),
                        json_answer(R"({"success": true, "result": {"id": 77}})")});
    cf.answer("POST", v4 + "/zones/z1/logpush/ownership", json_answer(R"({"success": true, "result":
                              {"filename": "/example.com/ownership-challenge-abc.txt"}})"));
    cf.clear_requests();
  }
};

TEST_F(Setup, CreatesTheJobAfterProvingOwnershipAndRecordsTheHost) {
  Json answer = setup("https://blog.Example.com/");
  EXPECT_EQ(answer["host"], "blog.example.com");
  EXPECT_EQ(answer["zone"], "example.com");
  EXPECT_EQ(answer["plan"], "Free Website");
  EXPECT_EQ(answer["job_id"], 77);
  EXPECT_EQ(answer["bots"].size(), 12u);
  std::vector<testkit::RecordedRequest> jobs;
  for (const auto& r : cf.requests())
    if (r.method == "POST" && r.path() == "/client/v4/zones/z1/logpush/jobs") jobs.push_back(r);
  ASSERT_EQ(jobs.size(), 2u);
  Json second = loads(jobs[1].body);
  EXPECT_EQ(second["ownership_challenge"], "challenge-token");
  EXPECT_EQ(second["destination_conf"], destination("acc", keys.first, keys.second, "example.com"));
  EXPECT_EQ(second["output_options"]["field_names"], Json(FIELDS));
  EXPECT_FALSE(loads(jobs[0].body).contains("ownership_challenge"));
  for (const auto& r : r2->requests()) EXPECT_TRUE(r["signed"].get<bool>());

  Json entry = load_state()["blog.example.com"];
  EXPECT_EQ(entry["job_id"], 77);
  EXPECT_EQ(entry["prefix"], "example.com");
  EXPECT_EQ(entry["bucket"], BUCKET);
  double since = entry["since"].get<double>();

  // Again: the job is found, nothing is created, since stays.
  cf.answer("GET", "/client/v4/zones/z1/logpush/jobs",
            json_answer(R"({"success": true, "result": [{"id": 76, "name": "other"},
                            {"id": 77, "name": "zelto-crawler-logs", "dataset": "http_requests",
                             "enabled": false}]})"));
  cf.clear_requests();
  EXPECT_EQ(setup("blog.example.com")["job_id"], 77);
  for (const auto& r : cf.requests())
    EXPECT_FALSE(r.method == "POST" && r.path().ends_with("/logpush/jobs")) << r.target;
  EXPECT_EQ(load_state()["blog.example.com"]["since"].get<double>(), since);
}

TEST_F(Setup, RefusesATokenThatIsNotActive) {
  cf.answer("/client/v4/user/tokens/verify",
            json_answer(R"({"success": true, "result": {"id": "tok-7", "status": "disabled"}})"));
  EXPECT_THROW(setup("example.com"), CFError);
  EXPECT_FALSE(std::filesystem::exists(state_path()));
}

}  // namespace
}  // namespace zelto::cloudflare
