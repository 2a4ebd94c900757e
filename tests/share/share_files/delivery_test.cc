// The share job sending the file it wrote elsewhere, as the engine host runs
// it: to the export server (pyftpdlib speaking explicit FTPS on loopback)
// and to Google Drive (the Google stand-in over TLS), and the sentences of a
// place that is not set up. The file also stays in the downloads folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "core/base64.h"
#include "core/files.h"
#include "core/json.h"
#include "engine_process.h"
#include "folders/secrets/secrets.h"
#include "google_standin_process.h"
#include "share_home.h"

using zelto::Json;
using zelto::testing::Answer;
using zelto::testing::Engine;

namespace {

// Runs the share job through the engine host and checks where the finished file ends up. Each test
// starts from the fixture's one crawl, calls share_to with a destination, and reads back the exit
// status, the job's RESULT line and the host's list of made files. The export server and the
// Google service run as local processes whose folders and request logs the tests inspect
// afterwards. The environment given to the engine must be complete before a run starts, because it
// carries the certificate file and the endpoints.
const std::string kKit = std::string(ZELTO_SOURCE_DIR) + "/tests/kit";
const std::string kEmail = "me@x.test";
const std::string kName = "shop.test R.zelto";

using namespace std::chrono_literals;

// Takes the JSON from the job's RESULT line, and gives a null Json when there is none or when the
// first match is not at the start of a line. In "x\nRESULT {}\n" the word is found at 2 and the
// newline at 11, so 11 - 2 - 7 = 2 characters, "{}", are parsed.
Json result_of(const Answer& a) {
  const std::size_t at = a.out.find("RESULT ");
  if (at == std::string::npos || (at > 0 && a.out[at - 1] != '\n')) return nullptr;
  return zelto::loads(a.out.substr(at + 7, a.out.find('\n', at) - at - 7));
}

// pyftpdlib on a loopback port of its own, stopped by its id.
struct Ftps {
  fs::path dir;
  pid_t pid = -1;
  // Stays 0 when the pipe, the fork or the script fails, so the test asserts that it is above 0
  // before using the server.
  int port = 0;
  explicit Ftps(const fs::path& d) : dir(d) {
    fs::create_directories(dir / "root");
    // The child's standard output goes into this pipe, and the script's first line there is the
    // port it listens on. Reading that line also makes the constructor wait until the script has
    // got that far.
    int out[2];
    if (pipe(out) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(out[1], 1);
      close(out[0]);
      const std::string script = kKit + "/ftps_standin.py";
      execl("/usr/bin/python3", "python3", script.c_str(), dir.c_str(), (dir / "root").c_str(),
            "exporter", "ftp pass", nullptr);
      // Reached only when execl fails. _exit ends the child without running the test program's own
      // exit handlers in the copy.
      _exit(127);
    }
    // The parent must give up its write end before reading. Otherwise a child that died without
    // printing a line would never give end of file, and the loop below would wait forever.
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    port = std::atoi(line.c_str());
  }
  // The wait after the signal reaps the child, so no zombie is left and the server has ended
  // before the fixture goes on.
  ~Ftps() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
  // User and password must equal the ones passed to the script in the constructor. The folder
  // "a/b" is relative to the server's root, so uploads appear on disk under dir / "root" / "a" /
  // "b".
  Json setting() const {
    return {{"protocol", "ftps"}, {"host", "127.0.0.1"},    {"port", port},
            {"user", "exporter"}, {"password", "ftp pass"}, {"folder", "a/b"}};
  }
};

class ShareDelivery : public ::testing::Test {
 protected:
  void SetUp() override {
    one.env()["TMPDIR"] = one.root().string();
    one.env()["ZELTO_SECRETS_FILE"] = "1";
    make_crawl(one.runs(), "R", "https://shop.test/", 1700000000);
  }
  // The name joins the crawl's host and its run, "shop.test" and "R", so it has to change together
  // with the make_crawl call in SetUp.
  fs::path made() const { return one.root() / "downloads" / kName; }
  Answer share_to(const std::string& to) {
    return one.start({"share", "--name", kName, "--kind", "crawl", "--crawl", "R", "--to", to})
        ->finish(60s);
  }
  // Keeps a Google account's refresh token in the engine's secret store.
  void sign_in(const std::string& base) {
    // secret_set runs in this process, not in an engine run, so the two variables are set here to
    // point it at the engine's own data folder. They are removed again once the account is stored.
    setenv("ZELTO_SECRETS_FILE", "1", 1);
    setenv("ZELTO_DATA", one.data().c_str(), 1);
    Json store = {
        {"accounts",
         {{kEmail, {{"client_id", "c"}, {"client_secret", "s"}, {"refresh_token", "refresh-1"}}}}},
        {"default", kEmail}};
    ASSERT_TRUE(zelto::secrets::secret_set("zelto-google-token",
                                           zelto::base64_encode(zelto::dumps(store)), "Google"))
        << zelto::secrets::LAST_ERROR;
    unsetenv("ZELTO_SECRETS_FILE");
    unsetenv("ZELTO_DATA");
    one.env()["ZELTO_ENDPOINT_GOOGLE_API"] = base;
    one.env()["ZELTO_ENDPOINT_GOOGLE_OAUTH"] = base;
  }
  Engine one;
};

TEST_F(ShareDelivery, TheFileGoesToTheExportServerAndStaysInDownloads) {
  if (std::system("/usr/bin/python3 -c 'import pyftpdlib' 2>/dev/null") != 0)
    GTEST_SKIP() << "python3-pyftpdlib is not installed; scripts/setup installs it";
  Ftps ftps(one.root() / "ftps");
  ASSERT_GT(ftps.port, 0) << "the FTPS stand-in did not start";
  one.env()["ZELTO_CA_FILE"] = (ftps.dir / "ca.pem").string();
  const Answer set = one.run({"tracker", "connect", "server"}, zelto::dumps(ftps.setting()));
  ASSERT_EQ(set.status, 0) << set.err;
  const Answer a = share_to("server");
  ASSERT_EQ(a.status, 0) << a.err;
  const Json r = result_of(a);
  EXPECT_EQ(r["ok"], true);
  EXPECT_EQ(r["to"], "server");
  // The address is the folder "a/b" from the setting with "Zelto exports" and the file name added.
  // The port is not part of it.
  EXPECT_EQ(r["sent"], Json({"ftps://127.0.0.1/a/b/Zelto exports/" + kName}));
  const fs::path there = ftps.dir / "root" / "a" / "b" / "Zelto exports" / kName;
  ASSERT_TRUE(fs::exists(there));
  EXPECT_EQ(zelto::read_file(there), zelto::read_file(made())) << "the bytes arrive whole";
  EXPECT_NE(a.out.find("Sending the file to the server"), std::string::npos) << a.out;
  // The crawl's list of made files, as the property's Files card reads it.
  const Json files = zelto::loads(one.run({"files", "get", "shop.test"}).out)["files"];
  // Keyed by place, so the checks do not depend on the order in which the list gives the local
  // copy and the sent one.
  std::map<std::string, Json> by_where;
  for (const Json& f : files) by_where[f["where"]] = f;
  ASSERT_EQ(by_where.size(), 2u) << files.dump();
  EXPECT_EQ(by_where["here"]["path"], made().string());
  EXPECT_EQ(by_where["here"]["kind"], "zelto");
  EXPECT_EQ(by_where["server"]["remote"], "ftps://127.0.0.1/a/b/Zelto exports/" + kName);
  EXPECT_EQ(by_where["server"]["name"], kName);
  EXPECT_EQ(by_where["server"]["run"], "R");
}

TEST_F(ShareDelivery, TheFileGoesToTheSignedInAccountsDrive) {
  const fs::path dir = one.root() / "google";
  zelto::testkit::GoogleStandIn google(dir);
  one.env()["ZELTO_CA_FILE"] = google.ca().string();
  sign_in(google.base());
  const Answer a = share_to("gdrive:" + kEmail);
  ASSERT_EQ(a.status, 0) << a.err;
  const Json r = result_of(a);
  EXPECT_EQ(r["ok"], true);
  EXPECT_EQ(r["to"], "gdrive");
  ASSERT_EQ(r["drive"].size(), 1u) << r.dump();
  EXPECT_EQ(r["drive"][0]["remote"],
            "Google Drive (me@x.test) \u203A Zelto exports \u203A " + kName);
  // An upload has two steps: a POST that opens a session and states the length, then a PUT that
  // carries the bytes. Exactly one of each shows that the file went up once and in one piece.
  std::vector<Json> opened, sent;
  for (const auto& q : google.requests()) {
    const std::string p = q["path"];
    if (q["method"] == "POST" && p.starts_with("/upload/drive/v3/files")) opened.push_back(q);
    if (q["method"] == "PUT" && p.starts_with("/upload/session/")) sent.push_back(q);
  }
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]["upload_length"], std::to_string(fs::file_size(made())));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0]["authorization"].get<std::string>().starts_with("Bearer tok-"));
  EXPECT_TRUE(fs::exists(made())) << "the local copy stays";
  // The crawl's list of made files keeps the Drive link and its account.
  const Json files = zelto::loads(one.run({"files", "get", "shop.test"}).out)["files"];
  // Points into files, so that list has to outlive the checks below.
  const Json* drive = nullptr;
  for (const Json& f : files)
    if (f["where"] == "gdrive") drive = &f;
  ASSERT_NE(drive, nullptr) << files.dump();
  EXPECT_EQ((*drive)["url"], r["drive"][0]["url"]);
  EXPECT_EQ((*drive)["account"], kEmail);
  EXPECT_EQ((*drive)["kind"], "zelto");
  EXPECT_EQ((*drive)["remote"], r["drive"][0]["remote"]);
}

// A place that is not set up stops the job with its sentence; the file made
// before the sending stays in the downloads folder.
TEST_F(ShareDelivery, APlaceNotSetUpIsASentence) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"server", "No export server is set up; choose A Server in Save To first."},
      {"gdrive:" + kEmail,
       "me@x.test is not signed in to Zelto. In Settings, Connections, Sign in with Google with "
       "that account."},
  };
  for (const auto& [to, said] : cases) {
    const Answer a = share_to(to);
    EXPECT_EQ(a.status, 1) << to << ": " << a.out;
    EXPECT_NE(a.err.find(said), std::string::npos) << to << ": " << a.err;
    EXPECT_TRUE(fs::exists(made())) << to;
  }
}

}  // namespace
