// The connections command line through `bridge -m zelto_connect` and the
// engine host's word, in a clean environment.
#include <fstream>

#include "connect_fixture.h"
#include "core/files.h"
#include "core/text.h"
#include "folders/secrets/secrets.h"
#include "sources/connect/connect.h"

namespace zelto::connect {
namespace {

// Runs the bridge program as a child process and reads its exit status, standard output and
// standard error. Scratch::SetUp sets variables in the test process, but the child is started with
// the list from env(), so both must name the same folders: a key or file saved by the test is then
// found by the child. One test calls answer() in this process instead, where the variables set by
// setenv count.
class Command : public testing::Scratch {
 protected:
  testkit::Finished run(std::vector<std::string> words) {
    // The words under test follow the module name, so run({"status"}) becomes `bridge -m
    // zelto_connect status`.
    std::vector<std::string> argv = {std::string(ZELTO_ENGINE_DIR) + "/app/bridge", "-m",
                                     "zelto_connect"};
    argv.insert(argv.end(), words.begin(), words.end());
    return testkit::run_with_env(argv, env(), dir_ / "run");
  }
  std::vector<std::string> env() const {
    // HOME lies in the scratch folder too, so the child does not read the user's own home. A
    // variable a test sets with setenv is not in this list; add it here if the child needs it.
    return {"HOME=" + (dir_ / "home").string(),
            "PATH=/usr/bin:/bin",
            "ZELTO_DATA=" + (dir_ / "data").string(),
            "ZELTO_RUNS=" + (dir_ / "runs").string(),
            "ZELTO_HOME_DATA=" + (dir_ / "home-data").string(),
            "ZELTO_SECRETS_FILE=1",
            "ZELTO_ENDPOINT_GOOGLE_OAUTH=http://127.0.0.1:9"};
  }
};

TEST_F(Command, StatusOnNothingSavedIsOneLineWithEveryServiceFalse) {
  auto r = run({"status"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.out.back(), '\n');
  // The first line break is also the last character, so a caller that reads one line gets the
  // whole answer.
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line: " << r.out;
  Json a = Json::parse(r.out);
  // "bing" would sort before "ok", so this holds only while the answer keeps its keys in the order
  // they were put in.
  EXPECT_EQ(a.begin().key(), "ok");
  ASSERT_EQ(a["keys"].size(), 18u);
  // The words are gathered in the order of the answer, because the order itself is checked here
  // and again against the help pages.
  std::vector<std::string> order;
  for (const auto& [word, on] : a["keys"].items()) {
    order.push_back(word);
    EXPECT_EQ(on, false) << word;
  }
  EXPECT_EQ(order.front(), "bing");
  EXPECT_EQ(order.back(), "teams");
  std::vector<std::string> where;
  for (const auto& [word, page] : a["where"].items()) {
    where.push_back(word);
    EXPECT_TRUE(page.get<std::string>().starts_with("https://")) << word;
  }
  EXPECT_EQ(where, order) << "the help pages follow the services' order";
  Json google = a["google"];
  EXPECT_TRUE(google["client_file"].get<std::string>().ends_with("/google-client.json"))
      << google.dump();
  // The path differs with each scratch folder, so it is checked by its ending and taken out before
  // the rest is compared whole.
  google.erase("client_file");
  EXPECT_EQ(google, Json::parse(R"({"client": false, "connected": false, "email": "",
      "accounts": [], "expired": false, "revoked": []})"));
  // With nothing saved, the lists are still present as empty arrays and the sites as an empty
  // object, not null or left out.
  EXPECT_EQ(a["bing"], Json::array());
  EXPECT_EQ(a["clarity"], Json::array());
  EXPECT_EQ(a["sites"], Json::object());
}

TEST_F(Command, RefusedCommandLines) {
  struct Case {
    std::vector<std::string> words;
    int status;
    std::string out;
  };
  // Two kinds of refusal are told apart. A wrong action or service word is answered with a JSON
  // line and status 0, and words match by exact case; a command line of the wrong form (no action,
  // too many words, an option status does not take) ends with status 2 and nothing on standard
  // output. A missing service counts as the empty word, hence the space at the end of its error.
  const Case cases[] = {
      {{"statuz"}, 0, "{\"ok\": false, \"error\": \"unknown action statuz\"}\n"},
      {{"Status"}, 0, "{\"ok\": false, \"error\": \"unknown action Status\"}\n"},
      {{}, 2, ""},
      {{"status", "a", "b"}, 2, ""},
      {{"status", "--name", "x"}, 2, ""},
      {{"key-delete", "Bing"}, 0, "{\"ok\": false, \"error\": \"unknown service Bing\"}\n"},
      {{"key-delete"}, 0, "{\"ok\": false, \"error\": \"unknown service \"}\n"},
  };
  for (const Case& c : cases) {
    auto r = run(c.words);
    EXPECT_EQ(r.status, c.status) << c.words.size() << " words: " << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

TEST_F(Command, StatusIgnoresAnExtraArgument) {
  auto r = run({"status", "example.com"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Json::parse(r.out)["ok"], true);
}

// A key sent in the query (Semrush's) to a service that does not answer:
// one sentence, and neither output holds the key or its address.
TEST_F(Command, AKeyTestWithoutAnAnswerNeverShowsTheKey) {
  // Saved from the test process; the child finds it because ZELTO_DATA and ZELTO_SECRETS_FILE are
  // the same in both.
  secrets::secret_set("zelto-semrush-key", "semrush-key-1", "Zelto Semrush API key");
  auto r = run({"key-test", "semrush"});
  EXPECT_EQ(r.status, 0) << r.err;
  const Json a = Json::parse(r.out);
  EXPECT_EQ(a["ok"], false);
  EXPECT_TRUE(a["said"].get<std::string>().starts_with("No response: ")) << a;
  // Both outputs are joined so that one search covers them.
  EXPECT_EQ((r.out + r.err).find("semrush-key-1"), std::string::npos);
}

TEST_F(Command, PropertiesWithoutAnAccountAreNotConnected) {
  // The account comes after the option, so this also shows that a plain word may follow --host and
  // its value.
  auto r = run({"google-properties", "--host", "example.org", "me@x"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "{\"ok\": false, \"error\": \"not connected\"}\n");
}

TEST_F(Command, TheClientFileIsSeenInTheHomeDataFolder) {
  // SetUp creates only the runs folder itself, so this one has to exist before the file is written
  // into it.
  std::filesystem::create_directories(dir_ / "home-data");
  auto before = run({"status"});
  ASSERT_EQ(before.status, 0) << before.err;
  EXPECT_EQ(Json::parse(before.out)["google"]["client"], false);
  EXPECT_EQ(Json::parse(before.out)["google"]["client_file"],
            (dir_ / "home-data" / "google-client.json").string());
  // A file put where the status says is seen by the next status.
  write_atomic(dir_ / "home-data" / "google-client.json", "{}");
  auto r = run({"status"});
  ASSERT_EQ(r.status, 0) << r.err;
  // An empty JSON object is enough: "client" turns true without a client id in the file.
  EXPECT_EQ(Json::parse(r.out)["google"]["client"], true);
}

TEST_F(Command, AnEscapedErrorIsCutTo200Characters) {
  // The runs folder is a file: the per-site choices cannot be written.
  std::filesystem::remove_all(dir_ / "runs");
  // The name alone has 240 characters, so an error that quotes this path is longer than the 200
  // allowed.
  std::string folder = (dir_ / std::string(240, 'r')).string();
  write_atomic(folder, "not a folder");
  setenv("ZELTO_RUNS", folder.c_str(), 1);
  // Called in this process, since the changed ZELTO_RUNS would not reach a child started with
  // env().
  Json a = Json::parse(answer({"site-set", "example.com"}, "{}"));
  EXPECT_EQ(a["ok"], false);
  EXPECT_EQ(a["error"].get<std::string>().size(), 200u) << a["error"];
}

TEST_F(Command, KeysAndChoicesArriveOnStandardInput) {
  std::string bridge = std::string(ZELTO_ENGINE_DIR) + "/app/bridge -m zelto_connect";
  // The three commands are joined by &&, so a failing one stops the rest and its status shows in
  // r.status. The key has spaces before it and a line break after it, as a pasted or piped key
  // may.
  auto r = testkit::run_with_env({"/bin/sh", "-c",
                                  "printf '  key-from-stdin-77\\n' | " + bridge +
                                      " key-set ahrefs && printf '{\"gsc\": "
                                      "\"g\"}' | " +
                                      bridge + " site-set www.A.com && " + bridge + " status"},
                                 env(), dir_ / "run");
  ASSERT_EQ(r.status, 0) << r.err;
  auto lines = splitlines(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_EQ(lines[0], R"({"ok": true})");
  EXPECT_EQ(lines[1], R"({"ok": true})");
  Json st = Json::parse(lines[2]);
  EXPECT_EQ(st["keys"]["ahrefs"], true);
  EXPECT_EQ(st["sites"]["a.com"]["gsc"], "g");
  EXPECT_EQ(r.out.find("key-from-stdin-77"), std::string::npos);
  EXPECT_EQ(r.err.find("key-from-stdin-77"), std::string::npos);
}

TEST_F(Command, TheHostWordAnswersThroughTheModule) {
  // The same status is reached by the host's own word "connections", without -m and the module
  // name.
  std::vector<std::string> argv = {std::string(ZELTO_ENGINE_DIR) + "/app/bridge", "connections",
                                   "status"};
  auto r = testkit::run_with_env(argv, env(), dir_ / "run");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Json::parse(r.out)["keys"].size(), 18u);
}

}  // namespace
}  // namespace zelto::connect
