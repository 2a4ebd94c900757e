// Writers in several processes: a writer killed mid-save never leaves a
// broken file, and two writers changing different hosts both keep their
// changes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "crawl/settings/settings.h"
#include "temp_folder.h"

namespace zelto::settings {
namespace {

using testing::TempFolder;

// A document large enough that writing it takes a noticeable moment.
Json big_document(int marker) {
  Json d = empty();
  for (int i = 0; i < 3000; ++i) {
    d["properties"]["site-" + std::to_string(i) + ".com"] =
        Json{{"max_urls", marker}, {"sections", Json::array({"/blog/", "/caf\u00e9/"})}};
  }
  return d;
}

// Runs body in a child process; the child's exit status is 0 when body
// returned and 1 when it threw.
template <typename Body>
pid_t spawn(Body body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int status = 0;
    try {
      body();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "child: %s\n", e.what());
      status = 1;
    }
    ::_exit(status);
  }
  return pid;
}

int wait_status(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// Kills the child when the test leaves early, so a failed check never
// leaves a writer running.
struct KillOnExit {
  pid_t pid;
  bool reaped = false;
  ~KillOnExit() {
    if (reaped) return;
    ::kill(pid, SIGKILL);
    wait_status(pid);
  }
};

TEST(ConcurrentWriters, KilledSaveLeavesTheOldOrTheNewFile) {
  TempFolder tmp;
  const Json a = big_document(1);
  const Json b = big_document(2);
  const std::string text_a = dumps(a);
  const std::string text_b = dumps(b);
  save(tmp.path(), a);

  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    pid_t writer = spawn([&] {
      for (int i = 0;; ++i) save(tmp.path(), i % 2 ? a : b);
    });
    KillOnExit guard{writer};
    // Read while the writer works: every read sees a whole document.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20 + 17 * round);
    int reads = 0;
    while (std::chrono::steady_clock::now() < until) {
      std::string seen = dumps(load(tmp.path()));
      ASSERT_TRUE(seen == text_a || seen == text_b) << "a reader saw a broken document";
      ++reads;
    }
    ::kill(writer, SIGKILL);
    int status = wait_status(writer);
    guard.reaped = true;
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped before it was killed";
    std::string after = dumps(load(tmp.path()));
    EXPECT_TRUE(after == text_a || after == text_b) << "the killed save broke the file";
    EXPECT_GT(reads, 0);
  }

  // The next save clears what killed writers left behind.
  save(tmp.path(), a);
  for (const auto& entry : fs::directory_iterator(tmp.path())) {
    EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << entry.path();
  }
  EXPECT_EQ(dumps(load(tmp.path())), text_a);
}

TEST(ConcurrentWriters, TwoProcessesChangingDifferentHostsKeepBothChanges) {
  TempFolder tmp;
  save(tmp.path(), big_document(0));
  constexpr int kChanges = 40;
  int start[2];
  ASSERT_EQ(::pipe(start), 0);

  auto counter = [&](const std::string& host) {
    return spawn([&, host] {
      char go;
      if (::read(start[0], &go, 1) != 1) throw std::runtime_error("no start signal");
      for (int i = 0; i < kChanges; ++i) {
        update(tmp.path(), [&](Json& d) {
          Json& property = d["properties"][host];
          int done = property.is_object() ? property.value("max_urls", 0) : 0;
          property["max_urls"] = done + 1;
        });
      }
    });
  };
  pid_t first = counter("first.com");
  pid_t second = counter("second.com");
  ASSERT_EQ(::write(start[1], "gg", 2), 2);
  ::close(start[0]);
  ::close(start[1]);
  EXPECT_EQ(wait_status(first), 0);
  EXPECT_EQ(wait_status(second), 0);

  Json d = load(tmp.path());
  EXPECT_EQ(d["properties"]["first.com"]["max_urls"], kChanges);
  EXPECT_EQ(d["properties"]["second.com"]["max_urls"], kChanges);
  EXPECT_EQ(d["properties"]["site-0.com"]["max_urls"], 0);
}

}  // namespace
}  // namespace zelto::settings
