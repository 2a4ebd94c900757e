// `zelto publish` of one site among sites that share a host and differ by
// port: the real `zelto` against the share service stand-in on 127.0.0.1,
// each crawl with its own number of URLs so the printed total names the
// crawls that went into the locked copy.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "core/digest.h"
#include "core/sqlite.h"
#include "scratch_folder.h"
#include "share_standin_process.h"
#include "stored_crawl.h"

namespace zelto::cli {
namespace {

namespace fs = std::filesystem;

std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stored crawls: run folder, start address, URLs.
struct Stored {
  const char* run;
  const char* start;
  int pages;
};
const Stored CRAWLS[] = {
    {"127.0.0.1_40737-1", "http://127.0.0.1:40737/", 3},
    {"127.0.0.1_40737-2", "http://127.0.0.1:40737/", 5},
    {"127.0.0.1_45939-1", "http://127.0.0.1:45939/", 7},
    {"127.0.0.1-1", "http://127.0.0.1/", 11},
    {"shop.test_8443-1", "https://shop.test:8443/", 13},
    {"shop.test-1", "https://www.shop.test/", 17},
};

class PublishSites : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testkit::scratch_folder("zelto-cli", "publish-sites");
    fs::create_directories(root_ / "runs");
    fs::create_directories(root_ / "data");
    double at = 1700000000;
    for (const Stored& c : CRAWLS) store(c, at += 1000);
    std::ofstream(root_ / "data" / "secrets.json") << R"({"zelto-mirror-token": "mt-1"})";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  void store(const Stored& c, double at) {
    testing::StoredCrawl s(c.start);
    for (int i = 0; i < c.pages; ++i)
      s.page({.url = std::string(c.start) + "p" + std::to_string(i), .html = "<title>t</title>"});
    s.save();
    const fs::path run = root_ / "runs" / c.run;
    fs::create_directories(run);
    fs::copy_file(s.run / "crawl.sqlite", run / "crawl.sqlite");
    sql::Db db(run / "crawl.sqlite");
    db.execute("INSERT OR REPLACE INTO settings VALUES('started_at', ?)", {std::to_string(at)});
    db.execute("INSERT OR REPLACE INTO settings VALUES('finished_at', ?)",
               {std::to_string(at + 60)});
    // Its checks ran: publish takes only the crawls that ran to their end.
    db.script(
        "CREATE TABLE checks_run(check_id TEXT, state TEXT, needs TEXT);"
        "INSERT INTO checks_run VALUES('IN-001', 'clean', '');");
    db.commit();
    std::ofstream(run / "ledger.json") << "{}";
  }

  // What `zelto publish SITE` prints: its first line after "N seconds: ",
  // or with `json` its whole answer.
  std::string published(const std::string& site, const testkit::ShareStandIn& share,
                        bool json = false) {
    const fs::path out = root_ / "out.txt", err = root_ / "err.txt";
    const std::string zelto = std::string(ZELTO_ENGINE_DIR) + "/../bin/zelto";
    const std::string cmd = "env -u COLUMNS ZELTO_SECRETS_FILE=1 ZELTO_MIRROR=" + share.base() +
                            " ZELTO_RUNS=" + quote((root_ / "runs").string()) +
                            " ZELTO_DATA=" + quote((root_ / "data").string()) + " " + quote(zelto) +
                            " publish " + quote(site) + (json ? " --json" : "") + " >" +
                            quote(out.string()) + " 2>" + quote(err.string()) + " </dev/null";
    const int status = std::system(cmd.c_str());
    const std::string text = read_text(out);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "failed: " + read_text(err);
    if (json) return text;
    const std::string first = text.substr(0, text.find('\n'));
    const auto colon = first.find(": ");
    return colon == std::string::npos ? first : first.substr(colon + 2);
  }

  fs::path root_;
};

TEST_F(PublishSites, EachSiteCarriesItsOwnCrawlsOnly) {
  testkit::ShareStandIn share(root_ / "share");
  struct Case {
    std::string site;
    std::string line_starts;
    const char* why;
  } cases[] = {
      // Its two crawls hold 3 and 5 pages, the first three in both: each
      // URL is counted once.
      {"127.0.0.1:40737", "2 crawls of 127.0.0.1:40737, 5 URLs,", "a site with a port, as typed"},
      {"127.0.0.1_40737", "2 crawls of 127.0.0.1:40737, 5 URLs,", "the same site by its key"},
      {"http://127.0.0.1:45939/p2", "1 crawl of 127.0.0.1:45939, 7 URLs,", "by a page address"},
      {"127.0.0.1", "1 crawl of 127.0.0.1, 11 URLs,", "a bare host takes in no other port"},
      {"SHOP.test", "1 crawl of shop.test, 17 URLs,", "a bare host with www. and case"},
      {"shop.test:8443", "1 crawl of shop.test:8443, 13 URLs,", "the same name on another port"},
  };
  for (const Case& c : cases) {
    const std::string line = published(c.site, share);
    EXPECT_EQ(line.rfind(c.line_starts, 0), 0u) << c.why << ": " << line;
  }
}

// Sites on one host each get their own copy on the share service: the copy
// of 127.0.0.1 (named as every copy of a bare host always was) stays as it
// was sent while the sites on other ports are published after it.
TEST_F(PublishSites, SitesOfOneHostNeverReplaceEachOthersCopies) {
  testkit::ShareStandIn share(root_ / "share");
  std::map<std::string, std::string> sent;  // blob id -> the bytes its publish sent
  std::set<std::string> ids;
  for (const std::string site :
       {"127.0.0.1", "127.0.0.1:40737", "127.0.0.1:45939", "shop.test", "shop.test:8443"}) {
    const std::string text = published(site, share, true);
    const auto answer = nlohmann::json::parse(text, nullptr, false);
    ASSERT_TRUE(answer.is_object() && answer.contains("blob_id")) << site << ": " << text;
    const std::string id = answer["blob_id"].get<std::string>();
    EXPECT_TRUE(ids.insert(id).second) << site << " was sent to another site's copy " << id;
    sent[id] = read_text(share.blob(id));
    EXPECT_FALSE(sent[id].empty()) << site;
  }
  for (const auto& [id, bytes] : sent)
    EXPECT_EQ(read_text(share.blob(id)), bytes) << "the copy " << id << " was replaced";
}

// An earlier version published 127.0.0.1:40737 under the host's name
// "site-127.0.0.1", the name of the site 127.0.0.1 itself; that copy is
// sealed under a key this computer does not keep, so the host's own
// publish cannot tell whose it is: it leaves it as it was, says so, and
// sends its copy under a name no site's copy has, the same each time.
TEST_F(PublishSites, AnEarlierCopyUnderTheHostsNameKeepsOpening) {
  testkit::ShareStandIn share(root_ / "share");
  std::ofstream(root_ / "data" / "mirror-account.txt") << "acct-1\n";
  const std::string earlier = sha256_hex("acct-1:site-127.0.0.1").substr(0, 20);
  fs::create_directories(share.blob(earlier).parent_path());
  std::ofstream(share.blob(earlier)) << "the copy of 127.0.0.1:40737";

  const auto answer = nlohmann::json::parse(published("127.0.0.1", share, true), nullptr, false);
  ASSERT_TRUE(answer.is_object() && answer.contains("blob_id")) << answer.dump();
  EXPECT_EQ(read_text(share.blob(earlier)), "the copy of 127.0.0.1:40737");
  EXPECT_NE(answer["blob_id"], earlier);
  EXPECT_EQ(answer.value("note", ""),
            "A copy named site-127.0.0.1 was already on the share service and may be the one "
            "127.0.0.1:45939 or 127.0.0.1:40737 published before sites on one host had copies "
            "of their own, so it was left as it was and this copy of 127.0.0.1 was sent as "
            "site-127.0.0.1:own.");
  const auto again = nlohmann::json::parse(published("127.0.0.1", share, true), nullptr, false);
  EXPECT_EQ(again.value("blob_id", ""), answer["blob_id"]) << "its own copy is replaced";
  EXPECT_EQ(read_text(share.blob(earlier)), "the copy of 127.0.0.1:40737");
  // Where the host's name holds no copy yet, the host publishes under it.
  const auto shop = nlohmann::json::parse(published("shop.test", share, true), nullptr, false);
  EXPECT_EQ(shop.value("blob_id", ""), sha256_hex("acct-1:site-shop.test").substr(0, 20));
  EXPECT_FALSE(shop.contains("note"));
}

// When the share service gives no clear answer about the copy under the
// host's name (neither 200 nor 404), the bare host cannot tell that no
// other site's copy lies there: it sends its copy under its own name and
// says so, and the copy under the host's name is never written.
TEST_F(PublishSites, NoClearAnswerAboutTheHostsNameKeepsTheCopyApart) {
  std::ofstream(root_ / "data" / "mirror-account.txt") << "acct-1\n";
  const std::string host_copy = sha256_hex("acct-1:site-127.0.0.1").substr(0, 20);
  const std::string own_copy = sha256_hex("acct-1:site-127.0.0.1:own").substr(0, 20);
  for (const int head : {500, 503, 403}) {
    testkit::ShareStandIn share(root_ / ("share-" + std::to_string(head)));
    share.set_state({{"head_statuses", {{host_copy, head}}}});
    const auto answer = nlohmann::json::parse(published("127.0.0.1", share, true), nullptr, false);
    ASSERT_TRUE(answer.is_object()) << head;
    EXPECT_EQ(answer.value("blob_id", ""), own_copy) << "HEAD answered " << head;
    EXPECT_NE(answer.value("note", "")
                  .find("this copy of 127.0.0.1 was sent as "
                        "site-127.0.0.1:own."),
              std::string::npos)
        << head << ": " << answer.dump();
    EXPECT_FALSE(fs::exists(share.blob(host_copy))) << "HEAD answered " << head;
  }
}

// A bare host's second publish knows its own first copy, though sites on
// other ports of the host have crawls here: it sends over it, so the first
// link keeps opening the newest copy.
TEST_F(PublishSites, ABareHostsSecondPublishReplacesItsOwnFirstCopy) {
  testkit::ShareStandIn share(root_ / "share");
  const auto first = nlohmann::json::parse(published("127.0.0.1", share, true), nullptr, false);
  ASSERT_TRUE(first.is_object() && first.contains("blob_id")) << first.dump();
  EXPECT_FALSE(first.contains("note"));
  const auto again = nlohmann::json::parse(published("127.0.0.1", share, true), nullptr, false);
  ASSERT_TRUE(again.is_object()) << again.dump();
  EXPECT_EQ(again.value("blob_id", ""), first["blob_id"]) << again.dump();
  EXPECT_FALSE(again.contains("note")) << again.dump();
}

// Only the crawls that ran to their end go into the copy and its counts: a
// newer crawl of the site stopped early is left out.
TEST_F(PublishSites, OnlyCrawlsThatRanToTheirEndArePublishedAndCounted) {
  testkit::ShareStandIn share(root_ / "share");
  store({"shop.test-2", "https://www.shop.test/", 4}, 1800000000);
  {
    sql::Db db(root_ / "runs" / "shop.test-2" / "crawl.sqlite");
    db.execute("INSERT OR REPLACE INTO settings VALUES('stopped', ?)",
               {"by the user after 4 fetched; Resume continues it"});
    db.execute(
        "INSERT OR REPLACE INTO urls(url, state) VALUES('https://www.shop.test/left', 'queued')");
    db.commit();
  }
  const std::string line = published("shop.test", share);
  EXPECT_EQ(line.rfind("1 crawl of shop.test, 17 URLs,", 0), 0u) << line;
}

}  // namespace
}  // namespace zelto::cli
