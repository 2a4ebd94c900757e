// The pet window of the real zelto-app under xvfb-run on a 1920 × 1080
// screen: the driver (pet_driver.js) runs in both windows, chooses a pet on
// the desktop, and reports what the pet window got and where it stood.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/files.h"
#include "scratch_folder.h"
#include "shell/process.h"
#include "xvfb_window.h"

namespace zelto::shell {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The screen, and the margin the pet keeps from its bottom-right corner.
constexpr int kScreenW = 1920, kScreenH = 1080, kMargin = 16;

Finished run_app(const fs::path& root) {
  ProcessSpec spec;
  spec.program = "/usr/bin/timeout";
  spec.args = {"100", "/usr/bin/xvfb-run"};
  for (const std::string& arg : testkit::xvfb_server_args()) spec.args.push_back(arg);
  spec.args.insert(
      spec.args.end(),
      {"-s", "-screen 0 " + std::to_string(kScreenW) + "x" + std::to_string(kScreenH) + "x24",
       ZELTO_APP});
  spec.env = current_environment();
  spec.env.insert(spec.env.end(), testkit::kXvfbWindowEnv.begin(), testkit::kXvfbWindowEnv.end());
  for (auto [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"ZELTO_HOME", ZELTO_ENGINE_DIR},
           {"ZELTO_DATA", (root / "data").string()},
           {"ZELTO_SELFTEST", "pet"},
           {"ZELTO_SELFTEST_OUT", (root / "out" / "report.json").string()},
           {"ZELTO_SELFTEST_DRIVER", std::string(ZELTO_TEST_DATA) + "/pet_driver.js"},
           {"XDG_CONFIG_HOME", (root / "home" / "config").string()},
           {"XDG_DATA_HOME", (root / "home" / "share").string()},
           {"XDG_CACHE_HOME", (root / "home" / "cache").string()}})
    spec.env.push_back(name + "=" + value);
  fs::create_directories(root / "out");
  fs::create_directories(root / "data");
  return collect(spawn(spec));
}

TEST(PetWindow, OpensAtTheCornerDrawsFromTheStateMessageAndHidesItsBubble) {
  if (::access("/usr/bin/xvfb-run", X_OK) != 0) GTEST_SKIP() << "xvfb-run is not installed";
  const fs::path root = testkit::scratch_folder("zelto-pet", "window");
  Finished done = run_app(root);
  ASSERT_EQ(done.exit.status, 0) << done.err;
  const fs::path report_file = root / "out" / "report.json";
  ASSERT_TRUE(fs::exists(report_file)) << done.err;
  Json report = Json::parse(zelto::read_file(report_file));
  ASSERT_FALSE(report.contains("failure")) << report.dump(2) << "\n" << done.err;
  EXPECT_EQ(report["desktopOK"], true);

  const Json& seen = report["seen"];
  auto first = [&](const std::string& what) {
    for (const auto& s : seen)
      if (s.value("what", "") == what) return s;
    return Json();
  };
  // The pet window said it was ready, then drew the pet its state named.
  EXPECT_FALSE(first("host ready").is_null()) << seen.dump();
  Json state = first("state");
  ASSERT_FALSE(state.is_null()) << seen.dump();
  EXPECT_EQ(state["pet"], "zeviruv");
  EXPECT_EQ(state["drawn"], true);
  // Its settings stay the main page's: the pet window wrote none of them.
  EXPECT_EQ(report["where"], "desktop");
  EXPECT_EQ(report["pet"], "zeviruv");

  // Once the shell has placed it and fitted it around the pet, its
  // bottom-right corner is the screen's, 16 pixels in. A move and a resize
  // are separate requests to the X server and the page reads its size a
  // moment after a move, so a report caught between the two (new place,
  // old size) can differ on a loaded machine: at least one report stands
  // at the corner.
  auto at_corner = [](const Json& s) {
    return s["x"].get<int>() + s["w"].get<int>() == kScreenW - kMargin &&
           s["y"].get<int>() + s["h"].get<int>() == kScreenH - kMargin;
  };
  int moves = 0, cornered = 0;
  for (const auto& s : seen) {
    if (s.value("what", "") != "moved") continue;
    ++moves;
    if (at_corner(s)) ++cornered;
  }
  EXPECT_GT(moves, 0) << seen.dump();
  EXPECT_GT(cornered, 0) << seen.dump();
  // Fitted around the pet: wider than the window it was created as. The
  // fit is a request of its own, so on a loaded machine the first state may
  // be read before it lands; a later report shows it.
  int widest = 0;
  for (const auto& s : seen)
    if (s.contains("w")) widest = std::max(widest, s["w"].get<int>());
  EXPECT_GT(widest, 140) << seen.dump();

  // The message showed in its bubble; "hide" hid it.
  Json say = first("say");
  ASSERT_FALSE(say.is_null()) << seen.dump();
  EXPECT_EQ(say["bubble"], true);
  Json hide = first("hide");
  ASSERT_FALSE(hide.is_null()) << seen.dump();
  EXPECT_EQ(hide["bubble"], false);
  EXPECT_NE(done.err.find("selftest: pet hid its bubble"), std::string::npos) << done.err;
  // Closed by its own button, the bubble is not hidden a second time.
  EXPECT_EQ(report["hidesAfterClosed"], 0) << seen.dump();
}

}  // namespace
}  // namespace zelto::shell
