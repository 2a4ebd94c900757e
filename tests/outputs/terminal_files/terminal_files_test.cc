// The output modules' command lines as a terminal user runs them
// (`bridge -m zelto_report RUN`, `zelto_xlsx`, `zelto_sheet`,
// `zelto_markdown`, `zelto_export`) on the demo crawl: each file or folder
// they write is listed in the run's files.json with its kind, by its full
// path also when --out names a folder relative to where the command ran, as
// the window's outputs are.
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/files.h"
#include "core/json.h"
#include "demo_crawl.h"
#include "fixture_server.h"

namespace zelto {
namespace {

namespace fs = std::filesystem;
using testkit::shell_quote;

const fs::path kSource = ZELTO_SOURCE_DIR;
const fs::path kEngine = ZELTO_ENGINE_DIR;

TEST(TerminalFiles, EachModuleCommandListsWhatItWrote) {
  testkit::FixtureServer server, other;
  server.serve_folder(kSource / "demo" / "site");
  other.serve_folder(kSource / "demo" / "other");
  const fs::path home =
      fs::temp_directory_path() / ("zelto-terminal-files-" + std::to_string(::getpid()));
  fs::remove_all(home);
  testkit::DemoCrawl crawl =
      testkit::crawl_demo(kEngine, server.url("/"), server.port(), other.origin(), home);
  ASSERT_EQ(crawl.status, 0) << crawl.output;
  const std::string run = crawl.run.string();
  const fs::path work = home / "work";
  fs::create_directories(work / "out");
  struct Case {
    std::string args;  // after -m
    std::string kind;
    std::string made;  // the answer's member naming what was made
  } cases[] = {
      {"zelto_report " + shell_quote(run) + " --html --out out", "html", "path"},
      {"zelto_xlsx " + shell_quote(run) + " --out out", "workbook", "file"},
      {"zelto_sheet " + shell_quote(run) + " --out out", "sheet", "path"},
      {"zelto_markdown " + shell_quote(run) + " out/pages", "markdown", "folder"},
      {"zelto_export " + shell_quote(run) + " jira --out out", "export:jira", "files"},
  };
  for (const Case& c : cases) {
    testkit::DemoCrawl r = testkit::run_command("cd " + shell_quote(work.string()) + " && " +
                                                testkit::engine_env(kEngine, server.port(), home) +
                                                " -m " + c.args + " 2>/dev/null");
    ASSERT_EQ(r.status, 0) << c.args << ": " << r.output;
    Json answer = loads(r.output);
    std::string made = c.made == "files" ? answer["files"][0]["path"].get<std::string>()
                                         : answer[c.made].get<std::string>();
    const fs::path full = fs::absolute(work / made).lexically_normal();
    ASSERT_TRUE(fs::exists(full)) << c.args << ": " << full;
    Json list = loads(read_file(crawl.run / "files.json"));
    bool listed = false;
    for (const Json& e : list) {
      listed = listed || (e["where"] == "here" && e["kind"] == c.kind &&
                          fs::path(e["path"].get<std::string>()) == full);
    }
    EXPECT_TRUE(listed) << c.args << " made " << full << "; listed: " << list.dump(1);
  }
  fs::remove_all(home);
}

}  // namespace
}  // namespace zelto
