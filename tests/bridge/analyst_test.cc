// The analyst and schedule words over the real engine host: the reports and
// Action Plan kept per property (reports' files in the documents folder the
// window may open, never the data folder's root), an audit's DataForSEO cap
// held by the engine, a schedule due while its site is crawled, and the
// notification word's refusals.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine_process.h"

namespace zelto::testing {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;

// Runs the words to their end and parses what they printed. A failed run is recorded without
// ending the test and gives a null json, whose empty() is true and size() is 0, so in the tests of
// empty lists the status expectation here is what shows a refused word.
json ok(Engine& engine, const Words& words, const std::string& input = "") {
  Answer a = engine.run(words, input);
  EXPECT_EQ(a.status, 0) << a.err;
  return a.status == 0 ? json::parse(a.out) : json();
}

// The counterpart of ok: the engine must exit with exactly 1, and the sentence it wrote to stderr
// is returned for the caller to search for a fragment.
std::string refusal(Engine& engine, const Words& words, const std::string& input = "") {
  Answer a = engine.run(words, input);
  EXPECT_EQ(a.status, 1) << a.out;
  return a.err;
}

TEST(Analyses, ReportsLiveInTheDocumentsFolderAndTheListIsPerProperty) {
  Engine engine;
  json added = ok(
      engine, {"analysis", "add", "www.Shop.example"},
      R"J({"text": "# Draft\nNumbers.", "title": "Draft Analysis of shop.example (Dec 19, 2026)", "by": "Draft (no analyst review)", "run": "r1"})J");
  json a = added["analysis"];
  fs::path docs = engine.data() / "documents" / "shop.example";
  EXPECT_EQ(fs::path(a["path"].get<std::string>()).parent_path(), docs);
  EXPECT_EQ(file_text(a["path"].get<std::string>()), "# Draft\nNumbers.");
  EXPECT_TRUE(fs::exists(engine.data() / "analyses" / "shop.example.json"));

  // A file report is copied in; the user's own file stays where it was.
  fs::path mine = engine.root() / "review.pdf";
  // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
  // before the engine process reads the file.
  std::ofstream(mine) << "%PDF-1.4\n";
  // The request gives neither title nor kind: both come from the file, so review.pdf is listed as
  // "review" of kind "pdf".
  json file = ok(engine, {"analysis", "add", "shop.example"},
                 json{{"file", mine.string()}, {"by", ""}}.dump())["analysis"];
  EXPECT_EQ(file["kind"], "pdf");
  EXPECT_EQ(file["title"], "review");
  EXPECT_EQ(fs::path(file["path"].get<std::string>()).parent_path(), docs);

  // An empty "by" is a value to store, not a field left out: it replaces "Draft (no analyst
  // review)".
  json edited = ok(engine, {"analysis", "update", "shop.example"},
                   json{{"id", a["id"]}, {"text", "# Done"}, {"by", ""}}.dump())["analysis"];
  EXPECT_EQ(edited["by"], "");
  EXPECT_EQ(file_text(edited["path"].get<std::string>()), "# Done");

  // Still two reports, as the update changed the first in place. It also stays second although it
  // was edited last: the order follows when a report was added.
  json list = ok(engine, {"analysis", "get", "shop.example"})["analyses"];
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["id"], file["id"]);  // newest first
  EXPECT_TRUE(ok(engine, {"analysis", "get", "other.example"})["analyses"].empty());

  ok(engine, {"analysis", "delete", "shop.example"}, json{{"id", file["id"]}}.dump());
  EXPECT_FALSE(fs::exists(file["path"].get<std::string>()));
  EXPECT_TRUE(fs::exists(mine));

  struct Case {
    Words words;
    std::string input, says;
  };
  // x.exe is never written, "gone" is no id that was given out, and "../etc" would lead out of the
  // folder if a host were used as a file name unchecked.
  const std::vector<Case> refusals = {
      {{"analysis", "add", "shop.example"},
       json{{"file", (engine.root() / "x.exe").string()}}.dump(),
       "is not a file that can be read"},
      {{"analysis", "update", "shop.example"},
       R"J({"id": "gone"})J",
       "is not kept for this property"},
      {{"analysis", "get", "../etc"}, "", "host"},
      {{"analysis", "delete", "shop.example"}, "{}", "needs the report's id"},
  };
  for (const Case& c : refusals) {
    EXPECT_NE(refusal(engine, c.words, c.input).find(c.says), std::string::npos) << c.words[1];
  }
}

TEST(ActionPlan, IsKeptWholeAndAnEmptyListNeedsTheUsersClearing) {
  Engine engine;
  // A property with no plan yet answers with an empty list and status 0, not with a refusal.
  EXPECT_TRUE(ok(engine, {"plan", "get", "shop.example"})["items"].empty());
  json items =
      json::array({{{"id", "p1"}, {"title", "Resolve: Missing titles"}, {"status", "todo"}},
                   {{"id", "p2"}, {"title", "Own work"}, {"status", "doing"}}});
  ok(engine, {"plan", "put", "shop.example"}, json{{"items", items}}.dump());
  EXPECT_EQ(ok(engine, {"plan", "get", "shop.example"})["items"], items);
  // An empty list is taken only together with "cleared": true. The read after this refusal shows
  // that the stored plan was left untouched.
  EXPECT_NE(refusal(engine, {"plan", "put", "shop.example"}, R"J({"items": []})J").find("cleared"),
            std::string::npos);
  EXPECT_EQ(ok(engine, {"plan", "get", "shop.example"})["items"], items);
  ok(engine, {"plan", "put", "shop.example"}, R"J({"items": [], "cleared": true})J");
  EXPECT_TRUE(ok(engine, {"plan", "get", "shop.example"})["items"].empty());
  // No temporary file is left beside the plan.
  for (const auto& e : fs::directory_iterator(engine.data() / "plans")) {
    // The lock file may stay after a write; any other name in the folder fails the test.
    std::string name = e.path().filename().string();
    EXPECT_TRUE(name == "shop.example.json" || name == "shop.example.json.lock") << name;
  }
}

TEST(AuditSpending, ARequestPastTheAuditsCapIsRefusedBeforeAnyCall) {
  Engine engine;
  fs::create_directories(engine.data() / "audit-spending");
  // The spending record is named by host and audit id, here shop.example and a1. Spent equals the
  // cap, so reaching the cap is already enough for a refusal.
  std::ofstream(engine.data() / "audit-spending" / "shop.example-a1.json")
      << R"J({"cap": 1.5, "spent": 1.5})J";
  // The request asks for a cap of 20, yet the refusal names $1.50: the cap stored for the audit
  // holds, and a later request cannot raise it. Both actions must keep to it.
  for (const char* action : {"run", "discover"}) {
    std::string err = refusal(engine, {"market", action, "shop.example"},
                              R"J({"audit": "a1", "cap": 20, "comps": ["rival.example"]})J");
    EXPECT_NE(err.find("This audit has spent its DataForSEO cap of $1.50"), std::string::npos)
        << action << ": " << err;
  }
  // The audit id becomes part of a file name, so one that holds a path is refused.
  EXPECT_NE(refusal(engine, {"market", "run", "shop.example"}, R"J({"audit": "../x", "cap": 1})J")
                .find("audit id"),
            std::string::npos);
}

TEST(ScheduleDue, ASiteBeingCrawledMakesTheRunWaitForItsNextTime) {
  Engine engine;
  // Names under .invalid never resolve, so no real site can be reached whatever the schedule
  // starts.
  json put = ok(engine, {"schedule", "put"},
                R"J({"host": "locked.invalid", "kind": "crawl", "every": "daily", "time": "06:00",
                    "url": "http://locked.invalid/", "args": ["http://locked.invalid/", "--rps=1"]})J");
  ASSERT_EQ(put["schedules"].size(), 1u);
  std::string id = put["schedules"][0]["id"];
  auto crawl = engine.start(
      {"testjob", "--lock", "--host", "locked.invalid", "--steps", "3", "--seconds", "5"});
  // start returns while the job is still running; its first step must be seen before the schedule
  // is tried, or the site might not be locked yet.
  ASSERT_TRUE(crawl->wait_prefix("STEP 1/3"));
  // --now makes the schedule due at once instead of at 06:00. Giving way to the crawl is a normal
  // outcome with status 0, told by "ran" and "error".
  json due = ok(engine, {"schedule", "due", id, "--now"});
  EXPECT_EQ(due["ran"], false);
  EXPECT_EQ(due["error"],
            "locked.invalid was being crawled when this run was due, so the schedule waits for "
            "its next time.");
  // The missed run is stored as waited and not ok, and the next time lies after it, so the
  // schedule goes on.
  json s = ok(engine, {"schedule", "get"})["schedules"][0];
  EXPECT_EQ(s["last"]["waited"], true);
  EXPECT_EQ(s["last"]["ok"], false);
  EXPECT_GT(s["next"].get<double>(), s["last"]["at"].get<double>());
  crawl->stop();
}

TEST(Schedules, TheStoreRefusesWhatItCannotRun) {
  Engine engine;
  struct Case {
    std::string input, says;
  };
  // Each input breaks one rule: 7 is not among the week intervals, 25:00 is no time of day, and
  // the args start with an option where the address belongs. The last nests 100000 arrays, which
  // must end in a sentence and not in an exhausted stack.
  const std::vector<Case> cases = {
      {R"J({"every": "daily"})J", "needs the host"},
      {R"J({"host": "a.example", "kind": "gsc", "every": "weekly"})J", "run monthly"},
      {R"J({"host": "a.example", "kind": "cwv", "every": "weeks", "n": 7})J",
       "every 2, 3, 4, 5, 6, 8 or 12 weeks"},
      {R"J({"host": "a.example", "kind": "cwv", "every": "daily", "time": "25:00"})J",
       "hours and minutes"},
      {R"J({"host": "a.example", "kind": "crawl", "every": "daily", "url": "ftp://a.example/"})J",
       "start address"},
      {R"J({"host": "a.example", "kind": "crawl", "every": "daily", "url": "https://a.example/", "args": ["--rps=1"]})J",
       "must begin with its start address"},
      {"{\"host\": ", "is not JSON"},
      {std::string(100000, '[') + std::string(100000, ']'), "nests deeper than 512 levels"},
  };
  for (const Case& c : cases) {
    EXPECT_NE(refusal(engine, {"schedule", "put"}, c.input).find(c.says), std::string::npos)
        << c.input;
  }
  const std::string weekly =
      R"J({"host": "a.example", "kind": "cwv", "every": "weekly", "day": 0, "time": "06:00"})J";
  ok(engine, {"schedule", "put"}, weekly);
  EXPECT_NE(refusal(engine, {"schedule", "put"}, weekly).find("already exists"), std::string::npos);
  // Only the time differs, 06:30 for 06:00, which is enough for a second schedule; the count of 2
  // also shows that the refused duplicate was not stored.
  ok(engine, {"schedule", "put"},
     R"J({"host": "a.example", "kind": "cwv", "every": "weekly", "day": 0, "time": "06:30"})J");
  EXPECT_EQ(ok(engine, {"schedule", "get"})["schedules"].size(), 2u);
}

TEST(Notify, AnUnknownSoundIsRefusedAndASoundAloneSendsNothing) {
  Engine engine;
  EXPECT_NE(
      refusal(engine, {"notify", "send"}, R"J({"sound": "Trumpet"})J").find("Glass, Hero, Ping"),
      std::string::npos);
  // A known sound without a message is accepted with status 0, and the answer gives "complete" for
  // Glass.
  json alone = ok(engine, {"notify", "send"}, R"J({"sound": "Glass"})J");
  EXPECT_EQ(alone["sound"], "complete");
  EXPECT_EQ(ok(engine, {"notify", "send"}, "{}")["said"], "Nothing to send.");
}

}  // namespace
}  // namespace zelto::testing
