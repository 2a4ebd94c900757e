// Reading R2 through a stand-in on 127.0.0.1 that checks every request's
// signature with botocore's own signer: a listing over three pages, an
// object read whole, and R2's refusals as sentences.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "../../folders/paths/scratch.h"
#include "core/files.h"
#include "core/json.h"
#include "sources/cloudflare/cloudflare.h"
#include "standins.h"

namespace zelto::cloudflare {
namespace {

using zelto::testing::EnvGuard;
using zelto::testing::ScratchDir;

struct R2 : ::testing::Test {
  ScratchDir dir;
  EnvGuard env;
  std::pair<std::string, std::string> keys = r2_keys("a-test-token", "token-id-1");
  std::unique_ptr<StandIn> standin;
  void SetUp() override {
    if (!have_botocore()) GTEST_SKIP() << "python3-botocore is not installed";
    standin = std::make_unique<StandIn>(dir, keys.first, keys.second);
    ASSERT_FALSE(standin->origin().empty()) << "the R2 stand-in did not start";
    env.set("ZELTO_R2_ENDPOINT", standin->origin());
  }
};

TEST_F(R2, ListsEveryObjectOverThreePagesWithSignedRequests) {
  auto listed = r2_list("acc", keys.first, keys.second, "logs", "host/");
  ASSERT_EQ(listed.size(), 2017u);
  EXPECT_EQ(listed[0], (std::pair<std::string, std::int64_t>{"host/00000.log.gz", 0}));
  EXPECT_EQ(listed[1001].first, "host/01001.log.gz");
  EXPECT_EQ(listed.back().first, "host/02016.log.gz");
  auto asked = standin->requests();
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0]["query"], "list-type=2&prefix=host%2F");
  EXPECT_EQ(asked[1]["query"], "list-type=2&prefix=host%2F&continuation-token=page%2B2%2F%3D%3D");
  for (const auto& r : asked) {
    EXPECT_TRUE(r["signed"].get<bool>()) << r.dump();
    EXPECT_EQ("http://" + r["host"].get<std::string>(), standin->origin());
  }
}

TEST_F(R2, ReadsAnObjectWholeAndSaysWhatR2Refused) {
  EXPECT_EQ(r2_get("acc", keys.first, keys.second, "/logs/host/a.log").rfind("1.2.3.4 - - [", 0),
            0u);
  try {
    r2_get("acc", keys.first, keys.second, "/logs/host/nones.log");
    ADD_FAILURE() << "a missing object was read";
  } catch (const CFError& e) {
    std::string what = e.what();
    const std::string head = "R2 answered 404 to /logs/host/nones.log: <Error><Code>NoSuchKey";
    EXPECT_EQ(what.rfind(head, 0), 0u) << what;
    EXPECT_TRUE(what.ends_with("\xEF\xBF\xBD")) << what;  // the character cut at byte 200
    EXPECT_EQ(what.find(keys.second), std::string::npos);
  }
  // A wrong secret: the stand-in's botocore check refuses it.
  EXPECT_THROW(r2_get("acc", keys.first, "not-the-secret", "/logs/host/a.log"), CFError);
  auto asked = standin->requests();
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_TRUE(asked[0]["signed"].get<bool>());
  EXPECT_TRUE(asked[1]["signed"].get<bool>());
  EXPECT_FALSE(asked[2]["signed"].get<bool>());
  EXPECT_EQ(asked[0]["query"], "");
}

TEST_F(R2, ListsAnEmptyPrefixAndAnEmptyResult) {
  EXPECT_EQ(r2_list("acc", keys.first, keys.second, "logs", "").size(), 2018u);
  EXPECT_TRUE(r2_list("acc", keys.first, keys.second, "logs", "nothing/").empty());
  auto asked = standin->requests();
  EXPECT_EQ(asked[0]["query"], "list-type=2&prefix=");
  EXPECT_EQ(asked.back()["query"], "list-type=2&prefix=nothing%2F");
}

}  // namespace
}  // namespace zelto::cloudflare
