// The Drive send against a loopback Google stand-in (tests/kit/
// google_standin.py: TLS with a test CA, the token endpoint, Drive v3 and
// Sheets v4, a request log and scripted faults), with the account's
// refresh token in the secret store; and the engine host's word `xlsx`.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>

#include "core/files.h"
#include "folders/secrets/secrets.h"
#include "outputs/flags_workbook/drive.h"
#include "outputs/flags_workbook/flags_workbook.h"
#include "outputs/workbook/workbook.h"
#include "port_wait.h"
#include "run_folder.h"
#include "workbook_io.h"

namespace zelto::xlsx {
namespace {

namespace fs = std::filesystem;
using pack::testing::RunFolder;
using testing::quote;
using testing::Ran;
using testing::run_cmd;

// Both folders are macros given by the build, so the tests find the scripts and the engine from
// whatever folder they are started in.
const fs::path kSource = ZELTO_SOURCE_DIR;
const fs::path kEngine = ZELTO_ENGINE_DIR;

// The stand-in, started for one test and stopped by its process id.
class StandIn {
 public:
  // Writes the faults file, starts the server in the background and waits until it has a port.
  // After that it sets the environment of this process, so a send made in process needs no further
  // setup.
  explicit StandIn(const fs::path& dir, const Json& faults = Json::array()) : dir_(dir) {
    fs::create_directories(dir);
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the server is started and reads it.
    std::ofstream(dir / "faults.json") << dumps(faults);
    // The shell puts the server in the background with its output going to the port file, then
    // prints the server's process id. That id is therefore the whole output of the command, and
    // stoi can read it.
    Ran r = run_cmd("/usr/bin/python3 " +
                        quote((kSource / "tests/kit/google_standin.py").string()) + " " +
                        quote(dir.string()) + " --faults " + quote((dir / "faults.json").string()) +
                        " > " + quote((dir / "port").string()) + " & echo $!",
                    dir / "spawn-stderr.txt");
    pid_ = std::stoi(r.out);
    // The port is not known beforehand: the server picks it and prints it. Waiting also makes sure
    // that the first request does not come before the server is listening.
    port_ = testkit::wait_for_port(pid_, dir / "port");
    if (port_.empty()) throw Error("The Google stand-in did not start.");
    base_ = "https://127.0.0.1:" + port_;
    for (const char* name : {"GOOGLE_API", "GOOGLE_SHEETS", "GOOGLE_OAUTH"}) {
      setenv(("ZELTO_ENDPOINT_" + std::string(name)).c_str(), base_.c_str(), 1);
    }
    // Links to documents get a host of their own that no request is sent to, so a test can tell
    // that a returned URL was built from this setting.
    setenv("ZELTO_ENDPOINT_GOOGLE_DOCS", "https://docs.stand-in", 1);
    // The server's certificate comes from a test authority, which the client has to be told to
    // accept.
    setenv("ZELTO_CA_FILE", (dir / "ca.pem").c_str(), 1);
  }
  // The process id is the one the shell printed. Without this the server would go on running after
  // the test.
  ~StandIn() { ::kill(pid_, SIGTERM); }

  // The environment that points a child process at the stand-in.
  std::string env() const {
    return "ZELTO_ENDPOINT_GOOGLE_API=" + base_ + " ZELTO_ENDPOINT_GOOGLE_SHEETS=" + base_ +
           " ZELTO_ENDPOINT_GOOGLE_OAUTH=" + base_ +
           " ZELTO_CA_FILE=" + quote((dir_ / "ca.pem").string());
  }
  const std::string& base() const { return base_; }
  const fs::path& dir() const { return dir_; }
  Json requests() const {
    Json out = Json::array();
    std::string text;
    // Before the first request there may be no log yet. The text then stays empty and the result
    // is an empty array, which the tests that expect no request rely on.
    try_read_file(dir_ / "requests.jsonl", text);
    std::size_t at = 0;
    // One JSON object per line. The step moves at past the newline before it searches again, and
    // text after the last newline is left out, so a line still being written is not parsed.
    for (auto nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', at = nl + 1)) {
      out.push_back(Json::parse(text.substr(at, nl - at)));
    }
    return out;
  }
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    // The path is logged without its query, so these entries can be compared with fixed texts. The
    // query has a field of its own in the log.
    for (const auto& r : requests())
      out.push_back(r["method"].get<std::string>() + " " + r["path"].get<std::string>());
    return out;
  }

 private:
  fs::path dir_;
  int pid_ = 0;
  std::string port_, base_;
};

// Standard base64 with padding, written here so that a test can store a token in the form the
// secret store's reader expects.
std::string base64(const std::string& s) {
  static const char* A = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < s.size(); i += 3) {
    // The casts matter where char is signed: a byte of 0x80 or more would become a negative number
    // and set all the higher bits. Three bytes make 24 bits, which are read out as four groups of
    // six from the top.
    unsigned n = (unsigned char)s[i] << 16 | (unsigned char)s[i + 1] << 8 | (unsigned char)s[i + 2];
    for (int k = 18; k >= 0; k -= 6) out += A[(n >> k) & 63];
  }
  // One byte left gives two characters and two signs of padding, and two bytes give three and one:
  // M becomes TQ== and Ma becomes TWE=. When the length is a multiple of three, neither branch
  // runs.
  if (i + 1 == s.size()) {
    unsigned n = (unsigned char)s[i] << 16;
    out += std::string{A[(n >> 18) & 63], A[(n >> 12) & 63], '=', '='};
  } else if (i + 2 == s.size()) {
    unsigned n = (unsigned char)s[i] << 16 | (unsigned char)s[i + 1] << 8;
    out += std::string{A[(n >> 18) & 63], A[(n >> 12) & 63], A[(n >> 6) & 63], '='};
  }
  return out;
}

TEST(DriveRules, QueryPercentEncoding) {
  // The slash stays as it is, and a space becomes %20 and not a plus sign.
  EXPECT_EQ(urllib_quote("name='Zelto exports' and mimeType='application/vnd.google-apps.folder' "
                         "and trashed=false"),
            "name%3D%27Zelto%20exports%27%20and%20mimeType%3D%27application/"
            "vnd.google-apps.folder%27%20and%20trashed%3Dfalse");
  // Letters outside ASCII are encoded byte by byte, so the accented e gives two groups. The plus
  // has to be encoded, because servers commonly read a bare one in a query as a space.
  EXPECT_EQ(urllib_quote("a~b_c.d-e\xc3\xa9+"), "a~b_c.d-e%C3%A9%2B");
}

TEST(DriveRules, ErrorAnswersBecomeDriveErrors) {
  std::string long_message(350, 'm');
  // Six characters and 294 more make 300, so the cut to 200 in the message and the full length in
  // raw can be told apart.
  std::string page = "<html>" + std::string(294, 'x');
  // A message inside the JSON is kept whole, here 350 characters, while an answer that is no JSON
  // is cut to 200. JSON without a usable message is printed with single quotes. A byte that is not
  // UTF-8 becomes the replacement character, and an answer of nothing but zero bytes gives a
  // sentence with the status. The two-part literal keeps the 1 from joining the octal escape
  // before it, and its length is given because a zero byte would end it.
  struct Case {
    int status;
    std::string body, message;
  } cases[] = {
      {403, R"({"error": {"code": 403, "message": ")" + long_message + "\"}}", long_message},
      {502, page, page.substr(0, 200)},
      {404, R"({"kind": "x"})", "{}"},
      {500, "", "{'message': ''}"},
      {400, R"({"error": {"code": 400, "status": "BAD"}})", "{'code': 400, 'status': 'BAD'}"},
      {400, "bad \xff byte", "bad \xef\xbf\xbd byte"},
      {503, std::string(3, '\0'), "Google answered status 503"},
      {502,
       std::string("\0\0\0"
                   "1",
                   4),
       "1"},
  };
  for (const auto& c : cases) {
    DriveError e = drive_error(c.status, c.body);
    EXPECT_EQ(e.code, c.status);
    EXPECT_EQ(std::string(e.what()), c.message) << c.body.substr(0, 40);
  }
  EXPECT_EQ(drive_error(502, page).raw.size(), 300u) << "the whole answer text";
}

TEST(DriveRules, DriveRefusalsInTheUsersWords) {
  // Three of the rows have the same status, 403, and differ in the reason, the message or the
  // status word of the answer, so the code alone is not enough to choose the sentence.
  struct Case {
    int code;
    std::string raw, starts;
  } cases[] = {
      {403, R"({"error": {"errors": [{"reason": "storageQuotaExceeded"}], "message": "x"}})",
       "The Google Drive of a@b.test is full"},
      {403, R"({"error": {"message": "Request had insufficient authentication scopes."}})",
       "Google Drive is not allowed for a@b.test"},
      {403, R"({"error": {"status": "SERVICE_DISABLED", "message": "x"}})",
       "The Google Drive API is off"},
      {429, R"({"error": {"errors": [{"reason": "rateLimitExceeded"}]}})",
       "Google Drive asked Zelto to slow down for a@b.test"},
      {401, "{}", "Google ended the sign-in of a@b.test"},
      {500, R"({"error": {"message": "Backend Error..."}})",
       "Google Drive returned status code 500 for a@b.test: Backend Error."},
      {404, "{}", ""},
  };
  for (const auto& c : cases) {
    std::string said = drive_said(c.code, c.raw, "a@b.test");
    EXPECT_TRUE(said.starts_with(c.starts)) << c.raw << " -> " << said;
    // Every text starts with the empty text, so the check above proves nothing for the last row.
    // An answer that has no sentence of its own must give an empty one.
    if (c.starts.empty()) {
      EXPECT_EQ(said, "");
    }
  }
  // Without an account name the sentence still has to read well, so general words take its place.
  EXPECT_TRUE(drive_said(401, "", "").find("this Google account") != std::string::npos);
}

// A run with two flagged checks, one of whose tab names holds an apostrophe.
class DriveSend : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = r.run.parent_path() / "drive";
    fs::create_directories(dir / "data");
    // These settings are made before sign_in stores a token, and the tests that start a child
    // process hand it the same data folder, so that both look at the same store.
    setenv("ZELTO_SECRETS_FILE", "1", 1);
    setenv("ZELTO_DATA", (dir / "data").c_str(), 1);
    // An account chosen in the shell that runs the tests would otherwise decide which one is used.
    unsetenv("ZELTO_GOOGLE_ACCOUNT");
    r.setting("start", "https://shop.test/");
    r.page("https://shop.test/", 200, "text/html", "Home");
    r.page("https://shop.test/a", 404, "text/html", "A");
    r.check("AB-001", 1, 2, 0);
    r.finding("AB-001", "https://shop.test/a", "fail");
    r.check("AB-002", 1, 2, 0);
    // In SQL the doubled apostrophe stands for one, so the title is Shop's "best" pages. The
    // apostrophe tests the quoting of tab names in ranges, and the double quotes test the quoting
    // inside a formula.
    r.sql("UPDATE checks_run SET title='Shop''s \"best\" pages' WHERE check_id='AB-002'");
    r.finding("AB-002", "https://shop.test/", "review");
  }
  void sign_in(const Json& store) {
    // An assertion that fails here ends this helper and not the test that called it. The message
    // shows why the store refused.
    ASSERT_TRUE(secrets::secret_set("zelto-google-token", base64(dumps(store)), "Google"))
        << secrets::LAST_ERROR;
  }
  // The account is also the default, so a send with an empty account name uses it.
  static Json one_account() {
    return Json{{"accounts",
                 {{"ann@shop.test",
                   {{"client_id", "c"}, {"client_secret", "s"}, {"refresh_token", "refresh-1"}}}}},
                {"default", "ann@shop.test"}};
  }
  RunFolder r;
  fs::path dir;
};

TEST_F(DriveSend, UploadsIntoItsFolderAndRepointsTheLinks) {
  StandIn g(dir / "google");
  sign_in(one_account());
  // The first send has to create the folder, so it makes six requests: token, folder search,
  // folder creation, upload, list of tabs, and the links.
  Json first = send_drive(r.run, "");
  std::vector<std::string> order = g.paths();
  ASSERT_EQ(order.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 4),
            (std::vector<std::string>{"POST /token", "GET /drive/v3/files", "POST /drive/v3/files",
                                      "POST /upload/drive/v3/files"}));
  EXPECT_TRUE(order[4].starts_with("GET /v4/spreadsheets/sheet-")) << order[4];
  EXPECT_TRUE(order[5].starts_with("POST /v4/spreadsheets/sheet-")) << order[5];
  EXPECT_TRUE(order[5].ends_with("/values:batchUpdate")) << order[5];
  std::vector<std::string> keys;
  // The keys are compared in the order they are stored, which is the order in which the command
  // line prints them.
  for (const auto& [k, v] : first.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"url", "name", "flags", "rows", "guesses", "guess_rows",
                                            "links_fixed", "compared_with", "account"}));
  EXPECT_TRUE(first["url"].get<std::string>().starts_with("https://docs.stand-in/sheet-"));
  EXPECT_TRUE(first["name"].get<std::string>().starts_with("All flags - shop.test - "));
  EXPECT_EQ(first["links_fixed"], true);
  EXPECT_EQ(first["account"], "ann@shop.test");
  EXPECT_EQ(first["flags"], 2);

  Json log = g.requests();
  EXPECT_EQ(log[0]["form"]["refresh_token"], "refresh-1") << "the token from the secret store";
  std::string bearer = log[1]["authorization"];
  EXPECT_TRUE(bearer.starts_with("Bearer tok-")) << bearer;
  EXPECT_EQ(log[2]["json"], Json::parse(R"({"name": "Zelto exports",
                                             "mimeType": "application/vnd.google-apps.folder"})"));
  const Json& up = log[3];
  EXPECT_EQ(up["query"], "uploadType=multipart&fields=id,webViewLink");
  EXPECT_EQ(up["content_type"], "multipart/related; boundary=" + up["boundary"].get<std::string>());
  EXPECT_EQ(up["boundary"].get<std::string>().size(), 32u);
  EXPECT_EQ(up["json"]["mimeType"], "application/vnd.google-apps.spreadsheet");
  // The upload has to name the id that the creation of the folder just returned. With another
  // parent the sheet would land outside the folder.
  EXPECT_EQ(up["json"]["parents"], Json::array({log[2]["answer"]["id"]}));
  EXPECT_EQ(log[1]["q"],
            "name='Zelto exports' and mimeType='application/vnd.google-apps.folder' and "
            "trashed=false");
  EXPECT_EQ(up["titles"][0], "Summary");
  const Json& data = log[5]["json"]["data"];
  // With this option Sheets reads the values as if typed, so a text that begins with =HYPERLINK
  // becomes a working link and not plain text.
  EXPECT_EQ(log[5]["json"]["valueInputOption"], "USER_ENTERED");
  ASSERT_EQ(data.size(), 4u) << "two Summary links and two back links";
  EXPECT_EQ(data[0]["range"], "'Summary'!B2");
  // Inside a formula a double quote is written twice, so the title's two quotes become four. The
  // apostrophe needs no such treatment here, unlike in a range.
  EXPECT_TRUE(
      data[1]["values"][0][0].get<std::string>().ends_with(",\"Shop's \"\"best\"\" pages\")"))
      << data[1];
  bool apostrophe = false;
  for (const auto& e : data) {
    std::string range = e["range"];
    if (range.find("Shop''s") != std::string::npos) apostrophe = true;
    if (range.rfind("'Summary'", 0) != 0) {
      EXPECT_EQ(e["values"][0][0], "=HYPERLINK(\"#gid=0\",\"\xe2\x86\x90 Back to Summary\")");
    }
  }
  EXPECT_TRUE(apostrophe) << "a tab title's apostrophe is doubled in its range";
  EXPECT_TRUE(fs::exists(r.run.parent_path() / "_exports")) << "the scratch folder stays";
  EXPECT_TRUE(fs::is_empty(r.run.parent_path() / "_exports")) << "the local copy is gone";

  Json second = send_drive(r.run, "");
  std::vector<std::string> again = g.paths();
  EXPECT_EQ(std::count(again.begin(), again.end(), "POST /drive/v3/files"), 1)
      << "the second send finds the folder";
  // The second send starts at entry 6 with its token and searches for the folder at 7. No creation
  // follows, so the upload is entry 8, and it names the same folder as the first.
  EXPECT_EQ(g.requests()[8]["json"]["parents"], log[3]["json"]["parents"]);
}

// Google's official Node clients (tests/outputs/flags_workbook/node) make the same
// requests of the stand-in in the same order, and the send then finds the
// folder they made: the stand-in, and so the send, speak what Google's own
// clients speak.
TEST_F(DriveSend, GooglesOwnClientsMakeTheSameRequests) {
  const fs::path clients = kSource / "tests/outputs/flags_workbook/node";
  // The clients are installed by a script and are not part of the sources, so a missing folder
  // stops the test with a hint instead of a Node error.
  ASSERT_TRUE(fs::exists(clients / "node_modules/@googleapis/drive"))
      << "Google's Node clients are missing; run scripts/setup.";
  StandIn g(dir / "google");
  sign_in(one_account());
  // The workbook is made in a folder of its own first, so the Node script uploads the same kind of
  // file as the send does.
  Json made = build(r.run, {.out = (dir / "book").string(), .name = "book.xlsx"});
  // Node does not read the engine's setting for the certificate authority and has to be given the
  // same file through its own variable.
  Ran node = run_cmd("cd " + quote(clients.string()) + " && NODE_EXTRA_CA_CERTS=" +
                         quote((g.dir() / "ca.pem").string()) + " node drive_clients.mjs " +
                         quote(g.base()) + " " + quote(made["file"].get<std::string>()),
                     dir / "node-stderr.txt");
  ASSERT_EQ(node.status, 0) << node.err;
  Json said = Json::parse(node.out);
  std::vector<std::string> theirs = g.paths();
  ASSERT_EQ(theirs.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(theirs.begin(), theirs.begin() + 4),
            (std::vector<std::string>{"POST /token", "GET /drive/v3/files", "POST /drive/v3/files",
                                      "POST /upload/drive/v3/files"}));
  EXPECT_EQ(theirs[4], "GET /v4/spreadsheets/" + said["id"].get<std::string>());
  EXPECT_EQ(theirs[5],
            "POST /v4/spreadsheets/" + said["id"].get<std::string>() + "/values:batchUpdate");
  EXPECT_EQ(said["tabs"], g.requests()[3]["titles"]);
  EXPECT_EQ(said["updated"], 200);

  Json ours = send_drive(r.run, "");
  Json log = g.requests();
  ASSERT_EQ(log.size(), 11u) << "the send finds the folder the official client made";
  // The first six entries belong to the Node clients and the last five to the send, which has no
  // folder to create. Entry 2 is that creation, so from the third pair on the index on the left is
  // one higher: 0, 1, 3, 4, 5 against 6 to 10.
  for (int i = 0; i < 5; ++i) {
    const Json &a = log[i < 2 ? i : i + 1], &b = log[6 + i];
    EXPECT_EQ(a["method"], b["method"]) << i;
    EXPECT_EQ(a["status"], b["status"]) << i << ": " << b.dump();
  }
  EXPECT_EQ(log[1]["q"], log[7]["q"]);
  EXPECT_EQ(log[3]["json"]["parents"], log[8]["json"]["parents"]);
  EXPECT_EQ(log[3]["meta_type"], "application/json");
  EXPECT_EQ(log[8]["meta_type"], "application/json; charset=utf-8");
  EXPECT_EQ(ours["links_fixed"], true);
}

TEST_F(DriveSend, RefusedRepairKeepsTheSheetAndARefusedUploadSaysWhy) {
  // The first fault refuses the first update of the links and the second refuses the second
  // upload. The first send therefore loses its links alone, and the next one fails while it
  // uploads.
  StandIn g(dir / "google",
            Json::parse(R"([{"method": "POST", "path": "/v4/spreadsheets/", "nth": 1,
                             "status": 400, "body": {"error": {"message": "no"}}},
                            {"method": "POST", "path": "/upload/", "nth": 2, "status": 403,
                             "body": {"error": {"errors": [{"reason": "storageQuotaExceeded"}],
                                                "message": "The user's Drive storage quota has been exceeded."}}}])"));
  sign_in(one_account());
  Json sent = send_drive(r.run, "");
  // The sheet is already in Drive when the links are refused, so the send still succeeds. It gives
  // the URL and reports the links as not done.
  EXPECT_EQ(sent["links_fixed"], false);
  EXPECT_TRUE(sent["url"].get<std::string>().starts_with("https://docs.stand-in/"));
  try {
    send_drive(r.run, "");
    FAIL() << "a refused upload is no success";
  } catch (const Error& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("The Google Drive of ann@shop.test is full"))
        << e.what();
  }
  // Both ways out are covered: the first send ended normally and the second by an exception, and
  // neither may leave its workbook behind.
  EXPECT_TRUE(fs::is_empty(r.run.parent_path() / "_exports")) << "the local copy is gone";
}

// A tab id no 32-bit id can be (1e+300, once converted to an integer past
// its range) refuses the listing with a sentence: no link is re-pointed and
// the sheet stays as Drive converted it. The largest id there can be is
// read.
TEST_F(DriveSend, ATabIdThatIsNoIdRefusesTheRepair) {
  struct Case {
    const char* what;
    const char* id;     // as the listing gives it
    const char* shown;  // as the sentence gives it; "" when read
  };
  const Case cases[] = {
      {"past any integer", "1e300", "1e+300"},
      {"below zero", "-1", "-1"},
      {"one past 32 bits", "2147483648", "2147483648"},
      {"a fraction", "1.5", "1.5"},
      {"the largest id", "2147483647", ""},
  };
  sign_in(one_account());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The id is put into the text before it is parsed, so it arrives as the number a server would
    // send, including a fraction or an exponent.
    const Json listing = Json::parse(std::string(R"({"sheets": [{"properties": {"sheetId": )") +
                                     c.id + R"(, "title": "Summary"}}]})");
    // Each case has its own folder, numbered by its position in the array, so the log of one case
    // is not mixed with that of another. The fault replaces the answer to the listing and leaves
    // the other requests alone.
    StandIn g(dir / ("google-" + std::to_string(&c - cases)),
              Json::array({{{"method", "GET"},
                            {"path", "/v4/spreadsheets/"},
                            {"status", 200},
                            {"body", listing}}}));
    ::testing::internal::CaptureStderr();
    Json sent = send_drive(r.run, "");
    const std::string said = ::testing::internal::GetCapturedStderr();
    const std::vector<std::string> order = g.paths();
    // The largest id is accepted without a message. This listing names no tab but the Summary, and
    // the send still counts the links as done.
    if (!*c.shown) {
      EXPECT_EQ(sent["links_fixed"], true);
      EXPECT_EQ(said, "");
      continue;
    }
    EXPECT_EQ(sent["links_fixed"], false);
    EXPECT_NE(said.find(std::string("Google Sheets listed a tab whose id is ") + c.shown +
                        ", which is no tab id; the links between the tabs stay as Drive's "
                        "conversion left them."),
              std::string::npos)
        << said;
    EXPECT_TRUE(order.back().starts_with("GET /v4/spreadsheets/")) << "no repair was sent";
  }
}

TEST_F(DriveSend, AccountsAreCheckedBeforeAnyRequest) {
  StandIn g(dir / "google");
  // This case has to come first, because the sign-in below stays in the store for the rest of the
  // test. FAIL is reached only when no error was thrown.
  try {
    send_drive(r.run, "");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Connect Google in Settings, Connections first");
  }
  sign_in(one_account());
  try {
    send_drive(r.run, "bob@shop.test");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()),
              "bob@shop.test is not signed in to Zelto. In Settings, Connections, Sign in with "
              "Google with that account.");
  }
  EXPECT_TRUE(g.requests().empty()) << "nothing reached Google";
  EXPECT_FALSE(fs::exists(r.run.parent_path() / "_exports")) << "nothing was built";
}

TEST_F(DriveSend, AnUnreachableTokenEndpointIsNamed) {
  sign_in(one_account());
  setenv("ZELTO_ENDPOINT_GOOGLE_OAUTH", "https://127.0.0.1:9", 1);
  try {
    send_drive(r.run, "");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()),
              "Google Drive is not reachable: check the internet connection, then try again.");
  }
}

TEST_F(DriveSend, RepairComesInBatchesOfFiveHundred) {
  StandIn g(dir / "google");
  // A real workbook with the tabs the register names.
  workbook::Book book;
  book.add_sheet("Summary");
  book.add_sheet("T'1");
  fs::path file = dir / "links.xlsx";
  book.save(file);
  Json summary = Json::array();
  // The links fill rows 2 to 1001 of the Summary and all lead to the one tab that exists. The
  // entry added after them names a tab that the workbook does not have.
  for (int i = 0; i < 1000; ++i) summary.push_back(Json::array({i + 2, "T'1", "flag"}));
  summary.push_back(Json::array({1002, "gone", "flag"}));
  // This has the shape of the record that build returns, so upload can be tested with far more
  // links than a small run would give.
  Json rec{{"file", file.string()},
           {"flags", 1},
           {"rows", 1},
           {"compared_with", ""},
           {"links", {{"summary", summary}, {"back", {{"T'1", 5}}}}}};
  // The folder is given, so the search for it and its creation do not appear in the log.
  Json out = upload(rec, "x", "folder-1", http_call, http_call);
  EXPECT_EQ(out["links_fixed"], true);
  EXPECT_EQ(out["name"], "links");
  Json log = g.requests();
  ASSERT_EQ(log.size(), 5u) << "upload, listing, three batches";
  EXPECT_EQ(log[2]["json"]["data"].size(), 500u);
  EXPECT_EQ(log[3]["json"]["data"].size(), 500u);
  // Of the 1,002 entries 1,001 remain: two full batches of 500 from the Summary, and the link back
  // alone in the third.
  ASSERT_EQ(log[4]["json"]["data"].size(), 1u) << "the tab that does not exist is skipped";
  EXPECT_EQ(log[4]["json"]["data"][0]["range"], "'T''1'!A5");
}

TEST_F(DriveSend, TheCommandLineSendsAndPrintsOneLine) {
  StandIn g(dir / "google");
  sign_in(one_account());
  Ran ran =
      testing::xlsx(quote(r.run.string()) + " --drive --html", dir,
                    g.env() + " ZELTO_SECRETS_FILE=1 ZELTO_DATA=" + quote((dir / "data").string()));
  ASSERT_EQ(ran.status, 0) << ran.err;
  Json line = Json::parse(ran.out);
  EXPECT_EQ(line["account"], "ann@shop.test");
  EXPECT_EQ(line["links_fixed"], true);
  // The quote after the word matters: links_fixed is printed and must not match, while the
  // register under the plain name links must not appear.
  EXPECT_EQ(ran.out.find("links\""), std::string::npos);
}

// The engine host's word `xlsx`, as the window sends it.
TEST_F(DriveSend, TheHostWordMakesTheWorkbookWhereTheUserChose) {
  fs::path runs = r.run.parent_path();
  // Runs the host with its settings on the command line and the JSON on its standard input. The
  // input file is written anew for each call, so the calls have to come one after another.
  auto host = [&](const std::string& args, const std::string& input) {
    std::ofstream(dir / "input.json") << input;
    return run_cmd("env ZELTO_HOME=" + quote(kEngine.string()) + " ZELTO_RUNS=" +
                       quote(runs.string()) + " ZELTO_DATA=" + quote((dir / "data").string()) +
                       " ZELTO_DOWNLOADS=" + quote((dir / "dl").string()) + " " +
                       quote((kEngine / "app" / "bridge").string()) + " xlsx " + args + " < " +
                       quote((dir / "input.json").string()),
                   dir / "host-stderr.txt");
  };
  // The host is given the name of the run and looks for it in the folder that ZELTO_RUNS names.
  std::string run = r.run.filename().string();
  Ran made = host("make " + run, dumps(Json{{"to", (dir / "picked").string()}}));
  ASSERT_EQ(made.status, 0) << made.err;
  Json answer = Json::parse(made.out);
  EXPECT_EQ(answer["flags"], 2);
  EXPECT_FALSE(answer.contains("links"));
  EXPECT_TRUE(fs::exists(answer["file"].get<std::string>()));
  EXPECT_EQ(fs::path(answer["file"].get<std::string>()).parent_path(), dir / "picked");

  // With no destination in the input the workbook goes to the downloads folder.
  Ran dl = host("make " + run, "{}");
  ASSERT_EQ(dl.status, 0) << dl.err;
  EXPECT_EQ(fs::path(Json::parse(dl.out)["file"].get<std::string>()).parent_path(), dir / "dl");

  // The word server is a destination of its own and not a folder name, so it fails with its own
  // message when none is set up.
  Ran server = host("make " + run, R"({"to": "server"})");
  EXPECT_EQ(server.status, 1) << server.err;
  EXPECT_NE(server.err.find("No export server is set up"), std::string::npos) << server.err;
  // A relative path would depend on the folder the host was started in, so it is refused and not
  // resolved.
  Ran relative = host("make " + run, R"({"to": "some/folder"})");
  EXPECT_EQ(relative.status, 1);
  EXPECT_NE(relative.err.find("not a full path"), std::string::npos) << relative.err;
  Ran missing = host("make no-such-run", "{}");
  EXPECT_EQ(missing.status, 1);
  // Nobody signs in during this test, so the send stops at the account check, and the host passes
  // that sentence on in its error output.
  Ran drive = host("drive " + run, R"({"to": ""})");
  EXPECT_EQ(drive.status, 1);
  EXPECT_NE(drive.err.find("Connect Google in Settings, Connections first"), std::string::npos)
      << drive.err;
}

}  // namespace
}  // namespace zelto::xlsx
