// Tickets sent to the Jira stand-in over TLS and kept in step with a later
// crawl: issues created with their labels and the URL list attached (read
// back by Python's email parser), kept on a second send, closed by a sync
// of a crawl without the ticket, a dry run that changes nothing, a refusal
// that ends the send; the tracker command line with the connection on
// standard input.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <thread>

#include "../export/run_fixture.h"
#include "core/digest.h"
#include "core/files.h"
#include "core/text.h"
#include "demo_crawl.h"
#include "fixture_server.h"
#include "outputs/send/send.h"
#include "scratch_folder.h"

namespace zelto::send {
namespace {

using testkit::shell_quote;
using xport::test::RunFolder;
using xport::test::ticket;

const std::string kKit = std::string(ZELTO_SOURCE_DIR) + "/tests/kit";
const fs::path kEngine = ZELTO_ENGINE_DIR;

// The Jira stand-in for one test, stopped by its id at the end.
struct StandIn {
  fs::path dir;
  pid_t pid = -1;
  int port = 0;
  StandIn(const fs::path& d, const Json& config = Json::object()) : dir(d) {
    write_atomic(dir / "config.json", dumps(config));
    int out[2];
    if (pipe(out) != 0) throw Error("no pipe");
    pid = fork();
    if (pid == 0) {
      // The pipe's write end becomes the child's standard output, which is how the port chosen by
      // the child reaches the test.
      dup2(out[1], 1);
      close(out[0]);
      std::string script = kKit + "/jira_standin.py";
      execl("/usr/bin/python3", "python3", script.c_str(), dir.c_str(), "--config",
            (dir / "config.json").c_str(), nullptr);
      // Reached only if execl fails. _exit leaves without running the exit handlers or flushing
      // the stdio buffers that the child copied from the test process.
      _exit(127);
    }
    // The parent drops its copy of the write end; otherwise a child that dies before printing
    // would leave the read below waiting for ever instead of seeing the end of the pipe.
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    // The line read is the bare port number; if the child ended without printing, the line is
    // empty and the port becomes 0.
    port = std::atoi(line.c_str());
    setenv("ZELTO_CA_FILE", (dir / "ca.pem").c_str(), 1);
  }
  ~StandIn() {
    unsetenv("ZELTO_CA_FILE");
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
  Json record() const {
    return {{"site", "https://127.0.0.1:" + std::to_string(port) + "/"},
            {"email", "me@example.com"},
            {"token", "jira-token-1"},
            {"project", " seo "}};
  }
  // Read afresh from the file at each call, so a value kept from before a send doesn't change with
  // it. It is an object keyed by issue key, which makes its size the number of issues.
  Json state() const { return loads(read_file(dir / "state.json")); }
  // The log holds one JSON object a line, in the order the requests came, so a test can note the
  // count and later look only at what was added.
  std::vector<Json> requests() const {
    std::vector<Json> out;
    for (const std::string& l : splitlines(read_file(dir / "requests.jsonl")))
      out.push_back(loads(l));
    return out;
  }
};

// The folder is named after the running test, so this can be called only from inside a test body:
// outside one, current_test_info gives null.
fs::path scratch() {
  return testkit::scratch_folder("zelto-send",
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
}

// Sets the crawl's start time, by which sync decides which of two crawls is newer. The row is
// replaced if the run folder already has one.
void started(const RunFolder& r, const std::string& at) {
  sql::Db db(r.path() / "crawl.sqlite");
  db.execute("INSERT OR REPLACE INTO settings VALUES('started_at', ?)", {at});
  db.commit();
}

TEST(Jira, ConnectionRecordRules) {
  // Three closing slashes and a padded lower-case key, to show that the id and the issue links are
  // built from the tidied values and not from the input.
  Json rec = {
      {"site", "https://x.atlassian.net///"}, {"email", "e"}, {"token", "t"}, {"project", " seo "}};
  Jira j(rec);
  EXPECT_EQ(j.site, "https://x.atlassian.net");
  EXPECT_EQ(j.project, "SEO");
  EXPECT_EQ(j.id, "jira https://x.atlassian.net SEO");
  EXPECT_EQ(j.url("SEO-4"), "https://x.atlassian.net/browse/SEO-4");
  rec["site"] = "http://x.atlassian.net";
  EXPECT_THROW(Jira{rec}, Error) << "Basic credentials go over https only";
  // The site is made valid again, so the next refusal can come only from the project key. Its
  // quote marks would close a quoted key in a search and add a second project to it.
  rec["site"] = "https://x";
  rec["project"] = "SEO\" OR project = \"X";
  EXPECT_THROW(Jira{rec}, Error) << "a key is checked before it enters JQL";
  rec.erase("token");
  EXPECT_THROW(Jira{rec}, Error);
}

// A run of characters other than ASCII letters, digits and hyphens becomes one hyphen: in
// "IN-012|/blog/{n}" the "|/" and the "/{" give one each. Hyphens already in the key are kept
// beside it, so the two bytes of the capital U with umlaut give one, its own hyphen follows, and
// with the prefix's there are three in a row. Different keys can therefore share a label.
TEST(Labels, SlugsOfTicketKeys) {
  EXPECT_EQ(zelto_label("IN-012|/blog/{n}"), "zelto-IN-012-blog-n-");
  EXPECT_EQ(zelto_label("TE 001 / home page"), "zelto-TE-001-home-page");
  EXPECT_EQ(legacy_label("ON-003|home"), "svx-ON-003-home");
  EXPECT_EQ(zelto_label("\xC3\x9C-1|x"), "zelto---1-x");
  EXPECT_EQ(zelto_label(""), "zelto-");
}

// General messages come first, then the field errors as "field: text", all joined by semicolons.
// An empty body and an empty object give the same fallback. An answer that isn't JSON is quoted
// but cut: the 408 bytes here come back as 300.
TEST(Said, WordingOfErrorAnswers) {
  EXPECT_EQ(said(R"({"errorMessages": ["m1", "m2"], "errors": {"f": "e"}})"), "m1; m2; f: e");
  EXPECT_EQ(said("{}"), "no reason given");
  EXPECT_EQ(said(""), "no reason given");
  EXPECT_EQ(said("  <html>" + std::string(400, 'x')).size(), 300u);
}

TEST(Send, CreatesOnceWithLabelsAndTheUrlListThenKeeps) {
  fs::path dir = scratch();
  StandIn jira(dir);
  RunFolder r;
  r.add(ticket("IN-001|home", "Fix", "Titles are missing"), {"https://s/1", "https://s/2"});
  Jira j(jira.record());
  EXPECT_EQ(j.who(), Json({{"who", "Stand-in User"},
                           {"project", "Site fixes"},
                           {"key", "SEO"},
                           {"issue_type", "Task"}}));
  // The "sent" folder doesn't exist yet, so the send has to make it before it can save the map.
  fs::path map = dir / "sent" / "site.json";
  Json first = send(j, r.path(), map, {"IN-001|home"});
  EXPECT_EQ(first["created"], 1);
  EXPECT_EQ(first["sent"]["IN-001|home"]["issue"], "SEO-1");
  Json issue = jira.state()["SEO-1"];
  // The labels carry the check id and the severity in small letters as well as the slug of the
  // whole key; the slug is the one that a later search can match to the ticket.
  EXPECT_EQ(issue["fields"]["labels"],
            Json::array({"seo", "zelto", "IN-001", "fix", "zelto-IN-001-home"}));
  EXPECT_EQ(issue["fields"]["priority"]["name"], "High");
  EXPECT_EQ(issue["fields"]["issuetype"]["id"], "10002");
  ASSERT_EQ(issue["attachments"].size(), 1u);
  // Python's email parser reads the upload as one text/plain part.
  write_atomic(dir / "part.eml",
               "Content-Type: " + issue["attachments"][0]["content_type"].get<std::string>() +
                   "\r\n\r\n" + issue["attachments"][0]["raw"].get<std::string>());
  // The parser finds the parts by the boundary named in the Content-Type header, so the file has
  // that header, a blank line and then the raw body. repr prints line breaks as escapes, which
  // keeps the payload on one line for the comparison.
  std::string code =
      "import email,sys; m=email.message_from_bytes(open(sys.argv[1],'rb').read()); "
      "p=m.get_payload(); print(len(p), p[0].get_content_type(), p[0].get_filename(), "
      "repr(p[0].get_payload()))";
  auto parsed = testkit::run_command("/usr/bin/python3 -c " + shell_quote(code) + " " +
                                     shell_quote((dir / "part.eml").string()));
  // The bar of the ticket key becomes an underscore in the file name, and the list has one URL a
  // line with a line break after the last.
  EXPECT_EQ(parsed.output, "1 text/plain IN-001_home.urls.txt 'https://s/1\\nhttps://s/2\\n'\n");
  Json second = send(j, r.path(), map, {"IN-001|home"});
  EXPECT_EQ(second["kept"], 1);
  EXPECT_EQ(jira.state().size(), 1u) << "no second issue";
  // The map is keyed first by the connection's id and then by the ticket key, so one file can hold
  // the issues of several sites or projects.
  Json rec = load(map);
  EXPECT_EQ(rec[j.id]["issues"]["IN-001|home"]["state"], "open");
  EXPECT_FALSE(fs::exists(map.string() + ".tmp"));
}

// The page groups of one check share a label ("ON-016|/*" and "ON-016|/*/*"
// are both "zelto-ON-016-"), and the Action Plan sends a check's tickets
// together: each gets an issue of its own, where every one after the first
// used to take the first one's issue. An issue of the label that no
// ticket's record holds is still adopted.
TEST(Send, TicketsSharingALabelGetAnIssueEach) {
  fs::path dir = scratch();
  // SEO-50 is there before the send and carries the shared label, but no map entry names it. One
  // ticket has to adopt it and the other two must get new issues, hence found 1 and created 2.
  StandIn jira(dir, {{"issues", {{"SEO-50", {{"labels", {"zelto-ON-016-"}}}}}}});
  RunFolder r;
  const std::vector<std::string> keys = {"ON-016|/*", "ON-016|/*/*", "ON-016|/*/*/*"};
  for (const auto& k : keys) r.add(ticket(k, "Fix", "Title " + k), {"https://s/1"});
  // The test proves something only while these keys really collide, so that is asserted first.
  ASSERT_EQ(zelto_label(keys[0]), zelto_label(keys[2]));
  Jira j(jira.record());
  fs::path map = dir / "m.json";
  Json first = send(j, r.path(), map, keys);
  EXPECT_EQ(first["found"], 1);
  EXPECT_EQ(first["created"], 2);
  EXPECT_EQ(first["sent"][keys[0]]["issue"], "SEO-50");
  // A set drops duplicates, so a size of 3 shows that no two tickets were given the same issue.
  std::set<std::string> issues;
  for (const auto& k : keys) issues.insert(first["sent"][k]["issue"].get<std::string>());
  EXPECT_EQ(issues.size(), 3u) << dumps(first["sent"]);
  EXPECT_EQ(jira.state().size(), 3u);
  // With the map filled, the three tickets are recognised by their keys, and the shared label no
  // longer matters.
  Json again = send(j, r.path(), map, keys);
  EXPECT_EQ(again["kept"], 3);
  EXPECT_EQ(again["sent"], first["sent"]);
  EXPECT_EQ(jira.state().size(), 3u) << "no issue made twice";
}

TEST(Sync, ALaterCrawlWithoutTheTicketClosesTheIssueAndADryRunWritesNothing) {
  fs::path dir = scratch();
  StandIn jira(dir);
  RunFolder first;
  started(first, "1000");
  first.add(ticket("IN-001|home", "Fix", "Titles"), {"https://s/1"});
  Jira j(jira.record());
  fs::path map = dir / "site.json";
  // An empty key list means every ticket of the run, as the priority test below also relies on.
  send(j, first.path(), map, {});
  // This run holds no tickets at all and has the later start time, so the sync takes the first
  // crawl's ticket as solved.
  RunFolder later;
  started(later, "2000");
  std::string before = sha256_hex(read_file(map));
  // Marks where the log stood before the dry run. The loop below checks only the requests after
  // it, since the earlier send did use POST.
  std::size_t asked = jira.requests().size();
  Json plan = sync(j, later.path(), map, "latest crawl", true);
  EXPECT_EQ(plan["closed"], 1);
  EXPECT_EQ(plan["dry_run"], true);
  EXPECT_EQ(sha256_hex(read_file(map)), before) << "a dry run leaves the record as it was";
  auto reqs = jira.requests();
  for (std::size_t i = asked; i < reqs.size(); ++i) EXPECT_EQ(reqs[i]["method"], "GET") << reqs[i];
  EXPECT_EQ(jira.state()["SEO-1"]["status"], "To Do");
  // The same call without the dry-run flag has to do what the plan announced: one issue closed,
  // now in Jira and in the map as well.
  Json done = sync(j, later.path(), map, "latest crawl");
  EXPECT_EQ(done["closed"], 1);
  Json issue = jira.state()["SEO-1"];
  EXPECT_EQ(issue["status"], "Done");
  EXPECT_EQ(issue["comments"],
            Json::array({"Closed by Zelto: the latest crawl found 0 pages failing "
                         "IN-001 in the home template, the rule of this ticket. "
                         "It reopens by itself if a later full crawl finds them "
                         "again."}));
  Json rec = load(map)[j.id];
  EXPECT_EQ(rec["issues"]["IN-001|home"]["state"], "closed");
  EXPECT_EQ(rec["synced"]["started_at"], 2000.0);
  // The first crawl started earlier than the one that last updated Jira.
  Json older = sync(j, first.path(), map, "latest crawl");
  // The map holds 2000 as the start of the last synced crawl and this one began at 1000, so it is
  // turned away with a reason. It still contains the ticket, and acting on it would set newer
  // results back.
  EXPECT_EQ(older["why"], "this crawl is older than the one that last updated Jira");
}

TEST(Send, APriorityRefusalSendsWithoutItOnceNoted) {
  fs::path dir = scratch();
  StandIn jira(dir, {{"refuse_priority", true}});
  RunFolder r;
  r.add(ticket("IN-001|home", "Review", "a"), {});
  r.add(ticket("IN-002|home", "Fix", "b"), {});
  Jira j(jira.record());
  Json res = send(j, r.path(), dir / "m.json", {});
  EXPECT_EQ(res["created"], 2);
  // Two tickets were sent but the note stands once, so the refusal is reported for the project and
  // not for each issue.
  EXPECT_EQ(res["notes"],
            Json::array({"the project SEO refuses the priority field, so the issues were sent "
                         "without it"}));
  EXPECT_FALSE(jira.state()["SEO-1"]["fields"].contains("priority"));
}

// Gives the start of a shell command, to which callers add a space and their arguments. Home, data
// folder and certificate all lie under the given folder, so the caller must copy ca.pem there
// first. ZELTO_TRACKER is removed because the tracker command refuses to run when it is set.
std::string bridge(const fs::path& home) {
  return "env -u ZELTO_TRACKER HOME=" + shell_quote(home.string()) +
         " ZELTO_DATA=" + shell_quote((home / "data").string()) +
         " ZELTO_CA_FILE=" + shell_quote((home / "ca.pem").string()) + " " +
         shell_quote((kEngine / "app" / "bridge").string());
}

TEST(CommandLine, ThreeTicketsAndA401OnTheThird) {
  fs::path dir = scratch();
  // Each new ticket asks two label searches; the fifth is the third ticket's.
  StandIn jira(
      dir,
      {{"faults",
        {{{"method", "POST"}, {"path", "/rest/api/2/search/jql"}, {"nth", 5}, {"status", 401}}}}});
  fs::copy_file(dir / "ca.pem", dir / "home-ca.pem");
  fs::path home = dir / "home";
  fs::create_directories(home);
  fs::copy_file(dir / "ca.pem", home / "ca.pem");
  RunFolder r;
  for (const char* k : {"IN-001|home", "IN-002|home", "IN-003|home"})
    r.add(ticket(k, "Fix", k), {});
  fs::path map = dir / "m.json";
  std::string in = dumps(jira.record());
  // The connection record, token included, goes in as JSON on standard input, and the answer comes
  // back as a single RESULT line.
  auto check = testkit::run_command("echo " + shell_quote(in) + " | " + bridge(home) +
                                    " -m zelto_send check");
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_EQ(check.output,
            "RESULT {\"who\": \"Stand-in User\", \"project\": \"Site fixes\", \"key\": \"SEO\", "
            "\"issue_type\": \"Task\"}\n");
  // Standard error goes to a file of its own, so the output compared below is exactly the progress
  // lines and the refusal can be checked by itself.
  auto sent =
      testkit::run_command("echo " + shell_quote(in) + " | " + bridge(home) +
                           " -m zelto_send send " + shell_quote(r.path().string()) + " --map " +
                           shell_quote(map.string()) + " 2>" + shell_quote((dir / "err").string()));
  EXPECT_EQ(sent.status, 1);
  // Each finished ticket has its own tab-separated line with key, issue and outcome. The third
  // ticket fails at its search, so it has no line, and no RESULT follows.
  EXPECT_EQ(sent.output,
            "@SENT\tIN-001|home\tSEO-1\tcreated\n@SENT\tIN-002|home\tSEO-2\tcreated\n");
  EXPECT_EQ(read_file(dir / "err"), "Jira answered 401: stand-in refusal 401\n");
  // The two issues made before the refusal are already in the map, so sending again wouldn't
  // create them twice. The id is spelled with the tidied site and project.
  EXPECT_EQ(
      load(map)["jira https://127.0.0.1:" + std::to_string(jira.port) + " SEO"]["issues"].size(),
      2u);
  // Here the record is in the environment and standard input is empty. The command must stop with
  // its explanation as the very first output, which is why the error stream is merged in.
  auto leaked = testkit::run_command("env ZELTO_TRACKER=" + shell_quote(in) + " " +
                                     shell_quote((kEngine / "app" / "bridge").string()) +
                                     " -m zelto_send check </dev/null 2>&1");
  EXPECT_EQ(leaked.status, 1);
  EXPECT_TRUE(leaked.output.starts_with("ZELTO_TRACKER holds the Jira API token")) << leaked.output;
}

// jira.js's Version2Client, a Jira Cloud client of API version 2, gets
// from the stand-in what a Jira site answers: the stand-in the tracker
// module is tested against speaks the requests of a real client.
TEST(StandIn, AnswersJiraJsVersion2Client) {
  fs::path node = fs::path(ZELTO_SOURCE_DIR) / "tests/outputs/send/node";
  if (!fs::exists(node / "node_modules/jira.js")) {
    GTEST_SKIP() << "jira.js is not installed; scripts/setup installs it";
  }
  fs::path dir = scratch();
  StandIn jira(dir);
  // Node reads its extra certificate file when the process starts, so the variable is set in the
  // command itself.
  auto ran =
      testkit::run_command("cd " + shell_quote(node.string()) +
                           " && NODE_EXTRA_CA_CERTS=" + shell_quote((dir / "ca.pem").string()) +
                           " node jira_client.mjs https://127.0.0.1:" + std::to_string(jira.port) +
                           " me@example.com jira-token-1");
  ASSERT_EQ(ran.status, 0) << ran.output;
  EXPECT_EQ(loads(ran.output), Json({{"who", "Stand-in User"},
                                     {"project", "Site fixes"},
                                     {"before", 0},
                                     {"key", "SEO-1"},
                                     {"after", {"SEO-1"}},
                                     {"status", "done"},
                                     {"missing", 404}}));
  Json issue = jira.state()["SEO-1"];
  EXPECT_EQ(issue["comments"], Json::array({"Closed by Zelto."}));
  EXPECT_EQ(issue["attachments"].size(), 1u);
}

// A crawl started with --sync-jira ends with the Jira step: its tickets'
// issues sent earlier for the site are brought in step (here the site had
// none sent, which the step's line says).
TEST(CrawlJob, SyncJiraIsAStepAfterTheTickets) {
  fs::path dir = scratch();
  StandIn jira(dir);
  testkit::FixtureServer site;
  site.answer("/", testkit::Answer::html("<title>Home</title><a href='/a'>a</a>"));
  site.answer("/a", testkit::Answer::html("<title>A</title><p>a</p>"));
  fs::path home = dir / "home";
  fs::create_directories(home / "runs");
  fs::copy_file(dir / "ca.pem", home / "ca.pem");
  // The outer env adds the runs folder and then starts the env command of bridge, which passes it
  // on.
  std::string host =
      "env ZELTO_RUNS=" + shell_quote((home / "runs").string()) + " " + bridge(home) + " ";
  // The crawl command below is given no connection, so it depends on the one stored here under the
  // same home.
  auto connected = testkit::run_command("echo " + shell_quote(dumps(jira.record())) + " | " + host +
                                        "tracker connect jira");
  ASSERT_EQ(loads(connected.output)["ok"], true) << connected.output;
  auto crawl = testkit::run_command(host + "crawl " + shell_quote(site.url("/")) +
                                    " --rps=100 --max=5 --sync-jira 2>&1");
  ASSERT_EQ(crawl.status, 0) << crawl.output;
  EXPECT_NE(crawl.output.find("STEP 4/4 Updating Jira"), std::string::npos) << crawl.output;
  // Progress lines and the result share one output, so the last "RESULT " is looked up and its 7
  // characters are skipped to reach the JSON.
  Json result = loads(crawl.output.substr(crawl.output.rfind("RESULT ") + 7));
  EXPECT_EQ(result["jira"], "done");
  // With no issues sent for the site the step may ask nothing of Jira, so an empty log passes; it
  // is tested first because back() on an empty vector is undefined.
  EXPECT_TRUE(jira.requests().empty() || jira.requests().back()["path"] != "/rest/api/2/issue")
      << "a sync never creates an issue";
}

// The processes whose command line holds every one of `words`.
std::vector<int> processes_with(const std::vector<std::string>& words) {
  // Looks through the numbered folders of /proc, each of which is a process. Arguments in cmdline
  // are separated by null bytes, so a word is found only if it lies within one argument. An empty
  // word list would match every process.
  std::vector<int> out;
  for (const auto& e : fs::directory_iterator("/proc")) {
    std::string name = e.path().filename();
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    std::string cmd;
    // A process can end between the listing and this read; it is then passed over.
    if (!try_read_file(e.path() / "cmdline", cmd)) continue;
    bool all = true;
    for (const std::string& w : words) all = all && cmd.find(w) != std::string::npos;
    if (all) out.push_back(std::stoi(name));
  }
  return out;
}

TEST(HostJob, ConnectThenSendWithTheTokenInNoArgumentOrEnvironment) {
  fs::path dir = scratch();
  // Each answer waits, so the job's child can be looked at while it works.
  StandIn jira(dir, {{"delay", 0.4}});
  fs::path home = dir / "home";
  fs::create_directories(home / "runs");
  fs::copy_file(dir / "ca.pem", home / "ca.pem");
  RunFolder r;
  r.add(ticket("IN-001|home", "Fix", "Titles"), {"https://s/1"});
  std::string run = r.path().filename();
  // The command names a run by its folder name alone, so the run is copied into the runs folder
  // that ZELTO_RUNS points at.
  fs::copy(r.path(), home / "runs" / run, fs::copy_options::recursive);
  std::string host = bridge(home) + " ";
  host.insert(0, "env ZELTO_RUNS=" + shell_quote((home / "runs").string()) + " ");
  Json form = jira.record();
  auto connected = testkit::run_command("echo " + shell_quote(dumps(form)) + " | " + host +
                                        "tracker connect jira");
  ASSERT_EQ(connected.status, 0) << connected.output;
  Json c = loads(connected.output);
  EXPECT_EQ(c["ok"], true) << connected.output;
  EXPECT_EQ(c["key"], "SEO");
  // Declared before the thread that writes it, so it is still alive when the thread's destructor
  // joins on an early return.
  testkit::DemoCrawl sent;
  // Joined however the test ends: a failed assertion below waits for the job.
  std::jthread job([&] {
    sent = testkit::run_command(host + "send jira " + shell_quote(run) + " --keys 'IN-001|home'");
  });
  std::vector<int> seen;
  // Up to 20 s for the job and its child to start, as a loaded machine may take.
  for (int i = 0; i < 400 && seen.size() < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    seen = processes_with({"jira", run});
  }
  ASSERT_GE(seen.size(), 2u) << "the job and its tracker child were not both seen";
  // Both places that other programs of the same user can read are searched for the token: the
  // environment the process was started with and its arguments.
  for (int pid : seen) {
    std::string env, cmd;
    try_read_file("/proc/" + std::to_string(pid) + "/environ", env);
    try_read_file("/proc/" + std::to_string(pid) + "/cmdline", cmd);
    EXPECT_EQ(env.find("jira-token-1"), std::string::npos) << "environment of " << pid;
    EXPECT_EQ(cmd.find("jira-token-1"), std::string::npos) << "arguments of " << pid;
  }
  // The result is written by the other thread, so it may be read only after the join.
  job.join();
  EXPECT_EQ(sent.status, 0) << sent.output;
  EXPECT_NE(sent.output.find("@SENT\tIN-001|home\tSEO-1\tcreated\n"), std::string::npos)
      << sent.output;
  EXPECT_NE(sent.output.find("\"sent\": {\"IN-001|home\""), std::string::npos) << sent.output;
  // The status is asked for by site host. It lists the issues sent for that site but must not hand
  // the stored token back.
  auto status = testkit::run_command("echo '{\"host\": \"www.shop.test\"}' | " + host +
                                     "tracker status jira");
  Json st = loads(status.output);
  EXPECT_EQ(st["connected"], true);
  EXPECT_EQ(st["sent"]["IN-001|home"]["issue"], "SEO-1");
  EXPECT_FALSE(st.contains("token"));
  // The ticket has its issue by now, so the preview plans to keep SEO-1 and not to create another.
  auto preview = testkit::run_command(host + "send jira " + shell_quote(run) + " --preview");
  EXPECT_NE(preview.output.find("@PLAN\tIN-001|home\tSEO-1\tkept"), std::string::npos)
      << preview.output;
}

}  // namespace
}  // namespace zelto::send
