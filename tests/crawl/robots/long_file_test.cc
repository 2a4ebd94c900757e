// A robots.txt far past 500 KiB: RFC 9309 §2.5 lets a crawler stop there, so
// the fetch reads that much and no more, parses the whole lines it read and
// says the file was cut. A 50 MB file once cost 742 MB of memory in the
// crawl; here it must cost what its head costs.
#include <gtest/gtest.h>

#include <fstream>

#include "crawl/robots/fetch_cut.h"
#include "crawl/robots/robots.h"
#include "fixture_server.h"
#include "measured_child.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using zelto::robots::Fetched;
using zelto::robots::FetchOptions;
using zelto::robots::LONG_FILE_READ;

constexpr std::uint64_t kMiB = 1 << 20;

// "User-agent: *", a rule, comment lines up to `bytes`, a last rule.
std::uintmax_t write_robots(const fs::path& file, std::uintmax_t bytes) {
  std::ofstream out(file, std::ios::binary);
  out << "User-agent: *\nDisallow: /early\n";
  const std::string line = "# a comment line that fills the file past what is read\n";
  for (std::uintmax_t at = 0; at < bytes; at += line.size()) out << line;
  out << "Disallow: /late\n";
  out.close();
  return fs::file_size(file);
}

TEST(RobotsLongFile, AFiftyMegabyteFileIsReadInItsFirst500KiBUnderAMemoryBound) {
  const fs::path site = zelto::testkit::scratch_folder("robots-long", "site");
  const std::uintmax_t size = write_robots(site / "robots.txt", 50 * kMiB);
  zelto::testkit::FixtureServer server;
  server.serve_folder(site);
  const std::string url = server.url("/robots.txt");
  zelto::testkit::Measured m = zelto::testkit::measure_child(
      [&] {
        FetchOptions o;
        o.timeout = 60;
        zelto::robots::Cut cut;
        Fetched f = zelto::robots::fetch(url, "ZeltoBot", o, cut);
        return f.status + (cut.cut ? " cut " : " whole ") + std::to_string(cut.size) + " " +
               (f.text.size() <= LONG_FILE_READ && f.text.back() == '\n' ? "head" : "more") +
               (f.rules.allowed(server.url("/early"), "ZeltoBot") ? " early-allowed" : "") +
               (f.rules.allowed(server.url("/late"), "ZeltoBot") ? " late-allowed" : "");
      },
      120);
  ASSERT_TRUE(m.finished) << m.said;
  EXPECT_EQ(m.exit_code, 0) << m.said;
  // The rule in the head is obeyed, the one past 500 KiB never read.
  EXPECT_EQ(m.said, "200 cut " + std::to_string(size) + " head late-allowed");
  EXPECT_LT(m.peak_bytes, 48 * kMiB) << "peak " << m.peak_bytes / kMiB << " MiB";
  RecordProperty("peak_bytes", std::to_string(m.peak_bytes));
  RecordProperty("seconds", std::to_string(m.seconds));
  fs::remove_all(site);
}

TEST(RobotsLongFile, AFileOfExactly500KiBIsWholeAndOneByteMoreIsCut) {
  const fs::path site = zelto::testkit::scratch_folder("robots-long", "edge");
  zelto::testkit::FixtureServer server;
  server.serve_folder(site);
  const std::string rules = "User-agent: *\nDisallow: /early\n";
  struct Case {
    std::size_t bytes;
    bool cut;
    const char* why;
  } cases[] = {
      {LONG_FILE_READ, false, "500 KiB is read whole"},
      {LONG_FILE_READ + 1, true, "one byte more is cut, and said to be"},
  };
  for (const Case& c : cases) {
    std::string text = rules;
    while (text.size() < c.bytes - 1) text += "#";
    text += "\n";
    ASSERT_EQ(text.size(), c.bytes);
    std::ofstream(site / "robots.txt", std::ios::binary) << text;
    FetchOptions o;
    o.timeout = 10;
    zelto::robots::Cut cut;
    Fetched f = zelto::robots::fetch(server.url("/robots.txt"), "ZeltoBot", o, cut);
    EXPECT_EQ(cut.cut, c.cut) << c.why;
    EXPECT_EQ(cut.size, c.cut ? c.bytes : 0u) << c.why;
    EXPECT_EQ(f.text, c.cut ? rules : text) << c.why;
    EXPECT_FALSE(f.rules.allowed(server.url("/early"), "ZeltoBot")) << c.why;
  }
  fs::remove_all(site);
}

}  // namespace
