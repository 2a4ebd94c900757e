// A crawl killed by SIGKILL whose crawl.sqlite-wal (and -shm) is then lost:
// the database file alone still holds every stage that ended before the
// kill, and the pages of a long stage but for its last few megabytes.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <memory>

#include "core/sqlite.h"
#include "crawl_runner.h"
#include "fixture_server.h"

namespace {

namespace fs = std::filesystem;
using crawltest::Ran;
using crawltest::run_bridge;
using zelto::sql::Db;
using zelto::testkit::Answer;
using zelto::testkit::FixtureServer;

// The site of the long stage: a tree of pages, each linking to two more and
// carrying a body of its own (bodies are kept once per content).
constexpr int kPages = 1200;
constexpr std::size_t kBody = 32 << 10;

std::optional<Answer> tree_page(const zelto::testkit::RecordedRequest& request) {
  const std::string path = request.path();
  if (!path.starts_with("/p/")) return Answer::with_status(404);
  const int i = std::atoi(path.c_str() + 3);
  std::string body = "<html><head><title>Page " + std::to_string(i) + "</title></head><body>";
  for (int child : {2 * i + 1, 2 * i + 2}) {
    if (child < kPages)
      body += "<a href=\"/p/" + std::to_string(child) + "\">" + std::to_string(child) + "</a>";
  }
  const std::string line = "<p>Notes of page " + std::to_string(i) + " for the record.</p>";
  while (body.size() < kBody) body += line;
  return Answer::html(body + "</body></html>");
}

// The URLs the database file alone says were fetched or failed, once the
// log beside it is gone; 0 when the file holds no crawl at all.
long long settled_in_file(const fs::path& run) {
  fs::remove(run / "crawl.sqlite-wal");
  fs::remove(run / "crawl.sqlite-shm");
  Db db(run / "crawl.sqlite", {.create = false});
  if (!db.has_table("urls")) return 0;
  return db.scalar("SELECT count(*) FROM urls WHERE state IN ('fetched','failed')").as_int();
}

// Kills the crawl at the first line beginning with `prefix`; counts the
// URLs it said it settled before that line.
struct KillAt {
  std::string prefix;
  long long said = 0;  // "@URL" lines before the kill
  crawltest::OnLine on_line(crawltest::Gate& gate) {
    auto killed = std::make_shared<bool>(false);
    return [this, &gate, killed](const std::string& line, pid_t pid) {
      if (*killed) return;
      if (line.rfind(prefix, 0) == 0) {
        *killed = true;
        ::kill(pid, SIGKILL);
        gate.open();
      } else if (line.rfind("@URL\t", 0) == 0) {
        ++said;
      }
    };
  }
};

// Each stage that ended was copied from the log into the file before the
// crawl said so. The gate holds the next stage's requests, so the kill lands
// in it.
TEST(LostLog, EveryStageThatEndedIsInTheDatabaseFile) {
  struct Case {
    const char* line;        // the kill comes as the crawl says it
    const char* next_stage;  // paths of the stage after it, held
  } const cases[] = {
      {"@STAGE\tlinks\tdone", "/sitemap"},
      {"@STAGE\tsitemaps\tdone", "/assets/img/"},
  };
  for (const Case& c : cases) {
    crawltest::Gate gate(0, c.next_stage);
    FixtureServer server({.before = gate.hook()});
    server.serve_folder(crawltest::demo_site());
    server.answer("/order-tracking/", Answer::with_status(404));
    const fs::path run = crawltest::scratch("stage") / "run";
    KillAt kill{c.line};
    Ran r = run_bridge({"-m", "zelto_crawl", server.url("/"), run.string(), "--rps", "200"}, {},
                       kill.on_line(gate));
    ASSERT_EQ(r.status, 128 + SIGKILL) << c.line << ": " << r.err;
    ASSERT_GT(kill.said, 20) << c.line;
    EXPECT_GE(settled_in_file(run), kill.said) << c.line;
  }
}

// Within a long stage the log is copied into the file at a bounded size:
// of 900 pages of 32 KiB (about 28 MiB of bodies) fetched at 200 a second,
// the file keeps all but those of the last commit (two seconds of fetching)
// and of the log since the last copy (4 MiB), where a copy only at the end
// of the crawl left none.
TEST(LostLog, ALongStageIsInTheDatabaseFileButForItsLastMegabytes) {
  constexpr int kFetched = 900;
  // The start page is asked once more before the crawl begins (its check).
  crawltest::Gate gate(kFetched + 1, "/p/");
  FixtureServer server({.before = gate.hook(), .respond = tree_page});
  const fs::path run = crawltest::scratch("long") / "run";
  auto seen = std::make_shared<int>(0);
  Ran r = run_bridge({"-m", "zelto_crawl", server.url("/p/0"), run.string(), "--rps", "200"}, {},
                     [&, seen](const std::string& line, pid_t pid) {
                       if (line.rfind("@URL\t", 0) == 0 && ++*seen == kFetched) {
                         ::kill(pid, SIGKILL);
                         gate.open();
                       }
                     });
  ASSERT_EQ(r.status, 128 + SIGKILL) << r.err;
  const long long kept = settled_in_file(run);
  EXPECT_GE(kept, 100) << "of " << kFetched << " pages fetched";
  EXPECT_LE(kept, kFetched + 1);
}

}  // namespace
