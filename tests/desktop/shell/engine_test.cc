// Engine discovery and the environment each engine process receives, in
// the development and the packaged layout.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "fake_engine.h"
#include "shell/engine.h"
#include "shell/engine_request.h"

namespace zelto::shell {
namespace {

using testing::FakeEngine;

// The lookup holds its own copy of the map, so it may outlive the argument. A missing name gives
// nullopt while a name set to "" gives an empty string, a difference the discovery tests rely on.
EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars](const std::string& name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// An ofstream does not create folders, so the parents come first. An existing file is truncated,
// which lets a test rewrite the same location.json.
void touch(const fs::path& p, const std::string& text = "") {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

// The environment an engine process sees, as NAME -> value.
std::map<std::string, std::string> engine_env(const Engine& e, std::vector<std::string> base) {
  // Sends the single word "env" to the engine, with base as the session's variables, and reads
  // back what the process printed. The host script must therefore answer that word, as kPrintEnv
  // does.
  Outcome o = read([&](Words w) { return bridge(e, std::move(w), base); }, {"env"});
  // A fatal ASSERT cannot be used here, because it returns without a value and this function
  // returns a map.
  EXPECT_TRUE(o.ok) << o.text;
  std::map<std::string, std::string> out;
  std::istringstream lines(o.text);
  for (std::string line; std::getline(lines, line);) {
    auto eq = line.find('=');
    // Splits at the first '=', so "A=b=c" gives A the value "b=c". If a name is printed twice, the
    // later line wins.
    if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return out;
}

constexpr const char* kPrintEnv = "if [ \"$1\" = env ]; then env; fi";

// With ZELTO_HOME set, the program folder is not used and e.data stays empty even though
// ZELTO_DATA is given. An empty e.data is what marks the development layout in the tests below.
TEST(EngineDiscovery, DevelopmentLayoutTakesZeltoHomeAndNoDataFolder) {
  Engine e = find_engine(env_of({{"ZELTO_HOME", "/opt/eng"}, {"ZELTO_DATA", "/d"}}), "/usr/bin");
  EXPECT_EQ(e.dir, "/opt/eng");
  EXPECT_EQ(e.host, "/opt/eng/app/bridge");
  EXPECT_FALSE(e.data);
  // Empty counts as set.
  Engine empty = find_engine(env_of({{"ZELTO_HOME", ""}}), "/usr/bin");
  // Joining an empty folder with app/bridge leaves a relative path without a leading slash.
  EXPECT_EQ(empty.host, "app/bridge");
  EXPECT_FALSE(empty.data);
}

TEST(EngineDiscovery, DataFolderRules) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string data;
    const char* why;
  } cases[] = {
      {{{"ZELTO_DATA", "/z"}, {"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}, "/z", "ZELTO_DATA first"},
      {{{"ZELTO_DATA", ""}, {"HOME", "/h"}}, "", "an empty ZELTO_DATA is taken"},
      {{{"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}, "/x/Zelto", "XDG_DATA_HOME next"},
      {{{"XDG_DATA_HOME", ""}, {"HOME", "/h"}}, "/h/.local/share/Zelto", "empty XDG ignored"},
      {{}, ".local/share/Zelto", "no HOME: relative"},
  };
  for (const auto& c : cases) {
    // No case sets ZELTO_HOME, so each one takes the packaged layout and must get a data folder,
    // be it an empty or a relative path.
    Engine e = find_engine(env_of(c.env), "/nonexistent/bin");
    // Must be fatal: the next line dereferences the optional.
    ASSERT_TRUE(e.data) << c.why;
    EXPECT_EQ(*e.data, c.data) << c.why;
  }
}

// The steps share one prefix and build on each other, so their order matters: first an empty
// prefix, then one library entry, then a second entry that has to win while the first is still
// there.
TEST(EngineDiscovery, PackagedSearchOrder) {
  FakeEngine tmp;
  fs::path prefix = tmp.root() / "prefix";
  fs::path bin = prefix / "bin";
  fs::create_directories(bin);
  auto env = env_of({{"ZELTO_DATA", (tmp.root() / "d").string()}});

  // Nothing installed: <program folder>/engine, untested.
  EXPECT_EQ(find_engine(env, bin).dir, bin / "engine");

  // A library entry holding engine/app/bridge is found by listing.
  touch(prefix / "lib" / "zelto" / "engine" / "app" / "bridge");
  Engine listed = find_engine(env, bin);
  // The expected path keeps its ".." because fs::path compares element by element without
  // consulting the disk. A result in resolved form would fail here although it names the same
  // folder.
  EXPECT_EQ(listed.dir, bin / "../lib" / "zelto" / "engine");
  EXPECT_EQ(listed.host, listed.dir / "app" / "bridge");

  // The product's own folder wins over any listed one.
  touch(prefix / "lib" / "Zelto SEO Platform" / "engine" / "app" / "bridge");
  EXPECT_EQ(find_engine(env, bin).dir, bin / "../lib" / "Zelto SEO Platform" / "engine");

  // Only "is a file" is tested: a folder named bridge is no engine.
  EXPECT_FALSE(bridge_in(tmp.root() / "nothing"));
  fs::create_directories(tmp.root() / "dirhost" / "app" / "bridge");
  EXPECT_FALSE(bridge_in(tmp.root() / "dirhost"));
}

// Here find_engine is called for its effect on the disk and its result is dropped. With
// XDG_DATA_HOME set to share, the data folder is share/Zelto and the legacy folder is its sibling,
// so adoption shows as one path vanishing and the other appearing.
TEST(EngineDiscovery, LegacyFolderIsAdoptedOnlyWhenDataIsMissingAndItHoldsRuns) {
  FakeEngine tmp;
  fs::path share = tmp.root() / "share";
  fs::path data = share / "Zelto";
  fs::path legacy = share / "SEO Varnel";
  auto env = env_of({{"XDG_DATA_HOME", share.string()}});

  // Sibling without runs: nothing moves.
  fs::create_directories(legacy);
  find_engine(env, "/nonexistent");
  EXPECT_TRUE(fs::exists(legacy));
  EXPECT_FALSE(fs::exists(data));

  // Sibling with runs: it becomes the data folder.
  touch(legacy / "runs" / "a" / "crawl.sqlite");
  find_engine(env, "/nonexistent");
  EXPECT_FALSE(fs::exists(legacy));
  EXPECT_TRUE(fs::exists(data / "runs" / "a" / "crawl.sqlite"));

  // Data folder present: nothing moves even when the sibling exists.
  touch(legacy / "runs" / "b");
  // The step before left the data folder in place, and touch has just created the legacy folder
  // anew, so both exist for this call.
  find_engine(env, "/nonexistent");
  EXPECT_TRUE(fs::exists(legacy / "runs" / "b"));
}

// Only a JSON object whose "runs" names an existing folder moves the runs; each other case,
// including a missing location.json, must fall back to data/runs without an error.
TEST(EngineDiscovery, RunsFolderFromLocationJson) {
  FakeEngine tmp;
  fs::path data = tmp.data();
  fs::path elsewhere = tmp.root() / "elsewhere";
  fs::create_directories(elsewhere);
  touch(tmp.root() / "a-file");
  struct Case {
    std::string json;
    fs::path runs;
    const char* why;
  } cases[] = {
      {"{\"runs\": \"" + elsewhere.string() + "\"}", elsewhere, "an existing folder"},
      {"{\"runs\": \"" + (tmp.root() / "a-file").string() + "\"}", data / "runs", "a file"},
      {"{\"runs\": 12}", data / "runs", "a number"},
      {"{\"runs\": \"\"}", data / "runs", "empty"},
      {"{\"runs\": \"/no/such/folder\"}", data / "runs", "missing folder"},
      {"not json", data / "runs", "invalid JSON"},
      {"[\"runs\"]", data / "runs", "not an object"},
  };
  for (const auto& c : cases) {
    touch(data / "location.json", c.json);
    EXPECT_EQ(runs_folder(data), c.runs) << c.why;
  }
  fs::remove(data / "location.json");
  EXPECT_EQ(runs_folder(data), data / "runs") << "no file";
}

// The engine has no data folder, so ZELTO_RUNS and ZELTO_DATA, both absent from the base, must not
// be added either. Absence is checked with count, since env[...] on a missing name would insert an
// empty value.
TEST(EngineEnvironment, DevelopmentLayoutPassesOnlyTheListedVariables) {
  FakeEngine fake(kPrintEnv);
  Engine e = fake.engine();
  auto env =
      engine_env(e, {"PATH=/usr/bin:/bin", "PYTHONPATH=/p", "PYTHONHOME=/h", "KEEP=1", "LC_ALL=C",
                     "XDG_DATA_HOME=/x", "ZELTO_HOME=/z", "HOME=/home/u", "TZ=Asia/Tokyo"});
  EXPECT_EQ(env.count("ZELTO_RUNS"), 0u);
  EXPECT_EQ(env.count("ZELTO_DATA"), 0u);
  EXPECT_EQ(env["PATH"], "/usr/bin:/bin");
  EXPECT_EQ(env["LC_ALL"], "C");
  EXPECT_EQ(env["XDG_DATA_HOME"], "/x");
  EXPECT_EQ(env["ZELTO_HOME"], "/z");
  EXPECT_EQ(env["HOME"], "/home/u");
  EXPECT_EQ(env["TZ"], "Asia/Tokyo") << "the window's time zone dates the engine's files";
  EXPECT_EQ(env.count("PYTHONPATH"), 0u);
  EXPECT_EQ(env.count("PYTHONHOME"), 0u);
  EXPECT_EQ(env.count("KEEP"), 0u);
  // PWD is not in the base: bash sets it from the folder it was started in.
  EXPECT_EQ(env["PWD"], fake.dir().string()) << "the engine folder is the working folder";
}

TEST(EngineEnvironment, PackagedLayoutSetsDataAndRuns) {
  FakeEngine fake(kPrintEnv);
  Engine e = fake.engine();
  // Setting the data folder turns the fake into a packaged engine; its value must then replace the
  // session's ZELTO_DATA=/old.
  e.data = fake.data();
  auto base = std::vector<std::string>{"PATH=/usr/bin:/bin", "ZELTO_DATA=/old", "PYTHONPATH=/p"};
  auto env = engine_env(e, base);
  EXPECT_EQ(env["ZELTO_DATA"], fake.data().string());
  EXPECT_EQ(env["ZELTO_RUNS"], (fake.data() / "runs").string());
  EXPECT_EQ(env.count("PYTHONPATH"), 0u) << "not a listed variable";

  // The runs folder is read afresh for every process.
  fs::path moved = fake.root() / "moved-runs";
  fs::create_directories(moved);
  touch(fake.data() / "location.json", "{\"runs\": \"" + moved.string() + "\"}");
  // Same engine and same base as before; only location.json changed, so a runs folder remembered
  // from the first call would fail here.
  EXPECT_EQ(engine_env(e, base)["ZELTO_RUNS"], moved.string());
}

// An engine's own data folder comes before ZELTO_DATA: /p wins over /d. Without one the variable
// decides, and with neither there is no marker folder.
TEST(EngineEnvironment, MarkerFolder) {
  Engine dev;
  EXPECT_FALSE(marker_folder(dev, env_of({})));
  EXPECT_EQ(*marker_folder(dev, env_of({{"ZELTO_DATA", "/d"}})), "/d");
  Engine packaged;
  packaged.data = "/p";
  EXPECT_EQ(*marker_folder(packaged, env_of({{"ZELTO_DATA", "/d"}})), "/p");
}

}  // namespace
}  // namespace zelto::shell
