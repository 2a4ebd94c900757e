// An AI review stopped by SIGTERM while the local model is thinking: the
// server sees the call closed within a second, nothing more is sent, the
// review records "stopped" with the model that did it, and the checks not
// yet asked say the reader was stopped by the user.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include "../../driver/fixture.h"
#include "core/files.h"
#include "core/json.h"
#include "core/sqlite.h"
#include "model_server.h"

namespace zelto::checks::reading {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(AIReview, StopEndsTheCallInFlightAndKeepsWhatWasRead) {
  const fs::path root = testing::temp_folder("reading-review");
  const fs::path run = root / "run";
  testing::make_crawl(run, testing::site_pages());
  const fs::path list = root / "defs.json";
  write_atomic(list, R"({"checks": {}})");
  const fs::path engine = testing::make_engine(root / "engine", {});
  // The real reading group and the groups it links.
  for (const std::string g : {"reading", "page_basics", "hreflang"})
    fs::create_symlink(fs::path(ZELTO_ENGINE_DIR) / "app" / ("libchecks." + g + ".so"),
                       engine / ("libchecks." + g + ".so"));
  testkit::OllamaScript script{{{"qwen3:14b", 1000}}};
  script.hold_chat = true;
  testkit::ModelServer server(testkit::ollama_handler(script));

  pid_t pid = ::fork();
  if (pid == 0) {
    int out = ::open((root / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::unsetenv("ZELTO_READER");
    ::unsetenv("ZELTO_READER_MODEL");
    ::setenv("ZELTO_OLLAMA_URL", server.origin().c_str(), 1);
    ::setenv("ZELTO_READER_MAX_GB", "100", 1);
    const std::string bridge = (engine / "bridge").string();
    ::execl(bridge.c_str(), bridge.c_str(), "-m", "zelto_checks", run.c_str(), "--list",
            list.c_str(), "--only-ai", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const bool asked = server.wait_calls(2, 60s);  // the model list, then a question
  ::kill(pid, SIGTERM);
  ASSERT_TRUE(asked) << "the review never asked the model";
  ASSERT_EQ(server.calls_to("/api/chat").size(), 1u);
  EXPECT_TRUE(server.wait_closed(1s)) << "the call in flight was not ended";
  int status = 0;
  ::waitpid(pid, &status, 0);
  const std::string out = read_file(root / "out.txt");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  EXPECT_EQ(server.calls_to("/api/chat").size(), 1u) << "a question was sent after the stop";
  EXPECT_NE(out.find("AI review: CO-003, "), std::string::npos) << out;

  sql::Db db(run / "crawl.sqlite", {.read_only = true, .create = false});
  Json record = loads(db.scalar("SELECT value FROM settings WHERE key='ai_review'").as_text());
  EXPECT_EQ(record["state"], "stopped");
  EXPECT_EQ(record["by"], "qwen3:14b");
  EXPECT_EQ(std::vector<std::string>({"at", "state", "by"}),
            (std::vector<std::string>{record.begin().key(), std::next(record.begin()).key(),
                                      std::next(record.begin(), 2).key()}));
  const std::string unasked =
      db.scalar("SELECT needs FROM checks_run WHERE check_id='CO-013'").as_text();
  EXPECT_EQ(
      unasked.rfind("an AI reader (stopped: by the user; run AI review again to continue)", 0), 0u)
      << unasked;
  fs::remove_all(root);
}

}  // namespace
}  // namespace zelto::checks::reading
