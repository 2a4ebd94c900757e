// Live key tests against loopback stand-ins answering as the services
// document: the model lists of Anthropic, OpenAI and Gemini, the Chrome UX
// Report and Natural Language APIs, and an IndexNow key file on a site
// served over TLS. No answer ever holds the key.
#include "connect_fixture.h"
#include "core/files.h"
#include "fixture_server.h"
#include "folders/secrets/secrets.h"
#include "sources/client/client.h"
#include "sources/connect/connect.h"

namespace zelto::connect {
namespace {

using testkit::Answer;
using testkit::FixtureServer;

// The key most tests save. test() searches each answer for it, so it must not be a text that an
// answer could hold for another reason.
constexpr const char* KEY = "sk-test-0123456789abcdef";

Answer json(const std::string& body, int status = 200) {
  Answer a = Answer::with_status(status, body);
  a.content_type = "application/json";
  return a;
}

// Saves keys in the scratch secrets file and sends key tests to api_, a local server whose answers
// each test sets beforehand. Five endpoint variables point at that one server, so services are
// told apart by path. The fixture, and with it the request log, is new for each test.
class KeyTest : public testing::Scratch {
 protected:
  void SetUp() override {
    Scratch::SetUp();
    for (const char* name :
         {"ANTHROPIC_API", "OPENAI_API", "GEMINI_API", "CRUX_API", "GOOGLE_LANGUAGE"}) {
      setenv(("ZELTO_ENDPOINT_" + std::string(name)).c_str(), api_.origin().c_str(), 1);
    }
  }
  // Goes through answer() with the words of the command line, so the parsing of words and the
  // turning of errors into JSON are tested as well. An empty host is still passed and means no
  // site.
  Json test(const std::string& service, const std::string& host = "") {
    Json a = Json::parse(answer({"key-test", service, "--host", host}, ""));
    EXPECT_EQ(a.dump().find(KEY), std::string::npos) << "the answer holds the key";
    return a;
  }
  void save(const std::string& item, const std::string& key = KEY) {
    secrets::secret_set(item, key, "test");
  }
  FixtureServer api_;
};

TEST_F(KeyTest, GetSendsOnlyTheCallersHeadersAndReadsAnyJson) {
  api_.answer("/list", json("[1, 2]"));
  api_.answer("/empty", json(""));
  api_.answer("/refused", json(R"({"error": "no"})", 401));
  api_.answer("/moved", Answer::redirect("/list", 302));
  EXPECT_EQ(get(api_.url("/list")), Json::parse("[1, 2]"));
  // A bare get() adds no credentials of its own; the key tests have to pass theirs as headers.
  // Index 0 is the direct request, made before the redirected one.
  EXPECT_EQ(api_.requests_to("/list")[0].header("Authorization"), "");
  EXPECT_EQ(get(api_.url("/moved")), Json::parse("[1, 2]")) << "redirects are followed";
  EXPECT_THROW(get(api_.url("/empty")), ParseError);
  try {
    get(api_.url("/refused"));
    // Reached only if get() returns, which would mean a refusal was taken for a value.
    ADD_FAILURE() << "a 401 answer gave a value";
  } catch (const sources::HttpStatusError& e) {
    EXPECT_EQ(e.status, 401);
  }
}

TEST_F(KeyTest, NoSavedKeyIsRefusedWithoutARequest) {
  EXPECT_EQ(test("openai"), Json({{"ok", false}, {"error", "No API key saved."}}));
  // The service word is checked before a saved key is looked for, and its case counts.
  EXPECT_EQ(test("OpenAI"), Json({{"ok", false}, {"error", "unknown service OpenAI"}}));
  EXPECT_TRUE(api_.requests().empty());
}

// An empty or absent list still proves the key, because the service accepted the request; only the
// sentence changes. Anthropic's answer names at most two models, so a list of five gives "a, b",
// while OpenAI's and Gemini's answers give a count.
TEST_F(KeyTest, ModelListsNameWhatTheyHold) {
  save("zelto-reader-key");
  save("zelto-openai-key");
  save("zelto-gemini-key");
  struct Case {
    const char* why;
    std::string service, path, body, said;
  };
  const Case cases[] = {
      {"one Anthropic model", "anthropic", "/v1/models", R"({"data": [{"id": "claude-a"}]})",
       "Connected. Models include claude-a."},
      {"five Anthropic models name two", "anthropic", "/v1/models",
       R"({"data": [{"id": "a"}, {"id": "b"}, {"id": "c"}, {"id": "d"}, {"id": "e"}]})",
       "Connected. Models include a, b."},
      {"an empty Anthropic list", "anthropic", "/v1/models", R"({"data": []})",
       "Connected. Anthropic lists no models for this key."},
      {"Anthropic without data", "anthropic", "/v1/models", R"({"has_more": false})",
       "Connected. Anthropic lists no models for this key."},
      {"OpenAI without data", "openai", "/v1/models", R"({"object": "list"})",
       "Connected. 0 models available."},
      {"OpenAI counts its list", "openai", "/v1/models",
       R"({"data": [{"id": "m1"}, {"id": "m2"}, {"id": "m3"}]})", "Connected. 3 models available."},
      {"Gemini counts its page", "gemini", "/v1beta/models",
       R"({"models": [{"name": "models/g1"}, {"name": "models/g2"}]})",
       "Connected. 2 models available."},
  };
  for (const Case& c : cases) {
    // Setting an answer again for the same path replaces the one before, so the cases can share
    // /v1/models.
    api_.answer(c.path, json(c.body));
    EXPECT_EQ(test(c.service), Json({{"ok", true}, {"said", c.said}})) << c.why;
  }
  // Anthropic and OpenAI share this path. The four Anthropic cases run first and the two OpenAI
  // cases after them, so index 0 is Anthropic's and back() is OpenAI's. Reordering the cases would
  // break these checks.
  auto anthropic = api_.requests_to("/v1/models")[0];
  EXPECT_EQ(anthropic.target, "/v1/models?limit=5");
  EXPECT_EQ(anthropic.header("x-api-key"), KEY);
  EXPECT_EQ(anthropic.header("anthropic-version"), "2023-06-01");
  auto openai = api_.requests_to("/v1/models").back();
  EXPECT_EQ(openai.header("Authorization"), std::string("Bearer ") + KEY);
  auto gemini = api_.requests_to("/v1beta/models")[0];
  // The target is compared whole, so a key added to the query would fail here.
  EXPECT_EQ(gemini.target, "/v1beta/models?pageSize=50") << "the key rides in a header";
  EXPECT_EQ(gemini.header("X-Goog-Api-Key"), KEY);
}

// Once a request has been made, its outcome is told in "said"; "error" is for refusals before
// that, such as no saved key. 400, 401 and 403 are blamed on the key, while 429 and 500 give the
// bare code, since a good key can meet those too.
TEST_F(KeyTest, FailuresBecomeOneSentence) {
  save("zelto-openai-key");
  struct Case {
    const char* why;
    Answer answer;
    std::string said;
  };
  // Kept out of the table because the end of its sentence depends on how the connection failed, so
  // only the beginning and the form are checked.
  Answer closed = Answer::dropped(testkit::Drop::Close);
  const Case cases[] = {
      {"401", json("{}", 401), "Status code 401: API key not valid."},
      {"403", json("{}", 403), "Status code 403: API key not valid."},
      {"400", json("{}", 400), "Status code 400: API key not valid."},
      {"429", json("{}", 429), "Status code 429."},
      {"500", json("{}", 500), "Status code 500."},
      {"an answer that is not JSON", Answer::html("<p>hi</p>"),
       "An answer came, but it is not JSON (ParseError)."},
      {"JSON nested past the bound", json(std::string(600, '[') + std::string(600, ']')),
       "An answer came, but its JSON nests deeper than Zelto reads (TooDeep)."},
  };
  for (const Case& c : cases) {
    api_.answer("/v1/models", c.answer);
    // The text after << is evaluated only when the check fails, so the second key test normally
    // sends no request.
    EXPECT_EQ(test("openai"), Json({{"ok", false}, {"said", c.said}}))
        << c.why << ": " << test("openai").dump();
  }
  api_.answer("/v1/models", closed);
  Json a = test("openai");
  EXPECT_EQ(a["ok"], false);
  EXPECT_TRUE(a["said"].get<std::string>().starts_with("No response: ")) << a;
  // "No response: " has 13 characters, at index 0 to 12, so the search starts at the first letter
  // of the failure's name and finds no further space.
  EXPECT_EQ(a["said"].get<std::string>().find(' ', 13), std::string::npos)
      << "one word names the failure: " << a;
}

TEST_F(KeyTest, AnAnthropicModelWithoutIdIsAnUnexpectedAnswer) {
  save("zelto-reader-key");
  // This is valid JSON with a list in "data", unlike the answers without "data", which count as no
  // models. A listed model without an id cannot be named, so the test reports a wrong shape
  // instead of a connection.
  api_.answer("/v1/models", json(R"({"data": [{"name": "x"}]})"));
  EXPECT_EQ(test("anthropic"), Json({{"ok", false},
                                     {"said",
                                      "An answer came, but not in the shape the service documents "
                                      "(UnexpectedAnswer)."}}));
}

TEST_F(KeyTest, GoogleKeysPostOneSmallRequest) {
  save("zelto-crux-key");
  save("zelto-google-key");
  api_.answer("POST", "/v1/records:queryRecord", json(R"({"record": {}})"));
  api_.answer("POST", "/v1/documents:analyzeEntities", json(R"({"entities": []})"));
  EXPECT_EQ(test("crux"), Json({{"ok", true}, {"said", "Connected."}}));
  EXPECT_EQ(test("entities"), Json({{"ok", true}, {"said", "Connected."}}));
  auto crux = api_.requests_to("/v1/records:queryRecord")[0];
  // The target has no query, so the key is not in the address; it travels in the header checked
  // next.
  EXPECT_EQ(crux.target, "/v1/records:queryRecord");
  EXPECT_EQ(crux.header("X-Goog-Api-Key"), KEY);
  EXPECT_EQ(Json::parse(crux.body).at("origin"), "https://www.google.com");
  auto nl = api_.requests_to("/v1/documents:analyzeEntities")[0];
  // The body is compared as text, which fixes the order of its keys and the spacing as well.
  EXPECT_EQ(nl.body,
            R"({"document": {"type": "PLAIN_TEXT", "content": "Zelto crawls websites."}})");
  // A POST answer has to be JSON too: a page with status 200 does not count as connected.
  api_.answer("POST", "/v1/records:queryRecord", Answer::html("not json"));
  EXPECT_EQ(test("crux"),
            Json({{"ok", false}, {"said", "An answer came, but it is not JSON (ParseError)."}}));
}

TEST_F(KeyTest, AnIndexNowKeyMustHaveItsShape) {
  // The length limits are tried from both sides: 7 and 129 characters fail, 8 and 128 pass.
  // Underscore, dot and space fail; letters of both cases, digits and dashes pass.
  const std::pair<std::string, bool> keys[] = {
      {std::string(7, 'a'), false},  {std::string(129, 'a'), false}, {"abcd_efgh", false},
      {"abcd.efgh", false},          {"abcd efgh", false},           {std::string(8, 'a'), true},
      {std::string(128, 'Z'), true}, {"ab-cd-12-EF", true},
  };
  for (const auto& [key, good] : keys) {
    save("zelto-indexnow-key", key);
    // A good key with a site would be fetched: only bad ones are asked with one.
    for (const std::string host : {"", "example.org"}) {
      if (good && !host.empty()) continue;
      Json a = Json::parse(answer({"key-test", "indexnow", "--host", host}, ""));
      if (good) {
        EXPECT_EQ(a, Json({{"ok", true},
                           {"said",
                            "Valid key format. Open a crawl to verify the site hosts the key "
                            "file."}}))
            << key;
      } else {
        EXPECT_EQ(
            a,
            Json({{"ok", false},
                  {"error", "Not a valid IndexNow key: use 8 to 128 letters, digits or dashes."}}))
            << key << " on " << host;
      }
    }
  }
}

// Each host carries one thing too many: a path, a user, a scheme, a query, a fragment or a space.
// A port is allowed, as the error's own example shows. The key itself is well formed, so the
// refusal can only come from the host.
TEST_F(KeyTest, TheIndexNowSiteMustBeAHostAlone) {
  save("zelto-indexnow-key", "harbortea-key-1234");
  for (const std::string host : {"example.com/keys", "user@example.com", "https://example.com",
                                 "example.com?x=1", "example.com#x", "exa mple.com"}) {
    EXPECT_EQ(Json::parse(answer({"key-test", "indexnow", "--host", host}, ""))["error"],
              "The site \"" + host +
                  "\" is not a host name; give the host alone, such as example.com or "
                  "example.com:8443.")
        << host;
  }
}

TEST_F(KeyTest, TheIndexNowKeyFileMustHoldTheKey) {
  const std::string key = "harbortea-key-1234";
  const std::string path = "/" + key + ".txt";
  auto body = [&](const std::string& text) { return Json{{path, {{"body", text}}}}; };
  struct Case {
    const char* why;
    Json files;
    std::string said;  // after the file's address; "" for the good answer
  };
  // The key must stand first in the file, in the same letter case, with nothing but white space
  // after it in the first 200 bytes. Key and line break take 19 bytes, so after 300 spaces "tail"
  // starts at byte 319 and is not looked at, while the x's start at byte 19 and spoil the file. A
  // byte-order mark is not white space. A redirect is followed on the same host and refused when
  // it leads to another.
  const Case cases[] = {
      {"the key and a line break", body(key + "\n"), ""},
      {"the key, then only white space in the first 200 bytes",
       body(key + "\n" + std::string(300, ' ') + "tail"), ""},
      {"a redirect to where the file is",
       Json{{path, {{"status", 301}, {"location", "/keys/real.txt"}}},
            {"/keys/real.txt", {{"body", key}}}},
       ""},
      {"other letter case", body("HARBORTEA-KEY-1234"), " does not contain the key."},
      {"extra text", body(key + " and more"), " does not contain the key."},
      {"a byte-order mark first", body("\xEF\xBB\xBF" + key), " does not contain the key."},
      {"more text within the first 200 bytes", body(key + "\n" + std::string(3000, 'x')),
       " does not contain the key."},
      {"no such file", Json{{path, {{"status", 404}, {"body", "missing"}}}},
       " returned status code 404. Host the key file at that URL."},
      {"a redirect to another host",
       Json{{path, {{"status", 302}, {"location", "https://localhost:1/key.txt"}}}},
       " redirects to another host (localhost:1); IndexNow reads the key file on the site's own "
       "host."},
  };
  save("zelto-indexnow-key", key);
  int n = 0;
  for (const Case& c : cases) {
    std::filesystem::path dir = dir_ / ("site-" + std::to_string(n++));
    std::filesystem::create_directories(dir);
    write_atomic(dir / "files.json", c.files.dump());
    testkit::GoogleStandIn site(dir, {"--files", (dir / "files.json").string()});
    setenv("ZELTO_CA_FILE", site.ca().c_str(), 1);
    std::string host = site.base().substr(std::string("https://").size());
    Json a = Json::parse(answer({"key-test", "indexnow", "--host", host}, ""));
    std::string file = "https://" + host + path;
    Json want = c.said.empty()
                    ? Json({{"ok", true}, {"said", "Connected. " + file + " contains the key."}})
                    : Json({{"ok", false}, {"said", file + c.said}});
    EXPECT_EQ(a, want) << c.why;
  }
  // The fixture has no TearDown that would do this, and the variable would otherwise stay set for
  // later tests.
  unsetenv("ZELTO_CA_FILE");
}

}  // namespace
}  // namespace zelto::connect
