// The audit workbook's memory on a crawl of 100,000 pages that the test
// makes: `bridge -m zelto_sheet RUN` runs in a child measured through wait4
// and stays under 300 MiB. Holding every page's columns and every cell
// while the writer makes its own copies of the links took over 400.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fcntl.h>
#include <cstdlib>

#include "core/files.h"
#include "core/json.h"
#include "measured_child.h"
#include "run_folder.h"

namespace zelto::sheet {
namespace {

namespace fs = std::filesystem;
using pack::testing::RunFolder;

const fs::path kEngine = ZELTO_ENGINE_DIR;
constexpr int kPages = 100000;
constexpr std::uint64_t kMiB = 1024 * 1024;

// A crawl of kPages HTML pages with their texts, one in fifty missing, and
// three findings a page with a sentence of evidence each.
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
      n + ", count(*) FROM findings GROUP BY check_id;");
  r.db.commit();
}

TEST(SheetMemory, AHundredThousandPagesStayUnder300MiB) {
  RunFolder r("big.test-run");
  store_big_crawl(r);
  const fs::path out = r.run.parent_path() / "out", data = r.run.parent_path() / "data";
  fs::create_directories(out);
  fs::create_directories(data);
  const fs::path said = out / "said.json";
  const std::string bridge = (kEngine / "app" / "bridge").string(), run = r.run.string();
  testkit::Measured m = testkit::measure_child(
      [&]() -> std::string {
        // The child becomes the command, so wait4 measures it alone.
        for (const char* cap : {"ZELTO_SHEET_CELLS", "ZELTO_SHEET_URLS", "ZELTO_SHEET_FLAGS"}) {
          ::unsetenv(cap);
        }
        ::setenv("ZELTO_HOME", kEngine.c_str(), 1);
        ::setenv("ZELTO_DATA", data.c_str(), 1);
        int fd = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        ::execl(bridge.c_str(), bridge.c_str(), "-m", "zelto_sheet", run.c_str(), "--out",
                out.c_str(), static_cast<char*>(nullptr));
        return "The bridge could not be started.";
      },
      300);
  ASSERT_TRUE(m.finished) << "still running after " << m.seconds << " s";
  ASSERT_EQ(m.exit_code, 0) << m.said;
  Json line = Json::parse(read_file(said));
  EXPECT_EQ(line["urls"], kPages);
  EXPECT_EQ(line["flags_all"], 3 * kPages);
  EXPECT_LT(m.peak_bytes, 300 * kMiB) << "peak " << m.peak_bytes / kMiB << " MiB";
  RecordProperty("peak_bytes", std::to_string(m.peak_bytes));
  RecordProperty("seconds", std::to_string(m.seconds));
}

}  // namespace
}  // namespace zelto::sheet
