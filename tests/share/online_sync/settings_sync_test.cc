// Settings sync: the fingerprint against Python's json module, the merge
// table, containment, summaries, and the regular and first syncs against
// the loopback stand-in of the account service.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "core/files.h"
#include "online_standin_process.h"
#include "scratch_folder.h"
#include "share/online_sync/settings_sync.h"
#include "test_home.h"

using zelto::Json;
namespace fs = std::filesystem;
namespace online = zelto::online;

namespace {

// python3's hashlib over json.dumps(v, sort_keys=True, separators=(",", ":"),
// ensure_ascii=False), for the JSON text given.
std::string python_fp(const std::string& json_text) {
  const fs::path in = home() / "fp-in.json", out = home() / "fp-out.txt";
  fs::create_directories(home());
  std::ofstream(in) << json_text;
  const std::string cmd =
      "python3 -c 'import hashlib,json,sys; v=json.load(open(sys.argv[1])); "
      "print(hashlib.sha256(json.dumps(v, sort_keys=True, separators=(\",\", \":\"), "
      "ensure_ascii=False).encode()).hexdigest(), end=\"\")' '" +
      in.string() + "' > '" + out.string() + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  return zelto::read_file(out);
}

}  // namespace

TEST(SettingsParts, TheFingerprintIsPythonsCanonicalDigest) {
  const char* cases[] = {
      "1",
      "1.0",
      "1e16",
      "1e-05",
      "-0.0",
      "0.1",
      "123456789012345678",
      "1234567890123456.0",
      R"("\u00e9")",
      R"("é / \u2028 \t \u0001")",
      R"({"b": {"z": 1, "a": [1.5, {"y": null, "x": true}]}, "a": "é", "B": 2})",
      R"({"é": 1, "e": 2, "\ud83d\ude00": 3, "z": 4})",
      R"([{"b": 1, "a": 2}, [], {}])",
  };
  for (const char* text : cases) EXPECT_EQ(online::fp(zelto::loads(text)), python_fp(text)) << text;
  EXPECT_NE(online::fp(zelto::loads("1")), online::fp(zelto::loads("1.0")));
  EXPECT_EQ(online::fp(zelto::loads(R"({"a": 1, "b": 2})")),
            online::fp(zelto::loads(R"({"b": 2, "a": 1})")));
  EXPECT_NE(online::fp(zelto::loads("[1, 2]")), online::fp(zelto::loads("[2, 1]")));
}

TEST(SettingsParts, LoadFallsBackToTheDefaultAndSaveWritesTheFileLayout) {
  fs::remove_all(home() / "data");
  fs::remove_all(home() / "runs");
  EXPECT_EQ(online::load("projects"), zelto::loads(R"({"folders": [], "recent": []})"));
  online::save("projects", online::load("projects"));
  EXPECT_EQ(zelto::read_file(home() / "runs" / "_projects.json"),
            "{\n \"folders\": [],\n \"recent\": []\n}");
  online::save("crawlsettings", Json::object());
  EXPECT_EQ(zelto::read_file(home() / "data" / "crawl-settings.json"), "{}");
  for (const char* bad : {"", "\xEF\xBB\xBF{}", "{} {}", "{\"a\": \"\xff\"}"}) {
    zelto::write_atomic(home() / "runs" / "_connections.json", bad);
    EXPECT_EQ(online::load("connections"), zelto::loads(R"({"sites": {}})")) << bad;
  }
  online::save("connections", {{"sites", {{"caf\u00e9.test", {{"gsc", "x"}}}}}});
  EXPECT_NE(zelto::read_file(home() / "runs" / "_connections.json").find("caf\\u00e9"),
            std::string::npos);
}

TEST(SettingsParts, MergeTable) {
  struct Case {
    const char* part;
    const char* mine;
    const char* theirs;
    const char* want;
  };
  const Case cases[] = {
      // A portfolio on both sides: this computer's members win, sites united;
      // one only here comes after the account's.
      {"projects",
       R"({"folders": [{"id": "C", "sites": ["c"]}, {"id": "A", "name": "mine", "sites": ["h3", "h1"]}]})",
       R"({"folders": [{"id": "A", "name": "theirs", "logo": "L", "sites": ["h1", "h2"]}, {"id": "B"}], "extra": 1})",
       R"({"folders": [{"id": "A", "name": "mine", "logo": "L", "sites": ["h3", "h1", "h2"]}, {"id": "B"},
           {"id": "C", "sites": ["c"]}], "extra": 1, "competitors": {}, "competitors2": {}, "recent": [],
           "pinned": [], "order": []})"},
      // recent united, this computer first, cut to 10; a member only here is dropped.
      {"projects", R"({"recent": ["a", "b"], "mine_only": true, "competitors": {"x": ["m"]}})",
       R"({"recent": ["b", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"], "competitors": {"x": ["t"], "y": []}})",
       R"({"recent": ["a", "b", "1", "2", "3", "4", "5", "6", "7", "8"], "competitors": {"x": ["m"], "y": []},
           "competitors2": {}, "pinned": [], "order": []})"},
      // Connections: a host's whole record from this computer; one only there stays.
      {"connections", R"({"sites": {"a.test": {"gsc": "mine"}}})",
       R"({"sites": {"a.test": {"gsc": "theirs", "ga4": "G"}, "b.test": {"gsc": "b"}}})",
       R"({"sites": {"a.test": {"gsc": "mine"}, "b.test": {"gsc": "b"}}})"},
      // Crawl settings: setting by setting; a top-level list is this computer's whole.
      {"crawlsettings", R"({"exclude": ["m"], "properties": {"h": {"rps": 2}}})",
       R"({"version": 1, "exclude": ["t"], "properties": {"h": {"rps": 1, "color": "red"}, "k": {"rps": 3}}})",
       R"({"version": 1, "exclude": ["m"], "properties": {"h": {"rps": 2, "color": "red"}, "k": {"rps": 3}}})"},
      // Another part name gives this computer's copy itself.
      {"Projects", R"({"a": 1})", R"({"b": 2})", R"({"a": 1})"},
  };
  for (const Case& c : cases) {
    Json got = online::merge(c.part, zelto::loads(c.mine), zelto::loads(c.theirs));
    EXPECT_EQ(got, zelto::loads(c.want)) << c.part << " " << c.mine;
  }
  // The account's members come first in the result, in its order.
  Json order = online::merge("connections", zelto::loads(R"({"z": 1, "sites": {}})"),
                             zelto::loads(R"({"sites": {}, "a": 2})"));
  EXPECT_EQ(zelto::dumps(order), R"({"sites": {}, "a": 2, "z": 1})");
  EXPECT_THROW(online::merge("crawlsettings", zelto::loads(R"({"properties": {"h": null}})"),
                             Json::object()),
               zelto::Error);
  EXPECT_THROW(online::merge("projects", zelto::loads(R"({"folders": null})"), Json::object()),
               zelto::Error);
}

TEST(SettingsParts, ContainmentAndSummaries) {
  struct Case {
    const char* a;
    const char* b;
    bool held;
  };
  const Case cases[] = {
      {"null", "5", true},
      {"\"\"", "null", true},
      {R"({"m": 1, "n": 2})", R"({"n": 2, "m": 1, "z": 3})", true},
      {R"({"n": 2, "m": 1, "z": 3})", R"({"m": 1, "n": 2})", false},
      {R"({"k": ""})", R"({})", false},
      {R"({"k": ""})", R"({"k": 7})", true},
      {R"({"k": 1})", R"({"k": 1.0})", true},
      {"[1]", "[1.0]", false},
      {R"([{"id": 1, "name": "a"}])", R"([{"id": 1, "name": "a", "pinned": true}])", true},
      {R"([{"id": 1, "name": "a"}])", R"([{"id": 1, "name": "b"}])", false},
      {"[[1, 2]]", "[[2, 1]]", false},
      {"\"x\"", "[\"x\"]", false},
      {"[\"a\", \"a\"]", "[\"a\"]", true},
      {"0", "0.0", true},
      {"0", "1", false},
      {"false", "null", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(online::subset(zelto::loads(c.a), zelto::loads(c.b)), c.held) << c.a << " in " << c.b;
  EXPECT_EQ(
      online::summary(
          "projects",
          zelto::loads(
              R"({"folders": [{"sites": ["A.test", "b.test"]}, {"sites": ["a.test"]}, {}]})")),
      zelto::loads(R"({"portfolios": 3, "properties": 2})"));
  EXPECT_TRUE(online::empty("projects", zelto::loads(R"({"recent": ["a"]})")));
  EXPECT_FALSE(online::empty("projects", zelto::loads(R"({"folders": [{}]})")));
  EXPECT_EQ(online::summary("crawlsettings",
                            zelto::loads(R"({"defaults": {"rps": 1}, "exclude": ["x"]})")),
            zelto::loads(R"({"properties": 0, "exclude": 1})"));
}

namespace {

class Sync : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(home() / "data");
    fs::remove_all(home() / "runs");
    fs::create_directories(home() / "runs");
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    server_ = std::make_unique<zelto::testkit::OnlineStandIn>(
        zelto::testkit::scratch_folder("sync", name));
  }
  Json link() {
    return online::link(
        {{"email", "ann@example.com"}, {"password", "right"}, {"server", server_->base()}});
  }
  std::vector<Json> requests(const std::string& method) {
    std::vector<Json> out;
    for (const auto& r : server_->requests())
      if (r["path"] == "/api/sync/meta" && r["method"] == method) out.push_back(r);
    return out;
  }
  std::size_t backups() {
    const fs::path dir = home() / "data" / "sync-backups";
    if (!fs::exists(dir)) return 0;
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
  }
  std::unique_ptr<zelto::testkit::OnlineStandIn> server_;
};

}  // namespace

TEST_F(Sync, AChangeHereOnlyIsWrittenWithItsBase) {
  Json linked = link();
  EXPECT_EQ(linked["synced"],
            zelto::loads(R"({"projects": "to Zelto Online", "connections": "to Zelto Online",
                                               "crawlsettings": "to Zelto Online"})"));
  EXPECT_TRUE(online::sync().empty());
  const std::size_t puts = requests("PUT").size();
  online::save("connections",
               zelto::loads(R"({"sites": {"a.test": {"gsc": "g", "ga4": "", "account": ""}}})"));
  Json moved = online::sync();
  EXPECT_EQ(moved, zelto::loads(R"({"connections": "to Zelto Online"})"));
  auto writes = requests("PUT");
  ASSERT_EQ(writes.size(), puts + 1);
  const Json& body = writes.back()["body"];
  std::vector<std::string> keys;
  for (const auto& [k, v] : body.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"part", "data", "base"}));
  EXPECT_EQ(body["base"], online::fp(zelto::loads(R"({"sites": {}})")));
  EXPECT_EQ(backups(), 0u);
}

TEST_F(Sync, ChangesOnBothSidesAreBackedUpAndMerged) {
  link();
  online::save("crawlsettings", zelto::loads(R"({"properties": {"h": {"rps": 2}}})"));
  // The account's copy changes behind this computer's back.
  Json held = zelto::loads(zelto::read_file(server_->dir() / "meta.json"));
  Json theirs =
      zelto::loads(R"({"properties": {"h": {"rps": 1, "color": "red"}, "k": {"rps": 3}}})");
  held["crawlsettings"] = {{"data", theirs}, {"version", online::fp(theirs)}};
  zelto::write_atomic(server_->dir() / "meta.json", zelto::dumps(held));
  Json moved = online::sync();
  EXPECT_EQ(moved, zelto::loads(R"({"crawlsettings": "merged"})"));
  EXPECT_EQ(backups(), 1u);
  const Json merged =
      zelto::loads(R"({"properties": {"h": {"rps": 2, "color": "red"}, "k": {"rps": 3}}})");
  EXPECT_EQ(online::load("crawlsettings"), merged);
  EXPECT_EQ(requests("PUT").back()["body"]["data"], merged);
  EXPECT_EQ(requests("PUT").back()["body"]["base"], online::fp(theirs));
}

TEST_F(Sync, AFirstLookThatDiffersHoldsEverySyncBack) {
  online::save("projects",
               zelto::loads(R"({"folders": [{"id": "mine", "sites": ["a.test"]}], "recent": []})"));
  Json theirs =
      zelto::loads(R"({"folders": [{"id": "theirs", "sites": ["b.test"]}], "recent": []})");
  server_->set_state(
      {{"meta",
        {{"projects", {{"data", theirs}, {"version", online::fp(theirs)}, {"changed", 5}}}}}});
  Json linked = link();
  EXPECT_FALSE(linked.contains("synced"));
  ASSERT_TRUE(linked["first"].is_object());
  EXPECT_EQ(linked["first"]["projects"]["differ"], true);
  EXPECT_EQ(linked["first"]["projects"]["online_changed"], 5);
  EXPECT_EQ(linked["first"]["connections"]["differ"], false);
  const std::size_t before = server_->requests().size();
  EXPECT_TRUE(online::sync().empty());
  EXPECT_EQ(server_->requests().size(), before);
  // The user keeps the account's copies.
  Json started = online::start("online");
  EXPECT_TRUE(started["first"].is_null());
  EXPECT_EQ(online::load("projects"), theirs);
  EXPECT_EQ(backups(), 1u);
  EXPECT_THROW(online::start("Mac"), online::Failure);
}
