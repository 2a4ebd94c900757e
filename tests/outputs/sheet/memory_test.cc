// The audit workbook's memory on a crawl of 100,000 pages that the test
// makes: `bridge -m zelto_sheet RUN`, and the same with its upload to the
// loopback Google stand-in, run in a child measured through wait4 and stay
// under 300 MiB. Holding every page's columns and every cell while the
// writer makes its own copies of the links took 491 MiB; reading every
// cell of a linked tab to rewrite the few links between tabs took more.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fcntl.h>
#include <cstdlib>

#include <string>
#include <vector>

#include "core/base64.h"
#include "core/files.h"
#include "core/json.h"
#include "folders/secrets/secrets.h"
#include "google_standin_process.h"
#include "measured_child.h"
#include "run_folder.h"

namespace zelto::sheet {
namespace {

namespace fs = std::filesystem;
using pack::testing::RunFolder;

const fs::path kEngine = ZELTO_ENGINE_DIR;
constexpr int kPages = 100000;
constexpr std::uint64_t kMiB = 1024 * 1024;

// A crawl of kPages HTML pages with their texts, one in fifty missing,
// three findings a page with a sentence of evidence each, and a ticket of
// each check.
void store_big_crawl(RunFolder& r) {
  const std::string n = std::to_string(kPages);
  r.setting("start", "https://big.test/p0");
  r.db.script(
      "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < " + n +
      " - 1) INSERT INTO responses(url, status, content_type, size, ms, title, description, h1, "
      "canonical) SELECT 'https://big.test/p' || i, CASE WHEN i % 50 = 7 THEN 404 ELSE 200 END, "
      "'text/html', 20000 + i, 100 + i % 900, 'Page ' || i || ' of the big shop', 'A page of "
      "the big shop with its products, prices and the delivery terms that apply to them (' || i "
      "|| ').', 'Products ' || i, 'https://big.test/p' || i FROM k;"
      "INSERT INTO urls(url, kind, depth, state) SELECT url, 'html', 1 + length(url) % 5, "
      "'fetched' FROM responses;"
      "WITH c(id, sev) AS (VALUES('BG-001', 'fail'), ('BG-002', 'review'), ('BG-003', 'review')) "
      "INSERT INTO findings SELECT c.id, r.url, 'The page has 120 words of text, fewer than the "
      "300 a page of its kind needs (' || r.url || ').', c.sev FROM c, responses r;"
      "INSERT INTO checks_run(check_id, title, pages_judged, findings) SELECT check_id, 'Check ' "
      "|| check_id, " +
      n +
      ", count(*) FROM findings GROUP BY check_id;"
      "CREATE TABLE tickets(key TEXT PRIMARY KEY, check_id TEXT, template TEXT, severity TEXT, "
      "urls INT, state TEXT, first_seen REAL, last_seen REAL);"
      "INSERT INTO tickets SELECT check_id, check_id, '', CASE check_id WHEN 'BG-001' THEN 'fail' "
      "ELSE 'review' END, findings, 'open', 0, 0 FROM checks_run;");
  r.db.commit();
}

// The command on the crawl in a child measured through wait4: the child
// becomes the bridge, so wait4 measures it alone. Its JSON line goes to said.
testkit::Measured run_measured(const RunFolder& r, const fs::path& scratch,
                               const std::vector<std::string>& more, const fs::path& said) {
  const fs::path out = scratch / "out";
  fs::create_directories(out);
  std::vector<std::string> words = {(kEngine / "app" / "bridge").string(),
                                    "-m",
                                    "zelto_sheet",
                                    r.run.string(),
                                    "--out",
                                    out.string()};
  words.insert(words.end(), more.begin(), more.end());
  return testkit::measure_child(
      [&]() -> std::string {
        for (const char* cap : {"ZELTO_SHEET_CELLS", "ZELTO_SHEET_URLS", "ZELTO_SHEET_FLAGS"}) {
          ::unsetenv(cap);
        }
        ::setenv("ZELTO_HOME", kEngine.c_str(), 1);
        int fd = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        return "The bridge could not be started.";
      },
      300);
}

class SheetMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    store_big_crawl(r);
    scratch = r.run.parent_path();
    fs::create_directories(scratch / "data");
    ::setenv("ZELTO_DATA", (scratch / "data").c_str(), 1);
  }
  RunFolder r{"big.test-run"};
  fs::path scratch;
};

TEST_F(SheetMemory, AHundredThousandPagesStayUnder300MiB) {
  const fs::path said = scratch / "said.json";
  testkit::Measured m = run_measured(r, scratch, {}, said);
  ASSERT_TRUE(m.finished) << "still running after " << m.seconds << " s";
  ASSERT_EQ(m.exit_code, 0) << read_file(said);
  Json line = Json::parse(read_file(said));
  EXPECT_EQ(line["urls"], kPages);
  EXPECT_EQ(line["flags_all"], 3 * kPages);
  EXPECT_LT(m.peak_bytes, 300 * kMiB) << "peak " << m.peak_bytes / kMiB << " MiB";
  RecordProperty("peak_bytes", std::to_string(m.peak_bytes));
  RecordProperty("seconds", std::to_string(m.seconds));
}

// The same workbook sent to the loopback Google stand-in: the upload and
// the rewrite of the links between tabs keep under the same bound.
TEST_F(SheetMemory, TheUploadOfAHundredThousandPagesStaysUnder300MiB) {
  testkit::GoogleStandIn g(scratch / "google");
  for (const char* name : {"GOOGLE_API", "GOOGLE_SHEETS", "GOOGLE_OAUTH"}) {
    ::setenv(("ZELTO_ENDPOINT_" + std::string(name)).c_str(), g.base().c_str(), 1);
  }
  ::setenv("ZELTO_ENDPOINT_GOOGLE_DOCS", "https://docs.stand-in", 1);
  ::setenv("ZELTO_CA_FILE", g.ca().c_str(), 1);
  ::setenv("ZELTO_SECRETS_FILE", "1", 1);
  const std::string email = "a@example.test";
  Json store{
      {"accounts",
       {{email, {{"client_id", "c"}, {"client_secret", "s"}, {"refresh_token", "refresh-1"}}}}},
      {"default", email}};
  ASSERT_TRUE(secrets::secret_set("zelto-google-token", base64_encode(dumps(store)), "Google"))
      << secrets::LAST_ERROR;
  const fs::path said = scratch / "said.json";
  testkit::Measured m = run_measured(r, scratch, {"--to", "gdrive:" + email}, said);
  ASSERT_TRUE(m.finished) << "still running after " << m.seconds << " s";
  ASSERT_EQ(m.exit_code, 0) << read_file(said);
  Json line = Json::parse(read_file(said));
  EXPECT_EQ(line["links_fixed"], true);
  std::vector<std::string> asked;
  for (const auto& q : g.requests()) asked.push_back(q["method"].get<std::string>());
  EXPECT_EQ(asked.back(), "POST") << "the links between tabs were rewritten";
  EXPECT_LT(m.peak_bytes, 300 * kMiB) << "peak " << m.peak_bytes / kMiB << " MiB";
  RecordProperty("peak_bytes", std::to_string(m.peak_bytes));
  RecordProperty("seconds", std::to_string(m.seconds));
}

}  // namespace
}  // namespace zelto::sheet
