// The real zelto-app under xvfb-run in self-test mode: the driver
// (selftest_driver.js) runs in the real page against a fake engine whose
// app/bridge is a shell script, and hands back a report checked here.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fake_engine.h"
#include "shell/job_control.h"
#include "shell/process.h"
#include "xvfb_window.h"

namespace zelto::shell {
namespace {

using Json = nlohmann::json;
using namespace testing;

constexpr const char* kEngine = R"sh(
case "$1" in
  sites) echo '[{"host": "shop.example", "crawls": []}]' ;;
  subdomains) printf '"%s"' "$ZELTO_DATA" ;;
  running) echo '[]' ;;
  migrate) touch "$ZELTO_DATA/migrated" ;;
  tools)
    set -- $2
    export XAUTHORITY="$ZELTO_DATA/../xauth"
    if [ "$1" = focus ]; then
      # The window shown takes the keyboard (there is no window manager).
      w="$(xdotool search --onlyvisible --classname zelto-app | head -1)"
      # A click in the page gives its view the keyboard, as for a person.
      { xdotool windowfocus --sync "$w" && xdotool mousemove 700 400 click 1; } 2>"$ZELTO_DATA/xdotool.txt"
      printf '{"window": "%s", "xdotool": "%s"}' "$w" "$(tr -d '"\\\n' < "$ZELTO_DATA/xdotool.txt")"
    elif [ "$1" = key ]; then
      xdotool key "$2" 2>"$ZELTO_DATA/xdotool.txt"
      printf '{"xdotool": "%s"}' "$(tr -d '"\\\n' < "$ZELTO_DATA/xdotool.txt")"
    elif [ "$1" = web ]; then
      # The web process of this window: a WebKitWebProcess below our parent.
      for pid in $(pgrep WebKitWebProces); do
        p=$pid
        while [ "$p" -gt 1 ] && [ "$p" != "$PPID" ]; do p=$(ps -o ppid= -p "$p" | tr -d ' '); done
        if [ "$p" = "$PPID" ]; then
          printf '{"root": "%s", "net": "%s", "ours": "%s", "threads": "%s"}' "$(ls /proc/$pid/root | tr '\n' ' ')" \
            "$(readlink /proc/$pid/ns/net)" "$(readlink /proc/self/ns/net)" \
            "$(cat /proc/$pid/task/*/comm | sort -u | tr '\n' ',')"
          exit 0
        fi
      done
      echo '{}'
    else
      printf '{"stat": "%s"}' "$(ps -o stat= -p "$2" | tr -d ' ')"
    fi ;;
  crawl)
    case "$2" in
      result)
        echo "first line"; echo 'RESULT {"n": 1}'; printf 'with cr\r\n'
        echo 'RESULT {"n": 2, "ok": [true]}'; echo "@RUN shop.example-1"
        for i in $(seq 1 25); do echo "err $i" >&2; done
        exit 2 ;;
      long)
        trap 'echo got-term; exit 1' TERM
        echo "pid $$"
        while true; do sleep 0.05; done ;;
      quit)
        # Ends once the page has seen the quit flow begin, however slowly
        # that event reaches it: the window exits as soon as its jobs have.
        # The page writes the file beside the report (run_app) once noted.
        noted="$ZELTO_DATA/../out/snapshot-quitting-noted.html"
        # It gives up after a minute, so that a window that died first
        # leaves nothing running.
        trap '[ -e "$ZELTO_DATA/quitting-$$" ] && touch "$ZELTO_DATA/marker-seen-$$"
              i=0; while [ ! -e "$noted" ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i + 1)); done
              exit 0' TERM
        echo "pid $$"
        while true; do sleep 0.05; done ;;
    esac ;;
  *) echo '{}' ;;
esac
)sh";

bool have_xvfb() {
  return ::access("/usr/bin/xvfb-run", X_OK) == 0;
}

struct AppRun {
  Finished done;
  fs::path report;
};

// `own_painting`: the window as it starts for a person, with no word on
// how to paint (the other runs draw without WebKit's compositor).
AppRun run_app(FakeEngine& fake, const std::string& mode, bool own_painting = false) {
  ProcessSpec spec;
  spec.program = "/usr/bin/timeout";
  // The display's key where the fake engine finds it: the window passes
  // its engines the display, not the key.
  spec.args = {"120", "/usr/bin/xvfb-run"};
  for (const std::string& arg : testkit::xvfb_server_args()) spec.args.push_back(arg);
  spec.args.insert(spec.args.end(), {"-f", (fake.root() / "xauth").string(), ZELTO_APP});
  spec.env = current_environment();
  if (!own_painting)
    spec.env.insert(spec.env.end(), testkit::kXvfbWindowEnv.begin(), testkit::kXvfbWindowEnv.end());
  fs::path report = fake.root() / "out" / "report.json";
  fs::create_directories(report.parent_path());
  fs::path config = fake.root() / "home";
  for (auto [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"ZELTO_HOME", fake.dir().string()},
           {"ZELTO_DATA", fake.data().string()},
           {"ZELTO_SELFTEST", mode},
           {"ZELTO_SELFTEST_OUT", report.string()},
           {"ZELTO_SELFTEST_DRIVER", std::string(ZELTO_TEST_DATA) + "/selftest_driver.js"},
           {"XDG_CONFIG_HOME", (config / "config").string()},
           {"XDG_DATA_HOME", (config / "share").string()},
           {"XDG_CACHE_HOME", (config / "cache").string()}})
    spec.env.push_back(name + "=" + value);
  return {collect(spawn(spec)), report};
}

TEST(Window, SelftestJobsRun) {
  if (!have_xvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  FakeEngine fake(kEngine);
  AppRun run = run_app(fake, "jobs");
  ASSERT_EQ(run.done.exit.status, 0) << run.done.err;
  ASSERT_TRUE(fs::exists(run.report)) << run.done.err;
  Json r = Json::parse(read_text(run.report));
  ASSERT_FALSE(r.contains("failure")) << r["failure"];
  EXPECT_EQ(r["mode"], "jobs");
  EXPECT_EQ(r["sites"][0]["host"], "shop.example");
  EXPECT_EQ(r["facade"], "object") << "the page's own scripts ran under the security policy";
  EXPECT_EQ(r["version"], ZELTO_VERSION) << "the build's version, as the bridge tells it";
  EXPECT_EQ(r["statusVersion"], std::string("v") + ZELTO_VERSION);
  // One version everywhere: the application identity's.
  EXPECT_STREQ(ZELTO_VERSION, "0.10.99");

  // Lines in order, RESULT withheld, the last valid result kept, the tail.
  const Json& result = r["result"];
  EXPECT_EQ(result["lines"], Json({"first line", "with cr", "@RUN shop.example-1"}));
  EXPECT_EQ(result["end"]["ok"], false);
  EXPECT_EQ(result["end"]["result"], Json::parse(R"({"n": 2, "ok": [true]})"));
  std::string tail;
  for (int i = 6; i <= 25; ++i)
    tail += (i > 6 ? "\n" : "") + std::string("err ") + std::to_string(i);
  EXPECT_EQ(result["end"]["error"], tail);

  // Pause shows the stopped state T; stop ends the job through its TERM trap.
  const Json& control = r["control"];
  EXPECT_EQ(control["paused"].get<std::string>().substr(0, 1), "T");
  EXPECT_NE(control["resumed"].get<std::string>().substr(0, 1), "T");
  EXPECT_EQ(control["lines"].back(), "got-term");
  EXPECT_EQ(control["end"]["ok"], false);
  EXPECT_EQ(r["afterEnd"], "this job is not running");

  const Json& refusals = r["refusals"];
  EXPECT_EQ(refusals["notFound"], "command Sites not found");
  EXPECT_EQ(refusals["argument"],
            "invalid args `background` for command `quit_now`: command quit_now missing required "
            "key background");
  EXPECT_EQ(refusals["kind"], "unknown job: Crawl");
  EXPECT_EQ(refusals["store"], "unknown: schedule Get");
  EXPECT_EQ(refusals["openPath"],
            "Only files in the download, data and runs folders can be opened from Zelto.");
  EXPECT_EQ(refusals["secrets"],
            "Zelto's own files in its data folder (settings and secrets) are not opened from the "
            "window.");
  EXPECT_EQ(refusals["settings"], refusals["secrets"]);
  EXPECT_EQ(refusals["locationSet"],
            "The crawls stay where they are: the new folder was not confirmed.");
  EXPECT_EQ(refusals["openUrl"],
            "Only web, mail and phone addresses (http, https, mailto, tel) can be opened.");
  EXPECT_NE(refusals["openTel"],
            "Only web, mail and phone addresses (http, https, mailto, tel) can be opened.")
      << "a tel: address goes to the system (which may have no program for it)";
  EXPECT_EQ(r["evalBlocked"], true) << "the Content Security Policy is served";
  EXPECT_EQ(r["frame"]["ok"], false);
  EXPECT_EQ(r["frame"]["error"],
            "The call was refused because it did not come from a Zelto window.");
  EXPECT_EQ(run.done.err.find("frame reached"), std::string::npos) << run.done.err;
  EXPECT_EQ(r["frameSrc"], "blocked") << "frame-src 'none'";

  // The web process runs in WebKit's sandbox.
  const Json& web = r["webProcess"];
  ASSERT_TRUE(web.contains("root")) << web;
  std::istringstream names(web["root"].get<std::string>());
  std::vector<std::string> seen;
  for (std::string name; names >> name;) seen.push_back(name);
  EXPECT_FALSE(seen.empty());
  // The test's own folders are under TMPDIR, which the sandbox shows the
  // web process as it shows /tmp.
  const char* tmpdir = std::getenv("TMPDIR");
  const std::string temp_top =
      tmpdir && *tmpdir ? std::filesystem::path(tmpdir).relative_path().begin()->string() : "tmp";
  for (const std::string& name : seen) {
    bool system = name == "dev" || name == "etc" || name.starts_with("lib") || name == "proc" ||
                  name == "root" || name == "sys" || name == "tmp" || name == "usr" ||
                  name == "var" || name == "run" || name == "bin" || name == "sbin" ||
                  name == temp_top;
    EXPECT_TRUE(system) << name << " is visible to the web process";
  }
  EXPECT_NE(web["net"], web["ours"]) << "its own network namespace";
  EXPECT_EQ(r["localStorage"], "kept");
  EXPECT_EQ(r["pet"], Json({nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}))
      << "open, fit, show again, bring the main window, close, close again";
  EXPECT_EQ(r["emitted"], Json::parse(R"({"type": "hide"})")) << "window events reach the pages";

  fs::path snapshot = run.report.parent_path() / "snapshot-homepagev2final.html";
  EXPECT_NE(read_text(snapshot).find("<html"), std::string::npos);
  // The screenshot is a PNG of the shown window, named beside the report.
  fs::path png = run.report.parent_path() / "screenshot-homepage.png";
  EXPECT_EQ(r["screenshot"], png.string());
  std::string picture = read_text(png);
  ASSERT_GT(picture.size(), 24u);
  EXPECT_EQ(picture.substr(0, 8), "\x89PNG\r\n\x1a\n");
  auto be32 = [&](std::size_t at) {
    return (unsigned(uint8_t(picture[at])) << 24) | (unsigned(uint8_t(picture[at + 1])) << 16) |
           (unsigned(uint8_t(picture[at + 2])) << 8) | unsigned(uint8_t(picture[at + 3]));
  };
  EXPECT_GE(be32(16), 960u) << "width of the window's page";
  EXPECT_GE(be32(20), 600u) << "height of the window's page";
  EXPECT_NE(run.done.err.find("selftest: jobs run done\n"), std::string::npos);
  EXPECT_NE(run.done.err.find("job 1 ended, ok false"), std::string::npos);
  EXPECT_TRUE(fs::exists(fake.data() / "migrated")) << "the migration thread ran";
}

// Xvfb's only GL is Mesa's llvmpipe, over which WebKit's GL crashes the
// page's web process now and then (in its compositor thread): the window,
// left to itself, paints without GL and says so, and its web process runs
// none of the threads that paint with GL (WebKit's threaded compositor,
// Skia's GPU worker, llvmpipe's own), which it ran before.
TEST(Window, PaintsWithoutGlWhereTheOnlyGlIsSoftware) {
  if (!have_xvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  FakeEngine fake(kEngine);
  AppRun run = run_app(fake, "paint", true);
  ASSERT_EQ(run.done.exit.status, 0) << run.done.err;
  ASSERT_TRUE(fs::exists(run.report)) << run.done.err;
  Json r = Json::parse(read_text(run.report));
  ASSERT_FALSE(r.contains("failure")) << r["failure"];
  EXPECT_NE(run.done.err.find("The page is painted without GL: the only GL here is software ("),
            std::string::npos)
      << run.done.err;
  const Json& web = r["webProcess"];
  ASSERT_TRUE(web.contains("threads")) << web;
  const std::string threads = web["threads"];
  // Thread names are cut to 15 characters: "ThreadedCompositor" reads
  // "eadedCompositor".
  for (const char* gl : {"Compositor", "SkiaGPUWorker", "llvmpipe"})
    EXPECT_EQ(threads.find(gl), std::string::npos) << gl << " runs in the web process: " << threads;
  EXPECT_NE(threads.find("WebKitWebProces"), std::string::npos) << threads;
}

// The walks' last screenshot is taken as the program quits (after "Save
// and quit", after the report): the quit waits for the picture, which a
// busy machine gives late.
TEST(Window, AScreenshotStillBeingTakenIsWrittenBeforeTheProgramQuits) {
  if (!have_xvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  FakeEngine fake(kEngine);
  AppRun run = run_app(fake, "shot");
  ASSERT_EQ(run.done.exit.status, 0) << run.done.err;
  ASSERT_TRUE(fs::exists(run.report)) << run.done.err;
  std::string picture = read_text(run.report.parent_path() / "screenshot-lastlook.png");
  ASSERT_GT(picture.size(), 8u) << run.done.err;
  EXPECT_EQ(picture.substr(0, 8), "\x89PNG\r\n\x1a\n");
}

TEST(Window, SelftestQuitsThroughTheQuitFlowWithARunningJob) {
  if (!have_xvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  FakeEngine fake(kEngine);
  AppRun run = run_app(fake, "quit");
  ASSERT_EQ(run.done.exit.status, 0) << run.done.err;
  auto at = run.done.err.find("selftest: job pid ");
  ASSERT_NE(at, std::string::npos) << run.done.err;
  pid_t pid = std::stoi(run.done.err.substr(at + 18));
  EXPECT_TRUE(fs::exists(fake.data() / ("marker-seen-" + std::to_string(pid))))
      << "the job found its quitting marker when TERM came";
  EXPECT_FALSE(fs::exists(fake.data() / ("quitting-" + std::to_string(pid))))
      << "markers are removed before the exit";
  EXPECT_NE(run.done.err.find("selftest: quitting 0\n"), std::string::npos) << run.done.err;
  EXPECT_NE(run.done.err.find("job 1 ended, ok true"), std::string::npos) << run.done.err;
  EXPECT_FALSE(group_alive(pid));
}

// Shift+Tab from New Crawl's first stop goes round to its last one, never
// to the page dimmed behind it: in the real window the key reaches the
// page unnamed, and the dialog must still hold the keyboard.
TEST(Window, SelftestShiftTabStaysInTheDialogWithRealKeys) {
  if (!have_xvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  if (::access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed";
  FakeEngine fake(kEngine);
  AppRun run = run_app(fake, "keys");
  ASSERT_EQ(run.done.exit.status, 0) << run.done.err;
  ASSERT_TRUE(fs::exists(run.report)) << run.done.err;
  Json r = Json::parse(read_text(run.report));
  ASSERT_FALSE(r.contains("failure")) << r["failure"];
  EXPECT_EQ(r["start"]["id"], "wz-close");
  EXPECT_EQ(r["afterShiftTab"]["inWizard"], true) << r.dump();
  EXPECT_NE(r["afterShiftTab"]["id"], "wz-close") << r.dump();
  EXPECT_EQ(r["afterTab"]["id"], "wz-close") << "Tab from the last stop goes round to the first";
}

}  // namespace
}  // namespace zelto::shell
