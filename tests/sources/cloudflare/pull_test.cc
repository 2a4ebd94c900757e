// The log pull against the stand-ins: three listing pages of delivered
// files become combined.log, read back as combined lines; a second pull
// fetches nothing new; keys that would leave the cache are never written.
#include <gtest/gtest.h>

#include "core/base64.h"
#include "core/gzip.h"
#include "folders/secrets/secrets.h"
#include "sources/cloudflare/cloudflare.h"
#include "sources/logformats/logformats.h"
#include "standins.h"

namespace zelto::cloudflare {
namespace {

using zelto::testing::EnvGuard;

std::string utc_day(int days_ago) {
  std::time_t t = std::time(nullptr) - days_ago * 86400;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y%m%d", &tm);
  return buf;
}

std::string record(const std::string& host, const std::string& uri) {
  return dumps(Json{{"ClientIP", "66.249.66.1"},
                    {"ClientRequestHost", host},
                    {"ClientRequestURI", uri},
                    {"EdgeResponseStatus", 200},
                    {"EdgeStartTimestamp", "2025-03-04T03:00:00Z"},
                    {"ClientRequestUserAgent", "Googlebot/2.1"}}) +
         "\n";
}

struct Pull : ::testing::Test {
  ScratchDir dir;
  EnvGuard env;
  std::unique_ptr<StandIn> r2;
  testkit::FixtureServer& cf = api_standin();
  std::pair<std::string, std::string> keys = r2_keys("the-token", "tok-7");

  void SetUp() override {
    if (!have_botocore()) GTEST_SKIP() << "python3-botocore is not installed";
    env.set("ZELTO_SECRETS_FILE", "1");
    env.set("ZELTO_DATA", (dir / "data").string());
    secrets::secret_set(ITEM, "the-token", "Cloudflare");
    cf.answer("/client/v4/user/tokens/verify",
              json_answer(R"({"success": true, "result": {"id": "tok-7", "status": "active"}})"));
    std::string today = utc_day(0), yesterday = utc_day(1), old = utc_day(40);
    Json objects = {
        {"example.com/" + yesterday + "/b.log.gz",
         base64_encode(testkit::gzip_compress(record("www.example.com", "/b") +
                                              record("other.example.com", "/x")))},
        {"example.com/" + today + "/a.log.gz",
         base64_encode(testkit::gzip_compress(record("example.com", "/a1") + "not json\n[1]\n" +
                                              record("example.com", "/a2")))},
        {"example.com/" + today + "/c.json", base64_encode(record("example.com", "/c"))},
        {"example.com/" + old + "/old.log.gz",
         base64_encode(testkit::gzip_compress(record("example.com", "/old")))},
        {"example.com/ownership-challenge-1.txt", base64_encode("challenge")},
        {"example.com/../escape.log", base64_encode(record("example.com", "/escape"))},
    };
    write_atomic(dir / "objects.json", dumps(objects));
    r2 = std::make_unique<StandIn>(dir, keys.first, keys.second, (dir / "objects.json").string());
    ASSERT_FALSE(r2->origin().empty());
    env.set("ZELTO_R2_ENDPOINT", r2->origin());
    save_state({{"example.com",
                 {{"zone_id", "z"},
                  {"zone", "example.com"},
                  {"account_id", "acc"},
                  {"plan", nullptr},
                  {"job_id", 5},
                  {"bucket", BUCKET},
                  {"prefix", "example.com"},
                  {"since", 1700000000.5}}}});
  }
};

TEST_F(Pull, WritesTheCombinedLogAndFetchesOnlyWhatIsNew) {
  Json first = pull("https://WWW.Example.com/shop");
  EXPECT_EQ(first["host"], "example.com");
  EXPECT_EQ(first["new_files"], 4);  // not the challenge, not the escaping key
  EXPECT_EQ(first["requests"], 4);   // /b, /a1, /a2, /c: the old day and other hosts left out
  EXPECT_EQ(first["since"], 1700000000.5);
  auto log = first["log"].get<std::string>();
  EXPECT_EQ(log, (cache_dir("example.com") / "combined.log").string());
  EXPECT_FALSE(std::filesystem::exists(dir / "data" / "cloudflare" / "escape.log"));

  logformats::Stats stats;
  logformats::Records records(log, stats);
  logformats::Record rec;
  std::vector<std::string> paths;
  while (records.next(rec)) paths.push_back(rec.path);
  EXPECT_EQ(stats.bad, 0);
  EXPECT_EQ(stats.count("combined"), 4);  // every line read as combined
  EXPECT_EQ(paths, (std::vector<std::string>{"/b", "/a1", "/a2", "/c"}));  // by day, then name

  auto listings = [&] {
    int n = 0, gets = 0;
    for (const auto& r : r2->requests()) {
      EXPECT_TRUE(r["signed"].get<bool>()) << r.dump();
      (r["query"].get<std::string>().empty() ? gets : n)++;
    }
    return std::pair{n, gets};
  };
  EXPECT_EQ(listings(), (std::pair{3, 4}));  // three listing pages, four downloads

  Json second = pull("example.com");
  EXPECT_EQ(second["new_files"], 0);
  EXPECT_EQ(second["requests"], 4);
  EXPECT_EQ(listings(), (std::pair{6, 4}));  // listed again, nothing fetched
  EXPECT_TRUE(load_state()["example.com"]["last_pull"].is_number());
}

TEST_F(Pull, RefusesAHostThatIsNotSetUp) {
  try {
    pull("shop.test");
    ADD_FAILURE() << "a host without set-up was pulled";
  } catch (const CFError& e) {
    EXPECT_EQ(std::string(e.what()), "Cloudflare logs are not set up for shop.test.");
  }
  EXPECT_TRUE(r2->requests().empty());
  EXPECT_FALSE(std::filesystem::exists(cache_dir("shop.test")));
}

TEST(CacheDir, NamesAFolderInsideTheDataFolderOnly) {
  EnvGuard env;
  env.set("ZELTO_DATA", "/data");
  EXPECT_EQ(cache_dir("ex_ample.com:8080"),
            std::filesystem::path("/data/cloudflare/ex_ample.com_8080"));
  for (const char* bad : {"", ".", ".."}) EXPECT_THROW(cache_dir(bad), CFError) << bad;
  EXPECT_EQ(host_key("https://WWW.Example.COM:8443/x"), "example.com_8443") << "the port counts";
  EXPECT_EQ(host_key("www.shop.test"), "shop.test");
}

}  // namespace
}  // namespace zelto::cloudflare
