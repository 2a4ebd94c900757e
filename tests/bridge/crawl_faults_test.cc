// Faults a user meets around a crawl job, each against the real engine
// host and a loopback site: start addresses that cannot be crawled, an IPv6
// site, a resume that names no rate, a damaged crawl database and an audit
// module that does not load.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "core/sqlite.h"
#include "engine_process.h"
#include "fixture_server.h"

namespace zelto::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Names starting with a dot are left out, so the engine's own hidden entries do not count as runs.
// The directory is read in no fixed order; sort the result before comparing it with more than one
// name.
std::vector<std::string> run_folders(const Engine& engine) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(engine.runs()))
    if (!e.path().filename().string().starts_with(".")) out.push_back(e.path().filename());
  return out;
}

// Takes the last "RESULT " in the output; 7 is the length of that word and its space. Everything
// after it must be one JSON value. Without the word the answer is null, and text that does not
// parse gives a discarded value instead of throwing.
Json result_of(const Answer& a) {
  auto at = a.out.rfind("RESULT ");
  return at == std::string::npos ? Json() : Json::parse(a.out.substr(at + 7), nullptr, false);
}

// Opened read-only and without creating, so a look at a run cannot make or change its database. A
// missing key and a stored empty value both come back as "".
std::string setting(const fs::path& run, const std::string& key) {
  sql::Db db(run / "crawl.sqlite", {.read_only = true, .create = false});
  auto row = db.query_one("SELECT value FROM settings WHERE key=?", {key});
  return row ? (*row)[0].as_text() : "";
}

// GoogleTest builds a new fixture for each test, so no test sees another's runs. The engine is
// declared after the server and is therefore destroyed first.
class CrawlFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    server.answer("/", testkit::Answer::html("<a href='/a'>a</a><a href='/b'>b</a>"));
    server.answer("/a", testkit::Answer::html("<p>a</p>"));
    server.answer("/b", testkit::Answer::html("<p>b</p>"));
  }
  // A finished crawl of the site; its run folder's name.
  std::string crawled(const Words& more = {}) {
    // The words in `more` follow the default rate, so a later --rps=20 is the one that counts.
    Words words = {"crawl", server.url("/"), "--rps=100"};
    words.insert(words.end(), more.begin(), more.end());
    Answer a = engine.run(words);
    // ASSERT_EQ cannot be used in a function that returns a value, so callers check the returned
    // name themselves.
    EXPECT_EQ(a.status, 0) << a.err;
    return result_of(a).value("run", std::string());
  }
  testkit::FixtureServer server;
  Engine engine;
};

TEST_F(CrawlFaults, StartAddressesThatCannotBeCrawledAreNamedAndLeaveNothing) {
  const struct {
    std::string start, named;
  } cases[] = {
      {"http://[::1]:99999/", "names the port 99999, which no server can listen on"},
      {"http://127.0.0.1:0/", "names the port 0"},
      {"https://example.com:8o8o/", "names the port 8o8o"},
      {"http://[::zz]/", "which is not an IPv6 address"},
  };
  for (const auto& c : cases) {
    Answer a = engine.run({"crawl", c.start, "--rps=100"});
    EXPECT_NE(a.status, 0) << c.start;
    EXPECT_NE(a.err.find(c.named), std::string::npos) << c.start << ": " << a.err;
    // Each start does begin with http or https, so that general advice would mislead.
    EXPECT_EQ(a.err.find("begin with http"), std::string::npos) << c.start << ": " << a.err;
    // The cases share one engine, so a folder left by one would fail the following ones too.
    EXPECT_EQ(run_folders(engine), std::vector<std::string>()) << c.start;
  }
}

TEST_F(CrawlFaults, AnIpv6SiteGetsAReadableFolderName) {
  testkit::FixtureServer v6{[] {
    testkit::ServerOptions o;
    o.host = "::1";
    return o;
  }()};
  v6.answer("/", testkit::Answer::html("<p>six</p>"));
  const std::string port = std::to_string(v6.port());
  Answer a = engine.run({"crawl", "http://[::1]:" + port + "/", "--rps=100"});
  ASSERT_EQ(a.status, 0) << a.err;
  std::string run = result_of(a).value("run", std::string());
  // The address is written out in eight groups with hyphens for colons: ::1 on port 8080 gives
  // "ipv6-0-0-0-0-0-0-0-1_8080-".
  EXPECT_TRUE(run.starts_with("ipv6-0-0-0-0-0-0-0-1_" + port + "-")) << run;
}

TEST_F(CrawlFaults, AResumeThatNamesNoRateKeepsTheStoredOne) {
  std::string run = crawled({"--rps=20", "--max=1"});
  ASSERT_FALSE(run.empty());
  const std::string before = setting(engine.runs() / run, "rps");
  EXPECT_EQ(std::stod(before), 20);
  Answer resumed = engine.run({"resume", run});
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  // Compared as text, so even a rewrite of the same number in another form fails.
  EXPECT_EQ(setting(engine.runs() / run, "rps"), before);
  // A rate the resume names wins.
  Answer faster = engine.run({"resume", run, "--rps=30"});
  ASSERT_EQ(faster.status, 0) << faster.err;
  EXPECT_EQ(std::stod(setting(engine.runs() / run, "rps")), 30);
}

TEST_F(CrawlFaults, ADamagedCrawlDatabaseIsListedAsDamaged) {
  std::string run = crawled();
  ASSERT_FALSE(run.empty());
  {
    // Opening for both in and out keeps the file's length; only its first 40 bytes change, which
    // covers the 16-byte signature SQLite looks for. The block closes the file before the engine
    // reads it.
    std::fstream db(engine.runs() / run / "crawl.sqlite",
                    std::ios::in | std::ios::out | std::ios::binary);
    db.write("this is no database, it was overwritten ", 40);
  }
  Answer a = engine.run({"sites"});
  ASSERT_EQ(a.status, 0) << a.err;
  Json sites = Json::parse(a.out);
  ASSERT_EQ(sites.size(), 1u) << a.out;
  const Json& crawl = sites[0]["crawls"][0];
  EXPECT_EQ(crawl["run"], run);
  EXPECT_EQ(crawl["state"], "damaged");
  EXPECT_EQ(sites[0]["host"], "127.0.0.1_" + std::to_string(server.port()));
  const std::string said = crawl.value("damaged", std::string());
  EXPECT_NE(said.find("cannot be read"), std::string::npos) << said;
  EXPECT_NE(said.find("crawl 127.0.0.1_" + std::to_string(server.port()) + " again"),
            std::string::npos)
      << said;
}

// An engine folder whose audit module is there and broken: the crawl job
// ends with an error that names the library and what the loader said.
TEST_F(CrawlFaults, AnAuditModuleThatDoesNotLoadIsAnError) {
  const fs::path app = fs::path(Engine::bridge_path()).parent_path();
  const fs::path copy = engine.root() / "app";
  fs::create_directories(copy);
  for (const auto& e : fs::directory_iterator(app)) {
    const std::string name = e.path().filename();
    // Were this name linked like the rest, the write below would follow the link and overwrite the
    // real library.
    if (name == "libzelto_checks.so") continue;
    // Linux resolves links when a program asks for its own path, so a linked bridge could be taken
    // to sit in the original folder, beside the working module.
    if (name == "bridge") {
      fs::copy_file(e.path(), copy / name);
    } else {
      fs::create_symlink(e.path(), copy / name);
    }
  }
  // At 4096 bytes the file is long enough to hold an ELF header, so the loader objects to its
  // content, not its length. The temporary stream closes at the end of this statement, before the
  // engine starts.
  std::ofstream(copy / "libzelto_checks.so") << std::string(4096, '#');  // no ELF file
  engine.use_program((copy / "bridge").string());
  Answer a = engine.run({"crawl", server.url("/"), "--rps=100"});
  EXPECT_EQ(a.status, 1) << a.err;
  const std::string text = a.out + a.err;
  EXPECT_NE(
      text.find("The audit module cannot be loaded from " + (copy / "libzelto_checks.so").string()),
      std::string::npos)
      << text;
  EXPECT_NE(text.find("invalid ELF header"), std::string::npos) << text;
  // The module is present but broken, so it must not be reported as absent.
  EXPECT_EQ(text.find("not part of this engine yet"), std::string::npos) << text;
}

}  // namespace
}  // namespace zelto::testing
