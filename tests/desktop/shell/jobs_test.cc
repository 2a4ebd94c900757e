// Jobs: ids, output lines, the held-back RESULT, the error tail, and the
// job's process group.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "fake_engine.h"
#include "shell/jobs.h"

namespace zelto::shell {
namespace {

using Json = nlohmann::json;
using namespace testing;

// Runs one shell script as the engine. start returns while the script may still be running, and
// finish blocks until job-end has been recorded and returns its payload. The table and the sink
// are shared with the job, so a test can look at either while it runs.
struct JobFixture {
  explicit JobFixture(const std::string& script) : fake(script) {}
  std::uint64_t start(const std::string& kind = "crawl", Words args = {}) {
    JobStart s = run_job(running, fake.bridge(), sink, kind, args);
    EXPECT_TRUE(s.id) << s.error;
    // A refused start fails the expectation above and yields 0, which is no job's id, as ids begin
    // at 1.
    return s.id.value_or(0);
  }
  Json finish(std::uint64_t id) {
    // The wait has to come first, because before job-end there is no payload to read.
    EXPECT_TRUE(sink->wait_end(id));
    return sink->end_of(id);
  }
  FakeEngine fake;
  std::shared_ptr<RunningJobs> running = std::make_shared<RunningJobs>();
  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
};

TEST(Jobs, IdsStartAtOneAndRefusalsTakeNone) {
  JobFixture f("exit 0");
  // A kind that is not known is refused before an id is taken, so the next start still gets 1.
  EXPECT_EQ(run_job(f.running, f.fake.bridge(), f.sink, "Crawl", {}).error, "unknown job: Crawl");
  EXPECT_EQ(f.start(), 1u);
  EXPECT_EQ(f.start("resume"), 2u);
  fs::remove(f.fake.dir() / "app" / "bridge");
  // The kind is valid here but the program is gone, so the start fails later, after id 3 was
  // taken. Once the bridge is back, the next job gets 4.
  JobStart failed = run_job(f.running, f.fake.bridge(), f.sink, "crawl", {});
  EXPECT_FALSE(failed.id);
  EXPECT_EQ(failed.error, "cannot start the engine: No such file or directory");
  f.fake.write_host("exit 0");
  EXPECT_EQ(f.start(), 4u) << "a failed start loses its id";
  for (std::uint64_t id : {1u, 2u, 4u}) f.finish(id);
}

TEST(Jobs, OutputLinesAndResult) {
  // The script prints nine lines. The two that begin with RESULT and a space are held back, which
  // leaves seven. The carriage return is dropped, the empty line is kept, and the last line counts
  // without a line break.
  JobFixture f(
      "printf 'first\\r\\nRESULT {\"n\": 1}\\n\\nSTEP 1/2 Crawl\\n@RUN r1\\nRESULT\\n"
      "RESULT\\t{}\\nRESULT  {\"n\": [2, \"two\"]}  \\nlast without break'");
  auto id = f.start();
  Json end = f.finish(id);
  EXPECT_EQ(f.sink->lines_of(id),
            (std::vector<std::string>{"first", "", "STEP 1/2 Crawl", "@RUN r1", "RESULT",
                                      "RESULT\t{}", "last without break"}));
  // The second RESULT replaces {"n": 1}, and the extra spaces around its JSON do not matter. The
  // dump is compared as text, so key order and spacing count as well.
  EXPECT_EQ(end.dump(), R"({"error":null,"id":1,"ok":true,"result":{"n":[2,"two"]}})")
      << "the last valid RESULT is kept";
}

TEST(Jobs, EndPayloadIsCompactAndOrdered) {
  // The keys go in as b, a and come out sorted as a, b. The result is kept although status 1 makes
  // the job fail, and the error is an empty string, not null.
  JobFixture f("echo 'RESULT {\"b\": 1, \"a\": 2}'; exit 1");
  auto id = f.start();
  // Without this wait the loop below could find no job-end yet and pass without checking anything.
  ASSERT_TRUE(f.sink->wait_end(id));
  for (const auto& e : f.sink->events()) {
    if (e.name == "job-end") {
      EXPECT_EQ(e.payload.dump(), R"({"error":"","id":1,"ok":false,"result":{"a":2,"b":1}})");
    }
  }
}

TEST(Jobs, ResultTable) {
  struct Case {
    std::string script;
    Json result;
    bool ok;
    // Null when the job exits with status 0, whatever it wrote to stderr; otherwise a string,
    // which may be empty.
    Json error;
    const char* why;
  } cases[] = {
      {"echo 'RESULT {\"a\": 1}'; echo 'RESULT {not json'", nullptr, true, nullptr,
       "a bad RESULT drops the earlier one"},
      {"echo warn >&2; exit 0", nullptr, true, nullptr, "status 0: error is null"},
      {"exit 1", nullptr, false, "", "no stderr: the empty error"},
      {"for i in $(seq 1 25); do echo \"err $i\" >&2; done; exit 2", nullptr, false,
       [] {
         // Of 25 lines the last 20 start at 25 - 20 + 1 = 6. The lines are joined by breaks, with
         // none before "err 6" and none after "err 25".
         std::string t;
         for (int i = 6; i <= 25; ++i)
           t += (i > 6 ? "\n" : "") + std::string("err ") + std::to_string(i);
         return t;
       }(),
       "the last 20 stderr lines"},
      {"echo 'RESULT [1]'; kill -KILL $$", Json::array({1}), false, "", "killed: not ok"},
  };
  for (const auto& c : cases) {
    JobFixture f(c.script);
    Json end = f.finish(f.start());
    EXPECT_EQ(end["result"], c.result) << c.why;
    EXPECT_EQ(end["ok"], c.ok) << c.why;
    EXPECT_EQ(end["error"], c.error) << c.why;
  }
}

TEST(Jobs, LongLinesManyLinesAndBadBytes) {
  // The first line is far longer than a pipe holds by default, so it arrives in many reads and
  // must be joined again. The byte 0xff never occurs in UTF-8, so the line holding it cannot be
  // decoded.
  JobFixture f(
      "head -c 3000000 /dev/zero | tr '\\0' x; echo; seq 1 20000;"
      " printf 'bad \\xff\\nnever\\n'");
  auto id = f.start();
  Json end = f.finish(id);
  auto lines = f.sink->lines_of(id);
  // One long line and 20000 numbers make 20001; the bad line and "never" after it are not sent.
  ASSERT_EQ(lines.size(), 20001u) << "reading stops at the line that is not UTF-8";
  EXPECT_EQ(lines[0], std::string(3000000, 'x'));
  // The long line has index 0, so the number i stands at index i. The assertion stops at the first
  // mismatch and does not report thousands.
  for (int i = 1; i <= 20000; ++i) ASSERT_EQ(lines[i], std::to_string(i));
  // Unreadable output does not fail the job: its exit status still decides.
  EXPECT_EQ(end["ok"], true);
  auto events = f.sink->events();
  EXPECT_EQ(events.back().name, "job-end") << "job-end comes last";
}

// The book a page loaded again reads: the running job's words and lines
// so far with the number of the next, every line numbered as it is sent;
// after the page was lost, the jobs that ended since, and the loss told once.
TEST(Jobs, TheBookHoldsRunningJobsAndWhatEndedSinceAPageWasLost) {
  // The script stops after two lines until the file "go" exists, so the test decides what happens
  // before and after the page is lost.
  JobFixture f(
      "echo '@RUN r1'; echo one; while [ ! -e \"$ZELTO_DATA/go\" ]; do sleep 0.02; done; "
      "echo two");
  auto id = f.start("crawl", {"https://shop.test/", "--rps=2"});
  ASSERT_TRUE(f.sink->wait_for([&](const Event& e) {
    return e.name == "job-line" && e.payload["id"] == id && e.payload["line"] == "one";
  }));
  Json held = f.running->book().held();
  EXPECT_TRUE(held["lost"].is_null());
  ASSERT_EQ(held["jobs"].size(), 1u) << held.dump();
  const Json& job = held["jobs"][0];
  EXPECT_EQ(job["id"], id);
  EXPECT_EQ(job["kind"], "crawl");
  EXPECT_EQ(job["args"], Json::array({"https://shop.test/", "--rps=2"}));
  EXPECT_EQ(job["lines"], Json::array({"@RUN r1", "one"}));
  EXPECT_EQ(job["count"], 2);
  EXPECT_TRUE(job["end"].is_null());

  // The loss is noted while the job still waits, so the job ends after it and stays in the book.
  f.running->book().page_lost("ended", wall_ms());
  // The temporary stream creates the file and closes it at the end of the statement, which lets
  // the script go on.
  std::ofstream(f.fake.data() / "go").put('\n');
  Json end = f.finish(id);
  std::vector<std::uint64_t> numbers;
  for (const Event& e : f.sink->events())
    if (e.name == "job-line" && e.payload["id"] == id) numbers.push_back(e.payload["n"]);
  // The numbers run on without a gap across the loss.
  EXPECT_EQ(numbers, (std::vector<std::uint64_t>{0, 1, 2}));

  // Read right after job-end: the book must already hold the end by then. This call also uses up
  // the loss, so the next one reports neither the loss nor the ended job.
  held = f.running->book().held();
  EXPECT_EQ(held["lost"]["reason"], "ended") << held.dump();
  ASSERT_EQ(held["jobs"].size(), 1u) << held.dump();
  EXPECT_EQ(held["jobs"][0]["lines"], Json::array({"@RUN r1", "one", "two"}));
  EXPECT_EQ(held["jobs"][0]["end"], end);
  held = f.running->book().held();
  EXPECT_TRUE(held["lost"].is_null()) << "the loss is told once";
  EXPECT_TRUE(held["jobs"].empty()) << "without a loss, only running jobs";
}

TEST(Jobs, EachJobLeadsItsOwnGroupAndLeavesRunningAtItsEnd) {
  // The shell prints the pid of its background sleep and then waits, so two processes of the group
  // are alive during the checks.
  JobFixture f("sleep 30 & echo \"child $!\"; wait");
  auto id = f.start("import");
  ASSERT_TRUE(f.sink->wait_for([](const Event& e) { return e.name == "job-line"; }));
  auto pid = f.running->pid_of(id);
  ASSERT_TRUE(pid);
  EXPECT_EQ(::getpgid(*pid), *pid);
  // Skips the six characters of "child " to reach the number.
  pid_t child = std::stoi(f.sink->lines_of(id)[0].substr(6));
  EXPECT_EQ(::getpgid(child), *pid) << "processes the engine starts share the group";
  EXPECT_EQ(f.running->count(), 1u);
  ::kill(-*pid, SIGKILL);
  // The signal went to the negative pid, which is the whole group, so the sleep ends with its
  // shell and does not run on for 30 s.
  Json end = f.finish(id);
  EXPECT_EQ(end["ok"], false);
  EXPECT_FALSE(f.running->pid_of(id)) << "gone from the table when its end arrives";
  // Counted until its end is sent (the quit flow waits for it): the count
  // drops just after the event.
  EXPECT_TRUE(eventually([&] { return f.running->count() == 0; }));
}

TEST(Jobs, ClassifyRules) {
  EXPECT_FALSE(classify("RESULT").is_result);
  EXPECT_FALSE(classify("RESULT\t{}").is_result);
  EXPECT_FALSE(classify("result {}").is_result);
  // The two fields are separate on purpose: a line can be a RESULT line and still carry no JSON.
  // Such a line is held back from the output and also drops an earlier result.
  EXPECT_TRUE(classify("RESULT ").is_result);
  EXPECT_FALSE(classify("RESULT ").result_json) << "nothing after the space is no JSON";
  // The JSON is returned as text: the outer spaces are cut off, the quotes stay.
  EXPECT_EQ(*classify("RESULT  \"x\" ").result_json, "\"x\"");
  EXPECT_FALSE(classify("RESULT {} {}").result_json) << "nothing may follow the JSON text";
}

TEST(Jobs, ChildrenGetOnlyListedVariablesAndNoOtherDescriptors) {
  JobFixture f(R"sh(
echo ready
while true; do sleep 0.05; done
)sh");
  ::setenv("AWS_SECRET_ACCESS_KEY", "not-for-the-engine", 1);
  ::setenv("LD_PRELOAD", "", 1);
  ::setenv("LC_TIME", "C", 1);
  ::setenv("ZELTO_SELFTEST_OUT", "/tmp/r.json", 1);
  // dup2 leaves close-on-exec unset on the new descriptor, so 77 would pass into the job if the
  // start did not close it.
  int leaked = ::dup2(::open("/dev/null", O_RDONLY), 77);  // no close-on-exec
  std::uint64_t id = f.start();
  // Once "ready" has arrived, the script is running, so /proc shows the job's own environment and
  // descriptors.
  ASSERT_TRUE(f.sink->wait_for([&](const Event& e) { return e.name == "job-line"; }));
  pid_t pid = f.running->pid_of(id).value_or(-1);
  // Stops the test on -1, because the later kill of -pid would then aim at process 1.
  ASSERT_GT(pid, 0);

  std::string environ_text = read_text("/proc/" + std::to_string(pid) + "/environ");
  std::vector<std::string> names;
  // Entries are separated by NUL bytes. For "A=1\0B=2\0" the loop takes 0 to 3, moves to 4, takes
  // 4 to 7 and stops at 8. A last entry without a NUL is taken up to the end of the text.
  for (std::size_t at = 0; at < environ_text.size();) {
    std::size_t end = environ_text.find('\0', at);
    std::string entry = environ_text.substr(at, end - at);
    names.push_back(entry.substr(0, entry.find('=')));
    at = end == std::string::npos ? environ_text.size() : end + 1;
  }
  for (const std::string& name : names) {
    // Each name is put back through the filter itself, so the test needs no second copy of the
    // list.
    EXPECT_TRUE(listed_environment({name + "=x"}).size() == 1) << name << " reached the job";
  }
  auto has = [&](const char* n) { return std::find(names.begin(), names.end(), n) != names.end(); };
  EXPECT_TRUE(has("PATH"));
  EXPECT_TRUE(has("LC_TIME"));
  EXPECT_TRUE(has("ZELTO_SELFTEST_OUT"));
  EXPECT_TRUE(has("ZELTO_DATA"));
  EXPECT_FALSE(has("AWS_SECRET_ACCESS_KEY"));
  EXPECT_FALSE(has("LD_PRELOAD"));

  std::vector<int> fds;
  for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
    fds.push_back(std::stoi(e.path().filename().string()));
  std::sort(fds.begin(), fds.end());
  // 0, 1 and 2, and bash's own descriptor of the script it reads (255).
  for (int fd : fds) EXPECT_TRUE(fd <= 2 || fd == 255) << "descriptor " << fd << " reached the job";
  ::close(leaked);
  ::unsetenv("AWS_SECRET_ACCESS_KEY");
  ::unsetenv("LD_PRELOAD");
  ::unsetenv("LC_TIME");
  ::unsetenv("ZELTO_SELFTEST_OUT");
  ::kill(-pid, SIGKILL);
  f.finish(id);
}

// A person behind a proxy, or with their own CA file or temporary folder,
// crawls from the window as from the terminal.
TEST(Jobs, ChildrenSeeTheNetworkAndTemporaryFolderOfTheSession) {
  JobFixture f(R"sh(
echo ready
while true; do sleep 0.05; done
)sh");
  const std::pair<const char*, const char*> kSession[] = {
      {"http_proxy", "http://127.0.0.1:3128"},  {"HTTP_PROXY", "http://127.0.0.1:3128"},
      {"https_proxy", "http://127.0.0.1:3129"}, {"HTTPS_PROXY", "http://127.0.0.1:3129"},
      {"no_proxy", "localhost,127.0.0.1"},      {"NO_PROXY", "localhost,127.0.0.1"},
      {"all_proxy", "socks5://127.0.0.1:1080"}, {"ALL_PROXY", "socks5://127.0.0.1:1080"},
      {"TMPDIR", "/var/tmp/someone"},           {"CURL_CA_BUNDLE", "/etc/office/ca.pem"},
      {"SSL_CERT_FILE", "/etc/office/ca.pem"},  {"SSL_CERT_DIR", "/etc/office/certs"},
  };
  // Set before the start, because a running process does not see later changes to its parent's
  // environment.
  for (const auto& [name, value] : kSession) ::setenv(name, value, 1);
  std::uint64_t id = f.start();
  ASSERT_TRUE(f.sink->wait_for([&](const Event& e) { return e.name == "job-line"; }));
  pid_t pid = f.running->pid_of(id).value_or(-1);
  ASSERT_GT(pid, 0);
  // The NUL in front gives the first entry the same border as the others. A search for NUL, entry,
  // NUL then matches only a whole variable, not the tail of a longer name or the start of a longer
  // value.
  std::string environ_text =
      std::string(1, '\0') + read_text("/proc/" + std::to_string(pid) + "/environ");
  for (const auto& [name, value] : kSession) {
    std::string entry = std::string(name) + "=" + value;
    EXPECT_NE(environ_text.find(std::string(1, '\0') + entry + '\0'), std::string::npos)
        << entry << " did not reach the job";
    ::unsetenv(name);
  }
  ::kill(-pid, SIGKILL);
  f.finish(id);
}

// A sanitized window walk: the engine host the window starts reports where
// the run's sanitizer options say (a log folder, no leak check), not with
// the sanitizers' defaults on a standard error nobody reads.
TEST(Jobs, ChildrenSeeTheSanitizersOptions) {
  JobFixture f(R"sh(
echo ready
while true; do sleep 0.05; done
)sh");
  const std::pair<const char*, const char*> kOptions[] = {
      {"ASAN_OPTIONS", "detect_leaks=0:log_path=/tmp/walk/asan"},
      {"UBSAN_OPTIONS", "print_stacktrace=1:log_path=/tmp/walk/ubsan"},
      {"LSAN_OPTIONS", "suppressions=/tmp/walk/lsan.supp"},
  };
  // A sanitized build runs this test under options of its own: they come
  // back once the job has been read.
  std::vector<std::pair<std::string, std::optional<std::string>>> before;
  for (const auto& [name, value] : kOptions) {
    const char* had = std::getenv(name);
    // The value is copied because setenv may invalidate the pointer getenv gave. An empty optional
    // marks a variable that was not set, so that it is removed again later and not set to an empty
    // text.
    before.emplace_back(name, had ? std::optional<std::string>(had) : std::nullopt);
    ::setenv(name, value, 1);
  }
  std::uint64_t id = f.start();
  ASSERT_TRUE(f.sink->wait_for([&](const Event& e) { return e.name == "job-line"; }));
  pid_t pid = f.running->pid_of(id).value_or(-1);
  ASSERT_GT(pid, 0);
  std::string environ_text =
      std::string(1, '\0') + read_text("/proc/" + std::to_string(pid) + "/environ");
  // The job's environment is already held in a string, so putting the old options back does not
  // change what is checked below.
  for (const auto& [name, had] : before) {
    if (had)
      ::setenv(name.c_str(), had->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
  for (const auto& [name, value] : kOptions) {
    std::string entry = std::string(name) + "=" + value;
    EXPECT_NE(environ_text.find(std::string(1, '\0') + entry + '\0'), std::string::npos)
        << entry << " did not reach the job";
  }
  ::kill(-pid, SIGKILL);
  f.finish(id);
}

}  // namespace
}  // namespace zelto::shell
