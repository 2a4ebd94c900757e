// The URL account through whole crawls on loopback: the "@ACCT" records of
// a site with crawl traps, across a kill and a resume, and the URL splitter
// against python3 on every address of a demo-site crawl.
#include <gtest/gtest.h>
#include <signal.h>

#include <set>

#include "core/json.h"
#include "core/sqlite.h"
#include "crawl_runner.h"
#include "fixture_server.h"
#include "url_split_reference.h"

namespace {

namespace fs = std::filesystem;
using crawltest::Ran;
using crawltest::run_bridge;
using zelto::Json;
using zelto::sql::Db;
using zelto::testkit::Answer;
using zelto::testkit::FixtureServer;
using zelto::testkit::RecordedRequest;

// Every page carries the same image beside its links, so however many addresses the traps make,
// the site adds just one image address.
std::string page(const std::vector<std::string>& links) {
  std::string html = "<html><head><title>t</title></head><body><main>";
  for (const auto& l : links) html += "<a href=\"" + l + "\">x</a>";
  return html + "<img src=\"/img/a.png\"></main></body></html>";
}

// A target without the key counts as 0. atoi stops at the first character that is no digit, so
// "month=3&year=2020" gives 3.
int number_after(const std::string& target, const std::string& key) {
  auto at = target.find(key);
  return at == std::string::npos ? 0 : std::atoi(target.c_str() + at + key.size());
}

// A start page beside three traps: a session id that changes on every
// link, a relative link that repeats its folder, and a calendar whose
// months run on. Each trap stops after a few dozen addresses so the crawl
// ends.
std::optional<Answer> trap_site(const RecordedRequest& r) {
  // The target keeps its query, which the counters below need, while the tests on path() match
  // whatever the query is.
  const std::string& t = r.target;
  if (r.path() == "/")
    return Answer::html(page(
        {"/p1", "/p2", "/shop?sid=1", "/r/", "/cal?month=1&year=2020", "/list?sort=asc&page=2"}));
  if (r.path() == "/shop") {
    // sid=1 links to sid=2 and so on up to sid=25, which links to /p1 instead: 25 addresses for
    // what is one page.
    int n = number_after(t, "sid=");
    return Answer::html(page({n < 25 ? "/shop?sid=" + std::to_string(n + 1) : "/p1"}));
  }
  if (r.path() == "/cal") {
    // The month is never wrapped at 12, so the chain runs on to month=25 before it leads back to
    // /p2.
    int m = number_after(t, "month=");
    return Answer::html(
        page({m < 25 ? "/cal?month=" + std::to_string(m + 1) + "&year=2020" : "/p2"}));
  }
  if (t.rfind("/r/", 0) == 0) {
    // The link "x/" is relative, so each page adds a folder to its own address: /r/ has 2 slashes,
    // /r/x/ has 3. The page with 14 slashes links to /p1, which makes 13 addresses in all.
    std::size_t depth = std::count(t.begin(), t.end(), '/');
    return Answer::html(page({depth < 14 ? "x/" : "/p1"}));
  }
  if (r.path() == "/img/a.png") return Answer::with_status(200, "png");
  if (r.path() == "/robots.txt") return Answer::with_status(404);
  // Any other address, /p1, /p2 and /list among them, is a good page that leads only back to the
  // start.
  return Answer::html(page({"/"}));
}

std::vector<Json> records(const Ran& r) {
  std::vector<Json> out;
  for (const auto& line : r.starting("@ACCT\t")) out.push_back(zelto::loads(line.substr(6)));
  return out;
}

std::int64_t url_count(const fs::path& run) {
  Db db(run / "crawl.sqlite");
  return db.scalar("SELECT count(*) FROM urls").as_int();
}

// The order a record's rows must keep; a record may leave buckets out.
const std::vector<std::string> kOrder = {"pages", "params", "broken", "trap", "images",
                                         "files", "docs",   "media",  "other"};

// The ASSERTs here leave only this function, so the caller goes on to its next record.
void expect_well_formed(const Json& record) {
  std::size_t last = 0;
  std::int64_t sum = 0;
  for (const auto& row : record["rows"]) {
    ASSERT_EQ(row.size(), 14u) << row.dump();
    auto at = std::find(kOrder.begin(), kOrder.end(), row["b"].get<std::string>());
    ASSERT_NE(at, kOrder.end());
    std::size_t i = static_cast<std::size_t>(at - kOrder.begin());
    // The empty sum lets the first row through, as "pages" has index 0 and is not above the
    // starting value. After that the index must rise, so a bucket listed twice fails too.
    EXPECT_TRUE(sum == 0 || i > last) << "rows out of order: " << record.dump();
    last = i;
    sum += row["n"].get<std::int64_t>();
  }
  EXPECT_EQ(sum, record["total"]);
}

TEST(UrlAccount, TrapSiteRecordsAcrossAKillAndAResume) {
  FixtureServer server({.respond = trap_site});
  fs::path out = crawltest::scratch("traps") / "run";
  std::map<std::string, std::string> env = {{"ZELTO_GROW_SECS", "1"}};
  std::vector<std::string> words = {"-m",         "zelto_crawl", server.url("/"),
                                    out.string(), "--rps",       "200"};
  // Killed part way: whatever it stored stays.
  Ran first = run_bridge(words, env, [seen = 0](const std::string& line, pid_t pid) mutable {
    // The count lives in the callback, and the equality sends the signal once, at the 30th "@URL"
    // line. SIGKILL cannot be caught, so the crawl gets no chance to tidy up.
    if (line.rfind("@URL\t", 0) == 0 && ++seen == 30) ::kill(pid, SIGKILL);
  });
  ASSERT_EQ(first.status, 128 + SIGKILL) << first.err;
  // Counted between the two runs, since the resume adds rows to the same table.
  std::int64_t before = url_count(out);
  ASSERT_GT(before, 0);

  auto resumed_words = words;
  resumed_words.push_back("--resume");
  Ran second = run_bridge(resumed_words, env);
  ASSERT_EQ(second.status, 0) << second.err;
  auto read_back = second.starting("  URL Breakdown: ");
  ASSERT_EQ(read_back.size(), 1u);
  EXPECT_EQ(read_back[0].rfind("  URL Breakdown: " + std::to_string(before) + " URLs read back", 0),
            0u)
      << read_back[0];

  auto recs = records(second);
  ASSERT_FALSE(recs.empty());
  for (const auto& r : recs) expect_well_formed(r);
  // The first record after the resume counts as new only what was found since.
  std::int64_t fresh = 0;
  // With 40 addresses stored before the kill and a first total of 45, the "new" fields must add up
  // to 5.
  for (const auto& row : recs.front()["rows"]) fresh += row["new"].get<std::int64_t>();
  EXPECT_EQ(fresh, recs.front()["total"].get<std::int64_t>() - before);

  const Json& last = recs.back();
  EXPECT_EQ(last["total"].get<std::int64_t>(), url_count(out));
  std::set<std::string> traps;
  // The sets must be equal, so a trap kind the site does not have, such as one made of the /list
  // address, fails as well as a missing one.
  for (const auto& row : last["rows"])
    if (row["b"] == "trap")
      for (const auto& s : row["subs"]) traps.insert(s[0].get<std::string>());
  EXPECT_EQ(traps, (std::set<std::string>{"session", "repeating", "calendar"}));
  Db db(out / "crawl.sqlite");
  // The stored account is compared as parsed JSON, so its spacing does not matter.
  EXPECT_EQ(zelto::loads(db.scalar("SELECT value FROM settings WHERE key='acct'").as_text()), last);
}

TEST(UrlAccount, SplitterAgreesWithPythonOnADemoCrawl) {
  if (!zelto::testkit::have_python3()) GTEST_SKIP() << "python3 is not installed here.";
  FixtureServer server;
  server.serve_folder(crawltest::demo_site());
  server.answer("/order-tracking/", Answer::with_status(404));
  fs::path out = crawltest::scratch("demo-split") / "run";
  Ran r = run_bridge({"-m", "zelto_crawl", server.url("/"), out.string(), "--rps", "200"},
                     {{"ZELTO_BACKOFF_PERCENT", "1"}});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> urls;
  Db db(out / "crawl.sqlite");
  for (const char* q : {"SELECT url FROM urls", "SELECT DISTINCT dst FROM links"})
    db.each(q, {}, [&](const zelto::sql::Row& row) {
      urls.push_back(row[0].as_text());
      return true;
    });
  // Without enough addresses the comparison below would pass with nothing to compare.
  ASSERT_GT(urls.size(), 20u);
  // Each difference is held against an empty string so that a failure prints its text; agreement
  // leaves the loop nothing to run over.
  for (const auto& d : zelto::testkit::urlsplit_differences(urls)) EXPECT_EQ(d, "");
}

}  // namespace
