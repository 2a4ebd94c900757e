// The window's time zone reaches the real engine host through the shell's
// own process description: a crawl and its PDF report, asked with the
// words the window sends, under a session whose TZ is Asia/Tokyo, are dated
// by Tokyo's clock (the report's "Crawled" line in JST, the file named by
// Tokyo's day), as the window itself dates them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fixture_server.h"
#include "shell/engine.h"
#include "shell/engine_request.h"
#include "shell/process.h"

namespace zelto::shell {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

class TempHome {
 public:
  TempHome() {
    std::string pattern = (fs::temp_directory_path() / "zelto-zone-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    for (const char* sub : {"data", "runs", "downloads", "config", "cache", "state"})
      fs::create_directories(root_ / sub);
    fs::create_directories(root_ / "runtime");
    fs::permissions(root_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  }
  ~TempHome() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

// The day (YYYY-MM-DD) of a moment in a zone UTC+hours that keeps no
// summer time, as Tokyo's.
std::string day_at(std::chrono::system_clock::time_point t, int hours) {
  std::time_t at = std::chrono::system_clock::to_time_t(t + std::chrono::hours(hours));
  std::tm tm{};
  gmtime_r(&at, &tm);
  char out[16];
  std::strftime(out, sizeof out, "%Y-%m-%d", &tm);
  return out;
}

std::string pdf_text(const fs::path& pdf) {
  const fs::path txt = pdf.string() + ".txt";
  const std::string cmd = "pdftotext -layout '" + pdf.string() + "' '" + txt.string() + "'";
  if (std::system(cmd.c_str()) != 0) return "";
  std::ifstream in(txt);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(EngineZone, TheWindowsZoneDatesTheCrawlsReport) {
  const fs::path engine_dir = ZELTO_ENGINE_DIR;
  if (!bridge_in(engine_dir)) GTEST_SKIP() << "the engine host is not built in " << engine_dir;
  if (::access("/usr/bin/pdftotext", X_OK) != 0) GTEST_SKIP() << "pdftotext is not installed";
  if (::access("/usr/bin/chromium", X_OK) != 0)
    GTEST_SKIP() << "Debian's chromium, which prints the report, is not installed";
  TempHome home;
  const fs::path& h = home.root();
  testkit::FixtureServer site;
  site.answer("/",
              testkit::Answer::html(
                  "<!doctype html><html lang=en><head><title>Harbor Tea Co. home</title>"
                  "</head><body><h1>Harbor Tea</h1><a href=\"/about\">About</a></body></html>"));
  site.answer("/about",
              testkit::Answer::html("<!doctype html><html lang=en><head><title>About Harbor "
                                    "Tea Co.</title></head><body><h1>About</h1></body></html>"));

  // The session the window runs in: Tokyo's zone and the test's own home.
  const char* path = std::getenv("PATH");
  const std::vector<std::string> session = {
      std::string("PATH=") + (path ? path : "/usr/bin:/bin"),
      "HOME=" + h.string(),
      "TZ=Asia/Tokyo",
      "ZELTO_HOME=" + engine_dir.string(),
      "ZELTO_DATA=" + (h / "data").string(),
      "ZELTO_RUNS=" + (h / "runs").string(),
      "ZELTO_DOWNLOADS=" + (h / "downloads").string(),
      "ZELTO_SECRETS_FILE=1",
      "ZELTO_LIGHTHOUSE=off",
      // The crawl's stop below 3 GB free guards a person's large crawls;
      // this one writes a few kilobytes.
      "ZELTO_DISK_STOP_BYTES=100000000",
      "XDG_CONFIG_HOME=" + (h / "config").string(),
      "XDG_CACHE_HOME=" + (h / "cache").string(),
      "XDG_STATE_HOME=" + (h / "state").string(),
      "XDG_RUNTIME_DIR=" + (h / "runtime").string(),
  };
  const Engine engine{engine_dir, engine_dir / "app" / "bridge", std::nullopt};
  const BridgeFn spec = [&](Words w) { return bridge(engine, std::move(w), session); };

  Outcome crawled = read(spec, {"crawl", site.url("/"), "--rps=50"});
  ASSERT_TRUE(crawled.ok) << crawled.text;
  const auto at = crawled.text.find("\nRESULT ");
  ASSERT_NE(at, std::string::npos) << crawled.text;
  const std::string result = crawled.text.substr(at + 8, crawled.text.find('\n', at + 1) - at - 8);
  const std::string run = Json::parse(result).at("run").get<std::string>();

  const auto before = std::chrono::system_clock::now();
  Outcome made = read_with_input(spec, {"report", "make", run},
                                 Json{{"client", "Harbor Tea"}, {"notes", ""}}.dump());
  const auto after = std::chrono::system_clock::now();
  ASSERT_TRUE(made.ok) << made.text;
  const Json answer = Json::parse(made.text);
  const fs::path pdf = answer.at("path").get<std::string>();
  const std::string name = answer.value("name", pdf.filename().string());
  // Named by Tokyo's day, whichever side of its midnight the report fell.
  const std::string tokyo_day = day_at(before, 9), tokyo_day_after = day_at(after, 9);
  EXPECT_TRUE(name.find(tokyo_day) != std::string::npos ||
              name.find(tokyo_day_after) != std::string::npos)
      << name << " is not dated " << tokyo_day;
  const std::string text = pdf_text(pdf);
  ASSERT_FALSE(text.empty()) << "pdftotext read nothing of " << pdf;
  const auto crawled_line = text.find("Crawled");
  ASSERT_NE(crawled_line, std::string::npos) << text.substr(0, 600);
  const std::string line = text.substr(crawled_line, text.find('\n', crawled_line) - crawled_line);
  EXPECT_NE(line.find("JST"), std::string::npos) << line;
  EXPECT_EQ(line.find("UTC"), std::string::npos) << line;
}

}  // namespace
}  // namespace zelto::shell
