// What reads a crawled site as down or refusing: only its own silence and
// refusals. Another origin the crawl fetches from (another port of the same
// address) that never answers, or refuses every page, costs its own pages
// and never ends the crawl. And robots.txt or a sitemap that answered, but
// whose body was cut short, is named for what came: its status and the cut,
// never "no response".

// GCC 12 at -O3 takes the SQL values built from initializer lists below for
// uninitialised storage inside std::variant; they are not.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include "core/json.h"
#include "core/numbers.h"
#include "core/sqlite.h"
#include "crawl_runner.h"
#include "raw_answers.h"
#include "slow_stop.h"

namespace {

namespace fs = std::filesystem;
using crawltest::Ran;
using crawltest::run_bridge;
using zelto::Json;
using zelto::loads;
using zelto::sql::Db;
using zelto::testkit::raw_http;
using zelto::testkit::RawAnswer;
using zelto::testkit::RawAnswers;

constexpr int kPages = 12;  // more than the failures, and the refusals, that end a crawl
constexpr int kPlain = 3;

// A body shorter than the Content-Length its head announces.
RawAnswer cut_short(const std::string& content_type, const std::string& body) {
  return {"HTTP/1.1 200 OK\r\nContent-Type: " + content_type + "\r\nContent-Length: " +
              std::to_string(body.size() + 1000) + "\r\nConnection: close\r\n\r\n" + body,
          0};
}

struct OtherOrigin {
  const char* what;
  RawAnswer page;        // what each of its pages gets
  const char* state;     // how its pages are stored
  const char* not_said;  // no progress line begins so
};

const OtherOrigin kOthers[] = {
    {"closes every connection unanswered", RawAnswer{}, "failed", "@WAIT\t0\t"},
    {"refuses every page", raw_http(403, "text/html", "no"), "fetched", "@WAIT\t403\t"},
};

TEST(SiteAnswered, AnotherOriginsSilenceOrRefusalIsNeverTheSites) {
  for (const OtherOrigin& c : kOthers) {
    SCOPED_TRACE(c.what);
    RawAnswers other([&](const std::string& target) {
      return target == "/robots.txt" ? raw_http(404, "text/plain", "none") : c.page;
    });
    std::string home;
    for (int n = 0; n < kPages; ++n)
      home += "<a href='" + other.url("/page/" + std::to_string(n)) + "'>o</a>";
    for (int n = 0; n < kPlain; ++n) home += "<a href='/plain/" + std::to_string(n) + "'>p</a>";
    RawAnswers site([&](const std::string& target) {
      if (target == "/") return raw_http(200, "text/html", "<title>home</title>" + home);
      if (target == "/robots.txt") return raw_http(404, "text/plain", "none");
      return raw_http(200, "text/html", "<title>plain</title>");
    });
    const fs::path out = crawltest::scratch("other-origin") / "run";
    Ran r = run_bridge({"-m", "zelto_crawl", site.url("/"), out.string(), "--rps", "500"},
                       {{"ZELTO_BACKOFF_PERCENT", "1"}});
    EXPECT_EQ(r.status, 0) << r.err;
    for (const std::string& line : r.starting("@BLOCK\t")) ADD_FAILURE() << line;
    EXPECT_FALSE(r.has(c.not_said)) << "another origin's pages counted toward the site's end";
    Db db(out / "crawl.sqlite");
    EXPECT_EQ(db.scalar("SELECT count(*) FROM settings WHERE key='stopped' AND value<>''").as_int(),
              0);
    for (int n = 0; n < kPages; ++n) {
      const std::string url = other.url("/page/" + std::to_string(n));
      EXPECT_EQ(db.scalar("SELECT coalesce(max(state),'') FROM urls WHERE url=?", {url}).as_text(),
                c.state)
          << url;
    }
    EXPECT_EQ(db.scalar("SELECT count(*) FROM urls WHERE url LIKE '%/plain/%' AND state='fetched'")
                  .as_int(),
              kPlain);
    fs::remove_all(out.parent_path());
  }
}

// Addresses no request could hold (past the megabyte libcurl builds a
// request in), listed by the sitemap of a site that answers: each fails
// alone with its own sentence, at once, and the site's pages are all
// fetched.
TEST(SiteAnswered, AnAddressNeverSentFailsAloneAndTheSiteGoesOn) {
  constexpr int kLong = 12;  // more than the failures that end a crawl
  std::string origin;
  std::vector<std::string> longs;
  RawAnswers site([&](const std::string& target) {
    if (target == "/robots.txt")
      return raw_http(200, "text/plain", "User-agent: *\nSitemap: " + origin + "/sitemap.xml\n");
    if (target == "/sitemap.xml") {
      std::string xml =
          "<?xml version='1.0'?><urlset "
          "xmlns='http://www.sitemaps.org/schemas/sitemap/0.9'>";
      for (const std::string& u : longs) xml += "<url><loc>" + u + "</loc></url>";
      for (int n = 0; n < kPlain; ++n)
        xml += "<url><loc>" + origin + "/plain/" + std::to_string(n) + "</loc></url>";
      return raw_http(200, "application/xml", xml + "</urlset>");
    }
    if (target == "/") return raw_http(200, "text/html", "<title>home</title>");
    return raw_http(200, "text/html", "<title>plain</title>");
  });
  origin = site.origin();
  for (int n = 0; n < kLong; ++n)
    longs.push_back(origin + "/long/" + std::to_string(n) + "?q=" + std::string(1100000, 'a'));
  const fs::path out = crawltest::scratch("never-sent") / "run";
  // This computer is online: the site itself stands in for the hosts asked.
  Ran r = run_bridge({"-m", "zelto_crawl", site.url("/"), out.string(), "--rps", "500"},
                     {{"ZELTO_BACKOFF_PERCENT", "1"},
                      {"ZELTO_ONLINE_HOSTS", origin.substr(std::string("http://").size())}});
  EXPECT_EQ(r.status, 0) << r.err;
  for (const std::string& line : r.starting("@BLOCK\t")) ADD_FAILURE() << line.substr(0, 300);
  EXPECT_FALSE(r.has("@WAIT\t0\t")) << "an address never sent counted toward the site's end";
  Db db(out / "crawl.sqlite");
  EXPECT_EQ(db.scalar("SELECT count(*) FROM settings WHERE key='stopped' AND value<>''").as_int(),
            0);
  for (const std::string& url : longs) {
    const std::string shown = url.substr(0, 120) + "\u2026";
    EXPECT_EQ(db.scalar("SELECT coalesce(max(state),'') FROM urls WHERE url=?", {url}).as_text(),
              "failed");
    EXPECT_EQ(db.scalar("SELECT coalesce(max(reason),'') FROM urls WHERE url=?", {url}).as_text(),
              "The address " + shown + " is " +
                  zelto::format_thousands(static_cast<std::int64_t>(url.size())) +
                  " bytes long, more than a request of this client may hold (1,048,576 bytes "
                  "with its headers), so it was never requested; servers commonly refuse "
                  "request lines longer than 8 KB.");
    EXPECT_EQ(db.scalar("SELECT count(*) FROM ledger_events WHERE url=? AND state='retry'", {url})
                  .as_int(),
              0)
        << "an address never sent is never asked again";
  }
  EXPECT_EQ(db.scalar("SELECT count(*) FROM urls WHERE url LIKE '%/plain/%' AND state='fetched'")
                .as_int(),
            kPlain);
  fs::remove_all(out.parent_path());
}

// A site whose pages answer after the timeout, the home page having
// answered: the crawl stops and says the site is slow, not down, keeping
// what it fetched; a resume, once the site is quick again, fetches the rest.
// Alike whether the site closes each connection or keeps them open, as most
// servers do (a request over a kept connection took no time to connect).
struct Connected {
  const char* what;
  RawAnswers::Connections connections;
};
const Connected kConnected[] = {
    {"closes each connection", RawAnswers::Connections::Close},
    {"keeps its connections open", RawAnswers::Connections::KeepAlive},
};

TEST(SiteAnswered, ASlowSiteStopsTheCrawlAsSlowAndResumeContinues) {
  for (const Connected& kept : kConnected) {
    SCOPED_TRACE(kept.what);
    std::atomic<bool> slow{true};
    std::string home;
    for (int n = 0; n < kPages; ++n) home += "<a href='/slow/" + std::to_string(n) + "'>s</a>";
    RawAnswers site(
        [&](const std::string& target) {
          if (target == "/robots.txt") return raw_http(404, "text/plain", "none");
          if (target == "/") return raw_http(200, "text/html", "<title>home</title>" + home);
          if (!target.starts_with("/slow/")) return raw_http(404, "text/plain", "none");
          RawAnswer page = raw_http(200, "text/html", "<title>slow</title>");
          // Far past the timeout: the crawl gives up first and closes.
          if (slow) page.head_after_ms = 60000;
          return page;
        },
        kept.connections);
    const fs::path out =
        crawltest::scratch(
            std::string("slow-site-") +
            (kept.connections == RawAnswers::Connections::Close ? "close" : "kept")) /
        "run";
    const std::vector<std::string> words = {"-m",         "zelto_crawl", site.url("/"),
                                            out.string(), "--rps",       "500"};
    const std::map<std::string, std::string> env = {
        {"ZELTO_BACKOFF_PERCENT", "1"},
        {"ZELTO_FETCH_TIMEOUT", "1"},
        {"ZELTO_ONLINE_HOSTS", site.origin().substr(std::string("http://").size())}};
    Ran r = run_bridge(words, env);
    EXPECT_EQ(r.status, 0) << r.err;
    for (const std::string& line : r.starting("@BLOCK\t")) ADD_FAILURE() << line;
    {
      Db db(out / "crawl.sqlite");
      crawltest::expect_slow_stop(db, site.url("/"), kPages);
      // The crawl's account of its URLs counts none of them as failed.
      const Json acct = loads(db.scalar("SELECT value FROM settings WHERE key='acct'").as_text());
      long long failed = 0;
      for (const Json& row : acct["rows"]) failed += row["out"].value("none", 0LL);
      EXPECT_EQ(failed, 0) << acct.dump();
    }
    slow = false;
    crawltest::expect_slow_resumed(words, env, out, kPages);
    fs::remove_all(out.parent_path());
    if (kept.connections == RawAnswers::Connections::KeepAlive) {
      EXPECT_LT(site.connections(), site.requests()) << "the site kept its connections";
    }
  }
}

// A start page that answers after the timeout: nothing was fetched, and
// the stop says so instead of counting the page that failed.
TEST(SiteAnswered, AStartPageSlowerThanTheTimeoutStopsWithNothingFetched) {
  // Late past the crawl's 1-second timeout, which the checks before the
  // crawl keep too: the site is slow, and no page answered.
  RawAnswers site([&](const std::string& target) {
    if (target != "/") return raw_http(404, "text/plain", "none");
    RawAnswer page = raw_http(200, "text/html", "<title>late</title>");
    page.head_after_ms = 2500;
    return page;
  });
  const fs::path out = crawltest::scratch("slow-start") / "run";
  Ran r = run_bridge({"-m", "zelto_crawl", site.url("/"), out.string(), "--rps", "500"},
                     {{"ZELTO_BACKOFF_PERCENT", "1"},
                      {"ZELTO_FETCH_TIMEOUT", "1"},
                      {"ZELTO_ONLINE_HOSTS", site.origin().substr(std::string("http://").size())}});
  {
    Db db(out / "crawl.sqlite");
    const std::string stopped =
        db.scalar("SELECT coalesce(max(value),'') FROM settings WHERE key='stopped'").as_text();
    EXPECT_TRUE(
        stopped.starts_with("by the site's slowness: the site took the connections, but "
                            "its start page got no answer within the 1-second timeout"))
        << stopped;
    EXPECT_EQ(stopped.find("fetched"), std::string::npos) << stopped;
  }
  fs::remove_all(out.parent_path());
}

TEST(SiteAnswered, RobotsTxtCutShortIsNamedForWhatCame) {
  RawAnswers site([&](const std::string& target) {
    if (target == "/robots.txt") return cut_short("text/plain", "User-agent: *\n");
    return raw_http(200, "text/html", "<title>home</title>");
  });
  const fs::path out = crawltest::scratch("robots-cut") / "run";
  Ran r = run_bridge({"-m", "zelto_crawl", site.url("/"), out.string(), "--rps", "500"},
                     {{"ZELTO_BACKOFF_PERCENT", "1"}});
  EXPECT_NE(r.status, 0) << "a robots.txt never read whole disallows everything";
  const std::vector<std::string> blocks = r.starting("@BLOCK\t");
  ASSERT_FALSE(blocks.empty()) << r.err;
  const std::string block = blocks.back();
  EXPECT_NE(block.find("\"evidence\": \"robots.txt answered with status code 200, but its body was "
                       "cut short\""),
            std::string::npos)
      << block;
  EXPECT_EQ(block.find("no response"), std::string::npos) << block;
  Db db(out / "crawl.sqlite");
  const std::string stored =
      db.scalar("SELECT value FROM settings WHERE key='robots_txt'").as_text();
  EXPECT_EQ(stored.rfind("unavailable: ReadError: The site answered " + site.url("/robots.txt") +
                             " with status 200, but its body was cut short: the connection "
                             "closed after 14 of the 1,014 bytes",
                         0),
            0u)
      << stored;
  EXPECT_NE(stored.find("(answered but never read whole in 3 tries;"), std::string::npos) << stored;
  fs::remove_all(out.parent_path());
}

TEST(SiteAnswered, ASitemapCutShortIsNamedForWhatCameAndAskedOnce) {
  std::string origin;
  RawAnswers site([&](const std::string& target) {
    if (target == "/robots.txt")
      return raw_http(200, "text/plain", "User-agent: *\nSitemap: " + origin + "/sitemap.xml\n");
    if (target == "/sitemap.xml")
      return cut_short("application/xml",
                       "<?xml version='1.0'?><urlset "
                       "xmlns='http://www.sitemaps.org/schemas/sitemap/0.9'><url><loc>");
    return raw_http(200, "text/html", "<title>home</title>");
  });
  origin = site.origin();
  const fs::path out = crawltest::scratch("sitemap-cut") / "run";
  Ran r = run_bridge({"-m", "zelto_crawl", site.url("/"), out.string(), "--rps", "500"},
                     {{"ZELTO_BACKOFF_PERCENT", "1"}});
  EXPECT_EQ(r.status, 0) << r.err;
  Db db(out / "crawl.sqlite");
  const std::string error = db.scalar("SELECT coalesce(max(error),'') FROM sitemaps WHERE url=?",
                                      {site.url("/sitemap.xml")})
                                .as_text();
  EXPECT_EQ(error.rfind("The site answered " + site.url("/sitemap.xml") +
                            " with status 200, but its body was cut short: the connection closed "
                            "after ",
                        0),
            0u)
      << error;
  EXPECT_EQ(error.find("no response"), std::string::npos) << error;
  EXPECT_EQ(site.asked("/sitemap.xml"), 1);
  fs::remove_all(out.parent_path());
}

}  // namespace
