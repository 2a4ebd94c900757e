// The AI bot view of a hand-stored crawl against a loopback site that
// refuses GPTBot, redirects ClaudeBot and sets cookies, with a robots.txt
// that disallows ClaudeBot and Google-Extended; then the judgement rules
// (labels, words, the page sample) as tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "core/files.h"
#include "core/sqlite.h"
#include "crawl/botview/botview.h"
#include "fixture_server.h"
#include "stored_crawl.h"
#include "zone_scope.h"

namespace zelto::botview {
namespace {

namespace fs = std::filesystem;
using testkit::Answer;
using testkit::FixtureServer;
using testkit::RecordedRequest;
using testkit::ServerOptions;

const std::string BODY =
    "<html><head><title>Tea</title><script>var hidden = 'no words here';</script></head>"
    "<body><h1>Green tea</h1>\n<p>Sencha from Kagoshima, steamed and rolled by "
    "hand.</p></body></html>";

std::optional<Answer> site(const RecordedRequest& r) {
  std::string ua = r.header("User-Agent");
  if (r.path() == "/robots.txt") {
    return Answer::with_status(200,
                               "User-agent: ClaudeBot\nDisallow: /\n\n"
                               "User-agent: Google-Extended\nDisallow: /\n\n"
                               "User-agent: *\nAllow: /\n")
        .header("Content-Type", "text/plain");
  }
  if (ua.find("GPTBot") != std::string::npos) return Answer::with_status(403, "no");
  if (ua.find("ClaudeBot") != std::string::npos) return Answer::redirect("/elsewhere", 302);
  return Answer::html(BODY).header("Set-Cookie", "seen=1; Path=/");
}

struct Site {
  FixtureServer server{ServerOptions{.respond = site}};
  testing::StoredCrawl crawl{server.url("/")};
  Site() {
    for (const char* p : {"/", "/a/", "/b/", "/c/"}) {
      crawl.page({.url = server.url(p), .html = BODY});
    }
    crawl.page({.url = server.url("/hidden/"), .html = BODY, .robots = "NOINDEX, follow"});
    crawl.save();
    sql::Db db(crawl.run / "crawl.sqlite");
    for (const char* dst : {"/c/", "/c/", "/b/"}) {
      db.execute("INSERT INTO links(src, dst, anchor, rel) VALUES(?, ?, '', '')",
                 {server.url("/"), server.url(dst)});
    }
    db.execute("INSERT INTO links(src, dst, anchor, rel) VALUES(?, ?, '', 'nofollow')",
               {server.url("/"), server.url("/a/")});
    db.commit();
  }
};

std::string capture(const std::function<void()>& fn) {
  std::fflush(stdout);
  ::testing::internal::CaptureStdout();
  fn();
  return ::testing::internal::GetCapturedStdout();
}

TEST(BotView, ALoopbackSiteThatTreatsAgentsDifferently) {
  Site s;
  ::unsetenv("ZELTO_LIVE");
  Json doc;
  std::string out = capture([&] { doc = main(s.crawl.run, 3, 3); });
  EXPECT_EQ(out.find("@BOT"), std::string::npos) << "no live lines without ZELTO_LIVE=1";

  // The start page first, then the best linked: /c/ (2), /b/ (1).
  ASSERT_EQ(doc["pages"].size(), 3u);
  EXPECT_EQ(doc["pages"][0]["url"], s.server.url("/"));
  EXPECT_EQ(doc["pages"][1]["url"], s.server.url("/c/"));
  EXPECT_EQ(doc["pages"][1]["inlinks"], 2);
  EXPECT_EQ(doc["pages"][2]["url"], s.server.url("/b/"));
  EXPECT_EQ(doc["pages"][0]["visitor"], Json::parse(R"({"status": 200, "words": 10})"));

  std::map<std::string, Json> agent;
  for (const auto& a : doc["agents"]) agent[a["name"]] = a;
  EXPECT_EQ(agent["GPTBot"]["labels"], Json::parse(R"({"Refused": 3})"));
  EXPECT_EQ(agent["GPTBot"]["gets_page"], 0);
  EXPECT_EQ(agent["ClaudeBot"]["labels"], Json::parse(R"({"Redirected": 3})"));
  EXPECT_EQ(agent["ChatGPT-User"]["gets_page"], 3);
  EXPECT_EQ(agent["ChatGPT-User"]["sampled"], 3);
  // robots.txt over every HTML page of the crawl, the noindex one included.
  EXPECT_EQ(agent["ClaudeBot"]["robots_allowed"], 0);
  EXPECT_EQ(agent["GPTBot"]["robots_allowed"], 5);
  EXPECT_EQ(agent["GPTBot"]["robots_of"], 5);
  EXPECT_EQ(doc["robots_only"][0]["name"], "Google-Extended");
  EXPECT_EQ(doc["robots_only"][0]["robots_allowed"], 0);
  EXPECT_EQ(doc["robots_only"][1]["robots_allowed"], 5);
  const Json& cell = doc["pages"][0]["cells"]["GPTBot"];
  EXPECT_EQ(cell["tries"], Json::parse("[[403, 0], [403, 0], [403, 0]]")) << "asked twice more";
  EXPECT_EQ(cell["agree"], "3 of 3");
  EXPECT_EQ(doc["pages"][0]["cells"]["Claude-User"]["tries"].size(), 1u);
  // 1 robots.txt + 3 pages x 9 + 3 pages x 2 agents x 2 repeats.
  EXPECT_EQ(doc["requests"], 1 + 27 + 12);
  EXPECT_EQ(doc["robots_txt"]["status"], 200);
  EXPECT_GE(doc["fastest_gap_seconds"].get<double>(), 0.333);

  // Every request carried one User-Agent and the simulation header, no
  // cookie, and started at least a third of a second after the one before.
  auto reqs = s.server.requests();
  ASSERT_EQ(reqs.size(), 40u);
  EXPECT_GE(reqs.back().time - reqs.front().time, 39.0 / 3 - 0.2)
      << "40 starts a third of a second apart";
  for (std::size_t i = 0; i < reqs.size(); ++i) {
    const auto& r = reqs[i];
    int uas = 0;
    for (const auto& [k, v] : r.headers) uas += (k == "User-Agent" || k == "user-agent");
    EXPECT_EQ(uas, 1) << r.target;
    EXPECT_EQ(r.header("X-Zelto-Simulation"), SIMULATION[0].second);
    EXPECT_EQ(r.header("Cookie"), "") << "request " << i;
    EXPECT_EQ(r.header("Accept"), "text/html,*/*");
    // An arrival is never before its start, and the first arrival may lag
    // its start by scheduling jitter: each request arrives at least i thirds
    // of a second after the first, less that lag. (A gap between two
    // arrivals shrinks when the earlier one is late; the client's own gaps
    // are checked exactly through fastest_gap_seconds above.)
    EXPECT_GE(reqs[i].time - reqs.front().time, static_cast<double>(i) / 3 - 0.2)
        << "request " << i;
  }
  EXPECT_EQ(s.server.requests_to("/elsewhere").size(), 0u) << "no redirect followed";

  // The file on disk is the document, in ASCII with one space of indent.
  std::string text = read_file(s.crawl.run / "bot_view.json");
  EXPECT_EQ(loads(text), doc);
  EXPECT_TRUE(text.starts_with("{\n \"crawl_id\": "));
  EXPECT_FALSE(fs::exists(s.crawl.run / "bot_view.json.tmp"));
  Json summary = loads(out);
  EXPECT_EQ(summary["agents"]["GPTBot"], "page on 0 of 3, robots allows 5 of 5");
  EXPECT_EQ(summary["agents"]["ClaudeBot"], "page on 0 of 3, robots allows 0 of 5");
}

TEST(BotView, LiveLinesCountEveryFirstPassRequest) {
  Site s;
  ::setenv("ZELTO_LIVE", "1", 1);
  std::string out = capture([&] { main(s.crawl.run, 3, 3); });
  ::unsetenv("ZELTO_LIVE");
  std::vector<std::string> lines;
  std::size_t at = 0;
  while ((at = out.find("@BOT\t", at)) != std::string::npos) {
    std::size_t end = out.find('\n', at);
    lines.push_back(out.substr(at, end - at));
    at = end;
  }
  ASSERT_EQ(lines.size(), 27u);
  EXPECT_EQ(lines[0], "@BOT\t1\t27\t" + s.server.url("/") + "\tvisitor\t200\tFull page\t10");
  EXPECT_EQ(lines[5], "@BOT\t6\t27\t" + s.server.url("/") + "\tGPTBot\t403\tRefused\t0");
  EXPECT_EQ(lines[6], "@BOT\t7\t27\t" + s.server.url("/") + "\tClaudeBot\t302\tRedirected\t0");
  EXPECT_TRUE(
      lines[26].starts_with("@BOT\t27\t27\t" + s.server.url("/b/") + "\tMeta-ExternalAgent\t"));
}

// The view's times read in the computer's zone, named: 14:05 UTC on 16
// December 2026 is 8:05 AM in Chicago and 11:05 PM in Tokyo.
TEST(BotView, TimesAreInTheComputersZone) {
  const struct {
    const char* zone;
    const char* said;
  } cases[] = {{"America/Chicago", "Wednesday, December 16, 2026, 8:05 AM CST"},
               {"UTC", "Wednesday, December 16, 2026, 2:05 PM UTC"},
               {"Asia/Tokyo", "Wednesday, December 16, 2026, 11:05 PM JST"}};
  for (const auto& c : cases) {
    testkit::ZoneScope zone(c.zone);
    EXPECT_EQ(time_text(1797429900), c.said) << c.zone;
  }
}

TEST(BotView, LabelsOfStatusCodes) {
  const std::pair<int, const char*> cases[] = {
      {200, "Full page"},
      {401, "Refused"},
      {403, "Refused"},
      {0, "No response"},
      {202, "Stopped at a bot check"},
      {429, "Stopped at a bot check"},
      {300, "Redirected"},
      {301, "Redirected"},
      {399, "Redirected"},
      {204, "Error page"},
      {400, "Error page"},
      {404, "Error page"},
      {503, "Error page"},
      {-1, "Error page"},
  };
  for (const auto& [code, label] : cases) EXPECT_EQ(label_of(code), label) << code;
}

TEST(BotView, VisibleWords) {
  const std::pair<const char*, std::int64_t> cases[] = {
      {"", 0},
      {"   ", 0},
      {"<html><head><title>Only a title</title></head><body><script>a b c</script>"
       "<svg><text>x y</text></svg></body></html>",
       0},
      {"<p>one<br>two</p>", 1},  // nothing between them
      {"<p>one</p><p>two</p>", 1},
      {"<p>one</p>\n<p>two</p>", 2},
      {"<p>well-made don't 2024 snake_case</p>", 6},  // 2 + 2 + 1 + 1
      {"<p>before<style>p{}</style>after</p>", 1},    // the tail stays, joined
  };
  for (const auto& [body, n] : cases) EXPECT_EQ(words(body), n) << body;
}

TEST(BotView, SampleStartsWithTheStartPageAndSkipsNoindexAndCanonicalised) {
  testing::StoredCrawl c("https://s.test/");
  c.page({.url = "https://s.test/", .html = "x", .robots = "noindex"});
  c.page({.url = "https://s.test/a", .html = "x"});
  c.page({.url = "https://s.test/b", .html = "x", .canonical = "https://s.test/b/"});
  c.page({.url = "https://s.test/c", .html = "x", .canonical = "https://s.test/c"});
  c.page({.url = "https://s.test/d", .html = "x", .robots = "none"});
  c.save();
  sql::Db db(c.run / "crawl.sqlite");
  for (const char* dst : {"https://s.test/d", "https://s.test/d", "https://s.test/a"}) {
    db.execute("INSERT INTO links(src, dst, anchor, rel) VALUES('https://s.test/', ?, '', '')",
               {dst});
  }
  // Robots "none" is noindex too: d, the most linked, is no sample page.
  auto [sample, all] = sample_pages(db, std::string("https://s.test/"), 3);
  std::vector<std::pair<std::string, std::int64_t>> want = {
      {"https://s.test/", 0}, {"https://s.test/a", 1}, {"https://s.test/c", 0}};
  EXPECT_EQ(sample, want);
  EXPECT_EQ(all.size(), 5u);
  auto [none, all2] = sample_pages(db, std::nullopt, 10);
  EXPECT_EQ(none.size(), 2u) << "a and c without the start page";
}

}  // namespace
}  // namespace zelto::botview
