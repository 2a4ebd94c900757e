// The sitemaps.org limits end to end: the crawl's own sitemap reader fetches
// sitemaps at and one past each limit from a loopback server, and the group
// judges what it stored. 50,000 entries and 52,428,800 bytes pass; one more
// entry gives XM-012, one more byte XM-011.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "crawl/crawler/common/crawl_options.h"
#include "crawl/crawler/crawler.h"
#include "fixture_server.h"
#include "stored_sitemaps.h"

namespace zelto::checks::sitemaps_group {
namespace {

using testkit::Answer;
using testkit::FixtureServer;

Answer xml(std::string body) {
  Answer a = Answer::with_status(200, std::move(body));
  a.content_type = "application/xml";
  return a;
}

// Each entry has its own path, /p/0 to /p/n-1, so no two entries are duplicates and n is the count
// however it is taken.
std::string with_entries(const FixtureServer& server, int n) {
  std::string out = "<?xml version=\"1.0\"?>\n<urlset>";
  for (int i = 0; i < n; ++i)
    out += "<url><loc>" + server.url("/p/" + std::to_string(i)) + "</loc></url>";
  return out + "</urlset>";
}

// One entry, padded with lines of white space between the elements to
// exactly `bytes` bytes.
std::string of_size(const FixtureServer& server, std::size_t bytes) {
  // The head and tail count towards the size, so `bytes` must be at least their joint length;
  // below that the subtraction in the last padding step would wrap around.
  const std::string head =
      "<?xml version=\"1.0\"?>\n<urlset><url><loc>" + server.url("/big") + "</loc></url>";
  const std::string tail = "</urlset>";
  std::string out = head;
  out.reserve(bytes);
  // One line is 1,024 bytes, a line break and 1,023 blanks. Whole lines are added while the tail
  // still fits, which leaves 0 to 1,023 bytes for the last run of blanks.
  const std::string line = "\n" + std::string(1023, ' ');
  while (out.size() + line.size() + tail.size() <= bytes) out += line;
  out += std::string(bytes - out.size() - tail.size(), ' ');
  return out + tail;
}

TEST(SitemapLimits, AtTheLimitPassesOneMoreIsAFinding) {
  using namespace zelto::crawl;
  // The identity and OPTS are shared by the whole process, so both are set afresh before anything
  // is fetched.
  crawl_identity() = Identity{};
  crawl_identity().ua = user_agent_text();
  crawl_identity().host = "127.0.0.1";
  OPTS = OPTS_DEFAULT;
  FixtureServer server;
  const std::vector<std::pair<std::string, std::string>> files = {
      {"/at-entries.xml", with_entries(server, 50000)},
      {"/over-entries.xml", with_entries(server, 50001)},
      {"/at-size.xml", of_size(server, 52428800)},
      {"/over-size.xml", of_size(server, 52428801)},
  };
  std::string robots = "User-agent: *\nDisallow: /private/\n";
  for (const auto& [path, body] : files) {
    // Checks the padding itself: a body one byte off would move the test to the wrong side of the
    // limit. The entry files pass through the first half of the condition.
    ASSERT_TRUE(path.find("size") == std::string::npos ||
                body.size() == (path == "/at-size.xml" ? 52428800u : 52428801u));
    server.answer(path, xml(body));
    robots += "Sitemap: " + server.url(path) + "\n";
  }
  // The process id keeps test runs at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("zelto-sitemap-limits-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  {
    // The inner block ends the Store's life before Crawl opens the same directory.
    Store st(dir / "crawl.sqlite");
    st.setting("start", server.url("/"));
    st.setting("robots_txt", robots);
    SitemapOptions tuning;
    // Neither waiting nor progress messages matter here, so both hooks do nothing.
    tuning.sleep = [](double) {};
    tuning.say = [](std::string_view) {};
    read_sitemaps(st, server.url("/"), 1000, {}, tuning);
  }
  Results r;
  {
    Crawl c(dir);
    r = sitemaps_group::run(c);
  }
  EXPECT_EQ(
      outcome(r, "XM-011"),
      (Final{{{server.url("/over-size.xml"), "52,428,801 bytes uncompressed"}}, 4, 0, "sitemaps"}));
  EXPECT_EQ(outcome(r, "XM-012"),
            (Final{{{server.url("/over-entries.xml"), "50,001 URLs"}}, 4, 0, "sitemaps"}));
  // Files over a limit were still read in full: they count neither as unreadable nor as empty.
  EXPECT_EQ(outcome(r, "XM-014").findings, std::vector<Finding>{});
  EXPECT_EQ(outcome(r, "XM-017").findings, std::vector<Finding>{});
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zelto::checks::sitemaps_group
