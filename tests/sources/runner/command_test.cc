// `bridge -m zelto_sources RUN SOURCE …` in a clean environment.
#include <gtest/gtest.h>

#include "core/files.h"
#include "core/json.h"
#include "core/sqlite.h"
#include "google_standin_process.h"
#include "scratch_folder.h"

namespace zelto::sources {
namespace {

namespace fs = std::filesystem;

struct Command {
  fs::path dir;
  // The name selects the scratch folder, so each test passes its own. Only "home" is created;
  // "data" is left out on purpose for the check that an estimate writes nothing.
  explicit Command(const std::string& name) : dir(testkit::scratch_folder("sources-cmd", name)) {
    fs::create_directories(dir / "home");
  }
  testkit::Finished run(std::vector<std::string> args) const {
    std::vector<std::string> argv = {std::string(ZELTO_ENGINE_DIR) + "/app/bridge", "-m",
                                     "zelto_sources"};
    argv.insert(argv.end(), args.begin(), args.end());
    // The program is given this short list of variables, which keeps its home and data inside the
    // scratch folder. The Bing address points at a local port where no answer is expected.
    return testkit::run_with_env(argv,
                                 {"HOME=" + (dir / "home").string(), "PATH=/usr/bin:/bin",
                                  "ZELTO_DATA=" + (dir / "data").string(), "ZELTO_SECRETS_FILE=1",
                                  "ZELTO_ENDPOINT_BING_WEBMASTER=http://127.0.0.1:9"},
                                 dir / "out");
  }
  // Makes the smallest crawl these tests need: a settings table with a start address. The commit
  // matters because the command is a separate process, and SQLite does not show it uncommitted
  // rows.
  fs::path crawl(const std::string& name) const {
    fs::path run = dir / name;
    fs::create_directories(run);
    sql::Db db(run / "crawl.sqlite");
    db.script("CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT);");
    db.execute("INSERT INTO settings VALUES('start', 'https://example.com/')");
    db.commit();
    return run;
  }
};

TEST(SourcesCommand, TheClosingLineIsPythonsRepr) {
  Command c("repr");
  fs::path run = c.crawl("run");
  {
    // The inner block closes this connection before the command opens the same database.
    sql::Db db(run / "crawl.sqlite");
    // The values are the awkward ones for Python's repr: both kinds of quotes with a tab, an
    // accented letter that prints as itself, a zero-width space that must be escaped, and NULL,
    // which prints as None.
    db.execute("INSERT INTO settings VALUES('source_gsc', 'it''s \"quoted\"\ttab')");
    db.execute("INSERT INTO settings VALUES('source_feed', ?)", {"caf\xc3\xa9\xe2\x80\x8b"});
    // In LIKE the underscore stands for any one character and ASCII case is ignored, so 'source_%'
    // also finds sourceX and Source_n. The command has to list them just as the Python query does.
    db.execute("INSERT INTO settings VALUES('sourceX', NULL)");
    // The column has type TEXT, so SQLite stores this number as the text '12' and it prints in
    // quotes.
    db.execute("INSERT INTO settings VALUES('Source_n', 12)");
    db.execute("INSERT INTO settings VALUES('other', 'not listed')");
    db.commit();
  }
  fs::create_directories(c.dir / "replay");
  // The recorded answer is found by its name, the source and the call, in the folder given with
  // --responses, so the Bing step needs no service.
  write_atomic(c.dir / "replay" / "bing-GetPageStats.json",
               R"({"d": [{"Query": "https://example.com/"}]})");
  auto r = c.run({"--responses", (c.dir / "replay").string(), run.string(), "bing"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Python reads the database after the command has finished, so both sides print the same rows,
  // the new source_bing among them.
  auto py = testkit::run_with_env(
      {"/usr/bin/python3", "-c",
       "import sqlite3, sys; print(dict(sqlite3.connect(sys.argv[1]).execute(\"SELECT key, value "
       "FROM settings WHERE key LIKE 'source_%'\").fetchall()))",
       (run / "crawl.sqlite").string()},
      {"PATH=/usr/bin:/bin"}, c.dir / "py");
  ASSERT_EQ(py.status, 0) << py.err;
  EXPECT_EQ(r.out, py.out);
  // Equal outputs alone would not show that the source was read; this checks that its result was
  // stored and printed.
  EXPECT_NE(r.out.find("'source_bing': 'https://example.com/: 1 pages with Bing traffic"),
            std::string::npos)
      << r.out;
}

TEST(SourcesCommand, RefusalsLeaveNothingBehind) {
  Command c("refusals");
  fs::path empty = c.dir / "empty";
  fs::create_directories(empty);
  auto r = c.run({empty.string(), "bing"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("holds no crawl (crawl.sqlite is missing)"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(empty / "crawl.sqlite")) << "never given a new database";

  fs::path run = c.crawl("run");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* err;
  };
  // Status 1 goes with a source that is missing or unknown, status 2 with an option that is
  // unknown or has an unusable value. Source names are case-sensitive: "GSC" is refused where
  // "gsc" is accepted. A day count must be whole, so 7.5 fails.
  const Case cases[] = {
      {{run.string(), "GSC"}, 1, "\"GSC\" is not a source Zelto reads"},
      {{run.string()}, 1, "Name the source to read"},
      {{run.string(), "gsc", "--days", "7.5"}, 2, "--days"},
      {{"estimate", "--pages", "many"}, 2, "--pages"},
      {{run.string(), "bing", "--nope", "1"}, 2, "--nope"},
  };
  for (const auto& k : cases) {
    auto got = c.run(k.args);
    EXPECT_EQ(got.status, k.status) << k.args.back() << ": " << got.err;
    EXPECT_NE(got.err.find(k.err), std::string::npos) << got.err;
    EXPECT_EQ(got.out, "") << "nothing on standard output";
  }
  sql::Db db(run / "crawl.sqlite");
  // Checked once after all the refusals: none of them may have stored a result in the crawl.
  EXPECT_EQ(db.scalar("SELECT count(*) FROM settings WHERE key LIKE 'source_%'").as_int(), 0);
}

TEST(SourcesCommand, DataForSeoWithoutALoginSaysWhereToAddIt) {
  Command c("dataforseo");
  fs::path run = c.crawl("run");
  auto r = c.run({run.string(), "dataforseo"});
  // A missing login is an outcome and not an error: the status is 0 and the sentence is stored
  // like any other result.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(
      r.out,
      "{'source_dataforseo': 'not connected: needs a DataForSEO login (Settings, Connections, "
      "SEO Data)'}\n");
}

TEST(SourcesCommand, EstimatePrintsOneLineOfRowsInPriceKindOrder) {
  Command c("estimate");
  auto r = c.run({"estimate", "--pages", "20", "--prompts-count", "5", "--searches-count", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line";
  EXPECT_NE(r.out.find("5 \\u00d7 $0.002"), std::string::npos) << "ASCII JSON: " << r.out;
  Json e = loads(r.out);
  std::vector<std::string> kinds;
  for (const auto& row : e["rows"]) kinds.push_back(row["kind"]);
  EXPECT_EQ(kinds,
            (std::vector<std::string>{"index-google", "index-bing", "copies", "brand", "business",
                                      "ai-chatgpt", "ai-perplexity", "ai-overview"}));
  EXPECT_FALSE(fs::exists(c.dir / "data")) << "an estimate writes nothing";

  fs::create_directories(c.dir / "data");
  // With costs of 0.004, 0.001 and 0.002 the expected unit of 0.002 rules out the average, about
  // 0.0023, as well as the highest and the lowest.
  write_atomic(c.dir / "data" / "dataforseo-costs.json", R"({"brand": [0.004, 0.001, 0.002]})");
  Json learned = loads(c.run({"estimate"}).out);
  // Index 3 is "brand" in the order checked above, which also holds when no counts are given.
  EXPECT_EQ(learned["rows"][3]["source"], "your last 3 calls");
  EXPECT_DOUBLE_EQ(learned["rows"][3]["unit"].get<double>(), 0.002);
}

TEST(SourcesCommand, HelpNamesTheOptionsPlainly) {
  Command c("help");
  auto r = c.run({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("--budget"), std::string::npos);
  // The phrase must stand unbroken in the help, so a line wrap inside it would fail the test.
  EXPECT_NE(r.out.find("seconds the Google steps may take in all"), std::string::npos);
  EXPECT_EQ(r.out.find("CO-047"), std::string::npos);
  EXPECT_EQ(r.out.find("D340"), std::string::npos);
}

}  // namespace
}  // namespace zelto::sources
