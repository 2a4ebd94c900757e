// Live and queued calls against a loopback stand-in of DataForSEO's v3 API:
// the paths, the login's header, the task bodies (no "tag" ever sent live,
// "priority" then "tag" when posted), and what the runs make of the answers.
#include <gtest/gtest.h>

#include <mutex>

#include "folders/secrets/secrets.h"
#include "local_fixture.h"
#include "model_server.h"

namespace zelto::local {
namespace {

using testing::envelope;
using testing::maps_result;

// Answers as the v3 API does: live calls at once; posted tasks get ids,
// are all ready at the first poll, and are fetched by id.
struct StandIn {
  std::mutex mu;
  std::vector<Json> posted;
  testkit::ModelServer server{[this](const testkit::ModelCall& c) { return answer(c); }};

  StandIn() { setenv("ZELTO_ENDPOINT_DATAFORSEO", (server.origin() + "/v3").c_str(), 1); }
  ~StandIn() { unsetenv("ZELTO_ENDPOINT_DATAFORSEO"); }

  static Json result_for(const std::string& path) {
    if (path.starts_with("/v3/serp/")) {
      return maps_result({{"Harbor Tea Co.", "harbortea.example"}, {"Other", "other.example"}});
    }
    return loads(R"({"items": [{"title": "Harbor Tea Co.", "phone": "+1 207 555 0148"}]})");
  }

  testkit::ModelReply answer(const testkit::ModelCall& c) {
    std::lock_guard lock(mu);
    std::string path = c.target.substr(0, c.target.find('?'));
    auto reply = [](const Json& j) { return testkit::ModelReply::json(dumps(j)); };
    if (path.ends_with("/live/advanced") || path.ends_with("/live")) {
      Json task{
          {"id", "live"}, {"status_code", 20000}, {"result", Json::array({result_for(path)})}};
      return reply(envelope(Json::array({task}), 0.002));
    }
    if (path.ends_with("/task_post")) {
      Json tasks = Json::array();
      for (const auto& t : loads(c.body)) {
        std::string id = "id-" + std::to_string(posted.size());
        posted.push_back(t);
        tasks.push_back(Json{{"id", id}, {"status_code", 20100}, {"data", t}});
      }
      return reply(envelope(tasks, 0.0006 * static_cast<double>(tasks.size())));
    }
    if (path.ends_with("/tasks_ready")) {
      Json result = Json::array();
      for (std::size_t i = 0; i < posted.size(); ++i)
        result.push_back(Json{{"id", "id-" + std::to_string(i)}});
      return reply(envelope(Json::array({Json{{"result", result}}})));
    }
    if (path.find("/task_get/") != std::string::npos) {
      Json task{{"status_code", 20000}, {"result", Json::array({result_for(path)})}};
      return reply(envelope(Json::array({task})));
    }
    return reply(Json{{"status_code", 40400}, {"status_message", "Not Found."}});
  }
};

class LocalStandIn : public testing::LocalFolder {
 protected:
  void SetUp() override {
    LocalFolder::SetUp();
    secrets::secret_set("zelto-dataforseo", "me@example.com:pa55", "DataForSEO");
  }
  StandIn dfs;
};

TEST_F(LocalStandIn, LiveGridSendsNoTagAndTheLoginsHeader) {
  Json input = loads(R"({"location": {"lat": 40, "lng": -74}, "searches": ["tea"], "size": 5,
                         "queue": "live", "cap": 1})");
  Json out = grid(std::string("harbortea.example"), input);
  auto calls = dfs.server.calls_to("/v3/serp/google/maps/live/advanced");
  ASSERT_EQ(calls.size(), 25u);
  for (const auto& c : calls) {
    EXPECT_EQ(c.header("Authorization"), "Basic bWVAZXhhbXBsZS5jb206cGE1NQ==");
    Json body = loads(c.body);
    ASSERT_EQ(body.size(), 1u);
    EXPECT_FALSE(body[0].contains("tag")) << c.body;
    EXPECT_EQ(body[0]["depth"], 20);
  }
  EXPECT_EQ(loads(calls[0].body)[0]["location_coordinate"], "40.0179864,-74.0234796,14z");
  EXPECT_EQ(out["pending"], 0);
  EXPECT_EQ(out["runs"][0]["found"], 25);
  EXPECT_EQ(out["runs"][0]["top3"], 1.0);
  EXPECT_EQ(out["spent"], 0.05);
  EXPECT_FALSE(fs::exists(dir / "data/local/harbortea.example/pending.json"));
}

TEST_F(LocalStandIn, QueuedListingsPostPriorityThenTag) {
  Json input = loads(R"({"locations": [{"name": "Harbor Tea Co.", "street": "14 Wharf Street"}],
                         "queue": "priority"})");
  Json out = listings(std::string("harbortea.example"), input);
  auto posts = dfs.server.calls_to("/v3/business_data/google/my_business_info/task_post");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].body,
            R"([{"keyword": "Harbor Tea Co. 14 Wharf Street", "language_code": "en", )"
            R"("location_name": "United States", "priority": 2, "tag": "0"}])");
  EXPECT_EQ(dfs.server.calls_to("/v3/business_data/google/my_business_info/task_get/id-0").size(),
            1u);
  EXPECT_EQ(out["locations"][0]["profile"]["phone"], "+1 207 555 0148");
  EXPECT_EQ(out["pending"], 0);
}

TEST_F(LocalStandIn, PaidCallsSwitchedOffSendNothing) {
  setenv("ZELTO_NO_PAID", "1", 1);
  Json input = loads(R"({"location": {"lat": 40, "lng": -74}, "searches": ["tea"]})");
  EXPECT_THROW(grid(std::string("harbortea.example"), input), LocalError);
  unsetenv("ZELTO_NO_PAID");
  EXPECT_TRUE(dfs.server.calls().empty());
}

}  // namespace
}  // namespace zelto::local
