// The main window of the real zelto-app under xvfb-run with the pet on the
// desktop, at its corner of the screen, over a window that fills it: the
// driver (clear_driver.js) opens New Crawl and All Flags of a crawl made
// here and reports, in screen pixels, the pet's box and what a person has
// to reach there. None of it is under the pet, and a menu opened at the
// last column's edge shows whole, 1,440 px wide and at 960 px.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/files.h"
#include "demo_crawl.h"
#include "fixture_server.h"
#include "scratch_folder.h"
#include "shell/process.h"
#include "xvfb_window.h"

namespace zelto::shell {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

struct Screen {
  const char* tag;
  int width, height;
};
constexpr Screen kScreens[] = {{"wide", 1440, 920}, {"960", 960, 860}};

// A few pages with faults enough for All Flags to list many checks.
void write_site(const fs::path& root) {
  fs::create_directories(root);
  for (int i = 0; i < 6; ++i) {
    std::string links;
    for (int j = 0; j < 6; ++j) links += "<a href=\"/p" + std::to_string(j) + ".html\">Tea</a> ";
    std::ofstream(root / (i ? "p" + std::to_string(i) + ".html" : "index.html"))
        << "<!doctype html><html><head><title>Tea</title></head><body><h2>Tea</h2><img "
           "src=\"/missing.png\">"
        << links << "</body></html>";
  }
}

Finished run_app(const fs::path& root, const Screen& screen, const std::string& run) {
  const fs::path home = root / "home";
  fs::create_directories(home / "config" / "app.zelto.desktop");
  std::ofstream(home / "config" / "app.zelto.desktop" / ".window-state.json")
      << "{\"main\": {\"width\": " << screen.width << ", \"height\": " << screen.height << "}}";
  ProcessSpec spec;
  spec.program = "/usr/bin/timeout";
  spec.args = {"150", "/usr/bin/xvfb-run"};
  for (const std::string& arg : testkit::xvfb_server_args()) spec.args.push_back(arg);
  spec.args.insert(spec.args.end(), {"-s",
                                     "-screen 0 " + std::to_string(screen.width) + "x" +
                                         std::to_string(screen.height) + "x24",
                                     ZELTO_APP});
  spec.env = current_environment();
  spec.env.insert(spec.env.end(), testkit::kXvfbWindowEnv.begin(), testkit::kXvfbWindowEnv.end());
  for (auto [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"ZELTO_HOME", ZELTO_ENGINE_DIR},
           {"ZELTO_DATA", (home / "data").string()},
           {"ZELTO_RUNS", (home / "runs").string()},
           {"ZELTO_SELFTEST", "clear " + run},
           {"ZELTO_SELFTEST_OUT", (root / screen.tag / "report.json").string()},
           {"ZELTO_SELFTEST_DRIVER", std::string(ZELTO_TEST_DATA) + "/clear_driver.js"},
           {"XDG_CONFIG_HOME", (home / "config").string()},
           {"XDG_DATA_HOME", (root / screen.tag / "share").string()},
           {"XDG_CACHE_HOME", (root / screen.tag / "cache").string()}})
    spec.env.push_back(name + "=" + value);
  fs::create_directories(root / screen.tag);
  return collect(spawn(spec));
}

bool overlap(const Json& a, const Json& b) {
  return a["x"].get<int>() < b["x"].get<int>() + b["w"].get<int>() &&
         b["x"].get<int>() < a["x"].get<int>() + a["w"].get<int>() &&
         a["y"].get<int>() < b["y"].get<int>() + b["h"].get<int>() &&
         b["y"].get<int>() < a["y"].get<int>() + a["h"].get<int>();
}

TEST(PetWindow, NeverCoversTheWizardsButtonsNorAllFlagsLastColumnWideAndAt960Px) {
  if (::access("/usr/bin/xvfb-run", X_OK) != 0) GTEST_SKIP() << "xvfb-run is not installed";
  const fs::path root = testkit::scratch_folder("zelto-pet", "clear");
  write_site(root / "site");
  testkit::FixtureServer server;
  server.serve_folder(root / "site");
  testkit::DemoCrawl crawl = testkit::crawl_demo(ZELTO_ENGINE_DIR, server.url("/"), server.port(),
                                                 server.origin(), root / "home");
  ASSERT_EQ(crawl.status, 0) << crawl.output;
  const std::string run = crawl.run.filename().string();

  for (const Screen& screen : kScreens) {
    SCOPED_TRACE(screen.tag);
    Finished done = run_app(root, screen, run);
    ASSERT_EQ(done.exit.status, 0) << done.err;
    const fs::path report_file = root / screen.tag / "report.json";
    ASSERT_TRUE(fs::exists(report_file)) << done.err;
    Json report = Json::parse(zelto::read_file(report_file));
    ASSERT_FALSE(report.contains("failure")) << report.dump(2) << "\n" << done.err;

    // The window fills the screen, the pet at its bottom-right corner.
    EXPECT_EQ(report["window"]["w"], screen.width) << report.dump();
    const Json& pet = report["pet"];
    EXPECT_EQ(pet["x"].get<int>() + pet["w"].get<int>(), screen.width - 16) << pet.dump();

    int continues = 0, headers = 0, cells = 0;
    for (const Json& box : report["boxes"]) {
      const std::string what = box["what"];
      if (what == "wizard wz-main") ++continues;
      if (what == "All Flags last header") ++headers;
      if (what.rfind("All Flags last cell", 0) == 0) ++cells;
      if (box.contains("hidden")) {
        ADD_FAILURE() << what << " is not shown: " << report.dump();
        continue;
      }
      EXPECT_FALSE(overlap(box, pet))
          << what << " is under the pet: " << box.dump() << " " << pet.dump();
    }
    // A menu opened at the last column's edge shows whole, left of the pet.
    EXPECT_GT(report["menu"]["full"].get<int>(), 0) << report.dump();
    EXPECT_EQ(report["menu"]["seen"], report["menu"]["full"]) << report.dump();
    EXPECT_EQ(continues, 1) << report.dump();
    EXPECT_EQ(headers, 1) << report.dump();
    EXPECT_GT(cells, 4) << report.dump();
  }
}

}  // namespace
}  // namespace zelto::shell
