// The Google Drive delivery against the Google stand-in over TLS: the
// export folder found or made, a first upload opened with POST and a second
// with PATCH on the same file, the bytes PUT to the upload address, tries
// after 503 with their pauses, and Drive's refusals in the user's words.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "core/base64.h"
#include "core/files.h"
#include "folders/secrets/secrets.h"
#include "google_standin_process.h"
#include "outputs/export/export.h"
#include "scratch_folder.h"

namespace zelto::xport {
namespace {

const std::string kEmail = "me@x.test";

class Drive : public ::testing::Test {
 protected:
  void start(std::vector<std::string> options = {}) {
    dir = testkit::scratch_folder("zelto-drive",
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    standin = std::make_unique<testkit::GoogleStandIn>(dir, options);
    setenv("ZELTO_ENDPOINT_GOOGLE_API", standin->base().c_str(), 1);
    setenv("ZELTO_CA_FILE", standin->ca().c_str(), 1);
    // Six bytes, h CR LF 1 CR LF, which is the upload length the first test expects.
    write_atomic(dir / "a.csv", "h\r\n1\r\n");
  }
  void TearDown() override {
    unsetenv("ZELTO_ENDPOINT_GOOGLE_API");
    unsetenv("ZELTO_CA_FILE");
  }
  // The name shown in Drive differs from the local a.csv, so a test can tell which of the two was
  // used.
  Json one(const std::string& name = "shop - URLs.csv") {
    return Json::array({{{"name", name}, {"path", (dir / "a.csv").string()}}});
  }
  std::vector<Json> asked(const std::string& method, const std::string& prefix) {
    std::vector<Json> out;
    for (const auto& r : standin->requests()) {
      if (r["method"] == method && r["path"].get<std::string>().starts_with(prefix))
        out.push_back(r);
    }
    return out;
  }
  void faults(const Json& list) {
    fs::path file =
        testkit::scratch_folder("zelto-drive-faults",
                                ::testing::UnitTest::GetInstance()->current_test_info()->name()) /
        "faults.json";
    write_atomic(file, dumps(list));
    start({"--faults", file.string()});
  }
  fs::path dir;
  std::unique_ptr<testkit::GoogleStandIn> standin;
};

TEST_F(Drive, FirstExportPostsASecondPatchesTheSameFile) {
  start();
  // The third argument is an access token given directly, so no account has to be signed in for
  // this test.
  Json first = drive_upload(one(), kEmail, std::string("x"));
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0]["remote"],
            "Google Drive (me@x.test) \u203A Zelto exports \u203A shop - URLs.csv");
  Json second = drive_upload(one(), kEmail, std::string("x"));
  EXPECT_EQ(second[0]["url"], first[0]["url"]) << "the link stays from one export to the next";
  auto posts = asked("POST", "/upload/drive/v3/files");
  auto patches = asked("PATCH", "/upload/drive/v3/files/");
  auto puts = asked("PUT", "/upload/session/");
  ASSERT_EQ(posts.size(), 1u);
  ASSERT_EQ(patches.size(), 1u);
  ASSERT_EQ(puts.size(), 2u);
  EXPECT_EQ(posts[0]["query"], "uploadType=resumable&fields=id,name,webViewLink");
  EXPECT_EQ(posts[0]["upload_type"], "text/csv");
  EXPECT_EQ(posts[0]["upload_length"], "6");
  EXPECT_EQ(puts[0]["body"], "h\r\n1\r\n");
  // Both PUTs landed on the same item, so the second export replaced the content and did not leave
  // a second file of the same name.
  EXPECT_EQ(puts[0]["item"], puts[1]["item"]);
  EXPECT_TRUE(
      patches[0]["path"].get<std::string>().ends_with("/" + puts[0]["item"].get<std::string>()));
  // The export folder was made once, at the top of the Drive, and found the second time.
  auto made = asked("POST", "/drive/v3/files");
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]["json"], Json({{"name", "Zelto exports"},
                                   {"mimeType", "application/vnd.google-apps.folder"},
                                   {"parents", {"root"}}}));
  auto searches = asked("GET", "/drive/v3/files");
  ASSERT_FALSE(searches.empty());
  // The search takes only a folder at the top of the Drive that is not in the trash; a file of
  // that name, or a folder deleted by the user, does not count as the export folder.
  EXPECT_EQ(searches[0]["q"],
            "name='Zelto exports' and 'root' in parents and trashed=false and "
            "mimeType='application/vnd.google-apps.folder'");
}

TEST_F(Drive, TwoServiceUnavailableAnswersAreTriedAgainAfterTwoAndSixSeconds) {
  // Two faults make the first two PUTs answer 503, so three are seen and the third succeeds.
  faults(Json::array(
      {{{"method", "PUT"}, {"path", "/upload/session/"}, {"nth", 1}, {"status", 503}},
       {{"method", "PUT"}, {"path", "/upload/session/"}, {"nth", 1}, {"status", 503}}}));
  Json sent = drive_upload(one(), kEmail, std::string("x"));
  EXPECT_EQ(sent.size(), 1u);
  auto puts = asked("PUT", "/upload/session/");
  ASSERT_EQ(puts.size(), 3u);
  // Times are in seconds. The pauses are really waited out, so this test takes at least about
  // eight seconds.
  double gap1 = puts[1]["at"].get<double>() - puts[0]["at"].get<double>();
  double gap2 = puts[2]["at"].get<double>() - puts[1]["at"].get<double>();
  EXPECT_NEAR(gap1, 2.0, 0.6);
  EXPECT_NEAR(gap2, 6.0, 0.6);
  EXPECT_EQ(puts[2]["body"], "h\r\n1\r\n") << "the whole file again on the last try";
}

TEST_F(Drive, AFullDriveIsTheSentenceOfTheSignIn) {
  // Unlike a 503, this refusal will not pass by waiting; its reason field selects the sentence the
  // user reads.
  faults(Json::array({{{"method", "POST"},
                       {"path", "/upload/drive/v3/files"},
                       {"status", 403},
                       {"reason", "storageQuotaExceeded"}}}));
  try {
    drive_upload(one(), kEmail, std::string("x"));
    FAIL();
  } catch (const StopError& e) {
    EXPECT_STREQ(e.what(),
                 "The Google Drive of me@x.test is full: Google says its storage quota is used up. "
                 "An account with no Drive storage at all (a Google Workspace or Cloud Identity "
                 "account without a Drive license) says the same. Free some space in it, or choose "
                 "another Google account in Save To.");
  }
  EXPECT_EQ(asked("POST", "/upload/drive/v3/files").size(), 1u)
      << "a full Drive is not tried again";
}

TEST_F(Drive, AFolderGoesWithItsFilesInNameOrder) {
  start();
  fs::create_directories(dir / "pages" / "sub");
  write_atomic(dir / "pages" / "b.md", "b");
  write_atomic(dir / "pages" / "A.md", "a");
  // A file whose name starts with a dot is not sent: it is missing from the names expected below.
  write_atomic(dir / "pages" / ".hidden", "no");
  write_atomic(dir / "pages" / "sub" / "c.md", "c");
  Json sent =
      drive_upload(Json::array({{{"name", "shop Markdown"}, {"path", (dir / "pages").string()}}}),
                   kEmail, std::string("x"));
  std::vector<std::string> names;
  for (const Json& s : sent) names.push_back(s["name"]);
  // Files of the folder come first, then those of its subfolder, and the entry for the folder
  // itself comes last. The subfolder gets no entry of its own; it shows only in the path of c.md.
  EXPECT_EQ(names, (std::vector<std::string>{"A.md", "b.md", "c.md", "shop Markdown"}));
  EXPECT_EQ(
      sent[2]["remote"],
      "Google Drive (me@x.test) \u203A Zelto exports \u203A shop Markdown \u203A sub \u203A c.md");
  EXPECT_EQ(sent[3]["folder"], true);
  EXPECT_TRUE(sent[3]["url"].get<std::string>().find("/drive/folders/") != std::string::npos);
}

// Without a token given, the account must be signed in: its refresh token
// from the secret store gives the access token every request carries.
TEST_F(Drive, TheSignedInAccountsTokenOrItsSentence) {
  start();
  fs::path data = dir / "data";
  fs::create_directories(data);
  setenv("ZELTO_SECRETS_FILE", "1", 1);
  setenv("ZELTO_DATA", data.c_str(), 1);
  setenv("ZELTO_ENDPOINT_GOOGLE_OAUTH", standin->base().c_str(), 1);
  Json store = {
      {"accounts",
       {{kEmail, {{"client_id", "c"}, {"client_secret", "s"}, {"refresh_token", "refresh-1"}}}}},
      {"default", kEmail}};
  // The accounts are kept as one secret, JSON in base64, with each account under its address.
  // Without it the rest of the test means nothing, hence ASSERT.
  ASSERT_TRUE(secrets::secret_set("zelto-google-token", base64_encode(dumps(store)), "Google"))
      << secrets::LAST_ERROR;
  try {
    // No token is passed, so the account is looked up by its exact address.
    drive_upload(one(), "ME@x.test");
    FAIL() << "an address that matches only without case is not signed in";
  } catch (const StopError& e) {
    EXPECT_STREQ(
        e.what(),
        "ME@x.test is not signed in to Zelto. In Settings, Connections, Sign in with Google "
        "with that account.");
  }
  Json sent = drive_upload(one(), kEmail);
  EXPECT_EQ(sent.size(), 1u);
  auto puts = asked("PUT", "/upload/session/");
  ASSERT_EQ(puts.size(), 1u);
  EXPECT_TRUE(puts[0]["authorization"].get<std::string>().starts_with("Bearer tok-"));
  // TearDown clears only the variables set in start(), so these three are cleared here.
  unsetenv("ZELTO_SECRETS_FILE");
  unsetenv("ZELTO_DATA");
  unsetenv("ZELTO_ENDPOINT_GOOGLE_OAUTH");
}

TEST(DriveQuery, QuotesAsTheQueryLanguageReadsThem) {
  EXPECT_EQ(q("it's"), "'it\\'s'");
  EXPECT_EQ(q("a\\b"), "'a\\\\b'");
  EXPECT_EQ(q("a\\'b"), "'a\\\\\\'b'");
}

TEST(DriveAnswers, AnAnswerWithoutAnIdStopsTheExportWithASentence) {
  struct Case {
    Json found;    // every search's answer
    Json created;  // the answer of the folder's creation
  };
  // In turn: an id that is a number, an entry that is not an object, an empty id, then nothing
  // found and a created folder with no id, and one whose id is an object.
  const Case cases[] = {
      {{{"files", {{{"id", 5}}}}}, Json::object()},
      {{{"files", {"1AbC"}}}, Json::object()},
      {{{"files", {{{"id", ""}}}}}, Json::object()},
      {{{"files", Json::array()}}, Json::object()},
      {{{"files", Json::array()}}, {{"id", {{"value", "1AbC"}}}}},
  };
  for (const auto& k : cases) {
    std::vector<std::string> methods;
    // Stands in for the network: a GET is the folder search, anything else the creation. It
    // captures by reference, which holds because it is used only within this pass of the loop.
    DriveCall call = [&](const std::string& method, const std::string&, const std::string&,
                         const DriveBody&, const http::Headers&) {
      methods.push_back(method);
      return DriveAnswer{method == "GET" ? k.found : k.created, {}};
    };
    try {
      // Even with no files to send the export folder is looked up first, so the stop comes before
      // any upload.
      drive_upload(Json::array(), kEmail, std::string("x"), call);
      ADD_FAILURE() << k.found.dump() << " " << k.created.dump();
    } catch (const StopError& e) {
      EXPECT_STREQ(e.what(),
                   "Google Drive answered without an id for Zelto exports, so the export stopped "
                   "there; try again later.")
          << k.found.dump() << " " << k.created.dump();
    }
    EXPECT_EQ(methods.front(), "GET");
  }
}

TEST(DriveReach, NoAnswerIsOneTryAndASentence) {
  // A local port where no server is expected, so the connection fails at once. No call is passed
  // in, so the real transport is used.
  setenv("ZELTO_ENDPOINT_GOOGLE_API", "https://127.0.0.1:9", 1);
  fs::path dir = testkit::scratch_folder("zelto-drive", "reach");
  try {
    drive_upload(Json::array(), kEmail, std::string("x"));
    FAIL();
  } catch (const StopError& e) {
    EXPECT_STREQ(e.what(),
                 "Google Drive is not reachable: check the internet connection, then try again.");
  }
  unsetenv("ZELTO_ENDPOINT_GOOGLE_API");
}

}  // namespace
}  // namespace zelto::xport
