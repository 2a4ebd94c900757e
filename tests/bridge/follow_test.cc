// Share Progress ("follow start|tick|stop|get") over the real engine host,
// a test job standing in for a running crawl, and the loopback share
// service stand-in: what each link's sealed blob says (opened here with the
// link's own key) while the crawl runs, after it ends and once stopped,
// the follow-live marker the shell reads, and every refusal with its
// sentence and nothing kept.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "core/clock.h"
#include "core/gzip.h"
#include "core/sqlite.h"
#include "engine_process.h"
#include "scratch_folder.h"
#include "share/share_links/share_links.h"
#include "share_standin_process.h"
#include "stored_crawl.h"

namespace zelto::testing {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

const std::string HOST = "shop.test";

class Follow : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder carries the running test's name, so two tests do not share one.
    share_ = std::make_unique<testkit::ShareStandIn>(testkit::scratch_folder(
        "follow", ::testing::UnitTest::GetInstance()->current_test_info()->name()));
    engine_.env()["ZELTO_SECRETS_FILE"] = "1";
    engine_.env()["ZELTO_MIRROR"] = share_->base();
    crawl_.page({.url = "https://shop.test/", .html = "<p>home</p>"});
    crawl_.page({.url = "https://shop.test/a", .html = "<p>a</p>"});
    crawl_.page({.url = "https://shop.test/gone", .html = "<p>x</p>", .status = 404});
    crawl_.save();
    // All three pages are stored as fetched. Putting /gone back in the queue gives the counts
    // checked later, 2 fetched and 1 left, and makes the ended crawl read as "limit".
    sql::Db db(crawl_.run / "crawl.sqlite");
    db.execute("UPDATE urls SET state = 'queued' WHERE url = 'https://shop.test/gone'");
    // running() copies the database as a file, so a change left uncommitted here would not reach
    // the job's run folder.
    db.commit();
  }
  // The direct route's upload token, as the keyring's fallback file keeps it.
  void token() {
    fs::create_directories(engine_.data());
    // Replaces the whole file, so call it before a share starts: the links' zelto-follow- entries
    // are looked for in this same file. The unnamed stream closes at the end of the statement,
    // before the permissions are set.
    std::ofstream(engine_.data() / "secrets.json") << R"({"zelto-mirror-token": "mt-1"})";
    fs::permissions(engine_.data() / "secrets.json",
                    fs::perms::owner_read | fs::perms::owner_write);
  }
  // A running job with the stored crawl's database in its run folder.
  std::unique_ptr<JobProcess> running(const std::string& run, const std::string& host = HOST) {
    auto job =
        engine_.start({"testjob", "--run", run, "--host", host, "--steps", "2", "--seconds", "60"});
    // The first step line shows the job is under way before its run folder is written to. EXPECT
    // and not ASSERT, because ASSERT needs a function that returns void.
    EXPECT_TRUE(job->wait_prefix("STEP 1/2"));
    fs::copy_file(crawl_.run / "crawl.sqlite", engine_.runs() / run / "crawl.sqlite",
                  fs::copy_options::overwrite_existing);
    return job;
  }
  // Runs one command to its end and parses its output. A failing command is recorded and gives
  // null JSON, so parse does not throw on output that is not JSON; refusals call engine_.run
  // directly instead.
  json ask(const std::vector<std::string>& words) {
    Answer a = engine_.run(words);
    EXPECT_EQ(a.status, 0) << a.err;
    return a.status == 0 ? json::parse(a.out) : json();
  }
  // What the link's blob says, opened with the key after its "#".
  json opened(const std::string& link) {
    // A link ends in /v/ID#KEY. Cutting at the "#" first keeps a slash in the key from shifting
    // the search for the last slash: ".../v/ab#k" gives "ab".
    std::string id = link.substr(0, link.find('#'));
    id = id.substr(id.rfind('/') + 1);
    std::ifstream in(share_->blob(id), std::ios::binary);
    std::string blob((std::istreambuf_iterator<char>(in)), {});
    auto plain = link::open(link::key_bytes(link.substr(link.find('#') + 1)), blob, link::TAG);
    if (!plain) return "not opened";
    // The opened bytes are gzipped JSON, of which only the "follow" object is returned.
    return json::parse(gunzip(*plain).data)["follow"];
  }
  std::string marker() { return file_text(engine_.data() / "follow-live"); }
  std::string kept() { return file_text(engine_.data() / "follow.json"); }

  Engine engine_;
  StoredCrawl crawl_{"https://shop.test/"};
  std::unique_ptr<testkit::ShareStandIn> share_;
};

// One share taken through its whole life. The steps build on each other: the link from the first
// start is opened again after the crawl ends, and its blob is looked for once more after the
// closing.
TEST_F(Follow, ALiveCrawlIsSentSealedThenSaysHowItEndedThenCloses) {
  token();
  auto job = running("live");
  json first = ask({"follow", "start", "live"});
  ASSERT_TRUE(first["share"].is_object()) << first.dump();
  const json share = first["share"];
  EXPECT_EQ(share["run"], "live");
  EXPECT_EQ(share["host"], HOST);
  EXPECT_EQ(share["state"], "live");
  EXPECT_EQ(share["error"], "");
  // The start itself sends the first blob, so the link opens below without a tick.
  EXPECT_TRUE(share["sent"].is_number());
  EXPECT_EQ(first["days"], 7);
  const std::string link = share["link"];
  ASSERT_TRUE(link.starts_with(share_->base() + "/v/")) << link;
  ASSERT_NE(link.find('#'), std::string::npos);
  const std::string key = link.substr(link.find('#') + 1);

  json snap = opened(link);
  EXPECT_EQ(snap["site"], HOST);
  EXPECT_EQ(snap["state"], "live");
  // Stage and step come from the running job, at 1 of 2; the counts come from the copied database.
  EXPECT_EQ(snap["stage"], "Work 1");
  EXPECT_EQ(snap["step"], 1);
  EXPECT_EQ(snap["of"], 2);
  EXPECT_EQ(snap["urls"], 2) << "two fetched, one still queued";
  EXPECT_EQ(snap["left"], 1);
  EXPECT_EQ(snap["html"], 2);
  EXPECT_FALSE(snap.contains("pages")) << "no page and no flag travels";
  EXPECT_EQ(marker(), "live\n");
  EXPECT_EQ(kept().find(key), std::string::npos) << "the key stays in the keyring";

  json again = ask({"follow", "start", "live"});
  EXPECT_EQ(again["share"]["id"], share["id"]) << "one share a running crawl";
  EXPECT_EQ(again["shares"].size(), 1u);

  // A send that fails is kept as the share's error and tried again.
  share_->set_state({{"put_status", 503}});
  // The tick still exits with 0, as ask() checks, and the share stays "live": a failed send does
  // not end it.
  json failed = ask({"follow", "tick"});
  EXPECT_EQ(failed["shares"][0]["state"], "live");
  EXPECT_EQ(failed["shares"][0]["error"], "The share service answered 503.");
  share_->set_state(json::object());
  EXPECT_EQ(ask({"follow", "tick"})["shares"][0]["error"], "");

  job->stop();
  job->finish();
  const double ended = now();
  {
    sql::Db db(engine_.runs() / "live" / "crawl.sqlite");
    db.execute("INSERT OR REPLACE INTO settings VALUES('finished_at', ?)", {std::to_string(ended)});
    db.commit();
  }
  json after = ask({"follow", "tick"});
  ASSERT_EQ(after["shares"].size(), 1u);
  EXPECT_EQ(after["shares"][0]["state"], "limit") << "URLs were still queued";
  EXPECT_NEAR(after["shares"][0]["ended"].get<double>(), ended, 1e-3);
  // The link stays open 7 days past the end: 7 * 86400 = 604800 seconds after finished_at, not
  // after the tick.
  EXPECT_NEAR(after["shares"][0]["until"].get<double>(), ended + 7 * 86400, 1e-3);
  snap = opened(link);
  EXPECT_EQ(snap["state"], "limit");
  EXPECT_NEAR(snap["until"].get<double>(), ended + 7 * 86400, 1e-3);
  EXPECT_EQ(marker(), "idle\n") << "the shell's ticks stop";
  EXPECT_EQ(ask({"follow", "get"})["shares"], after["shares"]);

  // Past its closing the next tick deletes the blob and forgets the share.
  json records = json::parse(kept());
  // Moves the closing one second into the past instead of waiting out the days; the rest of the
  // record is written back as read.
  records["shares"][0]["until"] = now() - 1;
  std::ofstream(engine_.data() / "follow.json") << records.dump();
  // Asked before the tick on purpose: the list already leaves out a share past its closing, while
  // the deletion is the tick's work.
  EXPECT_EQ(ask({"follow", "get"})["shares"], json::array()) << "closed: no longer listed";
  EXPECT_EQ(ask({"follow", "tick"})["shares"], json::array());
  EXPECT_FALSE(fs::exists(
      share_->blob(link.substr(link.rfind('/') + 1, link.find('#') - link.rfind('/') - 1))));
  EXPECT_EQ(file_text(engine_.data() / "secrets.json").find("zelto-follow-"), std::string::npos);
}

// Stopping ends the share and not the crawl, whose job still runs. The blob is replaced by one
// saying "off", so a holder of the link learns of it.
TEST_F(Follow, AStoppedShareSaysSoAndIsForgotten) {
  token();
  auto job = running("live");
  json started = ask({"follow", "start", "live"});
  const std::string link = started["share"]["link"];
  json stopped = ask({"follow", "stop", started["share"]["id"]});
  EXPECT_EQ(stopped["shares"], json::array());
  json snap = opened(link);
  EXPECT_EQ(snap["state"], "off");
  for (const char* gone : {"urls", "left", "html", "stage"})
    EXPECT_FALSE(snap.contains(gone)) << gone << " is no longer said: " << snap.dump();
  EXPECT_EQ(marker(), "idle\n");
  EXPECT_EQ(json::parse(kept())["closing"].size(), 1u) << "its blob waits to be deleted";
  job->stop();
  job->finish();
}

// A crawl whose database does not say its start address yet is named by
// the run list's key, written as people write the site.
TEST_F(Follow, ACrawlWithoutItsStartAddressIsNamedAsTheSiteIsWritten) {
  token();
  struct Case {
    std::string key, site;
  };
  // An underscore before a port becomes a colon, and eight dashed groups after "ipv6-" become a
  // bracketed address with its zeros shortened. my_site.test keeps its underscore, so not every
  // underscore marks a port.
  const Case cases[] = {
      {"shop.test", "shop.test"},
      {"127.0.0.1_45239", "127.0.0.1:45239"},
      {"ipv6-0-0-0-0-0-0-0-1_8080", "[::1]:8080"},
      {"ipv6-2001-db8-0-0-0-0-0-1", "[2001:db8::1]"},
      {"my_site.test", "my_site.test"},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string run = "nostart" + std::to_string(n++);
    auto job = running(run, c.key);
    {
      sql::Db db(engine_.runs() / run / "crawl.sqlite");
      // Done on the job's own copy, after running() made it; the stored crawl keeps its start
      // address for the other cases.
      db.execute("DELETE FROM settings WHERE key = 'start'");
      db.commit();
    }
    json started = ask({"follow", "start", run});
    EXPECT_EQ(started["share"]["host"], c.site) << c.key;
    EXPECT_EQ(opened(started["share"]["link"])["site"], c.site) << c.key;
    ask({"follow", "stop", started["share"]["id"]});
    job->stop();
    job->finish();
  }
}

TEST_F(Follow, RefusalsSaySoAndKeepNothing) {
  auto job = running("live");
  fs::create_directories(engine_.runs() / "old");
  // The same database without a job: a crawl that exists but is not running.
  fs::copy_file(crawl_.run / "crawl.sqlite", engine_.runs() / "old" / "crawl.sqlite");
  struct Case {
    const char* why;
    std::vector<std::string> words;
    bool with_token;
    json share_state;
    std::string said;
  };
  const Case cases[] = {
      {"no upload token and no account",
       {"follow", "start", "live"},
       false,
       json::object(),
       "Share links go through your Zelto Online account: sign in to Zelto Online in Settings, "
       "then try again."},
      {"the share service refuses",
       {"follow", "start", "live"},
       true,
       {{"put_status", 500}},
       "The share service answered 500."},
      {"a crawl that ended",
       {"follow", "start", "old"},
       true,
       json::object(),
       "The crawl of shop.test is not running, so it has no progress to share: Share Progress "
       "follows a crawl while it runs."},
      {"no such crawl",
       {"follow", "start", "nope"},
       true,
       json::object(),
       "There is no crawl nope on this computer."},
      {"a path for a name",
       {"follow", "start", "../live"},
       true,
       json::object(),
       "\"../live\" is not the name of a crawl folder: choose a crawl of the list."},
      {"no crawl named",
       {"follow", "start"},
       true,
       json::object(),
       "Share Progress needs the crawl to share."},
      {"an id not shared",
       {"follow", "stop", "f0"},
       true,
       json::object(),
       "No crawl is shared as f0 on this computer."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Each case starts without secrets, so a token from the case before cannot let the one without
    // a token through.
    fs::remove(engine_.data() / "secrets.json");
    if (c.with_token) token();
    share_->set_state(c.share_state);
    Answer a = engine_.run(c.words);
    EXPECT_EQ(a.status, 1);
    EXPECT_EQ(a.err, c.said + "\n");
    // Checked after every refusal, also when the service answered 500 to a send: neither a share
    // nor a link key may remain. Listing needs no token.
    EXPECT_EQ(ask({"follow", "get"})["shares"], json::array());
    EXPECT_EQ(file_text(engine_.data() / "secrets.json").find("zelto-follow-"), std::string::npos);
  }
  job->stop();
  job->finish();
}

}  // namespace
}  // namespace zelto::testing
