// Two crawls of a loopback copy of the demo site with a title, a canonical,
// a status and a size changed in between: the second crawl job picks the
// first as its earlier crawl, reports each change and writes changes.json.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "core/files.h"
#include "core/json.h"
#include "fixture_server.h"

namespace zelto::alerts {
namespace {

namespace fs = std::filesystem;
using testkit::Answer;
using testkit::FixtureServer;

const fs::path kEngine = ZELTO_ENGINE_DIR;
// The pages on disk play two parts: the server hands them out for the first crawl, and the test
// edits their text to make the changed answers for the second.
const fs::path kDemo = fs::path(ZELTO_SOURCE_DIR) / "demo" / "site";

// Makes one shell word of any text, since popen hands the command to a shell. Inside single quotes
// only the quote itself is special, so each one closes the word, adds an escaped quote and opens
// it again: it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
  std::string out = "'";
  for (char ch : s) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

// Runs the bridge to its end and returns its standard output by lines. Both env and args go into
// the command as they are, so callers must quote the values in them. The exit status is not passed
// on; callers judge a run by its lines and the files it leaves.
std::vector<std::string> run_lines(const std::string& env, const std::string& args) {
  std::string cmd = env + " " + quote((kEngine / "app" / "bridge").string()) + " " + args +
                    " 2>/dev/null </dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// Keeps the order of printing, so back() on the result is the last such line of the run.
std::vector<std::string> starting(const std::vector<std::string>& lines, const std::string& tag) {
  std::vector<std::string> out;
  for (const auto& l : lines)
    if (l.starts_with(tag)) out.push_back(l);
  return out;
}

// Changes the first match only. If the demo page no longer holds the text, the test is marked as
// failed here and names it, rather than only later through a missing difference.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(DemoComparison, SecondCrawlReportsWhatChangedSinceTheFirst) {
  // The process id keeps test processes running side by side apart, and the removal clears what an
  // earlier process with the same id may have left.
  fs::path home = fs::temp_directory_path() / ("zelto-demo-compare-" + std::to_string(::getpid()));
  fs::remove_all(home);
  fs::create_directories(home / "runs");
  std::string env = "ZELTO_RUNS=" + quote((home / "runs").string()) +
                    " ZELTO_DATA=" + quote((home / "data").string()) +
                    " ZELTO_SECRETS_FILE=1 ZELTO_BACKOFF_PERCENT=1";
  // One server lives through both crawls, so the origin with its port stays the same and the page
  // addresses of the two crawls can be matched.
  FixtureServer server;
  server.serve_folder(kDemo);
  // The first crawl, as an earlier crawl of the site.
  fs::path first = home / "runs" / "127.0.0.1-first";
  auto one = run_lines(
      env, "-m zelto_crawl " + quote(server.url("/")) + " " + quote(first.string()) + " --rps 200");
  ASSERT_TRUE(fs::exists(first / "ledger.json"));
  // Its checks, so that it ran to its end: only such a crawl is compared with.
  run_lines(env, "-m zelto_checks -- " + quote(first.string()));
  // Between the crawls: a title, a canonical, a status and a size change.
  std::string about = read_file(kDemo / "about" / "index.html");
  server.answer("/about/", Answer::html(replaced(about, "<title>About Us", "<title>Who We Are")));
  std::string blog = read_file(kDemo / "blog" / "index.html");
  // The file on disk holds the {{origin}} mark itself, so the search text must hold it too; the
  // real origin shows up only in the reported difference.
  server.answer("/blog/", Answer::html(replaced(blog, "href=\"{{origin}}/blog/\"",
                                                "href=\"{{origin}}/blog/archive/\"")));
  server.answer("/contact/", Answer::with_status(404));
  std::string delivery = read_file(kDemo / "delivery" / "index.html");
  // The comment is as long as the page, so a page of 10000 bytes grows to 20009, while its title
  // and visible text stay as they were.
  server.answer("/delivery/", Answer::html(replaced(
                                  delivery, "</body>",
                                  "<!-- " + std::string(delivery.size(), 'x') + " --></body>")));
  // A noindex that comes by a header, and an unavailable_after date in a
  // header that has passed, take the page out as a meta noindex does.
  server.answer("/shipping/", Answer::html(read_file(kDemo / "shipping" / "index.html"))
                                  .header("X-Robots-Tag", "googlebot: noindex"));
  server.answer("/privacy/", Answer::html(read_file(kDemo / "privacy" / "index.html"))
                                 .header("X-Robots-Tag", "unavailable_after: 2001-01-01"));
  auto two = run_lines(env, "crawl " + quote(server.url("/")) + " --rps 200");
  ASSERT_FALSE(two.empty());
  ASSERT_TRUE(two[0].starts_with("@RUN ")) << two[0];
  // The five characters of "@RUN " are cut off, which leaves the folder name of the new crawl.
  fs::path second = home / "runs" / two[0].substr(5);
  auto cmp = starting(two, "@CMP ");
  ASSERT_EQ(cmp.size(), 1u);
  EXPECT_EQ(cmp[0], "@CMP 127.0.0.1-first");
  EXPECT_TRUE(starting(two, "@NOCMP").empty());
  std::string o = server.origin();
  // A line is matched by its start, so a check may leave out the end, as the size check does with
  // its byte counts.
  auto has_diff = [&](const std::string& line) {
    for (const auto& l : starting(two, "@DIFF\t"))
      if (l == line || l.starts_with(line)) return true;
    return false;
  };
  EXPECT_TRUE(has_diff("@DIFF\t" + o +
                       "/about/\ttitle\tAbout Us | Harbor Tea Co., Port Alder, "
                       "Maine\tWho We Are | Harbor Tea Co., Port Alder, Maine"));
  EXPECT_TRUE(
      has_diff("@DIFF\t" + o + "/blog/\tcanonical_away\t" + o + "/blog/\t" + o + "/blog/archive/"));
  EXPECT_TRUE(has_diff("@DIFF\t" + o + "/contact/\tstatus\t200\t404"));
  EXPECT_TRUE(has_diff("@DIFF\t" + o + "/delivery/\tsize\t"));
  // The two tabs in a row hold an empty old value: the page had no noindex before.
  EXPECT_TRUE(has_diff("@DIFF\t" + o + "/shipping/\tnoindex_gained\t\theader:googlebot"));
  EXPECT_TRUE(has_diff("@DIFF\t" + o + "/privacy/\tnoindex_gained\t\tunavailable_after:header"));
  auto chg = starting(two, "@CHG\t");
  ASSERT_FALSE(chg.empty());
  // Six pages were changed: about, blog, contact, delivery, shipping and privacy. The tab after
  // the number keeps 60 from passing as 6.
  EXPECT_TRUE(chg.back().starts_with("@CHG\t6\t")) << chg.back();
  // The @URL line of a changed page names its rules in the change field.
  bool marked = false;
  for (const auto& l : starting(two, "@URL\t404\t"))
    marked |= l.find("\tstatus\t") != std::string::npos;
  EXPECT_TRUE(marked);
  Json changes = loads(read_file(second / "changes.json"));
  EXPECT_EQ(changes["compared_with"], "127.0.0.1-first");
  // The whole array is compared, so a page that turned into a 404 must report its status alone,
  // with no lost title or size beside it.
  EXPECT_EQ(changes["changed"][o + "/contact/"], Json::array({"status"}));
  EXPECT_EQ(changes["changed"][o + "/about/"][0], "title");
  EXPECT_EQ(changes["changed"][o + "/shipping/"], Json::array({"noindex_gained"}));
  EXPECT_EQ(changes["changed"].size(), 6u) << changes.dump();
  EXPECT_TRUE(changes["new"].is_array());
  fs::remove_all(home);
}

TEST(DemoComparison, AnUnreadableEarlierCrawlIsNamedAndTheCrawlGoesOn) {
  fs::path home = fs::temp_directory_path() / ("zelto-nocmp-" + std::to_string(::getpid()));
  fs::remove_all(home);
  fs::create_directories(home / "earlier");
  // The file is there but is plain text, so the earlier crawl is found and fails on reading, which
  // differs from having none at all.
  write_atomic(home / "earlier" / "crawl.sqlite", "this is no database");
  FixtureServer server;
  server.answer("/robots.txt", Answer::with_status(404));
  server.answer("/", Answer::html("<title>Home</title><h1>Home</h1>"));
  auto lines =
      run_lines("ZELTO_DATA=" + quote((home / "data").string()),
                "-m zelto_crawl " + quote(server.url("/")) + " " + quote((home / "now").string()) +
                    " --rps 200 --compare=" + quote((home / "earlier").string()));
  // Comparing the whole list also proves that the notice is printed just once.
  EXPECT_EQ(starting(lines, "@NOCMP"), std::vector<std::string>{"@NOCMP\tunreadable"});
  EXPECT_TRUE(starting(lines, "@DIFF").empty());
  ASSERT_FALSE(starting(lines, "@URL\t200").empty());
  EXPECT_TRUE(fs::exists(home / "now" / "ledger.json"));
  EXPECT_FALSE(fs::exists(home / "now" / "changes.json"));
  fs::remove_all(home);
}

}  // namespace
}  // namespace zelto::alerts
