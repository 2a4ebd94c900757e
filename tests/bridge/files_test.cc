// The files made from a property's crawls ("files get HOST") over the real
// engine host: a temporary data folder with files in the downloads folder,
// the property's export folder, its documents folder and a run's list of
// uploads, and which of them the answer lists, with their kind, crawl and
// whether they are still there.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "core/sqlite.h"
#include "engine_process.h"

namespace zelto::testing {
namespace {
using nlohmann::json;
namespace fs = std::filesystem;

// Serves as the run's folder name under the engine's runs folder, as the start of its Markdown
// export's name, and as the `run` expected on each listed file.
constexpr const char* RUN = "2026-12-01_shop.example_a1";
// Must stay equal to the `started_at` text that make_crawl stores, since the answer's `started_at`
// is compared with it.
constexpr double STARTED = 1764590000;

// Writes exactly `n` bytes, so the sizes the answer reports can be checked; missing parent folders
// are made first.
void write(const fs::path& p, std::size_t n) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << std::string(n, 'x');
}

// The least a run needs here: a store with a start address and a start time, its `urls` table left
// empty. The start address has the www form of the host, while the tests ask for other spellings
// of it.
void make_crawl(const fs::path& run) {
  fs::create_directories(run);
  sql::Db db(run / "crawl.sqlite");
  db.script(
      "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT);"
      "CREATE TABLE urls(url TEXT PRIMARY KEY, state TEXT);"
      "INSERT INTO settings VALUES('start', 'https://www.shop.example/');"
      "INSERT INTO settings VALUES('started_at', '1764590000');");
  db.close();
}

// For calls that must succeed. Refusals are tested through engine.run directly, because this
// helper expects status 0.
json files(Engine& engine, const std::string& host) {
  Answer a = engine.run({"files", "get", host});
  EXPECT_EQ(a.status, 0) << a.err;
  return json::parse(a.out, nullptr, false);
}

TEST(MadeFiles, ListsWhatTheOutputsWroteForThePropertyAndNothingElse) {
  Engine engine;
  make_crawl(engine.runs() / RUN);
  fs::path downloads = engine.root() / "downloads";
  fs::path exports = engine.root() / "exports";
  // Routes the property's exports to a folder other than downloads, so the file there is found
  // only if the route is followed. The temporary stream closes at the end of the statement, before
  // the engine starts.
  std::ofstream(engine.data() / "export-routes.json")
      << json{{"routes", {{"property:shop.example", exports.string()}}}}.dump();
  write(downloads / "SEO audit shop.example 2026-12-01.pdf", 2500);
  write(downloads / "All flags - shop.example - 2026-12-01.xlsx", 10);
  // Two files in one export folder must come back as a single entry marked `folder`, its bytes
  // summed: 300 + 200 = 500.
  write(downloads / (std::string(RUN) + " Markdown") / "_index.md", 300);
  write(downloads / (std::string(RUN) + " Markdown") / "blog.md", 200);
  write(downloads / "other.example - URLs for a crawl - 2026-12-01.csv", 10);
  write(downloads / ".shop.example.pdf", 10);
  write(exports / "Shop.Example - URLs for Crawl of shop.example - 2026-12-01.csv", 40);
  // The file's name lacks the host, so only the documents subfolder ties it to the property; the
  // same kind of file under other.example must stay out.
  write(engine.data() / "documents" / "shop.example" / "Q4 plan.md", 70);
  write(engine.data() / "documents" / "other.example" / "plan.md", 70);
  // One upload and one local file whose path is never created, so pack.zip must be listed as gone.
  // The run folder has to exist already, which make_crawl sees to.
  std::ofstream(engine.runs() / RUN / "files.json")
      << json::array({{{"where", "gdrive"},
                       {"name", "shop.example.zelto"},
                       {"kind", "zelto"},
                       {"at", STARTED + 60},
                       {"url", "https://drive.example/f/1"},
                       {"account", "ann@example.com"}},
                      {{"where", "here"},
                       {"path", (engine.root() / "moved" / "pack.zip").string()},
                       {"kind", "pack"},
                       {"at", STARTED + 30}}})
             .dump();

  // Asked with www and capitals to show that the host is matched whatever its spelling.
  json answer = files(engine, "WWW.Shop.Example");
  std::map<std::string, json> by_name;
  for (const json& f : answer["files"]) by_name[f["name"].get<std::string>()] = f;

  // Rows with `listed` false leave the other members zeroed, so `kind` and `where` are null there.
  // A `bytes` of 0 means the size is not checked.
  struct Case {
    std::string name;
    bool listed;
    const char* kind;
    const char* where;
    bool folder, gone;
    std::int64_t bytes;
  };
  const Case cases[] = {
      {"SEO audit shop.example 2026-12-01.pdf", true, "pdf", "here", false, false, 2500},
      {"All flags - shop.example - 2026-12-01.xlsx", true, "workbook", "here", false, false, 10},
      {std::string(RUN) + " Markdown", true, "markdown", "here", true, false, 500},
      {"Shop.Example - URLs for Crawl of shop.example - 2026-12-01.csv", true, "", "here", false,
       false, 40},
      {"Q4 plan.md", true, "markdown", "here", false, false, 70},
      {"shop.example.zelto", true, "zelto", "gdrive", false, false, 0},
      {"pack.zip", true, "pack", "here", false, true, 0},
      {"other.example - URLs for a crawl - 2026-12-01.csv", false},
      {".shop.example.pdf", false},
      {"plan.md", false},
  };
  for (const Case& c : cases) {
    auto it = by_name.find(c.name);
    // Fatal on purpose: the lines below dereference `it`, which must not be the end. The skip
    // after it keeps the null strings of unlisted rows out of the comparisons.
    ASSERT_EQ(it != by_name.end(), c.listed) << c.name << "\n" << answer.dump(1);
    if (!c.listed) continue;
    const json& f = it->second;
    EXPECT_EQ(f["kind"], c.kind) << c.name;
    EXPECT_EQ(f["where"], c.where) << c.name;
    EXPECT_EQ(f.value("folder", false), c.folder) << c.name;
    EXPECT_EQ(f.value("gone", false), c.gone) << c.name;
    if (c.bytes) {
      EXPECT_EQ(f["bytes"], c.bytes) << c.name;
    }
    EXPECT_EQ(f["run"], RUN) << c.name << ": every file here was made after the crawl started";
    EXPECT_EQ(f["started_at"], STARTED) << c.name;
    EXPECT_NE(f["crawl"].get<std::string>().find("shop.example"), std::string::npos) << c.name;
  }
  EXPECT_EQ(by_name["shop.example.zelto"]["url"], "https://drive.example/f/1");
  EXPECT_EQ(by_name["shop.example.zelto"]["account"], "ann@example.com");

  // Starts above any real time in seconds, so the first file passes. Equal times are allowed, as
  // files written together may share one; the upload at STARTED + 60 must come before pack.zip at
  // STARTED + 30.
  double last = 1e18;
  for (const json& f : answer["files"]) {
    double at = f["at"].is_number() ? f["at"].get<double>() : 0;
    EXPECT_LE(at, last) << "newest first";
    last = at;
  }
}

// A site with a port names its exports with a blank for the colon, as
// every export does; they are still the property's files.
TEST(MadeFiles, ASiteWithAPortFindsTheExportsNamedWithABlank) {
  Engine engine;
  fs::path downloads = engine.root() / "downloads";
  write(downloads / "SEO audit 127.0.0.1 45939 2026-12-01.pdf", 20);
  write(downloads / "All flags - 127.0.0.1 45939 - 2026-12-01.xlsx", 10);
  write(downloads / "All flags - 127.0.0.1 40737 - 2026-12-01.xlsx", 10);
  const json answer = files(engine, "127.0.0.1:45939");
  std::set<std::string> names;
  for (const json& f : answer["files"]) names.insert(f["name"].get<std::string>());
  EXPECT_EQ(names, (std::set<std::string>{"SEO audit 127.0.0.1 45939 2026-12-01.pdf",
                                          "All flags - 127.0.0.1 45939 - 2026-12-01.xlsx"}));
}

TEST(MadeFiles, APropertyWithoutFilesOrCrawlsAnswersAnEmptyListAndABadHostIsRefused) {
  Engine engine;
  EXPECT_EQ(files(engine, "nothing.example")["files"], json::array());
  struct Case {
    std::vector<std::string> words;
    const char* said;
  };
  // A path upwards, a slash inside the host and no host at all get the same refusal.
  const Case cases[] = {
      {{"files", "get", "../etc"}, "not a property's host"},
      {{"files", "get", "a/b"}, "not a property's host"},
      {{"files", "get"}, "not a property's host"},
  };
  for (const Case& c : cases) {
    Answer a = engine.run(c.words);
    EXPECT_NE(a.status, 0) << c.words.back();
    EXPECT_NE(a.err.find(c.said), std::string::npos) << c.words.back() << ": " << a.err;
  }

  // With a sound store but an unreadable uploads list, the command must fail and say so, not
  // answer as if the run had no uploads.
  make_crawl(engine.runs() / RUN);
  std::ofstream(engine.runs() / RUN / "files.json") << "{not a list";
  Answer a = engine.run({"files", "get", "shop.example"});
  EXPECT_NE(a.status, 0);
  EXPECT_NE(a.err.find("damaged"), std::string::npos) << a.err;
}

}  // namespace
}  // namespace zelto::testing
