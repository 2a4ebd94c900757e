// The upload of the audit workbook against the loopback Google stand-in
// (tests/kit/google_standin.py: TLS with its own CA, the token endpoint,
// Drive v3 with resumable uploads, Sheets v4, a request log and scripted
// faults), with a test sign-in in the secret file; Google's own Node client
// against the same stand-in; and the engine host's word gsheet.
#include <gtest/gtest.h>

#include <fstream>

#include "core/base64.h"
#include "core/files.h"
#include "core/regex.h"
#include "folders/secrets/secrets.h"
#include "google_standin_process.h"
#include "outputs/sheet/sheet.h"
#include "outputs/workbook/workbook.h"
#include "run_folder.h"
#include "workbook_io.h"

namespace zelto::sheet {
namespace {

namespace fs = std::filesystem;
using pack::testing::RunFolder;
using xlsx::testing::quote;
using xlsx::testing::Ran;
using xlsx::testing::run_cmd;

const fs::path kEngine = ZELTO_ENGINE_DIR;
const fs::path kSource = ZELTO_SOURCE_DIR;
const std::string kEmail = "a@example.test";
const std::string kTrap = "=IMPORTXML(\"http://127.0.0.1:1/x\",\"//a\")";

Json requests(const testkit::GoogleStandIn& g) {
  Json out = Json::array();
  for (const auto& r : g.requests()) out.push_back(Json::parse(r.dump()));
  return out;
}

std::vector<std::string> paths(const Json& log) {
  std::vector<std::string> out;
  for (const auto& r : log)
    out.push_back(r["method"].get<std::string>() + " " + r["path"].get<std::string>());
  return out;
}

class SheetSend : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = r.run.parent_path() / "send";
    fs::create_directories(dir / "data");
    setenv("ZELTO_SECRETS_FILE", "1", 1);
    setenv("ZELTO_DATA", (dir / "data").c_str(), 1);
    r.setting("start", "https://shop.test/");
    r.page("https://shop.test/", 200, "text/html", kTrap);
    r.page("https://shop.test/a", 404, "text/html", "A");
    r.check("AB-001", 1, 2, 0);
    r.finding("AB-001", "https://shop.test/a", "fail");
    r.sql(
        "CREATE TABLE IF NOT EXISTS tickets(key TEXT PRIMARY KEY, check_id TEXT, template TEXT, "
        "severity TEXT, urls INT, state TEXT, first_seen REAL, last_seen REAL)");
    r.sql("INSERT INTO tickets VALUES('k1', 'AB-001', '', 'fail', 1, 'open', 0, 0)");
  }
  void start(std::vector<std::string> options = {}) {
    g = std::make_unique<testkit::GoogleStandIn>(dir / "google", options);
    for (const char* name : {"GOOGLE_API", "GOOGLE_SHEETS", "GOOGLE_OAUTH"}) {
      setenv(("ZELTO_ENDPOINT_" + std::string(name)).c_str(), g->base().c_str(), 1);
    }
    setenv("ZELTO_ENDPOINT_GOOGLE_DOCS", "https://docs.stand-in", 1);
    setenv("ZELTO_CA_FILE", g->ca().c_str(), 1);
  }
  // A scripted-faults file for the stand-in.
  std::vector<std::string> faults(const std::string& json) {
    fs::create_directories(dir);
    std::ofstream(dir / "faults.json") << json;
    return {"--faults", (dir / "faults.json").string()};
  }
  void sign_in() {
    Json store{
        {"accounts",
         {{kEmail, {{"client_id", "c"}, {"client_secret", "s"}, {"refresh_token", "refresh-1"}}}}},
        {"default", kEmail}};
    ASSERT_TRUE(secrets::secret_set("zelto-google-token", base64_encode(dumps(store)), "Google"))
        << secrets::LAST_ERROR;
  }
  std::string env() const {
    return "ZELTO_ENDPOINT_GOOGLE_API=" + g->base() + " ZELTO_ENDPOINT_GOOGLE_SHEETS=" + g->base() +
           " ZELTO_ENDPOINT_GOOGLE_OAUTH=" + g->base() +
           " ZELTO_ENDPOINT_GOOGLE_DOCS=https://docs.stand-in ZELTO_CA_FILE=" +
           quote(g->ca().string()) +
           " ZELTO_SECRETS_FILE=1 ZELTO_DATA=" + quote((dir / "data").string());
  }
  Ran command(const std::string& args) {
    return run_cmd("env -u ZELTO_SHEET_CELLS -u ZELTO_SHEET_URLS -u ZELTO_SHEET_FLAGS " + env() +
                       " ZELTO_HOME=" + quote(kEngine.string()) + " " +
                       quote((kEngine / "app" / "bridge").string()) + " -m zelto_sheet " + args,
                   dir / "stderr.txt");
  }
  fs::path exports() const { return r.run.parent_path() / "_exports"; }
  RunFolder r;
  fs::path dir;
  std::unique_ptr<testkit::GoogleStandIn> g;
};

TEST_F(SheetSend, TheCommandUploadsResumablyAndRewritesTheLinks) {
  start();
  sign_in();
  Ran ran = command(quote(r.run.string()) + " --to gdrive:" + kEmail);
  ASSERT_EQ(ran.status, 0) << ran.err;
  Json line = Json::parse(ran.out);
  std::vector<std::string> keys;
  for (const auto& [k, v] : line.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "host", "crawled", "tickets", "urls",
                                            "urls_all", "flags", "flags_all", "cells", "sheets",
                                            "to", "account", "url", "id", "links_fixed", "drive"}));
  EXPECT_EQ(line["to"], "gdrive");
  EXPECT_EQ(line["account"], kEmail);
  EXPECT_EQ(line["links_fixed"], true);
  std::string title = line["name"];
  EXPECT_TRUE(title.starts_with("SEO Audit - shop.test - ")) << title;
  EXPECT_FALSE(title.ends_with(".xlsx"));
  EXPECT_EQ(line["drive"][0]["remote"],
            "Google Drive (" + kEmail + ") \xe2\x80\xba Zelto exports \xe2\x80\xba " + title);
  EXPECT_TRUE(fs::is_empty(exports())) << "the local file is gone";

  Json log = requests(*g);
  ASSERT_EQ(paths(log),
            (std::vector<std::string>{
                "POST /token", "GET /drive/v3/files", "POST /drive/v3/files", "GET /drive/v3/files",
                "POST /upload/drive/v3/files", "PUT /upload/drive/v3/files",
                "GET /v4/spreadsheets/" + line["id"].get<std::string>(),
                "POST /v4/spreadsheets/" + line["id"].get<std::string>() + "/values:batchUpdate"}));
  EXPECT_EQ(log[0]["form"]["refresh_token"], "refresh-1");
  EXPECT_TRUE(log[1]["authorization"].get<std::string>().starts_with("Bearer tok-"));
  EXPECT_EQ(log[1]["q"],
            "name='Zelto exports' and mimeType='application/vnd.google-apps.folder' and "
            "trashed=false and 'root' in parents");
  EXPECT_EQ(log[2]["json"], Json::parse(R"j({"name": "Zelto exports",
      "mimeType": "application/vnd.google-apps.folder", "parents": ["root"]})j"));
  std::string folder = log[2]["answer"]["id"];
  EXPECT_EQ(log[3]["q"],
            "'" + folder + "' in parents and trashed=false and name contains '" + title + "'");
  const Json& start_up = log[4];
  EXPECT_EQ(start_up["query"], "uploadType=resumable&fields=id,webViewLink");
  EXPECT_EQ(start_up["x_upload_type"],
            "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  EXPECT_EQ(start_up["content_type"], "application/json; charset=UTF-8");
  EXPECT_EQ(start_up["json"]["mimeType"], "application/vnd.google-apps.spreadsheet");
  EXPECT_EQ(start_up["json"]["parents"], Json::array({folder}));
  const Json& put = log[5];
  EXPECT_EQ(put["status"], 200);
  EXPECT_EQ(put["content_length"], start_up["x_upload_length"]);
  EXPECT_EQ(std::to_string(put["size"].get<int>()), start_up["x_upload_length"].get<std::string>());
  EXPECT_EQ(put["titles"][0], "Overview");
  const Json& batch = log[7]["json"];
  EXPECT_EQ(batch["valueInputOption"], "USER_ENTERED");
  static const Regex FIXED(R"re(^=HYPERLINK\("#gid=\d+&range=[A-Z]+\d+","(?:[^"]|"")*"\)$)re");
  ASSERT_FALSE(batch["data"].empty());
  for (const auto& e : batch["data"]) {
    std::string v = e["values"][0][0];
    EXPECT_TRUE(FIXED.test(v)) << v;
    EXPECT_EQ(v.find("IMPORTXML"), std::string::npos);
  }
  EXPECT_EQ(batch["data"][0]["range"], "'Overview'!I15");
  EXPECT_EQ(batch["data"][0]["values"][0][0],
            "=HYPERLINK(\"#gid=1001&range=A2\",\"Open \xe2\x86\x92\")");
  for (const auto& e : log) {
    EXPECT_EQ(e.dump().find("IMPORTXML"), std::string::npos) << "no crawled text reaches Sheets";
  }
}

TEST_F(SheetSend, AFreeTitleBesideFilesOfTheSameName) {
  fs::path seeded = dir / "drive.json";
  fs::create_directories(dir);
  std::ofstream(seeded) << R"j([
      {"id": "f-top", "name": "Zelto exports", "mimeType": "application/vnd.google-apps.folder"},
      {"id": "f-deep", "name": "Zelto exports", "mimeType": "application/vnd.google-apps.folder",
       "parents": ["other"]},
      {"name": "base", "parents": ["f-top"]},
      {"name": "base (3)", "parents": ["f-top"]},
      {"name": "base (2)", "parents": ["f-top"], "trashed": true},
      {"name": "base (2)", "parents": ["elsewhere"]}])j";
  start({"--drive", seeded.string()});
  workbook::Book book;
  book.add_sheet("Overview").set(1, 1, "x");
  fs::path file = dir / "base.xlsx";
  book.save(file);
  Json r{{"path", file.string()}, {"name", "base.xlsx"}};
  Json out = send(r, kEmail, drive_http("x", kEmail));
  EXPECT_EQ(out["name"], "base (2)") << "the trashed and the other folder's files do not count";
  Json log = requests(*g);
  EXPECT_EQ(log[1]["q"].get<std::string>().substr(0, 8), "'f-top' ");
  EXPECT_EQ(log[3]["json"]["parents"], Json::array({"f-top"}));
  Json again = send(r, kEmail, drive_http("x", kEmail));
  EXPECT_EQ(again["name"], "base (4)") << "base (2) is now taken, and base (3) was";
  EXPECT_TRUE(fs::exists(file)) << "send alone keeps the file; the command removes it";
}

TEST_F(SheetSend, QueryTextsEscapeQuotesAndBackslashes) {
  start();
  workbook::Book book;
  book.add_sheet("Overview").set(1, 1, "x");
  fs::path file = dir / "it's.xlsx";
  book.save(file);
  Json r{{"path", file.string()}, {"name", "it's a \\ test.xlsx"}};
  Json out = send(r, kEmail, drive_http("x", kEmail));
  EXPECT_EQ(out["name"], "it's a \\ test");
  Json log = requests(*g);
  EXPECT_TRUE(log[2]["q"].get<std::string>().ends_with("name contains 'it\\'s a \\\\ test'"))
      << log[2]["q"];
  EXPECT_EQ(log[2]["status"], 200);
}

TEST_F(SheetSend, LinksGoInBatchesOfFiveHundred) {
  start();
  workbook::Book book;
  workbook::Sheet& ov = book.add_sheet("Overview");
  book.add_sheet("Action Plan").set(5, 1, "t");
  for (int i = 0; i < 1234; ++i) {
    ov.set(i + 1, 1, i == 0 ? std::string("Say \"hi\"") : "Open " + std::to_string(i));
    ov.link(i + 1, 1, "#'Action Plan'!A5", 0);
  }
  ov.set(1300, 1, "range");
  ov.link(1300, 1, "#'Action Plan'!A1:B2", 0);
  ov.set(1301, 1, "lower");
  ov.link(1301, 1, "#'Action Plan'!a5", 0);
  ov.set(1302, 1, "gone");
  ov.link(1302, 1, "#'Gone'!A5", 0);
  ov.set(1303, 1, "web");
  ov.link(1303, 1, "https://shop.test/'Action Plan'!A5", 0);
  fs::path file = dir / "links.xlsx";
  book.save(file);
  Json out =
      send(Json{{"path", file.string()}, {"name", "links.xlsx"}}, kEmail, drive_http("x", kEmail));
  EXPECT_EQ(out["links_fixed"], true);
  Json log = requests(*g);
  std::vector<std::size_t> sizes;
  for (const auto& e : log) {
    if (e["path"].get<std::string>().ends_with("/values:batchUpdate")) {
      sizes.push_back(e["json"]["data"].size());
    }
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{500, 500, 234}));
  const Json& first = log[log.size() - 3]["json"]["data"][0];
  EXPECT_EQ(first["range"], "'Overview'!A1");
  EXPECT_EQ(first["values"][0][0], "=HYPERLINK(\"#gid=1001&range=A5\",\"Say \"\"hi\"\"\")");
}

// A request the stand-in's first fault took is not counted by the next
// one, so faults that answer one request after the other all say "nth": 1.
TEST_F(SheetSend, RefusalsAreRetriedThenWorded) {
  start(faults(R"j([{"method": "GET", "path": "/drive/v3/files", "nth": 1, "status": 503},
                   {"method": "GET", "path": "/drive/v3/files", "nth": 1, "status": 503}])j"));
  workbook::Book book;
  book.add_sheet("Overview").set(1, 1, "x");
  fs::path file = dir / "retry.xlsx";
  book.save(file);
  Json r{{"path", file.string()}, {"name", "retry.xlsx"}};
  Json out = send(r, kEmail, drive_http("x", kEmail));
  Json log = requests(*g);
  ASSERT_GE(log.size(), 3u);
  double gap1 = log[1]["at"].get<double>() - log[0]["at"].get<double>();
  double gap2 = log[2]["at"].get<double>() - log[1]["at"].get<double>();
  EXPECT_NEAR(gap1, 2, 0.8);
  EXPECT_NEAR(gap2, 6, 0.8);
  EXPECT_EQ(log[2]["status"], 200);

  struct Case {
    const char* faults;
    std::vector<double> pauses;
    std::string said;  // the start of the sentence; "" when it works
  } cases[] = {
      {R"j([{"method": "GET", "path": "/drive/v3/files", "nth": 1, "status": 503},
           {"method": "GET", "path": "/drive/v3/files", "nth": 1, "status": 503},
           {"method": "GET", "path": "/drive/v3/files", "nth": 1, "status": 503}])j",
       {2, 6},
       "Google Drive answered 503 for a@example.test."},
      {R"j([{"method": "GET", "path": "/drive/v3/files", "nth": 1, "status": 403,
            "body": {"error": {"errors": [{"reason": "rateLimitExceeded"}], "message": "slow"}}}])j",
       {2},
       ""},
      {R"j([{"method": "GET", "path": "/drive/v3/files", "nth": 1, "status": 404}])j",
       {},
       "Google Drive answered 404 for a@example.test."},
      {R"j([{"method": "POST", "path": "/upload/", "nth": 1, "status": 403,
            "body": {"error": {"errors": [{"reason": "storageQuotaExceeded"}], "message": "full"}}}])j",
       {},
       "The Google Drive of a@example.test is full"},
  };
  for (const auto& c : cases) {
    g.reset();
    fs::remove_all(dir / "google");
    start(faults(c.faults));
    std::vector<double> pauses;
    try {
      send(r, kEmail, drive_http("x", kEmail, [&](double s) { pauses.push_back(s); }));
      EXPECT_EQ(c.said, "") << c.faults;
    } catch (const Error& e) {
      EXPECT_TRUE(std::string(e.what()).starts_with(c.said)) << e.what();
      EXPECT_NE(c.said, "") << e.what();
    }
    EXPECT_EQ(pauses, c.pauses) << c.faults;
  }
}

TEST_F(SheetSend, SheetsRefusalsKeepTheSheetOr401Ends) {
  start(faults(R"j([{"method": "POST", "path": "/v4/spreadsheets/", "nth": 1, "status": 400,
                    "body": {"error": {"message": "no"}}}])j"));
  sign_in();
  Ran bad = command(quote(r.run.string()) + " --to gdrive:" + kEmail);
  ASSERT_EQ(bad.status, 0) << bad.err;
  Json line = Json::parse(bad.out);
  EXPECT_EQ(line["links_fixed"], false);
  EXPECT_TRUE(line["url"].get<std::string>().starts_with("https://docs.stand-in/"));
  EXPECT_TRUE(fs::is_empty(exports()));

  g.reset();
  fs::remove_all(dir / "google");
  start(faults(R"j([{"method": "GET", "path": "/v4/spreadsheets/", "nth": 1, "status": 401}])j"));
  Ran ended = command(quote(r.run.string()) + " --to gdrive:" + kEmail);
  EXPECT_EQ(ended.status, 1);
  EXPECT_TRUE(ended.out.empty());
  EXPECT_EQ(ended.err,
            "Google ended the sign-in of " + kEmail +
                ". In Settings, Connections, Sign in with Google again with that account.\n");
  EXPECT_TRUE(fs::is_empty(exports())) << "the local file is gone after a failure too";
  EXPECT_EQ(ended.err.find("tok-"), std::string::npos) << "no token in the message";
}

TEST_F(SheetSend, AnAccountNotSignedInIsRefusedBeforeAnyRequest) {
  start();
  sign_in();
  Ran ran = command(quote(r.run.string()) + " --to gdrive:bob@example.test");
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.err,
            "bob@example.test is not signed in to Zelto. In Settings, Connections, Sign in with "
            "Google with that account.\n");
  EXPECT_TRUE(requests(*g).empty());
  EXPECT_TRUE(fs::is_empty(exports()));
  Ran blank = command(quote(r.run.string()) + " --to gdrive:");
  EXPECT_TRUE(blank.err.starts_with(" is not signed in to Zelto.")) << blank.err;
}

// A redirect to another host takes no Authorization along: the request
// function follows it through the shared client, which drops the header.
TEST_F(SheetSend, ARedirectToAnotherHostCarriesNoToken) {
  // 127.0.0.1 and localhost are two hosts to the client, one stand-in here.
  fs::create_directories(dir);
  std::ofstream(dir / "files.json") << dumps(
      Json{{"/hop", {{"status", 307}, {"location", "https://localhost:{port}/v1/userinfo"}}}});
  start({"--files", (dir / "files.json").string()});
  try {
    drive_http("secret-token", kEmail)("GET", g->base() + "/hop", {}, {});
    FAIL() << "the far host sees no token and refuses";
  } catch (const Error& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("Google ended the sign-in of")) << e.what();
    EXPECT_EQ(std::string(e.what()).find("secret-token"), std::string::npos);
  }
  Json log = requests(*g);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0]["path"], "/hop");
  EXPECT_EQ(log[0]["authorization"], "Bearer secret-token");
  EXPECT_EQ(log[1]["path"], "/v1/userinfo");
  EXPECT_TRUE(log[1]["authorization"].is_null()) << log[1].dump();
}

TEST_F(SheetSend, AnUploadThatDoesNotStartIsSaid) {
  workbook::Book book;
  book.add_sheet("Overview").set(1, 1, "x");
  fs::path file = dir / "nostart.xlsx";
  book.save(file);
  Http http = [](const std::string& method, const std::string& url, const Body&,
                 const http::Headers&) {
    Reply a;
    if (method == "GET") a.data = Json{{"files", Json::array({Json{{"id", "f1"}}})}};
    (void)url;
    return a;
  };
  try {
    send(Json{{"path", file.string()}, {"name", "nostart.xlsx"}}, "", http);
    FAIL() << "no Location is no upload";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Google Drive did not start the upload.");
  }
}

TEST_F(SheetSend, AnAnswerWithoutAnIdIsWorded) {
  workbook::Book book;
  book.add_sheet("Overview").set(1, 1, "x");
  fs::path file = dir / "noid.xlsx";
  book.save(file);
  // The folder search finds a folder but gives no id for it.
  Http http = [](const std::string&, const std::string&, const Body&, const http::Headers&) {
    Reply a;
    a.data = Json{{"files", Json::array({Json{{"name", "Zelto"}}})}};
    return a;
  };
  try {
    send(Json{{"path", file.string()}, {"name", "noid.xlsx"}}, "", http);
    FAIL() << "an answer without an id was taken";
  } catch (const Error& e) {
    std::string said = e.what();
    EXPECT_TRUE(
        said.starts_with("Google Drive answered the search for the Zelto folder without "
                         "the file's id"))
        << said;
    EXPECT_EQ(said.find("json.exception"), std::string::npos) << said;
  }
}

// Google's own Node client, its OAuth2 transport doing the documented
// resumable upload and its Drive client listing, against the same stand-in.
TEST_F(SheetSend, GooglesOwnClientUploadsResumablyToTheStandIn) {
  const fs::path clients = kSource / "tests/outputs/flags_workbook/node";
  ASSERT_TRUE(fs::exists(clients / "node_modules/@googleapis/drive"))
      << "Google's Node clients are missing; run scripts/setup.";
  start();
  Json made = build(r.run.string(), (dir / "book").string(), "");
  Ran node = run_cmd("NODE_EXTRA_CA_CERTS=" + quote(g->ca().string()) + " node " +
                         quote((kSource / "tests/outputs/sheet/drive_resumable.mjs").string()) +
                         " " + quote(clients.string()) + " " + quote(g->base()) + " " +
                         quote(made["path"].get<std::string>()),
                     dir / "node-stderr.txt");
  ASSERT_EQ(node.status, 0) << node.err;
  Json said = Json::parse(node.out);
  EXPECT_EQ(said["listed"], Json::array({said["id"]})) << "listed in its folder";
  Json log = requests(*g);
  ASSERT_EQ(paths(log)[1], "POST /upload/drive/v3/files");
  EXPECT_EQ(paths(log)[2], "PUT /upload/drive/v3/files");
  EXPECT_EQ(log[2]["status"], 200);
  EXPECT_EQ(log[2]["titles"][0], "Overview");
  Json ours = send(made, kEmail, drive_http("x", kEmail));
  EXPECT_EQ(requests(*g)[requests(*g).size() - 1]["status"], 200);
  EXPECT_EQ(ours["links_fixed"], true);
}

// The engine host's word gsheet, as the window sends it.
TEST_F(SheetSend, TheHostWordMakesTheSheet) {
  fs::path runs = r.run.parent_path();
  auto host = [&](const std::string& args, const std::string& input) {
    std::ofstream(dir / "input.json") << input;
    return run_cmd("env ZELTO_SECRETS_FILE=1 ZELTO_HOME=" + quote(kEngine.string()) +
                       " ZELTO_RUNS=" + quote(runs.string()) +
                       " ZELTO_DATA=" + quote((dir / "data").string()) +
                       " ZELTO_DOWNLOADS=" + quote((dir / "dl").string()) + " " +
                       quote((kEngine / "app" / "bridge").string()) + " gsheet " + args + " < " +
                       quote((dir / "input.json").string()),
                   dir / "host-stderr.txt");
  };
  std::string run = r.run.filename().string();
  Ran made = host("make " + run, R"j({"to": ""})j");
  ASSERT_EQ(made.status, 0) << made.err;
  Json answer = Json::parse(made.out);
  EXPECT_EQ(fs::path(answer["path"].get<std::string>()).parent_path(), dir / "dl")
      << "the dialog's first place is Downloads";
  EXPECT_TRUE(fs::exists(answer["path"].get<std::string>()));
  Ran picked = host("make " + run, dumps(Json{{"to", (dir / "picked").string()}}));
  ASSERT_EQ(picked.status, 0) << picked.err;
  EXPECT_EQ(fs::path(Json::parse(picked.out)["path"].get<std::string>()).parent_path(),
            dir / "picked");
  Ran relative = host("make " + run, R"j({"to": "some/folder"})j");
  EXPECT_EQ(relative.status, 1);
  EXPECT_NE(relative.err.find("not a full path"), std::string::npos) << relative.err;
  Ran missing = host("make no-such-run", "{}");
  EXPECT_EQ(missing.status, 1);
  Ran unsigned_in = host("make " + run, R"j({"to": "gdrive:nobody@example.test"})j");
  EXPECT_EQ(unsigned_in.status, 1);
  EXPECT_NE(unsigned_in.err.find("nobody@example.test is not signed in"), std::string::npos)
      << unsigned_in.err;
}

}  // namespace
}  // namespace zelto::sheet
