// The crawl-control tools that need no crawl job: deleting to the trash
// with its token, stopping only a live job's own process group, the first
// call of start_crawl, settings changes that need the person's yes, and the
// checks watch makes before it starts anything.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "core/clock.h"
#include "core/json.h"
#include "front/mcp/mcp.h"
#include "runs_fixture.h"

namespace zelto::mcp_test {
namespace {

using mcp::call_tool;
using mcp::Context;
using mcp::ToolError;

// The tools are called inside the test process, so the folders can be checked right after a call.
// One Context lives through a test, which lets a confirm_token from a first call be given back in
// a second one. call() returns the answer and refusal() returns the words of a ToolError. FakeJob
// stands in for a running crawl with a real process and a job.json in the run folder. ZELTO_TRASH
// is a variable of the whole process, so it is set before a test and removed after it.
class Control : public ::testing::Test {
 protected:
  void SetUp() override {
    runs_ = std::make_unique<RunsFolder>(
        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ctx_.here = ZELTO_ENGINE_DIR "/app";
    ctx_.runs = runs_->runs();
    ctx_.data = runs_->data();
    ::setenv("ZELTO_TRASH", (runs_->root / "trash").c_str(), 1);
  }
  void TearDown() override { ::unsetenv("ZELTO_TRASH"); }

  Json call(const std::string& tool, const Json& args) { return call_tool(ctx_, tool, args); }
  // Only a ToolError counts as a refusal; another exception goes through and fails the test. When
  // nothing is thrown, the returned text makes a comparison fail with a readable message.
  std::string refusal(const std::string& tool, const Json& args) {
    try {
      call(tool, args);
    } catch (const ToolError& e) {
      return e.what();
    }
    return "(no refusal)";
  }
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before the next call. An earlier settings file is replaced.
  void settings_file(const std::string& text) {
    std::ofstream(runs_->data() / "crawl-settings.json") << text;
  }

  std::unique_ptr<RunsFolder> runs_;
  Context ctx_;
};

TEST_F(Control, DeleteAsksFirstThenMovesTheFolderToTheTrash) {
  runs_->crawl("shop.test-1", "https://shop.test/", "full", "1700000000");
  {
    sql::Db db = runs_->open("shop.test-1");
    // 1,234 rows are enough for the question to need a thousands separator.
    for (int i = 0; i < 1234; ++i) {
      db.execute("INSERT INTO urls(url) VALUES(?)", {"https://shop.test/" + std::to_string(i)});
    }
    db.commit();
  }
  // 1,250,000 bytes are 1.25 million, and the database adds to that, so the size told must reach
  // 1.2 megabytes.
  runs_->write("shop.test-1", "bodies/big.bin", std::string(1'250'000, 'x'));
  Json first = call("delete_crawl", {{"crawl_id", "shop.test-1"}});
  EXPECT_EQ(first["deleted"], false);
  EXPECT_EQ(first["crawl"]["urls"], 1234);
  EXPECT_GE(first["megabytes"].get<double>(), 1.2);
  EXPECT_TRUE(first["ask"].get<std::string>().starts_with(
      "Delete the crawl of https://shop.test/ fetched on Tuesday, November 14, 2023, 10:13 PM UTC "
      "(1,234 URLs)? It moves to Zelto's trash folder, " +
      (runs_->root / "trash").string()));
  EXPECT_TRUE(std::filesystem::exists(runs_->runs() / "shop.test-1"))
      << "the first call deletes nothing";

  // A second real crawl is needed, since a crawl that doesn't exist would be refused for that
  // reason and not for its token.
  runs_->crawl("other-1", "https://other.test/", "full", "1");
  Json token = first["confirm_token"];
  EXPECT_EQ(refusal("delete_crawl", {{"crawl_id", "other-1"}, {"confirm_token", token}}),
            "this token was given for another crawl");
  EXPECT_TRUE(refusal("delete_crawl", {{"crawl_id", "shop.test-1"}, {"confirm_token", token}})
                  .starts_with("this token is not valid"))
      << "a token given for another crawl is spent";

  // The same folder name deleted twice within a second lands in two places.
  std::vector<std::string> moved;
  for (int round = 0; round < 2; ++round) {
    // Round 0 deletes the crawl made at the top of the test, so only round 1 has to lay it out
    // again.
    if (round == 1) runs_->crawl("shop.test-1", "https://shop.test/", "full", "1700000000");
    Json t = call("delete_crawl", {{"crawl_id", "shop.test-1"}})["confirm_token"];
    Json second = call("delete_crawl", {{"crawl_id", "shop.test-1"}, {"confirm_token", t}});
    EXPECT_EQ(second["deleted"], true);
    moved.push_back(second["moved_to"]);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(moved.back()) / "crawl.sqlite"));
    EXPECT_FALSE(std::filesystem::exists(runs_->runs() / "shop.test-1"));
  }
  EXPECT_NE(moved[0], moved[1]);
  // The folder in the trash keeps the crawl's name and adds a dash and an ending, which is what
  // keeps two deletions apart.
  EXPECT_TRUE(moved[0].starts_with((runs_->root / "trash" / "shop.test-1-").string()));
  // A crawl that is gone is refused at the first call, before a token is given.
  EXPECT_EQ(refusal("delete_crawl", {{"crawl_id", "shop.test-1"}}),
            "no crawl named shop.test-1; call list_crawls");
}

// A stand-in job: a copy of sleep named "bridge" (so it reads as an engine
// process) in a session of its own, with its job record.
struct FakeJob {
  pid_t pid = -1;
  // The child calls setsid, so its pid is also the number of its process group and a signal to
  // that group reaches only this job. The parent waits 0.1 s for the child to become "bridge" and
  // then writes the record. Entries in extra replace the true ones: {"pgid", 1} keeps the real pid
  // but names a false group.
  FakeJob(const std::filesystem::path& scratch, const std::filesystem::path& run, Json extra) {
    std::filesystem::path exe = scratch / "bin" / "bridge";
    std::filesystem::create_directories(exe.parent_path());
    // Jobs of one test share this path, so the copy must be allowed to replace an earlier one. In
    // a loop the earlier job is already killed by then, and its file is no longer being run.
    std::filesystem::copy_file("/bin/sleep", exe,
                               std::filesystem::copy_options::overwrite_existing);
    pid = ::fork();
    if (pid == 0) {
      ::setsid();
      ::execl(exe.c_str(), "bridge", "30", nullptr);
      ::_exit(127);
    }
    ::usleep(100000);
    Json record = {{"pid", pid}, {"pgid", pid}, {"started", now()}};
    for (auto it = extra.begin(); it != extra.end(); ++it) record[it.key()] = it.value();
    std::ofstream(run / "job.json") << dumps(record);
  }
  // Kills the sleep, which would otherwise run for up to 30 s, and waits for it so that no zombie
  // is left.
  ~FakeJob() {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  // Polls for up to 50 x 0.1 s = 5 s. The result is the number of the signal that ended the job,
  // -1 if it exited by itself, or 0 if it still runs. A successful wait also reaps the child, so
  // its pid is free before the next call looks for it.
  int ended_by() {
    int status = 0;
    for (int i = 0; i < 50; ++i) {
      if (::waitpid(pid, &status, WNOHANG) == pid)
        return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
      ::usleep(100000);
    }
    return 0;
  }
};

TEST_F(Control, StopSignalsOnlyALiveJobsOwnProcessGroup) {
  EXPECT_EQ(refusal("stop_crawl", {{"crawl_id", "../x"}}), "crawl_id must be one of list_crawls");
  EXPECT_EQ(refusal("stop_crawl", {{"crawl_id", "never-made"}}), "never-made is not running");
  // The pid in these records is real and only the group is wrong. In POSIX a kill of -1 reaches
  // every process the caller may signal, and group 0 is the caller's own, so using these numbers
  // as they stand would end the test run itself.
  const std::vector<std::pair<Json, const char*>> planted = {
      {{{"pgid", 1}}, "every process of the user"},
      {{{"pgid", 0}}, "this server's own group"},
      {{{"pgid", static_cast<long long>(::getpgrp())}}, "the test's own group"},
      {{{"pgid", "abc"}}, "not a number"},
      {{{"pgid", nullptr}}, "null"}};
  int n = 0;
  for (const auto& [extra, why] : planted) {
    std::string id = "planted-" + std::to_string(++n);
    std::filesystem::path run = runs_->crawl(id, "https://shop.test/", "", "");
    FakeJob job(runs_->root, run, extra);
    EXPECT_TRUE(
        refusal("stop_crawl", {{"crawl_id", id}}).starts_with("the stop did not reach the crawl: "))
        << why;
    // Signal 0 delivers nothing and only asks whether the process exists.
    EXPECT_EQ(::kill(job.pid, 0), 0) << why << ": the job was left alone";
  }
  std::filesystem::path run = runs_->crawl("live", "https://shop.test/", "", "");
  FakeJob job(runs_->root, run, Json::object());
  Json answer = call("stop_crawl", {{"crawl_id", "live"}});
  EXPECT_EQ(answer["stopping"], true);
  // SIGTERM proves that the signal came from the tool, since the destructor of FakeJob sends
  // SIGKILL.
  EXPECT_EQ(job.ended_by(), SIGTERM);
  EXPECT_EQ(refusal("stop_crawl", {{"crawl_id", "live"}}), "live is not running");
  runs_->crawl("gone", "https://shop.test/", "", "");
  // The number is above the highest pid Linux hands out, so the record names a process that can't
  // exist. Such a leftover record must block neither tool's view of the crawl as ended.
  runs_->write("gone", "job.json", R"({"pid": 999999999, "pgid": 999999999, "started": 1})");
  EXPECT_EQ(refusal("stop_crawl", {{"crawl_id", "gone"}}), "gone is not running");
  // Only the reason is checked: "(no refusal)" holds no "running" either, so a plain first answer
  // passes.
  EXPECT_EQ(refusal("delete_crawl", {{"crawl_id", "gone"}}).find("running"), std::string::npos);
}

// A running crawl's row in list_crawls names the step its job is in, as
// the job's phase record has it: the Data Sources of a connected site.
TEST_F(Control, ARunningCrawlSaysWhichStepItIsIn) {
  std::filesystem::path run = runs_->crawl("reading", "https://shop.test/", "", "");
  FakeJob job(runs_->root, run, Json::object());
  runs_->write("reading", "phase.json", R"({"step": 2, "of": 4, "text": "Data Sources", "at": 1})");
  Json row;
  // row stays null if the crawl isn't listed, and the checks below then fail.
  for (const Json& r : call("list_crawls", Json::object())) {
    if (r["crawl_id"] == "reading") row = r;
  }
  EXPECT_EQ(row["running"], true) << dumps(row);
  EXPECT_EQ(row["step"], "Data Sources") << dumps(row);
  EXPECT_EQ(row["step_of"], Json({2, 4})) << dumps(row);
}

TEST_F(Control, StartCrawlFirstCallPlansAndStartsNothing) {
  // The file asks for 9 URLs per second, which the plan lowers to 3, and a max_urls of 0, which it
  // shows as "no limit". The general exclusions and those of the property are joined, the general
  // ones first.
  settings_file(R"({"version": 1, "exclude": ["/cart"], "defaults": {"rps": 9},
                   "properties": {"shop.test": {"max_urls": 0, "exclude": ["/tmp"]}}})");
  Json first = call("start_crawl", {{"url", "  www.Shop.test/  "}});
  EXPECT_EQ(first["started"], false);
  EXPECT_EQ(first["plan"]["url"], "https://www.Shop.test/");
  EXPECT_EQ(first["plan"]["property"], "shop.test");
  EXPECT_EQ(first["plan"]["speed_urls_per_second"], 3.0) << "held to the ceiling";
  EXPECT_EQ(first["plan"]["max_urls"], "no limit");
  EXPECT_EQ(first["plan"]["exclusion_list"], Json({"/cart", "/tmp"}));
  EXPECT_EQ(first["ask"],
            "Start a crawl of https://www.Shop.test/ at 3 URLs per second, leaving out 2 excluded "
            "patterns?");
  EXPECT_EQ(first["confirm_token"].get<std::string>().size(), 8u);
  EXPECT_TRUE(std::filesystem::is_empty(runs_->runs()));
  // A scheme in capitals is refused just like another scheme, a bare name or an empty text.
  for (const char* bad : {"ftp://shop.test/", "localhost", "", "HTTPS://shop.test/"}) {
    EXPECT_EQ(refusal("start_crawl", {{"url", bad}}),
              "url is a site, for example https://example.com/")
        << bad;
  }
  settings_file(R"({"defaults": {"max_urls": "many"}})");
  EXPECT_TRUE(
      refusal("start_crawl", {{"url", "shop.test"}})
          .starts_with("the settings file has problems; fix them with set_settings first: "));
}

// A site that is being crawled is never planned for approval: its plan is
// refused with a sentence naming the crawl that runs, and so is a token
// given for it before that crawl began.
TEST_F(Control, StartCrawlRefusesASiteThatIsBeingCrawled) {
  // This token is taken while the site is idle and used only after the job has begun.
  Json first = call("start_crawl", {{"url", "shop.test"}});
  ASSERT_EQ(first["started"], false);
  std::filesystem::path run = runs_->crawl("busy", "https://shop.test/", "", "");
  FakeJob job(runs_->root, run, Json::object());
  const std::string said =
      "shop.test is being crawled now (crawl busy), and a site is crawled once at a time: wait "
      "for that crawl to end (list_crawls shows it running), or stop it with stop_crawl, then "
      "start this one";
  // The www address and the crawl's own address lead to the same property, so the running crawl is
  // found under either.
  EXPECT_EQ(refusal("start_crawl", {{"url", "https://www.shop.test/"}}), said);
  EXPECT_EQ(
      refusal("start_crawl", {{"url", "shop.test"}, {"confirm_token", first["confirm_token"]}}),
      said);
  EXPECT_EQ(call("start_crawl", {{"url", "other.test"}})["started"], false)
      << "another site is planned as before";
}

TEST_F(Control, SettingsChangesThatLoosenACrawlWaitForTheToken) {
  Json plain =
      call("set_settings", {{"changes", {{"max_urls", 500}}}, {"property", "WWW.Shop.test"}});
  EXPECT_EQ(plain["properties"]["shop.test"]["max_urls"], 500);
  // The third change mixes own_site with a speed of 10, a speed that is over the limit for a site
  // not marked as one's own. The two must therefore be judged together.
  const std::vector<Json> loosening = {{{"robots", "ignore"}},
                                       {{"own_site", true}},
                                       {{"own_site", true}, {"rps", 10}},
                                       {{"agent", "googlebot"}},
                                       {{"checks", {{"off", {"IN-002"}}}}}};
  for (const Json& change : loosening) {
    Json first = call("set_settings", {{"changes", change}, {"property", "shop.test"}});
    ASSERT_EQ(first["changed"], false) << dumps(change);
    Json now_file = call("get_settings", Json::object());
    EXPECT_EQ(now_file["properties"]["shop.test"], Json({{"max_urls", 500}}))
        << dumps(change) << ": nothing written before the yes";
    // The second call makes the change it was asked about, whatever it names.
    Json second = call("set_settings",
                       {{"changes", {{"max_urls", 1}}}, {"confirm_token", first["confirm_token"]}});
    // The second call names max_urls 1 and no property, and neither counts: the keys of the first
    // call are stored under shop.test, and max_urls is still 500.
    for (auto it = change.begin(); it != change.end(); ++it) {
      EXPECT_EQ(second["properties"]["shop.test"][it.key()], it.value());
    }
    EXPECT_EQ(second["properties"]["shop.test"]["max_urls"], 500);
    // A null removes a key. The next round needs this, as it expects the property to hold max_urls
    // and nothing else.
    Json undo = Json::object();
    for (auto it = change.begin(); it != change.end(); ++it) undo[it.key()] = nullptr;
    call("set_settings", {{"changes", undo}, {"property", "shop.test"}});
  }
  // A speed the crawl would not use is refused before anyone is asked, and
  // nothing is stored: the next crawl runs at the speed the file holds.
  EXPECT_EQ(refusal("set_settings", {{"changes", {{"rps", 5}}}, {"property", "shop.test:443"}}),
            "A speed of 5 URL/s is above the 3 URL/s a crawl of shop.test may use while it is "
            "not marked as your own site; ask for 3 URL/s or less, or set own_site true for a "
            "site you run.");
  // Without a property the default speed is meant, and the same limit of 3 holds there. rfind with
  // position 0 compares only the start of the text.
  EXPECT_EQ(refusal("set_settings", {{"changes", {{"rps", 3.5}}}}).rfind("A speed of 3.5 URL/s", 0),
            0u);
  EXPECT_EQ(call("get_settings", Json::object())["properties"]["shop.test"],
            Json({{"max_urls", 500}}));
  Json slower = call("set_settings", {{"changes", {{"rps", 1}}}});
  EXPECT_EQ(slower["defaults"]["rps"], 1) << "slowing down needs no yes";
  EXPECT_EQ(refusal("set_settings", {{"property", "intranet"}}),
            "property is a host, for example example.com");
  EXPECT_EQ(refusal("set_settings", {{"changes", {{"max_urls", "many"}}}}).find("max_urls") !=
                std::string::npos,
            true);
  // A full address with www and a path is brought down to the same property name.
  Json got = call("get_settings", {{"property", "https://www.shop.test/x"}});
  EXPECT_EQ(got["property"], "shop.test");
  EXPECT_EQ(got["applies"]["max_urls"], 500);
}

TEST_F(Control, WatchChecksItsArgumentsBeforeStartingAnything) {
  runs_->crawl("shop.test-1", "https://shop.test/", "full", "1");
  std::filesystem::path list = runs_->root / "list.txt";
  // The only address belongs to another site, so even the unchanged arguments are refused, but
  // only after the other checks have passed.
  std::ofstream(list) << "https://other.test/a\n";
  Json args = {{"site_url", "https://shop.test/"},
               {"watch_list_path", list.string()},
               {"previous_crawl_id", "shop.test-1"}};
  // Copies the good arguments and changes one, so each refusal has a single cause.
  auto with = [&](const char* key, Json v) {
    Json a = args;
    a[key] = std::move(v);
    return a;
  };
  EXPECT_EQ(refusal("watch", with("site_url", "ftp://shop.test/")),
            "url is a site, for example https://example.com/");
  EXPECT_EQ(refusal("watch", with("watch_list_path", runs_->root.string())),
            "watch_list_path must be a file of URLs, one per line");
  EXPECT_EQ(refusal("watch", with("previous_crawl_id", "../shop.test-1")),
            "crawl_id must be one of list_crawls");
  EXPECT_EQ(refusal("watch", with("rps", 0)),
            "rps must be a number of URLs per second above 0, such as 2");
  EXPECT_EQ(refusal("watch", args),
            "the watch list names no page of shop.test (1 addresses of other sites were left "
            "out): list pages of the site");
  // The one entry is the crawl made at the top; the list file lies outside the runs folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(runs_->runs()),
                          std::filesystem::directory_iterator()),
            1)
      << "no run folder was made";
}

}  // namespace
}  // namespace zelto::mcp_test
