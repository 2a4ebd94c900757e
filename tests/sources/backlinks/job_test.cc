// The backlinks job as the window starts it through the real engine host:
// the URLs picked by link score, one batch a request, the rows and the run
// record in the crawl database, the summary as the job's result, and the
// failures, none of which carries the provider's key.
#include <gtest/gtest.h>

#include "../../bridge/engine_process.h"
#include "core/files.h"
#include "core/sqlite.h"
#include "core/text.h"
#include "provider_standins.h"
#include "scratch_folder.h"
#include "sources/backlinks/backlinks.h"
#include "stored_crawl.h"

namespace zelto::backlinks {
namespace {

namespace fs = std::filesystem;
using testing::Canned;
using testing::Providers;
using zelto::testing::Answer;
using zelto::testing::Engine;

// A stored crawl whose responses table holds the given rows.
struct Crawl {
  fs::path dir;
  // Writes just the two tables given here, with rows chosen by the test, for checks that need no
  // engine. The link score file is written only when scores are passed, so a crawl without one is
  // covered too.
  Crawl(const fs::path& runs, const std::string& run,
        const std::vector<std::tuple<std::string, int, std::string>>& rows,
        const Json& scores = nullptr)
      : dir(runs / run) {
    // SQLite creates the database file but not its folder, so the folder has to come first.
    fs::create_directories(dir);
    sql::Db db(dir / "crawl.sqlite");
    db.script(
        "CREATE TABLE responses(url TEXT, status INTEGER, content_type TEXT);"
        "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT);"
        "INSERT INTO settings VALUES('start', 'https://s.test/');");
    for (const auto& [u, s, t] : rows)
      db.execute("INSERT INTO responses VALUES(?, ?, ?)", {u, s, t});
    db.commit();
    if (!scores.is_null()) write_atomic(dir / "link_score.json", dumps(scores));
  }
  // Points at a crawl that already exists and writes nothing.
  explicit Crawl(fs::path d) : dir(std::move(d)) {}
  // Opens the database anew for each count and so sees what the engine process has written by
  // then. The text goes into the SQL as it is. The source_rows table has to exist, or the query
  // itself fails.
  long long rows(const char* where = "source='backlinks'") const {
    sql::Db db(dir / "crawl.sqlite", {.read_only = true});
    return db.scalar(std::string("SELECT count(*) FROM source_rows WHERE ") + where).as_int();
  }
};

// A crawl as the crawler stores it, placed in the engine's runs folder:
// `html` pages, `others` redirects, an image and an address without answer.
Crawl stored(const fs::path& runs, const std::string& run, int html, int others) {
  zelto::testing::StoredCrawl s("https://s.test/");
  for (int i = 0; i < html; ++i)
    s.page({.url = "https://s.test/p" + std::to_string(i), .html = "<title>Page</title>"});
  for (int i = 0; i < others; ++i) s.other("https://s.test/r" + std::to_string(i), 301, "");
  s.other("https://s.test/img.png", 200, "image/png");
  // The database is saved before the copy, which takes the file as it is on disk. Only the
  // database is copied, so these crawls have no link scores.
  s.save();
  fs::create_directories(runs / run);
  fs::copy_file(s.run / "crawl.sqlite", runs / run / "crawl.sqlite");
  return Crawl(runs / run);
}

// The image and the address with status 0 are there to be left out: neither counts in the total
// that pick_urls returns beside the list.
std::vector<std::tuple<std::string, int, std::string>> pages(int html, int others) {
  std::vector<std::tuple<std::string, int, std::string>> out;
  for (int i = 0; i < html; ++i)
    out.push_back({"https://s.test/p" + std::to_string(i), 200, "text/html; charset=utf-8"});
  for (int i = 0; i < others; ++i) out.push_back({"https://s.test/r" + std::to_string(i), 301, ""});
  out.push_back({"https://s.test/img.png", 200, "image/png"});
  out.push_back({"https://s.test/none", 0, ""});
  return out;
}

// A fifth of 500 is 100, so 1000 pages and 300 others give 400 and 100. Places one side cannot
// fill go to the other: with 30 others the pages get 470, and with 200 pages the others get 300.
// With a limit of 4 and a single page the others take the 3 places left. A limit of 0 means no
// limit.
TEST(BacklinksPick, AFifthOfTheLimitIsKeptForRedirectsAndErrors) {
  struct Case {
    int html, others;
    long long limit;
    std::size_t html_kept, others_kept;
  };
  const Case cases[] = {{1000, 300, 500, 400, 100},
                        {1000, 30, 500, 470, 30},
                        {200, 1000, 500, 200, 300},
                        {1, 10, 4, 1, 3},
                        {7, 3, 0, 7, 3}};
  auto root = testkit::scratch_folder("bl-pick", "limits");
  // A number per case gives each its own run folder; a shared one would already hold the tables of
  // the case before.
  int n = 0;
  for (const auto& k : cases) {
    Crawl c(root, "run" + std::to_string(n++), pages(k.html, k.others));
    auto [urls, of] = pick_urls(c.dir.string(), k.limit);
    // The second value counts all usable URLs before the limit, so that a summary can say how many
    // were left out.
    EXPECT_EQ(of, k.html + k.others);
    ASSERT_EQ(urls.size(), k.html_kept + k.others_kept) << k.limit;
    // Pages come first and the others after them, so the last place of the first part must hold a
    // page. Each case keeps at least one page, so the index does not go below 0.
    EXPECT_TRUE(urls[k.html_kept - 1].find("/p") != std::string::npos);
    if (k.others_kept) {
      EXPECT_EQ(urls[k.html_kept], "https://s.test/r0") << "URL order";
    }
  }
  // The content type is compared without regard to case, so TEXT/HTML is a page. Of the two scored
  // 7, "bb" comes before "long-page". A null score ranks with a missing one, after the scored
  // pages.
  Crawl scored(root, "scored",
               {{"https://s.test/long-page", 200, "text/html"},
                {"https://s.test/a", 200, "TEXT/HTML"},
                {"https://s.test/bb", 200, "text/html"},
                {"https://s.test/c", 200, "text/html"}},
               Json{{"https://s.test/long-page", 7},
                    {"https://s.test/bb", 7},
                    {"https://s.test/c", nullptr}});
  EXPECT_EQ(pick_urls(scored.dir.string(), 0).first,
            (std::vector<std::string>{"https://s.test/bb", "https://s.test/long-page",
                                      "https://s.test/a", "https://s.test/c"}));
}

struct JobFixture {
  Engine engine;
  Providers p;
  JobFixture(const Json& keys) {
    // Has the engine take its keys from the secrets.json written below.
    engine.env()["ZELTO_SECRETS_FILE"] = "1";
    for (const auto& [k, v] : p.env()) engine.env()[k] = v;
    fs::create_directories(engine.data());
    write_atomic(engine.data() / "secrets.json", dumps(keys));
  }
  // Waits up to 60 seconds for the job to end, then gives its status and both of its output
  // streams.
  Answer job(const std::vector<std::string>& words) {
    auto j = engine.start(words);
    return j->finish(std::chrono::seconds(60));
  }
};

// Takes the first line that starts with RESULT and a space, 7 characters, and reads the rest as
// JSON. Null means the job printed no result.
Json result_of(const Answer& a) {
  for (const auto& l : splitlines(a.out))
    if (l.starts_with("RESULT ")) return loads(l.substr(7));
  return nullptr;
}

// Three pages and two redirects make the 5 URLs asked; the image that stored() adds is not among
// them. All four providers share one key text, so one search of the output covers each of them.
TEST(BacklinksJob, EachProviderStoresOneRowPerMatchedUrl) {
  const std::string KEY = "K3Y-of-the-user";
  JobFixture f(Json{{"zelto-ahrefs-key", KEY},
                    {"zelto-majestic-key", KEY},
                    {"zelto-moz-token", KEY},
                    {"zelto-semrush-key", KEY}});
  Crawl c = stored(f.engine.runs(), "s.test-1", 3, 2);
  f.p.paths[testing::AHREFS_PATH] = [](const testkit::ModelCall& call) {
    Json rows = Json::array();
    // Stops one short of the targets on purpose: 4 rows for 5 URLs, so the last URL ends without
    // one.
    for (std::size_t i = 0; i + 1 < loads(call.body)["targets"].size(); ++i)
      rows.push_back({{"url_rating", 10}, {"refdomains", 2}, {"backlinks", 5}});
    return Canned{200, dumps(Json{{"targets", rows}})};
  };
  f.p.paths[testing::MOZ_PATH] = [](const testkit::ModelCall& call) {
    Json rows = Json::array();
    for (std::size_t i = 0; i < loads(call.body)["params"]["data"]["site_queries"].size(); ++i)
      rows.push_back({{"site_metrics", {{"page_authority", 30}, {"root_domains_to_page", 1}}}});
    return Canned{200, dumps(Json{{"result", {{"results_by_site", rows}}}})};
  };
  // The first Item has a slash that the crawl's URL lacks and still has to match /p0, because the
  // row is stored under the crawl's own address.
  f.p.paths[testing::MAJESTIC_PATH] = [](const testkit::ModelCall&) {
    return Canned{200, R"({"Code": "OK", "DataTables": {"Results": {"Data": [
        {"Item": "https://s.test/p0/", "TrustFlow": 9, "RefDomains": 3},
        {"Item": "https://s.test/r1", "TrustFlow": 1, "RefDomains": 1}]}}})"};
  };
  f.p.paths[testing::SEMRUSH_PATH] = [](const testkit::ModelCall& call) {
    // Only /p0 gets numbers. The others are answered with ERROR 50, which is stored as zeros, so
    // Semrush still ends with 5 rows.
    bool first = call.target.find("p0") != std::string::npos;
    return Canned{200, first ? "ascore;total;domains_num\n5;8;2\n" : "ERROR 50 :: NOTHING FOUND",
                  "text/plain"};
  };
  struct Case {
    const char* provider;
    long long rows;  // of 5 URLs asked
    const char* name;
  };
  const Case cases[] = {{"ahrefs", 4, "Ahrefs"},
                        {"moz", 5, "Moz"},
                        {"majestic", 2, "Majestic"},
                        {"semrush", 5, "Semrush"}};
  // All the runs work on the same crawl, one after another, which is what makes the check on
  // replaced rows mean something.
  for (const auto& k : cases) {
    Answer a = f.job({"backlinks", "s.test-1", "--provider", k.provider, "--limit", "0"});
    ASSERT_EQ(a.status, 0) << k.provider << ": " << a.err;
    EXPECT_EQ(c.rows(), k.rows) << k.provider;
    // The kind column holds the provider, so a row left from the run before would be counted here.
    EXPECT_EQ(c.rows(("kind<>'" + std::string(k.provider) + "' AND source='backlinks'").c_str()), 0)
        << "a run replaces every earlier provider's rows";
    Json r = result_of(a);
    EXPECT_EQ(r["found"], k.rows);
    EXPECT_EQ(r["urls"], 5);
    EXPECT_EQ(r["name"], k.name);
    sql::Db db(c.dir / "crawl.sqlite", {.read_only = true});
    // The run record lives in the crawl's settings, where it outlasts the process; it has to name
    // the latest provider.
    Json record = loads(db.scalar("SELECT value FROM settings WHERE key='backlinks'").as_text());
    EXPECT_EQ(record["provider"], k.provider);
    EXPECT_EQ(record["of"], 5);
    EXPECT_EQ(a.err.find(KEY), std::string::npos);
    EXPECT_EQ(a.out.find(KEY), std::string::npos);
  }
  // One more Semrush run, now limited to 3 URLs; the checks from here to the end of the test look
  // at this run.
  auto lines =
      splitlines(f.job({"backlinks", "s.test-1", "--provider", "semrush", "--limit", "3"}).out);
  std::vector<std::string> progress;
  for (const auto& l : lines)
    if (l.starts_with("@BL")) progress.push_back(l);
  // The first line comes before any request, with 0 done of 3, and one more follows each URL, as
  // Semrush is asked one URL at a time.
  EXPECT_EQ(progress,
            (std::vector<std::string>{"@BL\t0\t3", "@BL\t1\t3", "@BL\t2\t3", "@BL\t3\t3"}));
  sql::Db db(c.dir / "crawl.sqlite", {.read_only = true});
  // The answer "5;8;2" is in the order score, total, domains, so 8 is the backlinks and 2 the
  // refdomains. The text also fixes the order of the stored keys.
  EXPECT_EQ(db.scalar("SELECT data FROM source_rows WHERE key='https://s.test/p0'").as_text(),
            R"({"rating": 5, "refdomains": 2, "backlinks": 8})");
  EXPECT_EQ(zelto::testing::file_text(c.dir / "crawl.log").find(KEY), std::string::npos);
  // The window reads the values back through the crawl-data answer.
  Answer data = f.engine.run({"crawl-data", "s.test-1"});
  ASSERT_EQ(data.status, 0) << data.err;
  Json d = loads(data.out);
  EXPECT_EQ(d["backlinks"]["name"], "Semrush");
  EXPECT_EQ(d["backlinks"]["rating"], "Authority Score");
  // Counts the pages that carry values. The runs before had looked up 5 URLs; the 3 found here
  // show that the smaller run removed the rows it did not replace.
  int with = 0;
  for (const auto& page : d["pages"]) {
    if (page["url"] == "https://s.test/p0") {
      EXPECT_EQ(page["bl_rating"], 5);
      EXPECT_EQ(page["bl_refdomains"], 2);
      EXPECT_EQ(page["bl_backlinks"], 8);
    }
    with += page.contains("bl_refdomains");
  }
  EXPECT_EQ(with, 3) << "only the URLs the last run looked up";
}

TEST(BacklinksJob, ThreeServerErrorsEndTheJobWithTheLastOne) {
  const std::string KEY = "semrush-secret-9";
  JobFixture f(Json{{"zelto-semrush-key", KEY}});
  Crawl c = stored(f.engine.runs(), "s.test-2", 1, 0);
  // Counts the requests and numbers the bodies, so "busy 3" in the error shows that the last
  // answer is the one reported.
  int tries = 0;
  f.p.paths[testing::SEMRUSH_PATH] = [&](const testkit::ModelCall&) {
    ++tries;
    return Canned{503, "busy " + std::to_string(tries), "text/plain"};
  };
  Answer a = f.job({"backlinks", "s.test-2", "--provider", "semrush", "--limit", "0"});
  EXPECT_EQ(a.status, 1);
  EXPECT_EQ(tries, 3);
  EXPECT_NE(a.err.find("503 from 127.0.0.1: busy 3"), std::string::npos) << a.err;
  EXPECT_EQ(a.err.find(KEY), std::string::npos);
  EXPECT_EQ(a.out.find(KEY), std::string::npos);
  EXPECT_EQ(zelto::testing::file_text(c.dir / "crawl.log").find(KEY), std::string::npos);
  // The count works at all only because the table is there: it is made before the provider
  // answers, and a failed run leaves it without rows.
  EXPECT_EQ(c.rows(), 0);
}

// The crawl holds nothing but an image, so it has no URL to look up. The first run lacks the key
// as well, and its message names the key: that check comes first.
TEST(BacklinksJob, NoKeyOrNoUsableUrlEndsBeforeAnythingIsWritten) {
  JobFixture f(Json::object());
  Crawl c = stored(f.engine.runs(), "s.test-3", 0, 0);
  Answer a = f.job({"backlinks", "s.test-3", "--provider", "moz"});
  EXPECT_EQ(a.status, 1);
  EXPECT_NE(a.err.find("no Moz key: add it in Settings, Connections"), std::string::npos) << a.err;
  // Only the file changes; the next job is a new process and finds the key in it, which lets the
  // run get as far as choosing URLs.
  write_atomic(f.engine.data() / "secrets.json", R"({"zelto-moz-token": "t"})");
  a = f.job({"backlinks", "s.test-3", "--provider", "moz"});
  EXPECT_NE(a.err.find("this crawl has no URL with a response"), std::string::npos) << a.err;
  sql::Db db(c.dir / "crawl.sqlite", {.read_only = true});
  EXPECT_EQ(db.scalar("SELECT count(*) FROM sqlite_master WHERE name='source_rows'").as_int(), 0)
      << "nothing is created before a URL is known";
  // An unknown provider is a wrong command and ends with status 2, unlike a job that started and
  // failed, which ends with 1.
  EXPECT_EQ(f.job({"backlinks", "s.test-3", "--provider", "bing"}).status, 2);
}

}  // namespace
}  // namespace zelto::backlinks
