// The share service client: its route on every call, the part limits, and
// its requests against the loopback share service stand-in
// (tests/kit/share_standin.py).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "core/files.h"
#include "core/json.h"
#include "folders/secrets/secrets.h"
#include "scratch_folder.h"
#include "share/mirror/mirror.h"
#include "share_standin_process.h"

namespace fs = std::filesystem;
namespace mirror = zelto::mirror;
namespace secrets = zelto::secrets;
using zelto::Json;
using zelto::testkit::ShareStandIn;

namespace {

// The folder and the environment are made once per process, by the static initializer on the first
// call. SetUp calls home() before a test body runs, so the ZELTO_ variables are in place before
// the code under test looks at them. The folder is shared between tests, which is why SetUp
// empties its data part.
const fs::path& home() {
  static const fs::path dir = [] {
    fs::path d = zelto::testkit::scratch_folder("mirror", "home");
    setenv("ZELTO_DATA", (d / "data").c_str(), 1);
    setenv("ZELTO_RUNS", (d / "runs").c_str(), 1);
    setenv("ZELTO_SECRETS_FILE", "1", 1);
    setenv("ZELTO_ENDPOINT_ZELTO_ONLINE", "https://online.example", 1);
    return d;
  }();
  return dir;
}

// The text is written as it comes, so a case can store settings that are not JSON. The stream is a
// temporary and closes at the end of the statement, so the file is complete before the next call
// reads it.
void online_conf(const std::string& text) {
  fs::create_directories(home() / "data");
  std::ofstream(home() / "data" / "online.json") << text;
}

// server_ is null until serve() runs, and methods() and via_account() both use it, so a test calls
// serve() ahead of them.
class Mirror : public ::testing::Test {
 protected:
  // Environment variables outlive a test, and so does the data folder with the secrets in it; a
  // token left behind by one test would give the next one a route.
  void SetUp() override {
    fs::remove_all(home() / "data");
    fs::create_directories(home() / "data");
    unsetenv("ZELTO_MIRROR");
    unsetenv("ZELTO_MIRROR_TOKEN");
  }
  void serve() {
    server_ = std::make_unique<ShareStandIn>(zelto::testkit::scratch_folder(
        "mirror", ::testing::UnitTest::GetInstance()->current_test_info()->name()));
    setenv("ZELTO_MIRROR", server_->base().c_str(), 1);
  }
  void direct() { secrets::secret_set(mirror::TOKEN_ITEM, "mt-1", "share"); }
  void via_account() {
    secrets::secret_set("zelto-online-token", "tok-1", "online");
    online_conf(Json{{"server", server_->base() + "/"}}.dump());
  }
  std::vector<std::string> methods() {
    std::vector<std::string> out;
    for (const auto& r : server_->requests()) out.push_back(r["method"].get<std::string>());
    return out;
  }
  std::unique_ptr<ShareStandIn> server_;
};

// Just mirror::Failure is turned into text; an exception of another type passes through and fails
// the test in gtest.
std::string failure_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const mirror::Failure& e) {
    return e.what();
  }
  return "(no failure)";
}

// The cases run in one process with different settings, so a route remembered from an earlier case
// would show up as a wrong answer in a later one.
TEST_F(Mirror, TheRouteIsWorkedOutAnewOnEveryCall) {
  struct Case {
    const char* why;
    const char* mirror_env;
    const char* direct;  // the secret item, nullptr: not kept
    const char* online;  // the account's token, nullptr: not kept
    const char* conf;    // online.json, nullptr: none
    const char* how;     // "" for no route
    const char* where;
    std::uint64_t piece;
  };
  // The limits are 200 * 1048576 = 209715200 bytes on the direct route and 80 * 1048576 = 83886080
  // through the account. Without a route the larger one is answered.
  const std::vector<Case> cases = {
      {"direct token wins over the account", "https://s.example", "mt-1", "tok-1",
       R"({"server":"https://a.example"})", "direct", "https://s.example/blob/", 209715200},
      {"the account without a server", "https://s.example", nullptr, "tok-1", "{}", "account",
       "https://online.example/api/mirror/blob/", 83886080},
      {"the account with settings that are not JSON", nullptr, nullptr, "tok-1", "{not json",
       "account", "https://online.example/api/mirror/blob/", 83886080},
      {"the account without a settings file", nullptr, nullptr, "tok-1", nullptr, "account",
       "https://online.example/api/mirror/blob/", 83886080},
      {"a server ending in a slash", nullptr, nullptr, "tok-1",
       R"({"server":"https://a.example/"})", "account", "https://a.example/api/mirror/blob/",
       83886080},
      {"an empty direct item and no account", nullptr, "", nullptr, nullptr, "", "", 209715200},
      {"two trailing slashes go", "https://s.example//", "mt-1", nullptr, nullptr, "direct",
       "https://s.example/blob/", 209715200},
      {"an empty ZELTO_MIRROR is the default", "", "mt-1", nullptr, nullptr, "direct",
       "https://share.zelto.app/blob/", 209715200},
  };
  for (const Case& c : cases) {
    // Emptying the folder also drops the tokens of the case before, which is what makes nullptr
    // mean "not kept".
    fs::remove_all(home() / "data");
    fs::create_directories(home() / "data");
    // Null and "" are different cases here: null removes the variable, "" leaves it set but empty,
    // and that has to give the default address.
    if (c.mirror_env) {
      setenv("ZELTO_MIRROR", c.mirror_env, 1);
    } else {
      unsetenv("ZELTO_MIRROR");
    }
    if (c.direct) secrets::secret_set(mirror::TOKEN_ITEM, c.direct, "share");
    if (c.online) secrets::secret_set("zelto-online-token", c.online, "online");
    if (c.conf) online_conf(c.conf);
    // The environment's token is never read: the secret store holds it.
    setenv("ZELTO_MIRROR_TOKEN", "from-the-environment", 1);
    auto r = mirror::route();
    EXPECT_EQ(r ? r->how : "", c.how) << c.why;
    EXPECT_EQ(r ? r->where : "", c.where) << c.why;
    EXPECT_EQ(mirror::piece_max(), c.piece) << c.why;
    unsetenv("ZELTO_MIRROR_TOKEN");
  }
}

TEST_F(Mirror, LinkAddressesCarryTheKeyOnlyInTheFragment) {
  setenv("ZELTO_MIRROR", "https://s.example/", 1);
  EXPECT_EQ(mirror::link("v", "0123456789abcdef0123"), "https://s.example/v/0123456789abcdef0123");
  EXPECT_EQ(mirror::link("v", "ab", "KEY"), "https://s.example/v/ab#KEY");
  // A value made of slashes is not empty, so the default address does not step in: trimming leaves
  // an empty base.
  setenv("ZELTO_MIRROR", "///", 1);
  EXPECT_EQ(mirror::base(), "");
}

// A put is a PUT followed by a HEAD that checks the blob is handed out. The HEAD is sent after a
// 200 alone: with put_status 201 the log holds one PUT, with head_status 404 it holds both.
TEST_F(Mirror, TheAnswersOfTheShareServiceBecomeSentences) {
  serve();
  struct Case {
    const char* why;
    Json state;
    bool account;
    std::string failure;  // "" for a stored blob
    std::vector<std::string> sent;
  };
  const std::vector<Case> cases = {
      {"stored and checked", Json::object(), false, "", {"PUT", "HEAD"}},
      {"201 is not the answer of a stored blob",
       {{"put_status", 201}},
       false,
       "The share service answered 201.",
       {"PUT"}},
      {"stored, but not handed out yet",
       {{"head_status", 404}},
       false,
       "Sent, but the share link does not open yet (the share service answered 404). Try again "
       "in a moment.",
       {"PUT", "HEAD"}},
      {"the service's own sentence",
       {{"put_status", 403}, {"put_body", {{"error", "Over quota."}}}},
       false,
       "Over quota.",
       {"PUT"}},
      {"an empty sentence gives the status",
       {{"put_status", 500}, {"put_body", {{"error", ""}}}},
       false,
       "The share service answered 500.",
       {"PUT"}},
      {"a refused token on the direct route",
       {{"token", "other"}},
       false,
       "The share service answered 401.",
       {"PUT"}},
      {"a refused key on the account route",
       {{"account_token", "other"}, {"refusal", "no"}},
       true,
       "Zelto Online refused this computer's key: sign in to Zelto Online again in Settings.",
       {"PUT"}},
      {"an account server without the route",
       {{"account_status", 404}},
       true,
       "Zelto Online does not take share links yet: it needs its update. Try again later.",
       {"PUT"}},
      {"the account route is checked at the share service",
       Json::object(),
       true,
       "",
       {"PUT", "HEAD"}},
  };
  for (const Case& c : cases) {
    fs::remove_all(home() / "data");
    fs::create_directories(home() / "data");
    fs::remove(server_->dir() / "requests.jsonl");
    // The new state replaces the old one whole: the case after put_status 201 gets as far as HEAD
    // again without resetting the status itself.
    server_->set_state(c.state);
    if (c.account) {
      via_account();
    } else {
      direct();
    }
    std::string body = "sealed bytes";
    EXPECT_EQ(failure_of([&] { mirror::put("0123456789abcdef0123", body); }),
              c.failure.empty() ? "(no failure)" : c.failure)
        << c.why;
    // put() gets the caller's own string, and it must come back unchanged whether the upload
    // worked or failed.
    EXPECT_EQ(body, "sealed bytes") << c.why;
    EXPECT_EQ(methods(), c.sent) << c.why;
    auto reqs = server_->requests();
    ASSERT_FALSE(reqs.empty());
    EXPECT_EQ(reqs[0]["path"],
              std::string(c.account ? "/api/mirror/blob/" : "/blob/") + "0123456789abcdef0123")
        << c.why;
    EXPECT_EQ(reqs[0]["user_agent"], "ZeltoSEOPlatform-Share/1");
    EXPECT_EQ(reqs[0]["content_type"], "application/octet-stream");
    // The check goes out without a token on both routes, so a good answer shows that the blob
    // opens for someone who holds no key.
    if (reqs.size() > 1) {
      EXPECT_FALSE(reqs[1]["authorization"]) << c.why;
    }
  }
}

// The string is one byte over 83886080. The 84 in the sentence is 83886081 bytes counted in
// millions and rounded.
TEST_F(Mirror, TheAccountRouteRefusesAPartOverItsLimitBeforeSendingIt) {
  serve();
  via_account();
  std::string over(83886081, 'x');
  EXPECT_EQ(failure_of([&] { mirror::put("aa", over); }),
            "This part of the share is 84 MB; through Zelto Online one part holds 80 MB at most. "
            "Share fewer crawls at once.");
  EXPECT_TRUE(server_->requests().empty());
  // One byte less is exactly the limit, which is still accepted: the bound is inclusive.
  over.pop_back();
  EXPECT_EQ(mirror::put("aa", over), 200);
  EXPECT_EQ(server_->requests().at(0)["length"], 83886080);
  EXPECT_EQ(fs::file_size(server_->blob("aa")), 83886080u);
}

// The second remove finds nothing and returns 404 as a plain result, so deleting twice is no
// failure. A 503 does throw.
TEST_F(Mirror, DeletesCountAMissingBlobAsGone) {
  serve();
  direct();
  std::string body = "b";
  mirror::put("b1", body);
  EXPECT_EQ(mirror::remove("b1"), 200);
  EXPECT_EQ(mirror::remove("b1"), 404);
  server_->set_state({{"delete_fail", {"b2"}}});
  EXPECT_EQ(failure_of([] { mirror::remove("b2"); }), "The share service answered 503.");
}

TEST_F(Mirror, NothingIsSentWithoutARouteOrToAnAddressInClear) {
  serve();
  std::string body = "b";
  // ZELTO_MIRROR is set by now, but no token is kept: an address alone makes no route.
  EXPECT_EQ(failure_of([&] { mirror::put("b1", body); }), std::string(mirror::NO_WAY));
  EXPECT_EQ(failure_of([] { mirror::remove("b1"); }), std::string(mirror::NO_WAY));
  // With a token there is a route, so what stops the next puts is the address check.
  direct();
  // Plain http is refused for a private network address as well, and a loopback address does not
  // help another scheme such as ftp.
  for (const char* address : {"http://example.com", "http://10.0.0.1:8080", "ftp://127.0.0.1"}) {
    setenv("ZELTO_MIRROR", address, 1);
    EXPECT_EQ(failure_of([&] { mirror::put("b1", body); }),
              "The share service address (ZELTO_MIRROR) must start with https://, or http:// to "
              "this computer only, so the upload key never travels in clear: correct it, then "
              "try again.")
        << address;
  }
  EXPECT_TRUE(server_->requests().empty());
  EXPECT_TRUE(mirror::address_ok("http://localhost:9/x"));
  EXPECT_TRUE(mirror::address_ok("https://share.example"));
}

TEST_F(Mirror, AServiceThatDoesNotAnswerIsNamed) {
  direct();
  // A port nothing listens on: the stand-in started and stopped.
  std::string gone;
  {
    ShareStandIn s(zelto::testkit::scratch_folder("mirror", "gone"));
    gone = s.base();
  }
  setenv("ZELTO_MIRROR", gone.c_str(), 1);
  std::string body = "b";
  // rfind with position 0 tests the start of the text alone, so 0 means "begins with". The reason
  // in the brackets is left unchecked.
  EXPECT_EQ(failure_of([&] {
              mirror::put("b1", body);
            }).rfind("The share service cannot be reached (", 0),
            0u);
  // The direct token has to go, or the direct route would still win and the sentence would name
  // the share service.
  secrets::secret_delete(mirror::TOKEN_ITEM);
  secrets::secret_set("zelto-online-token", "tok-1", "online");
  online_conf(Json{{"server", gone}}.dump());
  EXPECT_EQ(
      failure_of([&] { mirror::put("b1", body); }).rfind("Zelto Online cannot be reached (", 0),
      0u);
}

}  // namespace
