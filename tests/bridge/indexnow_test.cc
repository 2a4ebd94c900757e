// IndexNow after a full crawl compared with the site's earlier one: the
// changed and new HTML pages go to a loopback stand-in of the IndexNow
// endpoint, and the job's RESULT says what became of them.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine_process.h"
#include "fixture_server.h"

namespace zelto::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using testkit::Answer;

// One value serves as the stored key, the name of the key file and that file's body, so the setup,
// the cases and the checks on the request have to share it.
constexpr const char* KEY = "a1b2c3d4e5f6a7b8";

// Parses from the last "RESULT " to the end of the output, so only JSON may follow it. Nothing
// throws here: no such line gives a null value, and text that does not parse gives a discarded
// one.
Json result_of(const testing::Answer& a) {
  auto at = a.out.rfind("RESULT ");
  return at == std::string::npos ? Json() : Json::parse(a.out.substr(at + 7), nullptr, false);
}

class IndexNow : public ::testing::Test {
 protected:
  // All of this has to be in place before the first crawl: the endpoint, the key the engine holds,
  // and the same key served by the site.
  void SetUp() override {
    engine.env()["ZELTO_SECRETS_FILE"] = "1";
    engine.env()["ZELTO_ENDPOINT_INDEXNOW"] = standin.origin();
    std::ofstream(engine.data() / "secrets.json") << Json{{"zelto-indexnow-key", KEY}}.dump();
    // Replacing the mode leaves exactly owner read and write, whatever the umask gave the new
    // file.
    fs::permissions(engine.data() / "secrets.json", fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);
    site.answer("/", Answer::html("<title>Home</title><a href='/a'>a</a>"));
    site.answer("/a", Answer::html("<title>A</title>"));
    site.answer(std::string("/") + KEY + ".txt", Answer::with_status(200, KEY));
    standin.answer("POST", "/indexnow", Answer::with_status(202, ""));
  }
  testing::Answer crawl() {
    testing::Answer a = engine.run({"crawl", site.url("/"), "--rps=100"});
    EXPECT_EQ(a.status, 0) << a.err;
    return a;
  }
  // Members are destroyed in reverse order, so the engine goes before the servers it talks to.
  testkit::FixtureServer site, standin;
  Engine engine;
};

// Each crawl is compared with the one before it in the same engine, so the cases depend on their
// order and cannot be shuffled or run alone.
TEST_F(IndexNow, ChangedAndNewPagesAreSentAndTheResultSaysHowItWent) {
  Json first = result_of(crawl());
  EXPECT_FALSE(first.contains("indexnow")) << "a first crawl has nothing to compare: " << first;
  EXPECT_TRUE(standin.requests().empty());

  struct Case {
    std::string title;  // /a's new title
    std::string added;  // the page the home page now links as well
    int answer;         // the stand-in's status
    bool key_file;      // the site hosts the key file
    Json indexnow;      // RESULT's member; null: none
    const char* what;
  };
  // The last case repeats the title and link of the third and only brings the key file back. The
  // pages are then as the third crawl left them, so even a working key sends nothing.
  const Case cases[] = {
      {"A changed",
       "/new1",
       202,
       true,
       {{"state", "sent"}, {"status", 202}},
       "a changed page and a new one, taken"},
      {"A changed again",
       "/new2",
       403,
       true,
       {{"state", "failed"}, {"status", 403}},
       "refused by IndexNow"},
      {"A once more",
       "/new3",
       202,
       false,
       {{"state", "not used"}},
       "no key file on the site: nothing sent, and the result says why"},
      {"A once more", "/new3", 202, true, nullptr, "nothing changed: nothing sent"},
  };
  for (const auto& c : cases) {
    // Forgetting the earlier requests lets the count below speak for this case alone.
    standin.clear_requests();
    standin.answer("POST", "/indexnow", Answer::with_status(c.answer, ""));
    site.answer(std::string("/") + KEY + ".txt",
                c.key_file ? Answer::with_status(200, KEY) : Answer::with_status(404, "no"));
    site.answer(
        "/", Answer::html("<title>Home</title><a href='/a'>a</a><a href='" + c.added + "'>n</a>"));
    site.answer("/a", Answer::html("<title>" + c.title + "</title>"));
    site.answer(c.added, Answer::html("<title>New</title>"));
    testing::Answer a = crawl();
    Json result = result_of(a);
    if (c.indexnow.is_null()) {
      EXPECT_FALSE(result.contains("indexnow")) << c.what << ": " << result;
      EXPECT_TRUE(standin.requests().empty()) << c.what;
      continue;
    }
    ASSERT_TRUE(result.contains("indexnow")) << c.what << ": " << result;
    Json got = result["indexnow"];
    if (c.indexnow["state"] == "not used") {
      EXPECT_EQ(got["state"], "not used") << c.what << ": " << result;
      const std::string why = "IndexNow was not used: the key file " + site.origin() +
                              "/<your key>.txt answered 404 instead of holding the key";
      // Only the beginning is compared, so the sentence may go on after it.
      EXPECT_EQ(got.value("why", std::string()).rfind(why, 0), 0u) << c.what << ": " << result;
      EXPECT_EQ(got["sent"], 0) << c.what;
      EXPECT_NE(a.out.find("@NOTE\tindexnow\t" + why), std::string::npos) << a.out;
      EXPECT_TRUE(standin.requests().empty()) << c.what;
      continue;
    }
    EXPECT_EQ(got["state"], c.indexnow["state"]) << c.what << ": " << result;
    EXPECT_EQ(got["status"], c.indexnow["status"]) << c.what << ": " << result;
    auto sent = standin.requests_to("/indexnow");
    // A refusal also leaves exactly one request: the 403 is not tried again.
    ASSERT_EQ(sent.size(), 1u) << c.what;
    Json body = Json::parse(sent[0].body, nullptr, false);
    EXPECT_EQ(body["key"], KEY);
    EXPECT_EQ(body["host"], "127.0.0.1");
    EXPECT_EQ(body["keyLocation"], site.url(std::string("/") + KEY + ".txt"));
    std::vector<std::string> urls = body["urlList"];
    // The home page's link changed as well, but whether it is listed is left open.
    for (const std::string& want : {site.url("/a"), site.url(c.added)})
      EXPECT_NE(std::find(urls.begin(), urls.end(), want), urls.end()) << c.what << ": " << want;
    EXPECT_EQ(std::find(urls.begin(), urls.end(), site.url(std::string("/") + KEY + ".txt")),
              urls.end());
    // The count is of pages taken, not pages offered: after the 403 the request lists URLs, yet
    // the result says 0.
    EXPECT_EQ(got["sent"], got["state"] == "sent" ? urls.size() : 0u) << c.what;
  }
}

}  // namespace
}  // namespace zelto::testing
