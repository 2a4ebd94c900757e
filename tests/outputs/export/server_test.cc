// The export server against real servers on 127.0.0.1: an sshd started
// with a configuration of its own (internal-sftp, a host key and an
// authorized key made by ssh-keygen, its log read back), and pyftpdlib
// speaking explicit FTPS with a test CA. What lands on disk is read back.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "core/files.h"
#include "demo_crawl.h"
#include "fixture_server.h"
#include "outputs/export/export.h"
#include "run_fixture.h"
#include "scratch_folder.h"

namespace zelto::xport {
namespace {

using testkit::shell_quote;

// Starts real file servers as child processes, points the export's check() and upload() at them,
// and reads the results from the server's folder and log. Each fixture makes its keys or
// certificates in a scratch folder, starts its server, waits until it can be reached and offers
// setting(), the connection as a person would enter it. The usual order is check() first, which
// logs in and makes the folder, and then upload(); over SFTP the fingerprint from check() must be
// put into the setting in between. Some tests go through the bridge program instead, with its
// data, runs and downloads kept under the scratch folder. A server stops when its Child object is
// destroyed.
const std::string kSshd = "/usr/sbin/sshd";
const std::string kKit = std::string(ZELTO_SOURCE_DIR) + "/tests/kit";

// A failing command is reported with its output, but the test goes on, so callers must expect odd
// text after a failure.
std::string sh(const std::string& cmd) {
  auto r = testkit::run_command(cmd);
  EXPECT_EQ(r.status, 0) << cmd << "\n" << r.output;
  return r.output;
}

// Binding to port 0 lets the system pick a free port, and getsockname tells which one it was. The
// socket is closed again so that the server can bind the same number.
int free_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

// A completed connect is enough to show that something listens; no data is sent.
bool accepts(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

// A child process stopped by its id when the object goes.
struct Child {
  pid_t pid = -1;
  ~Child() { stop(); }
  void stop() {
    // The guard matters: kill with -1 would signal every process the user may signal, and with 0
    // the whole process group.
    if (pid > 0) {
      kill(pid, SIGTERM);
      // Waiting collects the child and makes sure that it has ended, so a server started next can
      // take over the same port.
      waitpid(pid, nullptr, 0);
    }
    // Makes a second stop harmless, such as the destructor's after a test has stopped the server
    // itself.
    pid = -1;
  }
};

// sshd on a loopback port of its own, logging into dir/sshd.log.
struct Sshd {
  fs::path dir;
  // Chosen once for each object, so a stopped and restarted server comes back on the same port and
  // the settings made from it stay valid.
  int port = free_port();
  Child child;
  explicit Sshd(const fs::path& d) : dir(d) {}
  void start() {
    // Only the key in authorized_keys can log in, as passwords and PAM are off. StrictModes is off
    // because sshd would otherwise judge the owner and modes of the scratch folders above that
    // file. DEBUG1 makes sshd log the login steps, the "userauth" lines that the changed-key test
    // searches for.
    std::string config = "Port " + std::to_string(port) + "\nListenAddress 127.0.0.1\nHostKey " +
                         (dir / "host_key").string() + "\nPidFile " + (dir / "sshd.pid").string() +
                         "\nAuthorizedKeysFile " + (dir / "authorized_keys").string() +
                         "\nStrictModes no\nUsePAM no\nPasswordAuthentication no\n"
                         "KbdInteractiveAuthentication no\nPubkeyAuthentication yes\n"
                         "PermitRootLogin yes\nSubsystem sftp internal-sftp\nLogLevel DEBUG1\n";
    write_atomic(dir / "sshd_config", config);
    child.pid = fork();
    if (child.pid == 0) {
      // sshd insists on being started by its absolute path. -D keeps it in the foreground, so the
      // forked pid stays the server's; as a daemon it would move to another process and stop()
      // would miss it.
      execl(kSshd.c_str(), kSshd.c_str(), "-D", "-f", (dir / "sshd_config").c_str(), "-E",
            (dir / "sshd.log").c_str(), nullptr);
      // Reached only when execl fails. _exit leaves at once, without running the test program's
      // own exit handlers in the copy.
      _exit(127);
    }
    // Up to 100 tries with 50 ms between them, about five seconds. A server that never comes up is
    // not reported here; the test's first connection fails instead.
    for (int i = 0; i < 100 && !accepts(port); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  std::string log() const {
    std::string t;
    try_read_file(dir / "sshd.log", t);
    return t;
  }
};

// An sshd that does not run as root can only log in the account it runs under, so the tests use
// the current user's own name.
std::string user_name() {
  passwd* p = getpwuid(getuid());
  return p ? p->pw_name : "root";
}

class SftpServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP in SetUp leaves the function and keeps the test body from running, so no test
    // meets an empty sshd pointer.
    if (!fs::exists(kSshd)) GTEST_SKIP() << kSshd << " is not installed; scripts/setup installs it";
    if (!fs::is_directory("/run/sshd"))
      GTEST_SKIP() << "/run/sshd is missing; scripts/setup makes it";
    dir = testkit::scratch_folder("zelto-sftp",
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    sh("ssh-keygen -q -t ed25519 -N '' -f " + shell_quote((dir / "host_key").string()));
    // The host key has no pass phrase because sshd must load it unattended. The client key has
    // one, and setting() hands it over in the password field.
    sh("ssh-keygen -q -t ed25519 -N 'a pass phrase' -f " + shell_quote((dir / "client").string()));
    fs::copy_file(dir / "client.pub", dir / "authorized_keys");
    // Only "files" is made here. The folders a/b under it are left out so that check() has to make
    // them.
    fs::create_directories(dir / "files");
    sshd = std::make_unique<Sshd>(dir);
    sshd->start();
  }
  // The port is given as text here, while the password and FTPS fixtures give it as a number, so
  // both forms are read. No fingerprint is included: a test that uploads must add it.
  Json setting() const {
    return {{"protocol", "sftp"},
            {"host", "127.0.0.1"},
            {"port", std::to_string(sshd->port)},
            {"user", user_name()},
            {"password", "a pass phrase"},
            {"key", (dir / "client").string()},
            {"folder", (dir / "files" / "a" / "b").string()}};
  }
  fs::path dir;
  std::unique_ptr<Sshd> sshd;
};

TEST_F(SftpServer, CheckPinsTheKeyThatSshKeygenShowsAndMakesTheFolder) {
  Json got = check(setting());
  std::string shown =
      sh("ssh-keygen -l -E sha256 -f " + shell_quote((dir / "host_key.pub").string()));
  // "256 SHA256:... comment (ED25519)"
  std::string want = shown.substr(shown.find(' ') + 1);
  want = want.substr(0, want.find(' '));
  // The answer must hold the fingerprint and nothing else.
  EXPECT_EQ(got, Json({{"fingerprint", want}}));
  // The prefix "SHA256:" has 7 characters, and a digest of 32 bytes takes 43 in base64 without
  // padding, which makes 50.
  EXPECT_EQ(want.size(), 50u);
  EXPECT_TRUE(fs::is_directory(dir / "files" / "a" / "b"));
}

TEST_F(SftpServer, UploadLandsInTheExportFolderAndTakesOverTheOldOne) {
  Json s = setting();
  // The fingerprint found by check() becomes the pin that upload() compares with the server's key.
  s["fingerprint"] = check(s)["fingerprint"];
  // The folder with the old name can be set up on disk directly, since the server runs on this
  // machine and serves the real file system.
  fs::create_directories(dir / "files" / "a" / "b" / "SEO Varnel exports");
  write_atomic(dir / "files" / "a" / "b" / "SEO Varnel exports" / "kept.csv", "old");
  write_atomic(dir / "local.csv", "h\r\n1\r\n");
  Json files = Json::array({{{"name", "shop - URLs.csv"}, {"path", (dir / "local.csv").string()}}});
  Json sent = upload(files, s);
  fs::path folder = dir / "files" / "a" / "b" / "Zelto exports";
  EXPECT_EQ(read_file(folder / "shop - URLs.csv"), "h\r\n1\r\n");
  EXPECT_EQ(read_file(folder / "kept.csv"), "old") << "the old folder became the export folder";
  EXPECT_FALSE(fs::exists(dir / "files" / "a" / "b" / "SEO Varnel exports"));
  // The leading slash is taken off because the expected address below already has one after the
  // host.
  std::string shown = (dir / "files" / "a" / "b").string().substr(1);
  EXPECT_EQ(sent[0]["remote"], "sftp://127.0.0.1/" + shown + "/Zelto exports/shop - URLs.csv");
  // A second upload replaces the file in place.
  write_atomic(dir / "local.csv", "new");
  upload(files, s);
  EXPECT_EQ(read_file(folder / "shop - URLs.csv"), "new");
}

TEST_F(SftpServer, ChangedHostKeyStopsBeforeAnyLogin) {
  Json s = setting();
  std::string pinned = check(s)["fingerprint"];
  s["fingerprint"] = pinned;
  // sshd reads its host key when it starts, so it has to be stopped and started again around the
  // swap.
  sshd->child.stop();
  // The old files go first, because ssh-keygen asks before it overwrites a key and would wait for
  // an answer.
  fs::remove(dir / "host_key");
  fs::remove(dir / "host_key.pub");
  // The log of the first server holds the successful login made by check(). Without removing it,
  // the search for "userauth" below would find that login.
  fs::remove(dir / "sshd.log");
  sh("ssh-keygen -q -t ed25519 -N '' -f " + shell_quote((dir / "host_key").string()));
  sshd->start();
  try {
    // An empty list is enough, since the key has to be refused before any file matters.
    upload(Json::array(), s);
    FAIL() << "a changed key must stop the upload";
  } catch (const StopError& e) {
    std::string said = e.what();
    EXPECT_TRUE(said.starts_with("the server's key changed (SHA256:")) << said;
    EXPECT_TRUE(said.ends_with(", it was " + pinned +
                               "); if its administrator changed it, test the server in Settings, "
                               "Connections and trust the new key there"))
        << said;
  }
  // sshd writes its log from its own process, so late lines get a moment to arrive before their
  // absence is taken as proof.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::string log = sshd->log();
  EXPECT_NE(log.find("Connection from 127.0.0.1"), std::string::npos) << log;
  EXPECT_EQ(log.find("userauth"), std::string::npos) << "no login reached sshd:\n" << log;
}

// The engine host's words: the server set up (tested, its key pinned, kept
// in the secret store), its view without the pass phrase, and an export
// delivered to it.
TEST_F(SftpServer, TheHostKeepsTheServerAndDeliversAnExport) {
  fs::path home = dir / "home";
  fs::create_directories(home / "runs");
  xport::test::RunFolder r;
  r.add(xport::test::ticket("IN-001|home", "Fix", "Titles"), {"https://s/1"});
  std::string run = r.path().filename();
  // The bridge finds a run by its name under ZELTO_RUNS, so the fixture's folder is copied there
  // under the same name.
  fs::copy(r.path(), home / "runs" / run, fs::copy_options::recursive);
  std::string host = "env HOME=" + shell_quote(home.string()) +
                     " ZELTO_DATA=" + shell_quote((home / "data").string()) +
                     " ZELTO_RUNS=" + shell_quote((home / "runs").string()) +
                     " ZELTO_DOWNLOADS=" + shell_quote((home / "dl").string()) + " " +
                     shell_quote((fs::path(ZELTO_ENGINE_DIR) / "app" / "bridge").string()) + " ";
  // The setting goes in as JSON on standard input, the way the bridge command reads it.
  auto set = testkit::run_command("echo " + shell_quote(dumps(setting())) + " | " + host +
                                  "tracker connect server");
  Json made = loads(set.output);
  EXPECT_EQ(made["ok"], true) << set.output;
  EXPECT_TRUE(made["fingerprint"].get<std::string>().starts_with("SHA256:"));
  EXPECT_EQ(set.output.find("a pass phrase"), std::string::npos)
      << "no answer holds the pass phrase";
  // The key is said when it is first trusted, and stays in the server's
  // details; a test of the same server and key says nothing new.
  EXPECT_EQ(made["trusted"], "first") << set.output;
  Json list = loads(testkit::run_command(host + "export --list").output);
  EXPECT_EQ(list["server"]["connected"], true);
  EXPECT_EQ(list["server"]["protocol"], "sftp");
  EXPECT_EQ(list["server"]["fingerprint"], made["fingerprint"]);
  // The same server once more, now with a pin already stored. The answer repeats the fingerprint
  // but has no "trusted", because nothing new was accepted.
  Json again = loads(testkit::run_command("echo " + shell_quote(dumps(setting())) + " | " + host +
                                          "tracker connect server")
                         .output);
  EXPECT_EQ(again["fingerprint"], made["fingerprint"]);
  EXPECT_FALSE(again.contains("trusted")) << dumps(again);
  EXPECT_EQ(list["dests"].size(), 16u);
  auto sent = testkit::run_command(host + "export " + shell_quote(run) + " asana --to=server");
  ASSERT_EQ(sent.status, 0) << sent.output;
  Json res = loads(sent.output);
  EXPECT_EQ(res["to"], "server");
  std::string name = res["files"][0]["name"];
  // The file must be in both places: on the server under the export folder, and in the local
  // downloads.
  EXPECT_TRUE(fs::exists(dir / "files" / "a" / "b" / "Zelto exports" / name)) << name;
  EXPECT_TRUE(fs::exists(home / "dl" / name)) << "the local copy stays";
  EXPECT_TRUE(res["files"][0]["remote"].get<std::string>().starts_with("sftp://127.0.0.1/"));
  // The All flags workbook goes the same way.
  auto book = testkit::run_command("echo '{\"to\": \"server\"}' | " + host + "xlsx make " +
                                   shell_quote(run));
  ASSERT_EQ(book.status, 0) << book.output;
  Json wb = loads(book.output);
  EXPECT_EQ(wb["to"], "server");
  ASSERT_EQ(wb["sent"].size(), 1u) << book.output;
  std::string sent_name = fs::path(wb["file"].get<std::string>()).filename();
  EXPECT_TRUE(fs::exists(dir / "files" / "a" / "b" / "Zelto exports" / sent_name)) << sent_name;
}

// Testing a server again is made with its pinned key: a server that now
// shows another fails the test with both keys and keeps the old pin, until
// the person trusts the key they were shown.
TEST_F(SftpServer, ATestOfAServerWhoseKeyChangedTrustsItOnlyWhenAsked) {
  fs::path home = dir / "home";
  fs::create_directories(home / "runs");
  std::string host = "env HOME=" + shell_quote(home.string()) +
                     " ZELTO_DATA=" + shell_quote((home / "data").string()) +
                     " ZELTO_RUNS=" + shell_quote((home / "runs").string()) + " " +
                     shell_quote((fs::path(ZELTO_ENGINE_DIR) / "app" / "bridge").string()) + " ";
  // Runs the whole command each time, so what one call knows about an earlier one can only come
  // from the stored data.
  auto connect = [&](const Json& input) {
    return loads(testkit::run_command("echo " + shell_quote(dumps(input)) + " | " + host +
                                      "tracker connect server")
                     .output);
  };
  // Reads the pin through a different command than the one that sets it, so the stored value is
  // checked and not just the answer.
  auto kept_key = [&] {
    return loads(testkit::run_command(host + "export --list").output)["server"]["fingerprint"];
  };
  Json first = connect(setting());
  ASSERT_EQ(first["ok"], true) << dumps(first);
  const std::string old_key = first["fingerprint"];
  sshd->child.stop();
  fs::remove(dir / "host_key");
  fs::remove(dir / "host_key.pub");
  sh("ssh-keygen -q -t ed25519 -N '' -f " + shell_quote((dir / "host_key").string()));
  sshd->start();
  std::string shown =
      sh("ssh-keygen -l -E sha256 -f " + shell_quote((dir / "host_key.pub").string()));
  // Takes the 50 characters after the key length: "SHA256:" and 43 characters of digest.
  const std::string new_key = shown.substr(shown.find(' ') + 1, 50);
  // Stops here if the keys were equal, since none of the later checks would mean anything.
  ASSERT_NE(new_key, old_key);

  // The setting carries no fingerprint, so the pin that refuses the new key comes from the stored
  // server.
  Json refused = connect(setting());
  EXPECT_EQ(refused["ok"], false) << dumps(refused);
  EXPECT_EQ(refused["error"],
            "The key of 127.0.0.1 changed: it shows " + new_key + ", where Zelto trusts " +
                old_key +
                ". Nothing was sent and the server was not saved. If the server's administrator "
                "changed its key, choose Trust the New Key; if not, someone may stand between "
                "this computer and the server.");
  EXPECT_EQ(refused["fingerprint"], new_key);
  EXPECT_EQ(refused["pinned"], old_key);
  EXPECT_EQ(kept_key(), old_key) << "the old pin stays";

  // Trusting a key the server does not show is no trust in what it shows.
  Json other = setting();
  // The trusted key must equal the key the server shows now. Naming the old one matches the stored
  // pin but not the server, so the test is still refused.
  other["trust"] = old_key;
  EXPECT_EQ(connect(other)["ok"], false);
  EXPECT_EQ(kept_key(), old_key);

  Json trust = setting();
  trust["trust"] = new_key;
  Json trusted = connect(trust);
  EXPECT_EQ(trusted["ok"], true) << dumps(trusted);
  // "changed" tells this apart from the "first" given for a server that had no pin before.
  EXPECT_EQ(trusted["trusted"], "changed");
  EXPECT_EQ(trusted["fingerprint"], new_key);
  EXPECT_EQ(kept_key(), new_key);
  Json again = connect(setting());
  EXPECT_EQ(again["ok"], true) << dumps(again);
  EXPECT_FALSE(again.contains("trusted")) << dumps(again);
}

TEST_F(SftpServer, KeyProblemsAndAMissingPinAreSentences) {
  Json s = setting();
  s["password"] = "wrong";
  // The inner catch compares the sentence and throws the error on, so EXPECT_THROW also fails when
  // check() does not stop at all.
  EXPECT_THROW(
      {
        try {
          check(s);
        } catch (const StopError& e) {
          EXPECT_STREQ(e.what(), "the key file could not be read");
          throw;
        }
      },
      StopError);
  // Now the key file itself is missing, which gives a sentence that names the host and the kind of
  // error. The wrong pass phrase no longer matters, as there is nothing to open with it.
  s["key"] = (dir / "nowhere").string();
  try {
    check(s);
    FAIL();
  } catch (const StopError& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("127.0.0.1 did not accept: FileNotFoundError: "))
        << e.what();
  }
  // setting() has no fingerprint, and upload() must not accept whatever key the server shows.
  EXPECT_THROW(upload(Json::array(), setting()), StopError) << "no pin, no upload";
  Json refused = setting();
  // An empty user counts as a missing one.
  refused["user"] = "";
  try {
    check(refused);
    FAIL();
  } catch (const StopError& e) {
    EXPECT_STREQ(e.what(), "protocol, address and user are needed");
  }
}

// A stand-in started with its folder, a root and a login; it prints its port
// on its first line. Stopped with the fixture.
int start_standin(Child& child, const std::string& script, const std::vector<std::string>& args) {
  // The pipe carries the child's standard output to the test. A return of 0 means that no port was
  // read, whether the pipe failed, the script did not run or its first line was no number.
  int out[2];
  if (pipe(out) != 0) return 0;
  child.pid = fork();
  if (child.pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    // execv wants pointers to non-const characters but does not change them. They point into
    // strings that live until the call, and the list must end with a null pointer.
    std::vector<char*> argv = {const_cast<char*>("python3"), const_cast<char*>(script.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv("/usr/bin/python3", argv.data());
    _exit(127);
  }
  // The parent's copy of the writing end has to be closed. While it is open, a script that dies
  // without printing would leave the read below waiting forever instead of ending it.
  close(out[1]);
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  // The first line has been read, one byte at a time so as not to run past it, and the pipe is not
  // needed after that.
  close(out[0]);
  return std::atoi(line.c_str());
}

// An SFTP server on asyncssh that takes a password: sshd checks passwords
// against the system's accounts only, and a test cannot give one a password.
class SftpPassword : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testkit::run_command("/usr/bin/python3 -c 'import asyncssh' 2>/dev/null").status != 0) {
      GTEST_SKIP() << "python3-asyncssh is not installed; scripts/setup installs it";
    }
    dir = testkit::scratch_folder("zelto-sftp-password",
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir / "root");
    // The script gets the folder for its own files, the folder it serves, the user and the
    // password. The tests read host_key.pub and auth.log from the first of these.
    port = start_standin(child, kKit + "/sftp_password_standin.py",
                         {dir.string(), (dir / "root").string(), "exporter", "sftp pass"});
    ASSERT_GT(port, 0) << "the SFTP stand-in did not start";
  }
  // There is no key field, so the password is the only way to log in. The folder is relative and
  // is found under the served root.
  Json setting(const std::string& password) const {
    return {{"protocol", "sftp"}, {"host", "127.0.0.1"},  {"port", port},
            {"user", "exporter"}, {"password", password}, {"folder", "a/b"}};
  }
  fs::path dir;
  Child child;
  int port = 0;
};

TEST_F(SftpPassword, APasswordLogsInAndAWrongOneIsASentence) {
  struct Case {
    std::string password;
    bool accepted;
  };
  // The empty password is a case of its own: it must reach the server and be refused like a wrong
  // one.
  const Case cases[] = {{"sftp pass", true}, {"wrong", false}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("password \"" + c.password + "\"");
    if (!c.accepted) {
      try {
        check(setting(c.password));
        // ADD_FAILURE lets the loop go on to the other cases, where FAIL would leave the test.
        ADD_FAILURE() << "a wrong password is refused";
      } catch (const StopError& e) {
        EXPECT_TRUE(
            std::string(e.what()).starts_with("127.0.0.1 did not accept: AuthenticationException"))
            << e.what();
        // An empty string is found in any text, at position 0, so this check would always fail for
        // the empty password.
        if (!c.password.empty()) {
          EXPECT_EQ(std::string(e.what()).find(c.password), std::string::npos)
              << "the sentence holds no password";
        }
      }
      continue;
    }
    Json s = setting(c.password);
    Json pinned = check(s);
    std::string shown =
        sh("ssh-keygen -l -E sha256 -f " + shell_quote((dir / "host_key.pub").string()));
    shown = shown.substr(shown.find(' ') + 1);
    EXPECT_EQ(pinned["fingerprint"], shown.substr(0, shown.find(' ')));
    s["fingerprint"] = pinned["fingerprint"];
    write_atomic(dir / "local.csv", "h\r\n1\r\n");
    Json files =
        Json::array({{{"name", "shop - URLs.csv"}, {"path", (dir / "local.csv").string()}}});
    Json sent = upload(files, s);
    EXPECT_EQ(read_file(dir / "root" / "a" / "b" / "Zelto exports" / "shop - URLs.csv"),
              "h\r\n1\r\n");
    EXPECT_EQ(sent[0]["remote"], "sftp://127.0.0.1/a/b/Zelto exports/shop - URLs.csv");
  }
  std::string log = read_file(dir / "auth.log");
  // Both outcomes must be in the server's log, which shows that a refusal came from the server and
  // not from a stop on this side.
  EXPECT_NE(log.find("password exporter accepted"), std::string::npos) << log;
  EXPECT_NE(log.find("password exporter refused"), std::string::npos) << log;
}

// pyftpdlib on loopback: explicit FTPS, or plain FTP for the tests whose
// names start with "Plain".
class FtpsServer : public ::testing::Test {
 protected:
  // The test's name chooses the protocol because SetUp starts the server before the test body
  // could say which one it wants.
  bool plain() const {
    return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())
        .starts_with("Plain");
  }
  void SetUp() override {
    if (testkit::run_command("/usr/bin/python3 -c 'import pyftpdlib'").status != 0) {
      GTEST_SKIP() << "python3-pyftpdlib is not installed; scripts/setup installs it";
    }
    dir = testkit::scratch_folder("zelto-ftps",
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir / "root");
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    child.pid = fork();
    if (child.pid == 0) {
      dup2(out[1], 1);
      close(out[0]);
      std::string script = kKit + "/ftps_standin.py";
      // Without "--plain" the first null pointer ends the argument list and the second is never
      // looked at.
      execl("/usr/bin/python3", "python3", script.c_str(), dir.c_str(), (dir / "root").c_str(),
            "exporter", "ftp pass", plain() ? "--plain" : nullptr, nullptr);
      _exit(127);
    }
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    port = std::atoi(line.c_str());
    ASSERT_GT(port, 0) << "the FTPS stand-in did not start";
    // Makes the test's own authority the trusted one, both for calls in this process and for
    // bridge commands, which inherit the environment.
    setenv("ZELTO_CA_FILE", (dir / "ca.pem").c_str(), 1);
  }
  // The variable outlives the fixture otherwise, and later tests in the same process would still
  // point at this test's authority.
  void TearDown() override { unsetenv("ZELTO_CA_FILE"); }
  Json setting() const {
    return {{"protocol", plain() ? "ftp" : "ftps"},
            {"host", "127.0.0.1"},
            {"port", port},
            {"user", "exporter"},
            {"password", "ftp pass"},
            {"folder", "a/b"}};
  }
  fs::path dir;
  Child child;
  int port = 0;
};

TEST_F(FtpsServer, CheckLogsInOverTlsAndMakesTheFolder) {
  // FTPS proves the server by its certificate and has no host key to pin, so a successful check
  // returns an empty object.
  EXPECT_EQ(check(setting()), Json::object());
  EXPECT_TRUE(fs::is_directory(dir / "root" / "a" / "b"));
  std::string log = read_file(dir / "commands.log");
  // AUTH TLS has to be the very first command; a USER before it would travel in the clear.
  EXPECT_TRUE(log.starts_with("AUTH TLS")) << "the login travels encrypted:\n" << log;
  // PBSZ must come before PROT in the FTP security extension, and PROT P is what puts the data
  // connections under TLS as well.
  EXPECT_NE(log.find("PBSZ 0\nPROT P"), std::string::npos) << log;
  EXPECT_EQ(log.find("ftp pass"), std::string::npos) << "the log hides the password";
}

// The first upload renames the old export folder to "Zelto exports" and puts
// the file in it; a second one replaces the file.
void upload_takes_over_the_old_folder(const fs::path& dir, const Json& setting) {
  // The check comes first because it makes a/b, in which the old folder is then placed by hand.
  EXPECT_EQ(check(setting), Json::object());
  fs::create_directories(dir / "root" / "a" / "b" / "SEO Varnel exports");
  write_atomic(dir / "root" / "a" / "b" / "SEO Varnel exports" / "kept.csv", "old");
  write_atomic(dir / "local.csv", "h\r\n1\r\n");
  Json files =
      Json::array({{{"name", "shop - flags.csv"}, {"path", (dir / "local.csv").string()}}});
  Json sent = upload(files, setting);
  fs::path folder = dir / "root" / "a" / "b" / "Zelto exports";
  EXPECT_EQ(read_file(folder / "shop - flags.csv"), "h\r\n1\r\n");
  EXPECT_EQ(read_file(folder / "kept.csv"), "old");
  EXPECT_FALSE(fs::exists(dir / "root" / "a" / "b" / "SEO Varnel exports"));
  // The protocol in the address follows the setting, so the same helper serves ftp and ftps.
  EXPECT_EQ(sent[0]["remote"], setting["protocol"].get<std::string>() +
                                   "://127.0.0.1/a/b/Zelto exports/shop - flags.csv");
  write_atomic(dir / "local.csv", "again");
  upload(files, setting);
  EXPECT_EQ(read_file(folder / "shop - flags.csv"), "again") << "STOR replaces the file";
}

TEST_F(FtpsServer, PlainFtpUploadTakesOverTheOldFolder) {
  upload_takes_over_the_old_folder(dir, setting());
}

// Over explicit FTPS the files travel on TLS data connections too: libcurl
// begins their handshake before it sends STOR.
TEST_F(FtpsServer, UploadOverTlsTakesOverTheOldFolder) {
  upload_takes_over_the_old_folder(dir, setting());
  std::string log = read_file(dir / "commands.log");
  const auto stor = log.find("STOR ");
  ASSERT_NE(stor, std::string::npos) << log;
  // If PROT P were missing, find would return npos, the largest value, and the comparison would
  // fail as it should.
  EXPECT_LT(log.find("PROT P"), stor) << log;
}

// The pages of a crawl as Markdown go to the server as a folder of their
// own in "Zelto exports", each file as it was written in the downloads.
TEST_F(FtpsServer, MarkdownPagesGoToTheServerAsAFolder) {
  testkit::FixtureServer site;
  // The first page links to the second, which is how the crawl finds it; --max=2 below leaves room
  // for exactly these two.
  site.answer("/", testkit::Answer::html("<title>Tea</title><main><h1>Tea</h1><p>Green tea "
                                         "leaves.</p><a href='/oolong'>Oolong</a></main>"));
  site.answer("/oolong", testkit::Answer::html("<title>Oolong</title><main><h1>Oolong</h1>"
                                               "<p>Half dark leaves.</p></main>"));
  fs::path home = dir / "home";
  fs::create_directories(home / "runs");
  std::string host = "env HOME=" + shell_quote(home.string()) +
                     " ZELTO_DATA=" + shell_quote((home / "data").string()) +
                     " ZELTO_RUNS=" + shell_quote((home / "runs").string()) +
                     " ZELTO_DOWNLOADS=" + shell_quote((home / "dl").string()) + " " +
                     shell_quote((fs::path(ZELTO_ENGINE_DIR) / "app" / "bridge").string()) + " ";
  auto set = testkit::run_command("echo " + shell_quote(dumps(setting())) + " | " + host +
                                  "tracker connect server");
  ASSERT_EQ(loads(set.output)["ok"], true) << set.output;
  auto crawl = testkit::run_command(host + "crawl " + shell_quote(site.url("/")) +
                                    " --rps=100 --max=2 2>&1");
  ASSERT_EQ(crawl.status, 0) << crawl.output;
  // The command mixes progress and result in one output. The JSON starts after the last "RESULT ",
  // a marker of 7 characters.
  std::string run = loads(crawl.output.substr(crawl.output.rfind("RESULT ") + 7))["run"];
  auto made = testkit::run_command("echo '{\"to\": \"server\", \"format\": \"markdown\"}' | " +
                                   host + "exportall make " + shell_quote(run));
  ASSERT_EQ(made.status, 0) << made.output;
  Json res = loads(made.output);
  EXPECT_EQ(res["to"], "server") << made.output;
  fs::path local = home / "dl" / (run + " Markdown");
  fs::path remote = dir / "root" / "a" / "b" / "Zelto exports" / (run + " Markdown");
  std::size_t files = 0;
  // Goes through the local files and compares each with the file of the same name on the server,
  // so a missing or altered copy shows.
  for (const auto& e : fs::directory_iterator(local)) {
    ++files;
    EXPECT_EQ(read_file(remote / e.path().filename()), read_file(e.path())) << e.path();
  }
  EXPECT_GE(files, 2u) << "a page each";
  ASSERT_EQ(res["sent"].size(), files) << made.output;
  // rfind with position 0 only looks at the start of the text, so a result of 0 means that the
  // address begins with this folder.
  EXPECT_EQ(res["sent"][0].get<std::string>().rfind(
                "ftps://127.0.0.1/a/b/Zelto exports/" + run + " Markdown/", 0),
            0u)
      << res["sent"][0];
  // The crawl's list of made files keeps the folder here and where it went.
  Json listed = loads(read_file(home / "runs" / run / "files.json"));
  ASSERT_EQ(listed.size(), 2u) << listed.dump();
  EXPECT_EQ(listed[0]["where"], "here");
  EXPECT_EQ(listed[0]["path"], local.string());
  EXPECT_EQ(listed[1]["where"], "server");
  EXPECT_EQ(listed[1]["kind"], "markdown");
  EXPECT_EQ(listed[1]["name"], run + " Markdown");
  EXPECT_EQ(listed[1]["remote"], "ftps://127.0.0.1/a/b/Zelto exports/" + run + " Markdown");
}

TEST_F(FtpsServer, RefusalsAreSentencesNamingTheHost) {
  Json s = setting();
  s["password"] = "wrong";
  try {
    check(s);
    FAIL();
  } catch (const StopError& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("127.0.0.1 did not accept: LoginDenied: "))
        << e.what();
  }
  // Taking away the test authority leaves a certificate nobody vouches for. The password is right
  // this time, so only the certificate can be the reason for the refusal.
  unsetenv("ZELTO_CA_FILE");
  try {
    check(setting());
    FAIL() << "a certificate of an unknown authority is refused";
  } catch (const StopError& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("127.0.0.1 did not accept: ")) << e.what();
  }
  // The authority is put back so that the upload below fails because of the file name and not
  // because of the certificate.
  setenv("ZELTO_CA_FILE", (dir / "ca.pem").c_str(), 1);
  write_atomic(dir / "local.csv", "x");
  // Sent as it is, the CR LF in this name would end the STOR command early, and the server would
  // read "DELE x" as a command of its own.
  Json files = Json::array({{{"name", "bad\r\nDELE x"}, {"path", (dir / "local.csv").string()}}});
  EXPECT_THROW(upload(files, setting()), StopError) << "no CR or LF reaches a command";
}

}  // namespace
}  // namespace zelto::xport
