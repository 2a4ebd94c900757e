// Self-test paths and the follow thread's decision.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "fake_engine.h"
#include "shell/background_threads.h"
#include "shell/selftest.h"

namespace zelto::shell {
namespace {

// Checks where self-test output goes, how its files are written and when the follow thread ticks,
// by calling the functions directly without a Shell or a window. The path tests get their
// environment from env_of, whose lookup holds its own copy of the map and so never depends on the
// real variables. The other tests use a FakeEngine only for its temporary folders.
EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars](const std::string& name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(Selftest, ReportAndSnapshotPaths) {
  Engine dev;
  dev.dir = "/eng";
  Engine packaged = dev;
  packaged.data = "/data";
  EXPECT_EQ(report_path(dev, env_of({})), "/eng/app/selftest-report.json");
  EXPECT_EQ(report_path(packaged, env_of({})), "/data/selftest-report.json");
  // The variable wins over the data folder, which in turn wins over the engine's app folder.
  EXPECT_EQ(report_path(packaged, env_of({{"ZELTO_SELFTEST_OUT", "/out/r.json"}})), "/out/r.json");
  EXPECT_EQ(snapshot_path("/out/r.json", "home page/v2_final"),
            "/out/snapshot-homepagev2final.html");
  EXPECT_EQ(snapshot_path("/out/r.json", "_./ é"), "/out/snapshot-.html");
}

TEST(Selftest, WritingIntoAMissingFolderIsIgnored) {
  testing::FakeEngine tmp;
  write_quietly(tmp.root() / "missing" / "r.json", "x");
  EXPECT_FALSE(fs::exists(tmp.root() / "missing"));
  write_quietly(tmp.root() / "r.json", "long text");
  // The second text is shorter on purpose: bytes left over from the first would show in the
  // comparison.
  write_quietly(tmp.root() / "r.json", "short");
  EXPECT_EQ(testing::read_text(tmp.root() / "r.json"), "short");
}

// A walk waits for a snapshot file and reads it once it is there: it is
// there whole or not at all.
TEST(Selftest, AWrittenFileIsThereWholeOrNotAtAll) {
  testing::FakeEngine tmp;
  const fs::path file = tmp.root() / "snapshot-big.html";
  // 32 MiB take long enough to write that a reader waiting for the name would likely catch a file
  // being filled in place.
  const std::string text(32u << 20, 'x');
  std::size_t seen = 0;
  std::thread reader([&] {
    while (!fs::exists(file)) std::this_thread::yield();
    seen = testing::read_text(file).size();
  });
  write_quietly(file, text);
  // seen is a plain variable written by the reader thread, so it may be read only after the join.
  reader.join();
  EXPECT_EQ(seen, text.size());
}

TEST(FollowThread, TickDecision) {
  testing::FakeEngine tmp;
  struct Case {
    std::optional<std::string> file;
    bool crawling;
    bool tick;
    const char* why;
  } cases[] = {
      {"live\n", false, true, "live ticks"},
      {"live", false, true, "exactly four bytes"},
      {"liv", false, false, "shorter than four bytes"},
      {"wait", false, false, "wait without a crawl in the menu bar"},
      {"wait", true, true, "wait while crawling"},
      {"Live", false, false, "case matters"},
      {"live\xff", false, false, "not UTF-8"},
      {std::nullopt, false, false, "missing file"},
  };
  for (const auto& c : cases) {
    // Without this, the missing-file case would find the file of the case before it.
    fs::remove(tmp.data() / "follow-live");
    if (c.file) std::ofstream(tmp.data() / "follow-live", std::ios::binary) << *c.file;
    EXPECT_EQ(follow_due(tmp.data(), c.crawling), c.tick) << c.why;
  }
  EXPECT_TRUE(follow_due(std::nullopt, false)) << "no data folder: every cycle";
}

}  // namespace
}  // namespace zelto::shell
