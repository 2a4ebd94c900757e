// Requests of the engine host that need no other subsystem: running, slots,
// location, migrate, follow tick and the browser check.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine_process.h"

namespace zelto::testing {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;

// Uses EXPECT, as ASSERT cannot be used in a function that returns a value. Parsing goes on after
// a bad status, and output that is not JSON throws, which also fails the test.
json answer_json(const Answer& a) {
  EXPECT_EQ(a.status, 0) << a.err;
  return json::parse(a.out);
}

// Makes the parent folders and replaces a file already there. The stream is a temporary, closed at
// the end of its statement, so an engine started next reads the whole text.
void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// "chrome" tells whether the browser that renders pages is on this
// computer, as the rendering finds it (a Chromium or Chrome on PATH).
TEST(Chrome, AnswersWhetherTheBrowserIsInstalled) {
  Engine engine;
  const fs::path with = engine.root() / "with", without = engine.root() / "without";
  // An empty script is enough to stand for the browser. A new file from a stream has no execute
  // permission, hence the chmod.
  write(with / "chromium", "#!/bin/sh\n");
  ::chmod((with / "chromium").c_str(), 0755);
  fs::create_directories(without);
  for (const auto& [folder, installed] : {std::pair{with, true}, std::pair{without, false}}) {
    // The folder becomes the whole PATH, not an addition to it, so a real browser installed on the
    // test computer cannot turn the second case true.
    engine.env()["PATH"] = folder.string();
    EXPECT_EQ(answer_json(engine.run({"chrome"})), json({{"installed", installed}})) << folder;
  }
}

TEST(Running, EmptyWithoutJobs) {
  Engine engine;
  Answer a = engine.run({"running"});
  EXPECT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(a.out, "[]\n");
}

// The input is 1 << 20, or 1,048,576, bytes of "x". It is not JSON either, yet the answer is the
// same as with no input.
TEST(Running, ReadsItsInputToTheEndBeforeAnswering) {
  Engine engine;
  // Larger than a pipe's buffer: an answer written before the input was read
  // would leave the writer blocked.
  Answer a = engine.run({"running"}, std::string(1 << 20, 'x'));
  EXPECT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(a.out, "[]\n");
}

TEST(Running, IgnoresRecordsThatDoNotDescribeALiveEngineJob) {
  Engine engine;
  // A current time, so that the first two records are passed over for their process ids and not
  // for an old start.
  double now = static_cast<double>(std::time(nullptr));
  // The test program itself is alive but is no engine process.
  write(
      engine.runs() / "not-engine" / "job.json",
      json{{"pid", ::getpid()}, {"pgid", ::getpgrp()}, {"started", now}, {"kind", "crawl"}}.dump());
  // A process id that no process holds.
  write(engine.runs() / "gone" / "job.json",
        json{{"pid", 4194300}, {"started", now}, {"kind", "crawl"}}.dump());
  // Started before the computer did.
  write(engine.runs() / "before-boot" / "job.json",
        json{{"pid", 1}, {"started", 1000.0}, {"kind", "crawl"}}.dump());
  // Not JSON, not an object, not a folder.
  write(engine.runs() / "garbage" / "job.json", "{not json");
  // This one is valid JSON of the wrong shape, and the next lies in the runs folder itself instead
  // of in a run's own folder. Neither may make the request fail: the answer is still an empty list
  // with status 0.
  write(engine.runs() / "list" / "job.json", "[1, 2]");
  write(engine.runs() / "job.json", "{}");
  Answer a = engine.run({"running"});
  EXPECT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(a.out, "[]\n");
}

TEST(Running, IgnoresARecordWhoseEngineProcessStartedAtAnotherTime) {
  Engine engine;
  auto job = engine.start({"testjob", "--run", "live", "--steps", "2", "--seconds", "30"});
  // The step line shows that the job is up before its process id is copied into the second record.
  ASSERT_TRUE(job->wait_prefix("STEP 1/2"));
  // The same live engine process, but a record claiming it started an hour
  // earlier: its id was reused, so it must not be listed (or signalled).
  write(engine.runs() / "reused" / "job.json", json{{"pid", job->pid()},
                                                    {"pgid", job->pid()},
                                                    {"started", std::time(nullptr) - 3600.0},
                                                    {"kind", "crawl"}}
                                                   .dump());
  // Both records carry the same live process id, and only the start time tells them apart. Exactly
  // one entry must come back: none would mean that the real job was dropped too.
  json list = answer_json(engine.run({"running"}));
  ASSERT_EQ(list.size(), 1u) << list.dump();
  EXPECT_EQ(list[0]["run"], "live");
  job->stop();
}

TEST(Slots, AnswersEveryFieldItsCallersRead) {
  Engine engine;
  json s = answer_json(engine.run({"slots", "get"}));
  // Checks presence first. Reading a missing key from this non-const JSON would quietly add a
  // null, so the name of the missing field would be lost in the checks below.
  for (const char* key : {"at_once", "running", "free_slots", "free_mb", "total_mb", "reserve_mb",
                          "need", "critical"}) {
    EXPECT_TRUE(s.contains(key)) << key;
  }
  EXPECT_EQ(s["at_once"], 2);
  EXPECT_EQ(s["running"], json::array());
  EXPECT_EQ(s["free_slots"], 2);
  // The amount depends on the computer running the test, so only its type is checked.
  EXPECT_TRUE(s["free_mb"].is_number_integer());
  EXPECT_TRUE(s["need"]["on"].get<int>() > s["need"]["off"].get<int>());
  EXPECT_TRUE(s["critical"].is_boolean());
}

// The room a crawl slot is weighed against is the one the window's memory
// check reads: inside a memory limit of the host's control groups (a tree
// planted in the test's folder), what the tightest limit leaves and the
// limit itself, never the computer's whole memory. Inside a 1,000 MB group
// the answer said 13,423 MB free.
TEST(Slots, WeighTheRoomOfTheHostsMemoryGroups) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> files;
    long long free_mb, total_mb;
    bool critical;
  };
  // In MB, at 1,024 kB each, this is 15,625 in total and 7,812 (7,812.5 cut down) available: the
  // figures expected where no group sets a limit.
  const std::string meminfo = "MemTotal: 16000000 kB\nMemAvailable: 8000000 kB\n";
  const std::string v2 = "0::/user.slice/app.scope\n";
  // Bytes divide by 1,048,576. In the first case 1,048,576,000 is 1,000 MB and 314,572,800 in use
  // is 300 MB, which leaves 700. The v1 case is 2,500 less 500. In the full group the limit sits
  // on user.slice while the process is in app.scope below it, so parent groups must be read too.
  // The word "max" means no limit and falls back to the meminfo figures.
  const std::vector<Case> cases = {
      {"a v2 group of 1,000 MB",
       {{"proc/meminfo", meminfo},
        {"proc/self/cgroup", v2},
        {"cgroup/user.slice/app.scope/memory.max", "1048576000\n"},
        {"cgroup/user.slice/app.scope/memory.current", "314572800\n"}},
       700,
       1000,
       false},
      {"a v1 memory controller of 2,500 MB",
       {{"proc/meminfo", meminfo},
        {"proc/self/cgroup", "4:memory:/limited\n0::/\n"},
        {"cgroup/memory/limited/memory.limit_in_bytes", "2621440000\n"},
        {"cgroup/memory/limited/memory.usage_in_bytes", "524288000\n"}},
       2000,
       2500,
       false},
      {"a full group",
       {{"proc/meminfo", meminfo},
        {"proc/self/cgroup", v2},
        {"cgroup/user.slice/memory.max", "1048576000\n"},
        {"cgroup/user.slice/memory.current", "1048576000\n"}},
       0,
       1000,
       true},
      {"a group with no limit",
       {{"proc/meminfo", meminfo},
        {"proc/self/cgroup", v2},
        {"cgroup/user.slice/app.scope/memory.max", "max\n"},
        {"cgroup/user.slice/app.scope/memory.current", "314572800\n"}},
       7812,
       15625,
       false},
  };
  Engine engine;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A tree for each case, so that no limit file of an earlier case is found by a later one.
    const fs::path tree = engine.root() / "system" / c.name;
    for (const auto& [file, text] : c.files) {
      fs::create_directories((tree / file).parent_path());
      std::ofstream(tree / file, std::ios::binary) << text;
    }
    engine.env()["ZELTO_PROC_ROOT"] = (tree / "proc").string();
    engine.env()["ZELTO_CGROUP_ROOT"] = (tree / "cgroup").string();
    json s = answer_json(engine.run({"slots", "get"}));
    EXPECT_EQ(s["free_mb"], c.free_mb);
    EXPECT_EQ(s["total_mb"], c.total_mb);
    EXPECT_EQ(s["critical"], c.critical);
    // The reserve is a tenth of the total but at least 1,024 MB: the groups of 1,000 and 2,500 MB
    // get 1,024, and the total of 15,625 MB gets 1,562.
    EXPECT_EQ(s["reserve_mb"], std::max<long long>(1024, c.total_mb / 10));
  }
}

TEST(Slots, RemembersTheCrawlsAtOnceSettingForCallersThatPassNone) {
  Engine engine;
  // A get with a number also stores it. Each call is a run of its own, so the 3 in the next answer
  // can only come from what was kept on disk.
  EXPECT_EQ(answer_json(engine.run({"slots", "get", "3"}))["at_once"], 3);
  EXPECT_EQ(answer_json(engine.run({"slots", "get"}))["at_once"], 3);
  // Numbers outside 1 to 4 are brought to the nearer end, not refused: 9 becomes 4, and 0 becomes
  // 1.
  EXPECT_EQ(answer_json(engine.run({"slots", "get", "9"}))["at_once"], 4);  // clamped
  EXPECT_EQ(answer_json(engine.run({"slots", "get", "0"}))["at_once"], 1);
}

TEST(Slots, RefusesBadWords) {
  Engine engine;
  // A word that is no number is refused, unlike a number out of range. Nothing goes to standard
  // output, so a caller cannot take part of an answer for a whole one.
  for (const Words& words :
       std::vector<Words>{{"slots"}, {"slots", "put"}, {"slots", "get", "two"}}) {
    Answer a = engine.run(words);
    EXPECT_EQ(a.status, 2) << words.back();
    EXPECT_EQ(a.out, "");
    EXPECT_NE(a.err.find("."), std::string::npos);
  }
}

TEST(Location, GetNamesTheRunsFolder) {
  Engine engine;
  json g = answer_json(engine.run({"location", "get"}));
  EXPECT_EQ(g["runs"], engine.runs().string());
  EXPECT_EQ(g["say"], "");
}

// A location.json that names no folder, or one that is not there, is told
// in the answer's warning; setting the folder afterwards keeps the damaged
// file beside the new one.
TEST(Location, GetTellsOfADamagedSettingAndSetKeepsIt) {
  // The first four texts name no folder: JSON cut short, a list, a number as the folder, and a
  // byte order mark before otherwise good JSON. The fifth is well formed but its folder is absent,
  // so the warning names that folder instead of calling the file damaged.
  struct Case {
    std::string text;
    std::string says;
  } cases[] = {
      {"{\"runs\": ", "is damaged (it names no folder)"},
      {"[\"/x\"]", "is damaged (it names no folder)"},
      {"{\"runs\": 3}", "is damaged (it names no folder)"},
      {"\xEF\xBB\xBF{\"runs\": \"/tmp\"}", "is damaged (it names no folder)"},
      {"{\"runs\": \"/no/such/zelto/folder\"}", "/no/such/zelto/folder that "},
  };
  for (const Case& c : cases) {
    // A new engine for each case, or a location.json.damaged left by one case could satisfy the
    // check of the next.
    Engine engine;
    write(engine.data() / "location.json", c.text);
    const std::string say = answer_json(engine.run({"location", "get"}))["say"];
    EXPECT_NE(say.find(c.says), std::string::npos) << c.text << ": " << say;
    // Whatever is wrong with the setting, the engine carries on with its usual runs folder and
    // says so.
    EXPECT_NE(say.find("so crawls are kept in " + engine.runs().string()), std::string::npos)
        << say;
    EXPECT_TRUE(say.ends_with(".")) << say;
    const fs::path target = engine.root() / "moved";
    ASSERT_EQ(engine.run({"location", "set", target.string()}).status, 0);
    EXPECT_EQ(json::parse(file_text(engine.data() / "location.json"))["runs"], target.string());
    // Only the first four cases leave a copy, which must match the old text byte for byte. The
    // fifth file was readable, so no copy is asked of it.
    if (c.says.starts_with("is damaged")) {
      EXPECT_EQ(file_text(engine.data() / "location.json.damaged"), c.text);
    }
    EXPECT_EQ(answer_json(engine.run({"location", "get"}))["say"], "") << c.text;
  }
}

TEST(Location, CheckTellsWhetherAFolderCanBeUsed) {
  Engine engine;
  // Neither "new" nor "place" exists yet: a folder still to be made counts as writable.
  json fresh =
      answer_json(engine.run({"location", "check", (engine.root() / "new" / "place").string()}));
  EXPECT_EQ(fresh["path"], (engine.root() / "new" / "place").string());
  EXPECT_EQ(fresh["writable"], true);
  EXPECT_EQ(fresh["kind"], "local");

  // A plain file in the folder's place is an answer with writable false, not an error: answer_json
  // still expects status 0.
  write(engine.root() / "a-file", "x");
  EXPECT_EQ(answer_json(
                engine.run({"location", "check", (engine.root() / "a-file").string()}))["writable"],
            false);

  // Nothing exists at this path, so the kind can only come from the folder name within it.
  json cloud = answer_json(
      engine.run({"location", "check", (engine.root() / "Dropbox" / "crawls").string()}));
  EXPECT_EQ(cloud["kind"], "cloud");
  EXPECT_NE(cloud["say"].get<std::string>().find("Dropbox"), std::string::npos);

  // A relative path is refused outright with status 1, where the unusable file above still got an
  // answer.
  Answer relative = engine.run({"location", "check", "crawls"});
  EXPECT_EQ(relative.status, 1);
  EXPECT_NE(relative.err.find("full path"), std::string::npos) << relative.err;
}

TEST(Location, SetCopiesEveryCrawlChecksItAndSwitches) {
  Engine engine;
  write(engine.runs() / "one" / "crawl.sqlite", std::string(300000, 'a'));
  write(engine.runs() / "one" / "tickets" / "t1.md", "ticket");
  write(engine.runs() / "two" / "ledger.json", "{}");
  write(engine.runs() / "_projects.json", "[]");
  write(engine.runs() / ".site-example.com.lock", "");
  fs::path target = engine.root() / "elsewhere";
  // The same run already lies in the target with other content, so an overwrite would show.
  write(target / "two" / "ledger.json", "{\"kept\": true}");  // already there: kept

  json s = answer_json(engine.run({"location", "set", target.string()}));
  EXPECT_EQ(s["runs"], target.string());
  // Only "one" counts: "two" was already there, and _projects.json is copied but is not a crawl.
  EXPECT_EQ(s["moved"], 1);
  EXPECT_EQ(file_text(target / "one" / "crawl.sqlite"), std::string(300000, 'a'));
  EXPECT_EQ(file_text(target / "one" / "tickets" / "t1.md"), "ticket");
  EXPECT_EQ(file_text(target / "two" / "ledger.json"), "{\"kept\": true}");
  EXPECT_TRUE(fs::exists(target / "_projects.json"));
  // The lock file is the one entry left behind on purpose of the check: the list of projects
  // beside it is copied, so a leading dot or underscore is not treated alike.
  EXPECT_FALSE(fs::exists(target / ".site-example.com.lock"));
  EXPECT_TRUE(fs::exists(engine.runs() / "one" / "crawl.sqlite"));  // the old folder stays
  json location = json::parse(file_text(engine.data() / "location.json"));
  EXPECT_EQ(location["runs"], target.string());
}

// A target under the runs folder would lie within the very tree being copied. The refusal must
// come before the switch, so no location.json may appear.
TEST(Location, SetRefusesAFolderInsideTheRunsFolder) {
  Engine engine;
  write(engine.runs() / "one" / "crawl.sqlite", "db");
  Answer a = engine.run({"location", "set", (engine.runs() / "one" / "deeper").string()});
  EXPECT_EQ(a.status, 1);
  EXPECT_NE(a.err.find("inside"), std::string::npos) << a.err;
  EXPECT_FALSE(fs::exists(engine.data() / "location.json"));
}

TEST(Location, SetRefusesWhileAJobRuns) {
  Engine engine;
  auto job = engine.start({"testjob", "--run", "busy", "--steps", "2", "--seconds", "30"});
  // The job must be under way before the move is tried, or there would be nothing to refuse it
  // for.
  ASSERT_TRUE(job->wait_prefix("STEP 1/2"));
  Answer a = engine.run({"location", "set", (engine.root() / "moved").string()});
  EXPECT_EQ(a.status, 1);
  EXPECT_NE(a.err.find("running"), std::string::npos) << a.err;
  // The refusal comes before any copying: the run's folder must not appear in the target.
  EXPECT_FALSE(fs::exists(engine.root() / "moved" / "busy"));
  job->stop();
}

TEST(Upkeep, MigrateIsIdempotentAndFollowTickWithoutSharesDoesNothing) {
  Engine engine;
  Answer first = engine.run({"migrate"});
  Answer second = engine.run({"migrate"});
  EXPECT_EQ(first.status, 0) << first.err;
  // The second pass must print the same as the first, so repeating it reports no different work.
  EXPECT_EQ(first.out, second.out);
  json tick = answer_json(engine.run({"follow", "tick"}));
  EXPECT_EQ(tick["shares"], json::array());
  EXPECT_EQ(tick["days"], 7);
  // The last word is the name of a crawl that does not exist here; the message is compared whole,
  // with its newline.
  Answer start = engine.run({"follow", "start", "run"});
  EXPECT_EQ(start.status, 1);
  EXPECT_EQ(start.err, "There is no crawl run on this computer.\n");
}

}  // namespace
}  // namespace zelto::testing

namespace zelto::testing {
namespace {

TEST(Tracker, AllowListHeaderIsMadeReadAndForgotten) {
  Engine engine;
  engine.env()["ZELTO_SECRETS_FILE"] = "1";
  Answer none = engine.run({"tracker", "status", "allowlist"}, R"({"host": "www.shop.test"})");
  ASSERT_EQ(none.status, 0) << none.err;
  json s = json::parse(none.out);
  EXPECT_EQ(s["host"], "shop.test");
  EXPECT_EQ(s["set"], false);

  Answer made = engine.run({"tracker", "connect", "allowlist"}, R"({"host": "shop.test"})");
  ASSERT_EQ(made.status, 0) << made.err;
  json m = json::parse(made.out);
  EXPECT_EQ(m["ok"], true);
  EXPECT_EQ(m["name"], "X-Zelto-Allow");
  // The input gave no value, so the engine made this one. The status request below is a separate
  // run and must read the same value back, which shows it was stored and not made anew.
  std::string value = m["value"];
  // Kept in the secret store, never in the clear in another file.
  EXPECT_EQ(
      json::parse(
          engine.run({"tracker", "status", "allowlist"}, R"({"host": "shop.test"})").out)["value"],
      value);

  json bad = json::parse(
      engine
          .run({"tracker", "connect", "allowlist"}, R"({"host": "shop.test", "name": "no spaces"})")
          .out);
  // A bad name is refused inside the JSON answer, with ok false and a sentence.
  EXPECT_EQ(bad["ok"], false);
  EXPECT_EQ(bad["error"], "a header name is letters, digits and dashes");

  json gone =
      json::parse(engine.run({"tracker", "forget", "allowlist"}, R"({"host": "shop.test"})").out);
  EXPECT_EQ(gone["set"], false);
  // Asks again in a new run, since the answer to "forget" alone would not show that the stored
  // header is gone.
  EXPECT_EQ(
      json::parse(
          engine.run({"tracker", "status", "allowlist"}, R"({"host": "shop.test"})").out)["set"],
      false);
}

TEST(Tracker, OtherServicesAndBadInputAreRefusedWithASentence) {
  Engine engine;
  Answer linear = engine.run({"tracker", "status", "linear"}, R"({"host": "shop.test"})");
  EXPECT_EQ(linear.status, 0) << linear.err;
  // Linear is a known service without a connection of its own here, so it answers with status 0,
  // unlike the unknown name below, which gets 2.
  EXPECT_EQ(json::parse(linear.out)["by_file"], true) << "Linear takes Export's file";
  Answer unknown = engine.run({"tracker", "status", "nosuch"}, R"({"host": "shop.test"})");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("\"nosuch\" is none of them."), std::string::npos) << unknown.err;
  Answer jira = engine.run({"tracker", "status", "jira"}, R"({"host": "shop.test"})");
  EXPECT_EQ(jira.status, 0) << jira.err;
  // Compared as a whole object, so an extra or missing field fails the test. The "server" request
  // after it needs no host.
  EXPECT_EQ(json::parse(jira.out), json::parse(R"({"connected": false, "sent": {}})"));
  Answer server = engine.run({"tracker", "status", "server"}, "{}");
  EXPECT_EQ(json::parse(server.out), json::parse(R"({"connected": false})"));
  // The text is valid JSON, so this refusal is about its shape: a list cannot hold the site's
  // host.
  Answer nohost = engine.run({"tracker", "status", "allowlist"}, "[1]");
  EXPECT_NE(nohost.status, 0);
  EXPECT_NE(nohost.err.find("needs a JSON object with the site's host"), std::string::npos);
}

}  // namespace
}  // namespace zelto::testing

namespace zelto::testing {
namespace {

// "dataforseo estimate SITE" prices a run of the crawl form's defaults under
// the chosen cap over the site's kept prompts; "prompts" keeps them.
TEST(DataForSeo, EstimateAnswersTheRecordUnderTheChosenCap) {
  Engine engine;
  engine.env()["ZELTO_SECRETS_FILE"] = "1";
  struct Case {
    const char* input;
    int status;
    const char* said;  // or the start of the error
  };
  // The cap does not change the estimate: $1.00 stands under a cap of $2.00 and under the default
  // of $1.00 that empty input gets. A cap given as text is refused, and so is a list, though it
  // parses as JSON.
  const Case cases[] = {
      {R"({"cap": 2})", 0,
       "up to about $1.00, rounded up to be safe; never more than your cap of $2.00"},
      {"", 0, "up to about $1.00, rounded up to be safe; never more than your cap of $1.00"},
      {R"({"cap": "x"})", 1, "The DataForSEO cost cap must be a number of US dollars"},
      {"[1]", 1, "The DataForSEO estimate's input is not JSON"},
  };
  for (const auto& k : cases) {
    Answer a = engine.run({"dataforseo", "estimate", "shop.test"}, k.input);
    ASSERT_EQ(a.status, k.status) << k.input << ": " << a.err;
    if (k.status == 0) {
      json e = json::parse(a.out)["estimate"];
      EXPECT_EQ(e["said"], k.said);
      // Five rows are the price with no prompts kept for the site; the next test compares with
      // this.
      EXPECT_EQ(e["rows"].size(), 5u);
    } else {
      // rfind with position 0 can match only at the very start, so this checks that the error
      // begins with the sentence.
      EXPECT_EQ(a.err.rfind(k.said, 0), 0u) << a.err;
    }
  }
  Answer get = engine.run({"dataforseo", "get", "shop.test"});
  ASSERT_EQ(get.status, 0) << get.err;
  // The estimates above needed no connected account, and asking for them kept no prompts.
  EXPECT_EQ(json::parse(get.out), json({{"connected", false}, {"prompts", json::array()}}));
}

TEST(DataForSeo, PromptsAreKeptPerSiteAndPriced) {
  Engine engine;
  engine.env()["ZELTO_SECRETS_FILE"] = "1";
  std::string many;
  // Each of the 23 prompts has spaces around it and a blank line after it. Both must go before
  // counting: "  prompt 0  " is kept as "prompt 0", and the warning says 23, not 46.
  for (int i = 0; i < 23; ++i) many += "  prompt " + std::to_string(i) + "  \n\n";
  Answer put = engine.run({"dataforseo", "prompts", "https://www.Shop.test/"}, many);
  ASSERT_EQ(put.status, 0) << put.err;
  json a = json::parse(put.out);
  EXPECT_EQ(a["prompts"].size(), 20u);
  EXPECT_EQ(a["prompts"][0], "prompt 0");
  EXPECT_EQ(a["warning"], "Only the first 20 of your 23 prompts are kept: a run asks at most 20.");
  EXPECT_EQ(a["estimate"]["rows"].size(), 7u) << "both AI engines are priced";
  json est = json::parse(engine.run({"dataforseo", "estimate", "shop.test"}, "").out);
  EXPECT_EQ(est["prompts"], a["prompts"]) << "the host is kept in its bare form";
  // Rows 5 and 6 are the two that prompts add to the usual five. Row 5 asks once for each kept
  // prompt, so 20 calls and not 23.
  EXPECT_EQ(est["estimate"]["rows"][5]["calls"], 20);
  EXPECT_EQ(json::parse(engine.run({"dataforseo", "get", "other.test"}).out)["prompts"].size(), 0u);
  // Input with nothing but white space is not an error: it clears the site's prompts. An empty
  // site name, on the other hand, is refused.
  json cleared = json::parse(engine.run({"dataforseo", "prompts", "shop.test"}, "\n  \n").out);
  EXPECT_TRUE(cleared["prompts"].empty());
  EXPECT_EQ(engine.run({"dataforseo", "prompts", ""}, "x").status, 1);
}

}  // namespace
}  // namespace zelto::testing
