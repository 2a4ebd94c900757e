// Crawl stores that cannot be trusted: zeroed in the middle, cut short, or
// sound but holding no crawl (a crawl killed, its write-ahead log then
// lost). Packing one into a share file and resuming it are refused in the
// sentence every other command gives, and the run list shows the crawl as
// damaged with advice. A store a writer killed inside a transaction left
// behind reads as it was before that write; no crawl is left off the list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "core/sqlite.h"
#include "engine_process.h"
#include "fixture_server.h"
#include "killed_writer.h"

namespace zelto::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Reply = testkit::Answer;

// What the damaged sentence says of a crawl's database, with the reason.
std::string damaged_sentence(const fs::path& folder, const std::string& why) {
  const fs::path db = folder / "crawl.sqlite";
  return "The crawl " + folder.filename().string() + " is damaged: its database " + db.string() +
         " cannot be read (" + why +
         "), so it cannot be resumed, checked or made into a workbook. The files already made "
         "from it (reports, workbooks, tickets) are still in its folder " +
         folder.string() +
         "; restore the folder from a backup to go on with it, or start a new crawl of the site.";
}

const char* const NO_CRAWL =
    "it holds no crawl: the pages of a crawl that was killed were still in its write-ahead log "
    "crawl.sqlite-wal, which is gone";

void serve_pages(testkit::FixtureServer& server, int pages) {
  std::string home;
  for (int i = 0; i < pages; ++i) home += "<a href='/p/" + std::to_string(i) + "'>p</a>";
  server.answer("/", Reply::html(home));
  const std::string text(3000, 'x');
  for (int i = 0; i < pages; ++i)
    server.answer("/p/" + std::to_string(i), Reply::html("<title>p</title><p>" + text + "</p>"));
}

std::string run_of(const Answer& a) {
  return json::parse(a.out.substr(a.out.rfind("RESULT ") + 7))["run"];
}

void zero_middle(const fs::path& file, std::size_t bytes) {
  const auto size = fs::file_size(file);
  ASSERT_GT(size, 2 * bytes);
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(size / 2 - bytes / 2));
  const std::string zeros(bytes, '\0');
  f.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
}

json crawl_entry(Engine& engine, const std::string& run) {
  Answer listed = engine.run({"sites"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  for (const json& site : json::parse(listed.out))
    for (const json& crawl : site["crawls"])
      if (crawl["run"] == run) return crawl;
  return nullptr;
}

TEST(DamagedStore, ShareAndResumeRefuseAZeroedOrCutStoreInTheDamagedSentence) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> harm;
  } cases[] = {
      {"64 KiB of zeros in its middle", [](const fs::path& db) { zero_middle(db, 64 * 1024); }},
      {"cut at two thirds",
       [](const fs::path& db) { fs::resize_file(db, fs::file_size(db) * 2 / 3); }},
  };
  testkit::FixtureServer server;
  serve_pages(server, 60);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Engine engine;
    Answer first = engine.run({"crawl", server.url("/"), "--rps=500"});
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string run = run_of(first);
    const fs::path folder = engine.runs() / run;
    c.harm(folder / "crawl.sqlite");
    const std::string said = damaged_sentence(folder, "database disk image is malformed");
    const fs::path out = engine.root() / "out.zelto";
    for (const Words& words : {Words{"-m", "zelto_share", "make", out.string(), "--run", run},
                               Words{"resume", run, "--rps=500"}}) {
      SCOPED_TRACE(words[0] + " " + words[1]);
      Answer a = engine.run(words);
      EXPECT_NE(a.status, 0) << a.out;
      EXPECT_NE(a.err.find(said), std::string::npos) << a.err;
      EXPECT_EQ(a.out.find("RESULT {\"file\""), std::string::npos) << a.out;
    }
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST(DamagedStore, AStoreHoldingNoCrawlIsListedAsDamagedAndRefused) {
  Engine engine;
  const std::string run = "shop.example-20250101-120000";
  const fs::path folder = engine.runs() / run;
  fs::create_directories(folder);
  {
    // A sound database file with no table, as a crawl killed before its log
    // was copied in leaves once the log is gone.
    sql::Db db(folder / "crawl.sqlite");
    db.script("PRAGMA journal_mode=WAL; CREATE TABLE gone(a); DROP TABLE gone;");
  }
  const json entry = crawl_entry(engine, run);
  ASSERT_TRUE(entry.is_object()) << "the crawl is not listed";
  EXPECT_EQ(entry["state"], "damaged");
  EXPECT_NE(entry["damaged"].get<std::string>().find(NO_CRAWL), std::string::npos)
      << entry["damaged"];
  const std::string said = damaged_sentence(folder, NO_CRAWL);
  for (const Words& words :
       {Words{"-m", "zelto_share", "make", (engine.root() / "o.zelto").string(), "--run", run},
        Words{"resume", run, "--rps=500"}}) {
    SCOPED_TRACE(words[0] + " " + words[1]);
    Answer a = engine.run(words);
    EXPECT_NE(a.status, 0) << a.out;
    EXPECT_NE(a.err.find(said), std::string::npos) << a.err;
  }
}

// Every crawl folder is listed, each as its store allows: one whose writer
// was killed inside a transaction as it was before that write (its journal
// rolled back), or running while a job of its own still works in it (its
// journal left alone); one that cannot be read as damaged, with the reason.
TEST(DamagedStore, EveryCrawlIsListedAsItsStoreAllows) {
  struct Case {
    const char* run;
    std::function<void(const fs::path&)> harm;
    const char* state;
    const char* said;  // in the damaged sentence
  };
  Engine engine;
  testkit::FixtureServer server;
  serve_pages(server, 5);
  Answer first = engine.run({"crawl", server.url("/"), "--rps=500"});
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string crawled = run_of(first);
  const json before = crawl_entry(engine, crawled);
  auto job = engine.start(
      {"testjob", "--run", "held", "--host", before["host"].get<std::string>(), "--seconds", "60"});
  ASSERT_TRUE(job->wait_prefix("@RUN "));
  const Case cases[] = {
      {"left", [](const fs::path& db) { testkit::kill_inside_a_write(db, testkit::kCrawlWrite); },
       "done", ""},
      {"held", [](const fs::path& db) { testkit::kill_inside_a_write(db, testkit::kCrawlWrite); },
       "running", ""},
      {"no-urls", [](const fs::path& db) { sql::Db(db).script("DROP TABLE urls"); }, "damaged",
       "no such table: urls"},
      {"overwritten",
       [](const fs::path& db) {
         std::ofstream(db, std::ios::binary) << "this is no database, it was overwritten";
       },
       "damaged", "file is not a database"},
  };
  for (const Case& c : cases) {
    const fs::path folder = engine.runs() / c.run;
    fs::create_directories(folder);
    fs::copy_file(engine.runs() / crawled / "crawl.sqlite", folder / "crawl.sqlite",
                  fs::copy_options::overwrite_existing);
    c.harm(folder / "crawl.sqlite");
  }
  for (const char* run : {"left", "held"})
    ASSERT_TRUE(fs::exists(engine.runs() / run / "crawl.sqlite-journal")) << run;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.run);
    const json entry = crawl_entry(engine, c.run);
    ASSERT_TRUE(entry.is_object()) << "the crawl is not listed";
    EXPECT_EQ(entry["state"], c.state) << entry.dump();
    const std::string damaged = entry.value("damaged", "");
    EXPECT_NE(damaged.find(c.said), std::string::npos) << damaged;
    EXPECT_EQ(entry.contains("damaged"), std::string(c.state) == "damaged") << damaged;
  }
  const json left = crawl_entry(engine, "left");
  EXPECT_EQ(left["urls"], before["urls"]);
  EXPECT_EQ(left["html200"], before["html200"]);
  EXPECT_FALSE(fs::exists(engine.runs() / "left" / "crawl.sqlite-journal"));
  Answer data = engine.run({"crawl-data", "left"});
  EXPECT_EQ(data.status, 0) << data.err;
  EXPECT_NE(data.out.find(server.url("/p/0")), std::string::npos);
  // Nothing is rolled back under the job; once it ends, its crawl reads.
  EXPECT_TRUE(fs::exists(engine.runs() / "held" / "crawl.sqlite-journal"));
  job->stop();
  EXPECT_EQ(crawl_entry(engine, "held")["urls"], before["urls"]);
}

}  // namespace
}  // namespace zelto::testing
