// The problem report over the real engine host: the crawls it can hold, and
// the ZIP it writes into the downloads folder, its texts masked and nothing
// but what it lists inside.
#include <gtest/gtest.h>
#include <zip.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "engine_process.h"

namespace zelto::testing {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;

void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

std::map<std::string, std::string> entries(const fs::path& zip_path) {
  std::map<std::string, std::string> out;
  int err = 0;
  zip_t* z = zip_open(zip_path.c_str(), ZIP_RDONLY, &err);
  if (!z) return out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(z, i, 0, &st);
    std::string text(st.size, '\0');
    zip_file_t* f = zip_fopen_index(z, i, 0);
    zip_fread(f, text.data(), st.size);
    zip_fclose(f);
    out[st.name] = text;
  }
  zip_close(z);
  return out;
}

class Problem : public ::testing::Test {
 protected:
  void SetUp() override {
    downloads = engine.root() / "Downloads";
    engine.env()["ZELTO_DOWNLOADS"] = downloads.string();
    const fs::path run = engine.runs() / "example.com-20261218-090000";
    write(run / "crawl.log",
          "fetch https://example.com/?token=abc123secretvalue\n"
          "header Authorization: Bearer sk-live-0123456789abcdef0123\n"
          "RESULT {\"run\": \"example.com-20261218-090000\"}\n");
    write(run / "job.json",
          R"({"host": "example.com", "state": "stopped", "started": 1797000000})");
    write(run / "ledger.json", R"({"found": 12})");
    write(run / "crawl.sqlite", "the crawl's database");
    write(run / "html" / "page.html", "<p>a stored page</p>");
  }
  Engine engine;
  fs::path downloads;
};

TEST_F(Problem, ListsTheCrawlsWithTheFilesTheReportHolds) {
  Answer a = engine.run({"problem", "list"});
  ASSERT_EQ(a.status, 0) << a.err;
  json list = json::parse(a.out)["crawls"];
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["run"], "example.com-20261218-090000");
  EXPECT_EQ(list[0]["host"], "example.com");
  EXPECT_EQ(list[0]["state"], "stopped");
  EXPECT_EQ(list[0]["log"], true);
  EXPECT_EQ(list[0]["files"], (json{"crawl.log", "job.json", "ledger.json"}));
}

TEST_F(Problem, MakesAMaskedReportInDownloadsAndNothingElse) {
  Answer a = engine.run({"problem", "make", "example.com-20261218-090000"},
                        R"({"app": "0.1.0", "lang": "en", "online": false})");
  ASSERT_EQ(a.status, 0) << a.err;
  json made = json::parse(a.out);
  const fs::path path = made["path"].get<std::string>();
  EXPECT_EQ(path.parent_path(), downloads);
  EXPECT_EQ(made["bytes"], fs::file_size(path));
  auto zip = entries(path);
  std::set<std::string> names;
  for (const auto& [n, t] : zip) names.insert(n);
  EXPECT_EQ(names, (std::set<std::string>{"about.txt", "crawl/crawl.log", "crawl/job.json",
                                          "crawl/ledger.json", "crawl/result.txt",
                                          "scheduler-last-500-lines.log", "README.txt"}));
  const std::string& log = zip["crawl/crawl.log"];
  EXPECT_EQ(log.find("abc123secretvalue"), std::string::npos) << log;
  EXPECT_EQ(log.find("sk-live-0123456789abcdef0123"), std::string::npos) << log;
  EXPECT_NE(log.find("[masked]"), std::string::npos) << log;
  EXPECT_NE(zip["about.txt"].find("App: 0.1.0"), std::string::npos);
  EXPECT_NE(zip["crawl/result.txt"].find("RESULT"), std::string::npos);
}

TEST_F(Problem, ARunNameFromOutsideStaysInTheRunsFolder) {
  for (const char* run : {"../../etc", "gone-run"}) {
    Answer a = engine.run({"problem", "make", run}, "{}");
    EXPECT_NE(a.status, 0) << run;
    EXPECT_FALSE(a.err.empty());
  }
  EXPECT_FALSE(fs::exists(downloads) && !fs::is_empty(downloads))
      << "a refused report leaves no file";
  Answer none = engine.run({"problem", "make", ""}, "{}");
  ASSERT_EQ(none.status, 0) << none.err;
  auto zip = entries(json::parse(none.out)["path"].get<std::string>());
  EXPECT_EQ(zip.count("crawl/crawl.log"), 0u);
  EXPECT_EQ(zip.count("about.txt"), 1u);
}

}  // namespace
}  // namespace zelto::testing
