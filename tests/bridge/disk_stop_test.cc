// The crawl's free-space floor through the real terminal command and the
// engine host, with the runs folder on a small tmpfs of its own (a user
// and mount namespace, as a full disk test makes one): a crawl the floor
// stops with URLs left is told as part of the site on the terminal and in
// the run list, and one whose last batch fetched every URL is whole,
// whatever room that batch left.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <random>

#include "chat_standin.h"
#include "core/files.h"
#include "core/sqlite.h"
#include "engine_process.h"
#include "fixture_server.h"

namespace zelto::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

const fs::path kZelto = fs::path(ZELTO_ENGINE_DIR) / ".." / "bin" / "zelto";

// The tmpfs the runs folder is on, and the floor: 8 MiB below its size,
// so that one batch of the pages below crosses it.
constexpr long long kDisk = 96ll << 20;
constexpr long long kFloor = kDisk - (8ll << 20);

// Each page's icon inline: no icon file is left to fetch after the pages.
constexpr const char* kIcon = "<link rel=icon href=\"data:,\">";

std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Text that keeps its size on disk: letters drawn at random.
std::string filler(std::size_t size, unsigned seed) {
  std::mt19937 draw(seed);
  std::string text(size, 'a');
  for (char& c : text) c = static_cast<char>('a' + draw() % 26);
  return text;
}

struct Ran {
  int status = -1;
  std::string out, err;
};

class DiskFloor : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("unshare -rm true >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "this machine gives no user and mount namespaces for a small disk";
    engine.env()["ZELTO_LIGHTHOUSE"] = "off";
    engine.env()["ZELTO_SECRETS_FILE"] = "1";
    write_atomic(engine.data() / "secrets.json", Json{{"zelto-slack-webhook", chat.hook()}}.dump(),
                 0600);
    site.answer("/robots.txt", testkit::Answer::with_status(404));
  }

  // A home page linking `pages` pages of `size` bytes each.
  void serve(int pages, std::size_t size) {
    std::string links;
    for (int i = 0; i < pages; ++i) {
      const std::string n = std::to_string(i);
      links += "<a href='/p" + n + "'>p" + n + "</a>";
      site.answer("/p" + n, testkit::Answer::html("<title>Page " + n + "</title>" + kIcon + "<p>" +
                                                  filler(size, static_cast<unsigned>(i)) + "</p>"));
    }
    site.answer("/", testkit::Answer::html("<title>Home</title>" + std::string(kIcon) + links));
  }

  // `zelto crawl` with its runs folder on the small disk, the disk read
  // before every batch; the crawl is copied to the engine's runs folder
  // before the disk goes with the namespace.
  Ran crawl() {
    const fs::path disk = engine.root() / "disk", dir = engine.root() / "said";
    fs::create_directories(disk);
    fs::create_directories(dir);
    // The caller's home and base folders never reach the command.
    std::string vars = "env -u XDG_RUNTIME_DIR -u XDG_DATA_DIRS -u XDG_CONFIG_DIRS";
    for (const auto& [k, v] : engine.env()) vars += " " + k + "=" + quoted(v);
    vars += " COLUMNS=200 ZELTO_RUNS=" + quoted(disk.string()) +
            " ZELTO_DISK_STOP_BYTES=" + std::to_string(kFloor) + " ZELTO_DISK_EVERY=0";
    const std::string script =
        "mount -t tmpfs -o size=" + std::to_string(kDisk) + " none " + quoted(disk.string()) +
        " && { " + vars + " " + quoted(kZelto.string()) + " crawl " + quoted(site.url("/")) +
        " --rps=3 >" + quoted((dir / "out").string()) + " 2>" + quoted((dir / "err").string()) +
        "; echo $? >" + quoted((dir / "rc").string()) + "; cp -a " + quoted(disk.string()) + "/. " +
        quoted(engine.runs().string()) + "/; }";
    Ran r;
    if (std::system(("unshare -rm sh -c " + quoted(script)).c_str()) != 0) return r;
    r.status = std::stoi(file_text(dir / "rc"));
    r.out = file_text(dir / "out");
    r.err = file_text(dir / "err");
    return r;
  }

  Json only_crawl() {
    Answer a = engine.run({"sites"});
    Json all = Json::array();
    for (const Json& s : Json::parse(a.out))
      for (const Json& c : s["crawls"]) all.push_back(c);
    EXPECT_EQ(all.size(), 1u) << a.out;
    return all.empty() ? Json::object() : all[0];
  }

  testkit::FixtureServer site;
  ChatStandIn chat;
  Engine engine;
};

TEST_F(DiskFloor, AStopWithURLsLeftIsToldAsPartOfTheSite) {
  serve(60, 1 << 20);
  Ran r = crawl();
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  const Json c = only_crawl();
  EXPECT_EQ(c["state"], "stopped") << c.dump();
  ASSERT_GT(c.value("left", 0), 0) << c.dump();
  const std::string words = c.value("partial", std::string());
  EXPECT_EQ(words.rfind("stopped early at ", 0), 0u) << words;
  // The summary says it as the run list does, with the disk's sentence.
  EXPECT_NE(r.out.find("\nNot the whole site: this crawl " + words + " (by the disk after "),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("free; Resume in the Zelto app continues it once space is freed), so its "
                       "checks cover only what it fetched\n"),
            std::string::npos)
      << r.out;
  // The crawl end message names the disk too; before, it said only that
  // the crawl stopped early.
  const std::vector<std::string> said = chat.said();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("It was stopped by the disk after "), std::string::npos) << said[0];
  EXPECT_NE(said[0].find("free; Resume in the Zelto app continues it once space is freed."),
            std::string::npos)
      << said[0];
}

TEST_F(DiskFloor, ALastBatchThatFetchedEveryURLLeavesTheCrawlWhole) {
  // Fewer pages than a batch: the second batch fetches them all and leaves
  // less room than the floor.
  serve(10, 2 << 20);
  Ran r = crawl();
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  const Json c = only_crawl();
  // Nothing was left for a later batch, whose disk read would stop it.
  sql::Db db(engine.runs() / c.value("run", std::string()) / "crawl.sqlite",
             {.read_only = true, .create = false});
  std::string queued;
  for (const sql::Row& q : db.query("SELECT url FROM urls WHERE state='queued'"))
    queued += q[0].as_text() + " ";
  EXPECT_EQ(queued, "");
  EXPECT_EQ(c["state"], "done") << c.dump();
  EXPECT_EQ(c.value("urls", 0), 11) << c.dump();
  EXPECT_EQ(c["whole"], true) << c.dump();
  EXPECT_EQ(r.out.find("Not the whole site"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace zelto::testing
