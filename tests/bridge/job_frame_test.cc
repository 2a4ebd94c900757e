// The job frame, through the built-in test job: the first and last lines,
// the job and phase records, the run log, signals, markers, the site lock
// and refused run names.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine_process.h"

namespace zelto::testing {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;

// Insists that the result is the very last line, by cutting the final newline and taking what
// follows the newline before it. With a single line rfind gives npos, and adding 1 wraps to 0, so
// the whole text is taken. Empty output fails the expectation, and then substr(7) throws, which
// fails the test.
json result_of(const Answer& a) {
  std::string last = a.out.substr(0, a.out.size() - 1);
  last = last.substr(last.rfind('\n') + 1);
  EXPECT_EQ(last.rfind("RESULT ", 0), 0u) << a.out;
  return json::parse(last.substr(7));
}

// Counts only lines that begin with the word, so a mention inside another line does not add to it.
int count_results(const Answer& a) {
  int n = 0;
  std::istringstream in(a.out);
  std::string line;
  while (std::getline(in, line)) n += line.rfind("RESULT ", 0) == 0;
  return n;
}

// The command name in a Linux stat line stands in parentheses and may itself hold spaces or
// parentheses, so the search is for the last one. In "123 (a b) T 1" it is at 8 and the state
// letter at 10. Without a parenthesis the answer is '?'.
char process_state(pid_t pid) {
  std::string stat = file_text("/proc/" + std::to_string(pid) + "/stat");
  auto close = stat.rfind(')');
  return close == std::string::npos ? '?' : stat[close + 2];
}

TEST(JobFrame, RunsAJobFromRunLineToResult) {
  Engine engine;
  Answer a = engine.run({"testjob", "--run", "r1", "--host", "example.com", "--steps", "3",
                         "--seconds", "0.05", "--say", "Authorization: Bearer abcdefgh12345678",
                         "--say", "@Q\tqueued", "--err", "a warning with password=hunter22"});
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(a.out.substr(0, a.out.find('\n')), "@RUN r1");
  EXPECT_EQ(count_results(a), 1);
  json r = result_of(a);
  EXPECT_EQ(r["ok"], true);
  // Three steps were asked for, but the last one is the checks, so the result counts two of work.
  EXPECT_EQ(r["steps"], 2);
  EXPECT_EQ(r["checks"], "done");
  EXPECT_NE(a.out.find("STEP 1/3 Work 1\nSTEP 2/3 Work 2\nSTEP 3/3 Checks\n"), std::string::npos);
  // The job's own output is not masked: only the log is.
  EXPECT_NE(a.out.find("Bearer abcdefgh12345678"), std::string::npos);

  fs::path run = engine.runs() / "r1";
  // The job record exists only while the job runs, while the phase record stays behind with the
  // last step reached.
  EXPECT_FALSE(fs::exists(run / "job.json"));
  json phase = json::parse(file_text(run / "phase.json"));
  EXPECT_EQ(phase["step"], 3);
  EXPECT_EQ(phase["of"], 3);
  EXPECT_EQ(phase["text"], "Checks");

  std::vector<std::string> log = file_lines(run / "crawl.log");
  ASSERT_GE(log.size(), 6u);
  EXPECT_EQ(log[0].rfind("=== ", 0), 0u);
  EXPECT_NE(log[0].find(" testjob started by window \u00b7 Zelto "), std::string::npos) << log[0];
  EXPECT_EQ(log[1], "@RUN r1");
  std::string text = file_text(run / "crawl.log");
  // The newlines on both sides pin the whole log line: the header's name stays and everything
  // after it is masked, the word Bearer included.
  EXPECT_NE(text.find("\nAuthorization: [masked]\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nstderr: a warning with password=[masked]\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("@Q\t"), std::string::npos);  // progress lines stay out
  EXPECT_EQ(text.find("abcdefgh12345678"), std::string::npos);
  EXPECT_EQ(log.back().rfind("RESULT ", 0), 0u);  // no end line for a job that ended well
}

TEST(JobFrame, ShowsInRunningAndSlotsWhileItRuns) {
  Engine engine;
  engine.env()["ZELTO_STARTED_BY"] = "scheduler";
  auto job = engine.start(
      {"testjob", "--run", "live", "--host", "example.com", "--steps", "2", "--seconds", "30"});
  // The first step line shows that the job is under way, so its record can be read without a race.
  ASSERT_TRUE(job->wait_prefix("STEP 1/2"));
  json record = json::parse(file_text(engine.runs() / "live" / "job.json"));
  EXPECT_EQ(record["pid"], job->pid());
  // The group id equals the process id: the job leads a process group of its own.
  EXPECT_EQ(record["pgid"], job->pid());
  EXPECT_EQ(record["kind"], "testjob");
  EXPECT_EQ(record["host"], "example.com");
  EXPECT_TRUE(record["started"].is_number_float());

  // The job already runs with the earlier value. The commands below no longer name the scheduler,
  // so what they say of who started it must come from the job and not from their own environment.
  engine.env()["ZELTO_STARTED_BY"] = "\x01unset";
  json running = json::parse(engine.run({"running"}).out);
  ASSERT_EQ(running.size(), 1u) << running.dump();
  EXPECT_EQ(running[0]["pgid"], job->pid());
  EXPECT_EQ(running[0]["host"], "example.com");
  EXPECT_EQ(running[0]["kind"], "testjob");
  EXPECT_EQ(running[0]["scheduled"], true);
  EXPECT_EQ(running[0]["run"], "live");

  json slots = json::parse(engine.run({"slots", "get", "2"}).out);
  ASSERT_EQ(slots["running"].size(), 1u);
  EXPECT_EQ(slots["running"][0]["run"], "live");
  EXPECT_EQ(slots["running"][0]["by"], "scheduler");
  EXPECT_GE(slots["running"][0]["mem_mb"].get<int>(), 0);
  // Two slots less the one running job leaves 1.
  EXPECT_EQ(slots["free_slots"], 1);

  job->stop();
  EXPECT_EQ(engine.run({"running"}).out, "[]\n");
}

TEST(JobFrame, TermStopsTheWorkThenTheChecksRun) {
  Engine engine;
  auto job = engine.start({"testjob", "--run", "s", "--steps", "3", "--seconds", "0.5", "--say",
                           "token=abcd1234secret"});
  ASSERT_TRUE(job->wait_prefix("STEP 1/3"));
  job->signal(SIGTERM);
  Answer a = job->finish();
  // A stopped job exits with 3 even though its checks ran to the end, and the log's closing line
  // repeats that number.
  EXPECT_EQ(a.status, 3) << a.err;
  EXPECT_NE(a.out.find("@STOPPED\tWork 1\n"), std::string::npos) << a.out;
  // The stop skips the rest of the work, here step 2, and goes straight to the checks.
  EXPECT_EQ(a.out.find("STEP 2/3"), std::string::npos);
  EXPECT_NE(a.out.find("STEP 3/3 Checks"), std::string::npos);
  json r = result_of(a);
  EXPECT_EQ(r["checks"], "done");
  EXPECT_EQ(r["stopped"], "by the user");
  EXPECT_EQ(count_results(a), 1);

  fs::path run = engine.runs() / "s";
  EXPECT_FALSE(fs::exists(run / "job.json"));
  std::vector<std::string> log = file_lines(run / "crawl.log");
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0].rfind("=== ", 0), 0u);
  EXPECT_NE(file_text(run / "crawl.log").find("\ntoken=[masked]\n"), std::string::npos);
  EXPECT_EQ(log.back(), "=== stopped: 3");
}

// Stop during a child step (Lighthouse, rendering) ends the step as the
// user's stop, never as "ended with an error"; a step that fails on its
// own still says so.
TEST(JobFrame, AStopDuringAChildStepIsLoggedAsAStop) {
  Engine engine;
  auto job = engine.start(
      {"testjob", "--run", "k", "--steps", "2", "--child", "echo child running; exec sleep 60"});
  // The signal waits for the child's own output, so it arrives during the child step and not
  // before it. The exec puts sleep in the shell's place, leaving no second process behind.
  ASSERT_TRUE(job->wait_prefix("child running"));
  job->signal(SIGTERM);
  Answer a = job->finish(30s);
  EXPECT_NE(a.out.find("@SKIPPED\tChild\tstopped by the user; the checks run without what it had "
                       "left\n"),
            std::string::npos)
      << a.out;
  EXPECT_EQ(a.out.find("ended with an error"), std::string::npos) << a.out;
  EXPECT_NE(a.out.find("CHILD stopped\n"), std::string::npos) << a.out;
  EXPECT_NE(a.out.find("STEP 2/2 Checks"), std::string::npos) << a.out;

  // The render job keeps what it rendered on a stop and exits 0: that is
  // still a stop, not a step that did its work.
  auto kept = engine.start({"testjob", "--run", "z", "--steps", "2", "--child",
                            "trap 'echo kept; exit 0' TERM; echo child running; "
                            "while :; do sleep 0.05; done"});
  // The trap is set before the line is printed, so seeing the line means the trap is ready. A
  // shell runs a trap only once its foreground command returns, which the short sleeps keep to
  // about 0.05 seconds.
  ASSERT_TRUE(kept->wait_prefix("child running"));
  kept->signal(SIGTERM);
  Answer ended = kept->finish(30s);
  EXPECT_NE(ended.out.find("CHILD stopped\n"), std::string::npos) << ended.out;
  EXPECT_EQ(ended.out.find("CHILD done"), std::string::npos) << ended.out;

  // The same kind of step without any signal: an exit status other than 0 is then the child's own
  // failure.
  Answer failed = engine.run({"testjob", "--run", "f", "--steps", "1", "--child", "exit 4"});
  EXPECT_NE(failed.out.find("The child ended with an error; the checks run without it."),
            std::string::npos)
      << failed.out;
  EXPECT_NE(failed.out.find("CHILD failed\n"), std::string::npos) << failed.out;
}

TEST(JobFrame, ASecondTermEndsTheChecks) {
  Engine engine;
  auto job = engine.start({"testjob", "--run", "c", "--steps", "2", "--seconds", "30"});
  ASSERT_TRUE(job->wait_prefix("STEP 1/2"));
  job->signal(SIGTERM);
  // Signals of one kind do not queue, so two sent in a row could arrive as one. Waiting for the
  // checks also makes sure the second one lands in them.
  ASSERT_TRUE(job->wait_prefix("STEP 2/2 Checks"));
  job->signal(SIGTERM);
  // The limit is well below the 30 seconds asked for, so checks that ran their full length would
  // not finish in time.
  Answer a = job->finish(10s);
  EXPECT_EQ(a.status, 3);
  EXPECT_EQ(result_of(a)["checks"], "ended");
}

// A stop that comes while the checks run ends them at once; before, the
// first stop of a job in its checks let them run to their end.
TEST(JobFrame, ATermDuringTheChecksEndsThem) {
  Engine engine;
  // With a single step the checks are the whole job, so the first signal already falls in them.
  auto job = engine.start({"testjob", "--run", "c1", "--steps", "1", "--seconds", "600"});
  ASSERT_TRUE(job->wait_prefix("STEP 1/1 Checks"));
  job->signal(SIGTERM);
  Answer a = job->finish(60s);
  EXPECT_EQ(a.status, 3) << a.out;
  EXPECT_EQ(result_of(a)["checks"], "ended") << a.out;
}

TEST(JobFrame, Usr1EndsTheCurrentStepOnly) {
  Engine engine;
  auto job = engine.start({"testjob", "--run", "n", "--steps", "3", "--seconds", "30"});
  ASSERT_TRUE(job->wait_prefix("STEP 1/3"));
  job->signal(SIGUSR1);
  // Waiting for each step line gives every signal a different step to end.
  ASSERT_TRUE(job->wait_prefix("STEP 2/3"));
  job->signal(SIGUSR1);
  ASSERT_TRUE(job->wait_prefix("STEP 3/3"));
  job->signal(SIGUSR1);
  Answer a = job->finish(10s);
  EXPECT_EQ(a.status, 0) << a.err;
  json r = result_of(a);
  // Three signals were sent but only two are counted: the third ended the checks, which are not a
  // work step. Ending steps early is not a stop, so the exit status stays 0.
  EXPECT_EQ(r["ended_early"], 2);
  EXPECT_EQ(r["stopped"], nullptr);
  EXPECT_NE(a.out.find("Step 1 ended early."), std::string::npos);
}

TEST(JobFrame, StopAndContPauseAndResumeTheGroup) {
  Engine engine;
  // Two parts of 0.2 seconds make 0.4 in all, less than the 0.6 seconds the job is held below.
  auto job = engine.start({"testjob", "--run", "p", "--steps", "2", "--seconds", "0.2"});
  ASSERT_TRUE(job->wait_prefix("STEP 1/2"));
  job->signal(SIGSTOP);
  // Gives the kernel time to show the stop, since 'T' is the state of a stopped process.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(process_state(job->pid()), 'T');
  // Paused well past the job's whole length: it must not have moved on.
  std::this_thread::sleep_for(500ms);
  EXPECT_FALSE(job->wait_prefix("STEP 2/2", 10ms));
  job->signal(SIGCONT);
  Answer a = job->finish(10s);
  EXPECT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(result_of(a)["ok"], true);
}

TEST(JobFrame, FinishLaterAndQuitStopsSkipTheChecks) {
  for (std::string marker : {"later-", "quitting-"}) {
    Engine engine;
    auto job = engine.start({"testjob", "--run", "m", "--steps", "3", "--seconds", "30"});
    ASSERT_TRUE(job->wait_prefix("STEP 1/3"));
    // The file is empty: its name, a prefix and the job's process id, carries the message. It is
    // created and closed within this statement, so it is there before the signal that makes the
    // job look for it.
    std::ofstream(engine.data() / (marker + std::to_string(job->pid())));
    // A paused process acts on SIGTERM only once it is continued; for a job that is running, as
    // here, SIGCONT changes nothing.
    job->signal(SIGCONT);
    job->signal(SIGTERM);
    Answer a = job->finish(10s);
    EXPECT_EQ(a.status, 3) << marker;
    EXPECT_NE(a.out.find("@SKIPPED\tChecks\n"), std::string::npos) << a.out;
    EXPECT_EQ(a.out.find("STEP 3/3"), std::string::npos) << a.out;
    json r = result_of(a);
    EXPECT_EQ(r["checks"], "skipped");
    std::string stopped = r["stopped"];
    EXPECT_EQ(stopped.rfind("by the user", 0), 0u) << stopped;
    // The reason begins like that of a plain stop but has to say more, so the two can be told
    // apart.
    EXPECT_NE(stopped, "by the user");
  }
}

TEST(JobFrame, RefusesUnsafeRunNamesAndTouchesNothing) {
  // These names climb out of the runs folder, nest below it, or name no folder of their own.
  // Joining a path with an absolute one such as /abs drops the left side altogether.
  for (std::string name : {"../x", "a/b", "", "..", "/abs"}) {
    Engine engine;
    Answer a = engine.run({"testjob", "--run", name, "--seconds", "0"});
    EXPECT_EQ(a.status, 1) << name;
    // The refusal comes before the run is announced, yet a result line is still printed.
    EXPECT_EQ(a.out.find("@RUN"), std::string::npos) << name;
    EXPECT_EQ(count_results(a), 1) << name;
    EXPECT_EQ(result_of(a)["ok"], false);
    EXPECT_NE(a.err.find("run name"), std::string::npos) << a.err;
    EXPECT_TRUE(fs::is_empty(engine.runs())) << name;
    std::vector<std::string> top;
    for (const auto& e : fs::directory_iterator(engine.root())) top.push_back(e.path().filename());
    std::sort(top.begin(), top.end());
    // The exact list catches a folder made beside the runs: ../x taken from there would appear
    // here as a fourth entry, x. It is sorted because directory order is unspecified.
    EXPECT_EQ(top, (std::vector<std::string>{"data", "home", "runs"})) << name;
    EXPECT_TRUE(fs::is_empty(engine.root() / "home")) << name;
  }
}

// A kind that refuses before it does anything (another crawler's crawl)
// answers one result with its sentence, never the not-yet line.
TEST(JobFrame, AKindThatRefusesAnswersOneResultWithItsSentence) {
  Engine engine;
  Answer a = engine.run({"sfcrawl", "site-1"});
  EXPECT_EQ(a.status, 1);
  EXPECT_EQ(count_results(a), 1);
  EXPECT_EQ(result_of(a)["ok"], false);
  const std::string said = result_of(a)["error"];
  EXPECT_TRUE(said.starts_with("Zelto does not run another crawler's program")) << said;
  // The same sentence goes to both streams, as the result's error and on stderr.
  EXPECT_NE(a.err.find(said), std::string::npos) << a.err;
  EXPECT_TRUE(fs::is_empty(engine.runs()));
}

TEST(JobFrame, FailuresEndTheLogWithTheirLine) {
  Engine engine;
  Answer fail = engine.run({"testjob", "--run", "f", "--seconds", "0", "--fail"});
  EXPECT_EQ(fail.status, 1);
  EXPECT_NE(fail.err.find("The test job failed on purpose"), std::string::npos);
  EXPECT_EQ(result_of(fail)["error"], "The test job failed on purpose after its first step.");
  std::vector<std::string> log = file_lines(engine.runs() / "f" / "crawl.log");
  ASSERT_FALSE(log.empty());
  // The closing line carries the exit status: 1 for a failure, where a stop by the user leaves 3.
  EXPECT_EQ(log.back(), "=== stopped: 1");
  EXPECT_NE(file_text(engine.runs() / "f" / "crawl.log").find("stderr: The test job failed"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(engine.runs() / "f" / "job.json"));

  Answer crash = engine.run({"testjob", "--run", "x", "--seconds", "0", "--crash"});
  EXPECT_EQ(crash.status, 1);
  // Even a crash ends in a single result line, and the job record is removed as after any other
  // end.
  EXPECT_EQ(count_results(crash), 1);
  std::string text = file_text(engine.runs() / "x" / "crawl.log");
  EXPECT_NE(text.find("\n=== crashed:\n"), std::string::npos) << text;
  EXPECT_NE(text.find("the test job crashed on purpose"), std::string::npos);
  EXPECT_FALSE(fs::exists(engine.runs() / "x" / "job.json"));

  // Words that cannot be read as options give status 2, which sets a usage error apart from a job
  // that failed with 1.
  Answer usage = engine.run({"testjob", "--steps", "many"});
  EXPECT_EQ(usage.status, 2);
}

TEST(JobFrame, OneCrawlPerSite) {
  Engine engine;
  auto first = engine.start({"testjob", "--run", "a", "--host", "example.com", "--lock", "--steps",
                             "2", "--seconds", "30"});
  ASSERT_TRUE(first->wait_prefix("STEP 1/2"));
  // The host differs only in case, so it counts as the same site, and the refusal names the run
  // that holds the lock.
  Answer second =
      engine.run({"testjob", "--run", "b", "--host", "EXAMPLE.com", "--lock", "--seconds", "0"});
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.err.find("already running (run a)"), std::string::npos) << second.err;
  // The lock is held per site: another host runs while the first job is still going.
  Answer other =
      engine.run({"testjob", "--run", "c", "--host", "example.org", "--lock", "--seconds", "0"});
  EXPECT_EQ(other.status, 0) << other.err;
  first->stop();
  // Once the first job is stopped, its site can be crawled again.
  Answer after =
      engine.run({"testjob", "--run", "d", "--host", "example.com", "--lock", "--seconds", "0"});
  EXPECT_EQ(after.status, 0) << after.err;
}

TEST(JobFrame, TheRunLogRotatesAtItsCap) {
  Engine engine;
  engine.env()["ZELTO_RUNLOG_CAP"] = "400";
  Words words = {"testjob", "--run", "big", "--seconds", "0"};
  // Thirty lines of 28 or 29 bytes come to 860, more than twice the cap of 400, so the log has to
  // rotate within this one run.
  for (int i = 0; i < 30; ++i) {
    words.push_back("--say");
    words.push_back("line " + std::to_string(i) + " of the rotation test");
  }
  Answer a = engine.run(words);
  ASSERT_EQ(a.status, 0) << a.err;
  fs::path run = engine.runs() / "big";
  ASSERT_TRUE(fs::exists(run / "crawl.log.1"));
  std::vector<std::string> log = file_lines(run / "crawl.log");
  ASSERT_FALSE(log.empty());
  // The fresh log opens by naming the file that holds the earlier lines. A cap of 400 is far below
  // a megabyte, hence the 0 MB.
  EXPECT_NE(log[0].find(" the log went past 0 MB: the lines before are in crawl.log.1"),
            std::string::npos)
      << log[0];

  // A cap that is not a number refuses the job and names the variable, rather than falling back to
  // some default.
  engine.env()["ZELTO_RUNLOG_CAP"] = "lots";
  Answer bad = engine.run({"testjob", "--run", "bad", "--seconds", "0"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("ZELTO_RUNLOG_CAP"), std::string::npos);
}

}  // namespace
}  // namespace zelto::testing
