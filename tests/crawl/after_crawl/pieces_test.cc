// The shared pieces of the extra fetch step: host variants, the row writer,
// the pacer on a fake clock, the address kinds and one request's result.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/sqlite.h"
#include "crawl/after_crawl/after_crawl.h"
#include "crawl/crawler/common/constants.h"
#include "fixture_server.h"
#include "inward_addresses.h"

namespace zelto::fetch {
namespace {

using testkit::Answer;
using testkit::FixtureServer;

struct VariantCase {
  const char* why;
  std::string start;
  std::vector<std::string> extra;
  std::vector<std::string> want;
};

TEST(Variants, OtherSchemeAndWwwTwinThenTheNamedOrigins) {
  const std::vector<VariantCase> cases = {
      {"a host sorting before www.: its twin comes second under the other scheme",
       "https://alpha.test/",
       {},
       {"https://www.alpha.test", "http://alpha.test", "http://www.alpha.test"}},
      {"a host sorting after www.: the twin comes first under each scheme",
       "https://zeta.test/",
       {},
       {"https://www.zeta.test", "http://www.zeta.test", "http://zeta.test"}},
      {"capitals, a port, a path and a query: host lowered, port kept for both schemes",
       "http://WWW.Alpha.test:8080/a/b?q=1",
       {},
       {"http://alpha.test:8080", "https://alpha.test:8080", "https://www.alpha.test:8080"}},
      {"named origins: trailing slashes go, blank entries drop, repeats drop",
       "https://alpha.test/",
       {"https://other.test//", "   ", "http://alpha.test"},
       {"https://www.alpha.test", "http://alpha.test", "http://www.alpha.test",
        "https://other.test"}},
      {"the start's own origin named: it is appended, only generated ones leave it out",
       "https://alpha.test/",
       {"https://alpha.test"},
       {"https://www.alpha.test", "http://alpha.test", "http://www.alpha.test",
        "https://alpha.test"}},
      {"a leading blank stays and letter case makes a second entry",
       "https://alpha.test/",
       {" https://b.test", "https://B.test", "https://b.test"},
       {"https://www.alpha.test", "http://alpha.test", "http://www.alpha.test", " https://b.test",
        "https://B.test", "https://b.test"}},
      {"an explicit default port is written",
       "https://alpha.test:443/",
       {},
       {"https://www.alpha.test:443", "http://alpha.test:443", "http://www.alpha.test:443"}},
  };
  for (const auto& c : cases) EXPECT_EQ(variants(c.start, c.extra), c.want) << c.why;
}

TEST(SplitHosts, BlankPiecesDropOthersStayAsWritten) {
  EXPECT_EQ(split_hosts("http://a.test,, ,  https://b.test"),
            (std::vector<std::string>{"http://a.test", "  https://b.test"}));
  EXPECT_TRUE(split_hosts("").empty());
}

TEST(ValidKey, EightTo128LettersDigitsAndDashes) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"abcd1234", true},
      {std::string(128, 'k'), true},
      {"abc-DEF-123", true},
      {"abc1234", false},              // seven characters
      {std::string(129, 'k'), false},  // one too many
      {"abcd1234/../x", false},        // a path would leave the site root
      {"abcd1234?x=1", false},         // a query would change the address
      {"abcd 1234", false},
      {"abcd_1234", false},
      {"", false},
  };
  for (const auto& [key, ok] : cases) EXPECT_EQ(valid_key(key), ok) << key;
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("zelto-fetch-store-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    db_ = std::make_unique<sql::Db>(dir_ / "crawl.sqlite");
    db_->script(
        "CREATE TABLE probes(url TEXT, status INT, redirect_to TEXT, purpose TEXT, content_type "
        "TEXT, body BLOB)");
  }
  void TearDown() override {
    db_.reset();
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
  std::unique_ptr<sql::Db> db_;
};

TEST_F(StoreTest, BodiesAreCutAtTheCapAndAnEmptyOneIsNull) {
  const std::vector<std::pair<std::size_t, sql::Value>> cases = {
      {300000, static_cast<long long>(CAP)},
      {CAP, static_cast<long long>(CAP)},
      {CAP + 1, static_cast<long long>(CAP)},
      {0, nullptr},
  };
  for (const auto& [size, want] : cases) {
    db_->execute("DELETE FROM probes");
    store(*db_, "https://a.test/x", 200, "", HOST_VARIANT, "", std::string(size, 'b'));
    auto row =
        db_->query_one("SELECT length(body), typeof(body), redirect_to, content_type FROM probes");
    ASSERT_TRUE(row);
    if (want.is_null()) {
      EXPECT_EQ((*row)[1].as_text(), "null") << size;
    } else {
      EXPECT_EQ((*row)[0].as_int(), want.as_int()) << size;
      EXPECT_EQ((*row)[1].as_text(), "blob") << size;
    }
    EXPECT_EQ((*row)[2].as_text(), "");
    EXPECT_FALSE((*row)[2].is_null());
    EXPECT_EQ((*row)[3].as_text(), "");
  }
}

TEST_F(StoreTest, ARowIsSeenByAnotherConnectionOnlyAfterTheCommit) {
  store(*db_, "https://a.test/robots.txt", 200, "", HOST_VARIANT, "text/plain", "User-agent: *");
  sql::Db other(dir_ / "crawl.sqlite", {.busy_timeout = 0.1});
  EXPECT_EQ(other.scalar("SELECT count(*) FROM probes").as_int(), 0);
  db_->commit();
  EXPECT_EQ(other.scalar("SELECT count(*) FROM probes").as_int(), 1);
}

// A clock that moves only when the pacer sleeps or the test says so.
struct FakeClock {
  double t = 1000;
  std::vector<double> sleeps;
  Clock clock() {
    return {[this] { return t; },
            [this](double s) {
              sleeps.push_back(s);
              t += s;
            }};
  }
};

TEST(Polite, OneGapPerHostKeyFromReleaseToRelease) {
  FakeClock fc;
  Polite p(3, fc.clock());
  p.wait("https://a.test/one");
  fc.t += 0.1;
  p.wait("https://b.test/x");  // another host: no wait
  EXPECT_TRUE(fc.sleeps.empty());
  p.wait("https://a.test/two");  // 0.1 s after a's release: the rest of a third
  ASSERT_EQ(fc.sleeps.size(), 1u);
  EXPECT_NEAR(fc.sleeps[0], 1.0 / 3 - 0.1, 1e-9);
  fc.t += 0.5;  // the request took half a second: the next one does not wait
  p.wait("https://a.test/three");
  EXPECT_EQ(fc.sleeps.size(), 1u);
  // The same host with an explicit port is another key; http and https share one.
  p.wait("https://a.test:443/four");
  EXPECT_EQ(fc.sleeps.size(), 1u);
  p.wait("http://a.test/five");
  EXPECT_EQ(fc.sleeps.size(), 2u);
}

TEST(Polite, ARateOfZeroOrBelowIsRefused) {
  for (double rps : {0.0, -1.0, -0.5}) EXPECT_THROW(Polite{rps}, Error) << rps;
}

TEST(AddressKind, InwardAddressesByKind) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"127.0.0.1", "loopback"}, {"::1", "loopback"},         {"10.0.0.1", "private"},
      {"172.16.5.4", "private"}, {"192.168.1.1", "private"},  {"169.254.169.254", "link-local"},
      {"fe80::1", "link-local"}, {"fd00::1", "unique-local"}, {"::ffff:10.0.0.1", "private"},
      {"93.184.216.34", ""},     {"172.32.0.1", ""},          {"2606:4700::1", ""},
      {"not an address", ""},
  };
  for (const auto& [a, kind] : cases) EXPECT_EQ(address_kind(a), kind) << a;
}

TEST(AddressKind, EachRangeEndsAtItsEdges) {
  for (const auto& [a, kind] : testkit::INWARD_EDGES)
    EXPECT_EQ(address_kind(std::string(a)), kind) << a;
}

TEST(AddressGuard, OnlyTheStartsOwnKindOfInwardAddressIsAsked) {
  auto resolve = [](const std::string& h) -> std::vector<std::string> {
    if (h == "metadata.test") return {"169.254.169.254"};
    if (h == "public.test") return {"93.184.216.34"};
    if (h == "lan.test") return {"10.0.0.7"};
    throw Error("no such host: " + h);
  };
  AddressGuard loop("127.0.0.1", resolve);
  const std::vector<std::pair<std::string, bool>> cases = {
      {"10.0.0.1", false},      {"169.254.169.254", false}, {"[fd00::1]", false},
      {"metadata.test", false}, {"lan.test", false},        {"127.0.0.1", true},
      {"127.0.0.2", true},      {"public.test", true},      {"gone.test", true},
  };
  for (const auto& [h, asked] : cases) EXPECT_EQ(loop.refuse(h).empty(), asked) << h;
  // A site crawled on a private address may name private addresses.
  AddressGuard lan("lan.test", resolve);
  EXPECT_TRUE(lan.refuse("10.0.0.1").empty());
  EXPECT_FALSE(lan.refuse("127.0.0.1").empty());
  // A public site names none of them.
  AddressGuard pub("public.test", resolve);
  EXPECT_FALSE(pub.refuse("127.0.0.1").empty());
  EXPECT_NE(pub.refuse("10.0.0.1").find("NotAsked: "), std::string::npos);
}

class GetTest : public ::testing::Test {
 protected:
  FixtureServer server;
  http::CurlClient client{{.timeout = 5, .user_agent = crawl::user_agent_text()}};
  Polite pacer{1000};
};

TEST_F(GetTest, RedirectsContentTypesAndFailuresBecomeResults) {
  server.answer("/old", Answer::redirect("/new", 301).header("X", "1"));
  server.answer("/ftp", Answer::redirect("ftp://files.test/x", 302));
  server.answer("/a", Answer::redirect("/b", 302));
  server.answer("/b", Answer::redirect("/c", 302));
  Answer c = Answer::with_status(200, "final");
  c.content_type = "Text/HTML; Charset=UTF-8";
  server.answer("/c", c);
  server.answer("/none", Answer::with_status(404, "gone"));

  ProbeResult r = get(client, pacer, server.url("/old"));
  EXPECT_EQ(r.status, 301);
  EXPECT_EQ(r.redirect, server.url("/new"));

  r = get(client, pacer, server.url("/ftp"));
  EXPECT_EQ(r.status, 302);
  EXPECT_EQ(r.redirect, "ftp://files.test/x");

  r = get(client, pacer, server.url("/a"), true);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.redirect, server.url("/c"));
  EXPECT_EQ(r.body, "final");
  EXPECT_EQ(r.ctype, "text/html");
  EXPECT_EQ(r.full_ctype, "Text/HTML; Charset=UTF-8");

  r = get(client, pacer, server.url("/c"));
  EXPECT_EQ(r.redirect, "");

  r = get(client, pacer, server.url("/none"));
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(r.body, "gone");
}

TEST_F(GetTest, AFailedRequestGivesStatusZeroAndTheErrorsKind) {
  int port;
  {
    FixtureServer gone;
    port = gone.port();
  }
  ProbeResult r = get(client, pacer, "http://127.0.0.1:" + std::to_string(port) + "/x");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.redirect, "");
  EXPECT_EQ(r.ctype, "");
  EXPECT_EQ(r.full_ctype, "");
  EXPECT_TRUE(r.body.starts_with("ConnectError: ")) << r.body;
  EXPECT_LE(r.body.size(), std::string("ConnectError: ").size() + 120);

  // An address that cannot be split is a failed row, not the end of the step.
  r = get(client, pacer, "http://[::1/x");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.body.starts_with("InvalidURL: ")) << r.body;
}

TEST_F(GetTest, AUserAgentOfItsOwnComesWithTheHtmlAccept) {
  get(client, pacer, server.url("/p"), false, "Mobile UA");
  get(client, pacer, server.url("/q"), false, "");
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].header("User-Agent"), "Mobile UA");
  EXPECT_EQ(reqs[0].header("Accept"),
            "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
  EXPECT_EQ(reqs[1].header("User-Agent"), crawl::user_agent_text());
}

TEST_F(GetTest, BodiesAreReadNoFurtherThanTheCap) {
  server.answer("/big", Answer::with_status(200, std::string(CAP * 3, 'x')));
  ProbeResult r = get(client, pacer, server.url("/big"));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body.size(), CAP);
}

// Five requests at 2 per second to one host span at least 2 s by the
// server's own clock, while a second host's requests go out at once. The
// connections are opened first, so that the first request timed does not
// arrive late by a connection's setup (on a loaded machine, a tenth of a
// second) and shorten the span; what is left of the allowance is a busy
// machine's waking up, far below a pace that is not kept (3 a second would
// span 1.33 s).
TEST(PoliteOnTheWire, OneHostIsPacedAnotherIsNotHeldUp) {
  FixtureServer a, b;
  http::CurlClient client({.timeout = 5});
  Polite pacer(2);
  get(client, pacer, a.url("/open"));
  get(client, pacer, b.url("/open"));
  a.clear_requests();
  b.clear_requests();
  for (int i = 0; i < 5; ++i) {
    get(client, pacer, a.url("/a" + std::to_string(i)));
    get(client, pacer, b.url("/b" + std::to_string(i)));
  }
  // b's requests: pace b only after each of a's; its own gap holds too,
  // so check instead that a second host's first request was not held back.
  auto ra = a.requests(), rb = b.requests();
  ASSERT_EQ(ra.size(), 5u);
  ASSERT_EQ(rb.size(), 5u);
  EXPECT_GE(ra.back().time - ra.front().time, 2.0 - 0.15);
  EXPECT_LT(rb.front().time - ra.front().time, 0.4);
}

}  // namespace
}  // namespace zelto::fetch
