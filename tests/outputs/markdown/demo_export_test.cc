// The demo site crawled by the engine host, then exported with
// `bridge -m zelto_markdown RUN OUT` and read back by PyYAML and cmark-gfm
// (check_demo_export.py): front matter, rendered headings, paragraphs,
// list items and table cells, file names, and no word of the page chrome.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "core/json.h"
#include "demo_crawl.h"
#include "fixture_server.h"

namespace zelto::markdown {
namespace {

namespace fs = std::filesystem;
using testkit::shell_quote;

const fs::path kSource = ZELTO_SOURCE_DIR;
const fs::path kEngine = ZELTO_ENGINE_DIR;
const fs::path kData = ZELTO_TEST_DATA;

TEST(DemoExport, ReadsBackAsMarkdownWithoutTheChrome) {
  testkit::FixtureServer server, other;
  server.serve_folder(kSource / "demo" / "site");
  other.serve_folder(kSource / "demo" / "other");
  fs::path home = fs::temp_directory_path() / ("zelto-md-demo-" + std::to_string(::getpid()));
  fs::remove_all(home);
  testkit::DemoCrawl crawl =
      testkit::crawl_demo(kEngine, server.url("/"), server.port(), other.origin(), home);
  ASSERT_EQ(crawl.status, 0) << crawl.output;

  fs::path parent = home / "export", out = parent / "md";
  fs::create_directories(parent);
  auto ran = testkit::run_command("ZELTO_HOME=" + shell_quote(kEngine.string()) + " " +
                                  shell_quote((kEngine / "app" / "bridge").string()) +
                                  " -m zelto_markdown " + shell_quote(crawl.run.string()) + " " +
                                  shell_quote(out.string()));
  ASSERT_EQ(ran.status, 0) << ran.output;
  Json result = loads(ran.output);
  EXPECT_EQ(result["folder"], out.string());
  EXPECT_GE(result["pages"].get<int>(), 70) << "the demo stores some 80 HTML pages";
  EXPECT_EQ(result["skipped"], 0);

  // Nothing lands outside the output folder, and nothing in it is a link.
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(parent)) EXPECT_EQ(e.path(), out);
  for (const auto& e : fs::recursive_directory_iterator(out)) {
    EXPECT_FALSE(e.is_symlink()) << e.path();
    if (e.is_regular_file()) {
      ++files;
      EXPECT_EQ(e.path().extension(), ".md") << e.path();
    }
  }
  EXPECT_EQ(files, result["files"].get<std::size_t>());

  std::string origin = server.origin();
  auto checked = testkit::run_command(
      "/usr/bin/python3 " + shell_quote((kData / "check_demo_export.py").string()) + " " +
      shell_quote(out.string()) + " " + shell_quote(origin) + " 2>&1");
  EXPECT_EQ(checked.output, "ok\n");
  EXPECT_EQ(checked.status, 0);
  if (!HasFailure() && !std::getenv("ZELTO_KEEP_DEMO_EXPORT")) fs::remove_all(home);
}

}  // namespace
}  // namespace zelto::markdown
