// The run-folder reader through the real engine host: a small site on
// 127.0.0.1 is crawled by the real crawl job, then its sites, crawl data and
// pages are read back; state rules are checked on copies of that run.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>
#include <zstd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "core/files.h"
#include "core/sqlite.h"
#include "engine_process.h"
#include "fixture_server.h"
#include "folders/runs/runs.h"

namespace zelto::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

Json answer_json(const Answer& a) {
  EXPECT_EQ(a.status, 0) << a.err;
  return Json::parse(a.out);
}

// One sentence on standard error and status 1.
void expect_refused(const Answer& a, const std::string& part) {
  EXPECT_EQ(a.status, 1) << a.out;
  EXPECT_NE(a.err.find(part), std::string::npos) << a.err;
  EXPECT_EQ(a.err.substr(a.err.size() - 2), ".\n") << a.err;
}

void sql(const fs::path& db_file, const std::string& statement) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(db_file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

void write_text(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

class RunReader : public ::testing::Test {
 protected:
  void SetUp() override {
    server.serve_folder(std::string(ZELTO_TEST_DATA) + "/site");
    Answer crawl = engine.run({"crawl", server.url("/"), "--rps", "100", "--max", "0"});
    ASSERT_EQ(crawl.status, 0) << crawl.err;
    std::string last = crawl.out.substr(crawl.out.rfind("RESULT ") + 7);
    run = Json::parse(last)["run"];
    host = Json::parse(engine.run({"sites"}).out)[0]["host"];
  }

  // A copy of the crawled run under another name, started `later` seconds on.
  fs::path copy_run(const std::string& name, double later) {
    fs::path to = engine.runs() / name;
    fs::copy(engine.runs() / run, to, fs::copy_options::recursive);
    sql(to / "crawl.sqlite", "UPDATE settings SET value = value + " + std::to_string(later) +
                                 " WHERE key = 'started_at'");
    // The tests write a copy's URLs and findings by hand: no audit's marks
    // say which of its pages the findings cover, so they cover them all.
    sql(to / "crawl.sqlite", "DELETE FROM settings WHERE key IN ('audit_began', 'audit_ended')");
    return to;
  }

  testkit::FixtureServer server;
  Engine engine;
  std::string run, host;
};

TEST_F(RunReader, SitesListTheCrawlWithItsCounts) {
  Json sites = answer_json(engine.run({"sites"}));
  ASSERT_EQ(sites.size(), 1u);
  const Json& crawl = sites[0]["crawls"][0];
  EXPECT_EQ(crawl["run"], run);
  EXPECT_EQ(crawl["state"], "done");
  EXPECT_EQ(crawl["kind"], "crawl");
  EXPECT_EQ(crawl["urls"], 6) << "home, about, the 404, the redirect, the home page's icon and "
                                 "the /favicon.ico about has the browser ask for";
  EXPECT_EQ(crawl["left"], 0);
  EXPECT_EQ(crawl["html200"], 2);
  EXPECT_EQ(crawl["start"], server.url("/"));
  // The label names the site as a person reads it: its address, port kept.
  std::string address = server.url("/").substr(std::string("http://").size());
  address.pop_back();
  EXPECT_EQ(crawl["label"].get<std::string>().rfind("Crawl of " + address + ", ", 0), 0u)
      << crawl["label"];
  EXPECT_EQ(answer_json(engine.run({"site", server.url("/")})), sites[0])
      << "a site is found by its address as well as by its key";
  expect_refused(engine.run({"site", "elsewhere.example"}), "elsewhere.example");
}

// The texts of the run's ticket files (<base>.md), each whole.
std::set<std::string> ticket_files(const fs::path& run_dir) {
  std::set<std::string> texts;
  for (const auto& entry : fs::directory_iterator(run_dir / "tickets")) {
    if (entry.path().extension() == ".md") texts.insert(read_file(entry.path()));
  }
  return texts;
}

TEST_F(RunReader, CrawlDataCarriesEachTicketsFileText) {
  Json data = answer_json(engine.run({"crawl-data", run}));
  const std::set<std::string> files = ticket_files(engine.runs() / run);
  ASSERT_FALSE(data["tickets"].empty());
  ASSERT_EQ(files.size(), data["tickets"].size());
  for (const Json& t : data["tickets"]) {
    ASSERT_TRUE(t["description"].is_string()) << t.dump();
    const std::string description = t["description"];
    for (const char* heading :
         {"*The rule:* ", "*Evidence (", "*Done when:* ", "*How to check:* "}) {
      EXPECT_NE(description.find(heading), std::string::npos) << heading << "\n" << description;
    }
    const std::string file = "# " + t["summary"].get<std::string>() + "\n\n" + description + "\n";
    EXPECT_TRUE(files.contains(file)) << "the text of its ticket file: " << file;
  }
  // A run whose ticket files are gone keeps its rows, without their texts.
  fs::remove(engine.runs() / run / "tickets" / "tickets.json");
  Json bare = answer_json(engine.run({"crawl-data", run}));
  ASSERT_EQ(bare["tickets"].size(), data["tickets"].size());
  for (const Json& t : bare["tickets"]) {
    EXPECT_TRUE(t["description"].is_null()) << t.dump();
    EXPECT_TRUE(t["summary"].is_null()) << t.dump();
  }
}

TEST_F(RunReader, CrawlDataHoldsPageRowsWithLinkCounts) {
  Json data = answer_json(engine.run({"crawl-data", run}));
  EXPECT_EQ(data["site"], host);
  // The tickets the crawl's ticket step built, each with its summary, the
  // most URLs first; no alert ran on a first crawl.
  sql::Db db(engine.runs() / run / "crawl.sqlite");
  ASSERT_GT(db.scalar("SELECT count(*) FROM tickets").as_int(), 0);
  ASSERT_EQ(data["tickets"].size(), db.scalar("SELECT count(*) FROM tickets").as_int());
  for (const Json& t : data["tickets"]) {
    EXPECT_TRUE(t["summary"].get<std::string>().starts_with("[" + t["check_id"].get<std::string>()))
        << t.dump();
    EXPECT_LE(t["urls"].get<int>(), data["tickets"][0]["urls"].get<int>());
  }
  Json sites = answer_json(engine.run({"sites"}));
  EXPECT_EQ(sites[0]["crawls"][0]["tickets"], data["tickets"].size());
  EXPECT_EQ(sites[0]["crawls"][0]["open"],
            db.scalar("SELECT count(*) FROM tickets WHERE state = 'open'").as_int());
  EXPECT_EQ(data["alerts"], Json::array());
  std::map<std::string, Json> rows;
  for (const Json& row : data["pages"]) rows[row["url"]] = row;
  ASSERT_EQ(rows.size(), 6u);
  const Json& about = rows[server.url("/about/")];
  EXPECT_EQ(about["status"], 200);
  EXPECT_EQ(about["title"], "About");
  EXPECT_EQ(about["depth"], 1);
  EXPECT_EQ(about["inlinks"], 2) << "the menu link and the body link of the home page";
  EXPECT_EQ(about["unique_inlinks"], 1);
  EXPECT_EQ(about["inlinks_body"], 1);
  EXPECT_EQ(about["outlinks"], 1);
  EXPECT_EQ(rows[server.url("/missing/")]["status"], 404);
  EXPECT_EQ(rows[server.url("/old/")]["redirect_to"], server.url("/about/"));
  EXPECT_EQ(rows[server.url("/")]["outlinks"], 3);
  EXPECT_EQ(rows[server.url("/")]["external_outlinks"], 1);
}

// The Overview's page groups: the templates the ticket step found, the
// most pages first, and on each page row the group the step put it in;
// after them each group only URLs that are no pages take (the site's
// "not found" page), with 0 pages and the name the ticket step gave it.
TEST_F(RunReader, CrawlDataHoldsThePageGroups) {
  Json data = answer_json(engine.run({"crawl-data", run}));
  sql::Db db(engine.runs() / run / "crawl.sqlite");
  const auto in_table =
      static_cast<std::size_t>(db.scalar("SELECT count(*) FROM templates").as_int());
  ASSERT_GT(in_table, 0u);
  ASSERT_TRUE(data["templates"].is_array()) << data["templates"];
  const Json named = Json::parse(read_file(engine.runs() / run / "tickets" / "templates.json"));
  std::size_t outside = 0;
  for (const auto& [key, t] : named.items()) outside += t["pages"] == 0;
  ASSERT_GT(outside, 0u) << "the missing page's own body makes a group of its own";
  ASSERT_EQ(data["templates"].size(), in_table + outside) << data["templates"];
  for (std::size_t i = 0; i < data["templates"].size(); ++i) {
    const Json& t = data["templates"][i];
    auto row = db.query_one("SELECT pages, example FROM templates WHERE name = ?",
                            {t["name"].get<std::string>()});
    if (i >= in_table) {
      EXPECT_FALSE(row.has_value()) << t.dump();
      EXPECT_EQ(t["pages"], 0) << t.dump();
      EXPECT_EQ(t["label"], named[t["name"].get<std::string>()]["label"]) << t.dump();
      continue;
    }
    ASSERT_TRUE(row.has_value()) << t.dump();
    EXPECT_EQ(t["pages"], (*row)[0].as_int()) << t.dump();
    EXPECT_EQ(t["example"], (*row)[1].as_text()) << t.dump();
    EXPECT_LE(t["pages"].get<int>(), data["templates"][0]["pages"].get<int>());
  }
  std::map<std::string, std::string> stored;
  db.each("SELECT url, template FROM url_templates", {}, [&](const sql::Row& r) {
    stored[r[0].as_text()] = r[1].as_text();
    return true;
  });
  ASSERT_FALSE(stored.empty());
  std::size_t grouped = 0;
  for (const Json& page : data["pages"]) {
    auto it = stored.find(page["url"].get<std::string>());
    if (it == stored.end()) {
      EXPECT_FALSE(page.contains("group")) << page.dump();
      continue;
    }
    EXPECT_EQ(page.value("group", std::string()), it->second) << page["url"];
    ++grouped;
  }
  EXPECT_EQ(grouped, stored.size());
}

// A check's page says what its flag usually means and what could be done:
// each check of the crawl data carries both from the check library, the
// catalogue's own texts for a known check and empty texts for an unknown one.
TEST_F(RunReader, CrawlDataChecksCarryTheLibrarysMeaningAndFix) {
  sql(engine.runs() / run / "crawl.sqlite",
      "INSERT INTO checks_run (check_id, title, state) VALUES ('ZZ-999', 'Unknown', 'clean')");
  Json data = answer_json(engine.run({"crawl-data", run}));
  std::map<std::string, Json> checks;
  for (const Json& c : data["checks"]) checks[c["check_id"]] = c;
  ASSERT_TRUE(checks.count("IN-001")) << "the indexation group ran on the crawl";
  EXPECT_EQ(checks["IN-001"]["fix"],
            "Keep only link, style and meta elements inside a noscript in the head; move other "
            "content into the body.");
  EXPECT_TRUE(
      checks["IN-001"]["means"].get<std::string>().starts_with("Search engines end the head"))
      << checks["IN-001"].dump();
  EXPECT_EQ(checks["ZZ-999"]["means"], "");
  EXPECT_EQ(checks["ZZ-999"]["fix"], "");
}

TEST_F(RunReader, KeptLinkCountsFollowTheDatabase) {
  std::string first = engine.run({"crawl-data", run}).out;
  fs::path kept = engine.data() / "cache" / "link-counts" / (run + ".tsv");
  ASSERT_TRUE(fs::exists(kept));
  EXPECT_EQ(engine.run({"crawl-data", run}).out, first) << "read back, the same answer";
  // A changed database is counted again.
  sql(engine.runs() / run / "crawl.sqlite", "INSERT INTO links VALUES ('" + server.url("/about/") +
                                                "', '" + server.url("/about/") +
                                                "', 'self', '', 'body')");
  Json data = answer_json(engine.run({"crawl-data", run}));
  for (const Json& row : data["pages"]) {
    if (row["url"] == server.url("/about/")) {
      EXPECT_EQ(row["inlinks"], 3);
    }
  }
  // A damaged cache is counted again too.
  write_text(kept, "zelto-link-counts 1 nonsense\n");
  EXPECT_EQ(answer_json(engine.run({"crawl-data", run})), data);
  // So is one that goes bad after lines it could read: what those lines
  // gave is not added to the counts made anew.
  std::string key = read_file(kept);
  key = key.substr(0, key.find('\n'));
  write_text(kept, key + "\n" + server.url("/about/") + "\t100\t100\t100\t100\t100\t100\n" +
                       "a line without its counts\n");
  EXPECT_EQ(answer_json(engine.run({"crawl-data", run})), data);
}

// The comparison of crawls counts what the window's crawl data holds, read
// from the database, on a crawl whose rows leave values out as an import
// may (no status, content type, title or severity).
TEST_F(RunReader, SitesCompareCountsWhatTheCrawlDataHolds) {
  const std::string odd = "odd-1";
  copy_run(odd, 60);
  const std::string p = "http://odd.test/";
  sql(engine.runs() / odd / "crawl.sqlite",
      "INSERT INTO responses(url, status, content_type, title, description, h1, render_need, ms, "
      "fetched_at) VALUES "
      "('" +
          p +
          "a', 200, 'text/html; charset=utf-8', NULL, '', 'A', 'javascript', 30, 2e9), "
          "('" +
          p +
          "b', 200, 'text/html', 'B', 'b', NULL, NULL, NULL, 2e9 + 1), "
          "('" +
          p +
          "c', NULL, NULL, NULL, NULL, NULL, NULL, NULL, 2e9 + 2), "
          "('" +
          p +
          "d', 200, 'image/png', NULL, NULL, NULL, NULL, 5, 2e9 + 3), "
          "('" +
          p +
          "e', 500, 'text/html', NULL, NULL, NULL, NULL, 900, 2e9 + 4); "
          "INSERT INTO findings VALUES "
          "('ZZ-901', '" +
          p + "a', 'one', 'fail'), ('ZZ-901', '" + p +
          "a', 'two', 'fail'), "
          "('ZZ-902', '" +
          p + "d', 'an image', 'fail'), ('ZZ-903', '" + p +
          "b', 'none', NULL); "
          "INSERT INTO checks_run(check_id, state) VALUES ('ZZ-901', 'flagged'), ('ZZ-904', "
          "'na');");
  Answer compared = engine.run({"sitescompare", "get", odd});
  ASSERT_EQ(compared.status, 0) << compared.err;
  const Json e = Json::parse(compared.out)["sites"][0];
  ASSERT_FALSE(e.contains("missing")) << e.dump();
  const Json data = answer_json(engine.run({"crawl-data", odd}));

  auto text = [](const Json& row, const char* key) {
    return row.contains(key) && row[key].is_string() ? row[key].get<std::string>() : "";
  };
  long long html = 0, no_title = 0, no_desc = 0, no_h1 = 0, js = 0, codes[6] = {};
  std::vector<double> ms;
  std::set<std::string> html_urls;
  for (const Json& row : data["pages"]) {
    const long long status = row["status"].is_number() ? row["status"].get<long long>() : 0;
    if (status >= 100 && status < 600) ++codes[status / 100];
    if (status != 200 || text(row, "content_type").find("text/html") == std::string::npos) continue;
    ++html;
    html_urls.insert(text(row, "url"));
    no_title += text(row, "title").empty();
    no_desc += text(row, "description").empty();
    no_h1 += text(row, "h1").empty();
    js += text(row, "render_need") == "javascript";
    if (row["ms"].is_number()) ms.push_back(row["ms"].get<double>());
  }
  std::sort(ms.begin(), ms.end());
  std::map<std::string, bool> fails;
  std::set<std::string> failing;
  for (const Json& f : data["findings"]) {
    const bool fail = text(f, "severity") == "fail";
    fails[text(f, "check_id")] |= fail;
    if (fail && html_urls.count(text(f, "url"))) failing.insert(text(f, "url"));
  }
  long long fix = 0;
  for (const auto& [id, fail] : fails) {
    const std::string said = text(data["counted"], id.c_str());
    const bool must_fix = said == "must_fix" || (said.empty() && fail);
    fix += must_fix;
    EXPECT_EQ(e["flagged"][id], must_fix ? "fix" : "review") << id;
  }
  Json ran = Json::array();
  for (const Json& c : data["checks"]) {
    const std::string state = text(c, "state");
    if (state != "cant" && state != "na" && state != "skipped") ran.push_back(c["check_id"]);
  }

  EXPECT_EQ(e["urls"], data["pages"].size());
  EXPECT_EQ(e["html"], html);
  EXPECT_EQ(e["no_title"], no_title);
  EXPECT_EQ(e["no_desc"], no_desc);
  EXPECT_EQ(e["no_h1"], no_h1);
  EXPECT_EQ(e["js_pages"], js);
  for (int c = 2; c <= 5; ++c) EXPECT_EQ(e["c" + std::to_string(c)], codes[c]) << c;
  EXPECT_EQ(e["ms_median"], ms.empty() ? Json(nullptr) : Json(ms[ms.size() / 2]));
  EXPECT_EQ(e["flagged"].size(), fails.size());
  EXPECT_EQ(e["fix"], fix);
  EXPECT_EQ(e["review"], static_cast<long long>(fails.size()) - fix);
  EXPECT_EQ(e["pages_fail"], failing.size());
  EXPECT_EQ(e["ran"], ran);
  // The planted rows are among what was counted.
  EXPECT_EQ(e["flagged"]["ZZ-901"], "fix");
  EXPECT_EQ(e["flagged"]["ZZ-903"], "review");
  EXPECT_TRUE(failing.count(p + "a") && !failing.count(p + "d"));
  EXPECT_NE(std::find(ran.begin(), ran.end(), "ZZ-901"), ran.end());
  EXPECT_EQ(std::find(ran.begin(), ran.end(), "ZZ-904"), ran.end());
}

// The answer goes out a piece at a time: a crawl whose page rows and
// findings each pass several pieces answers the very text the whole answer
// is, and a refused one writes nothing.
TEST_F(RunReader, CrawlDataInPiecesIsTheWholeAnswer) {
  const std::string big = "large-1";
  copy_run(big, 60);
  sql(engine.runs() / big / "crawl.sqlite",
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12000) "
      "INSERT INTO responses(url, status, content_type, size, title, fetched_at) "
      "SELECT 'http://pieces.test/page/' || i, 200, 'text/html', 1000, "
      "'A title long enough to fill the rows of the answer, page ' || i, 1e9 + i FROM n; "
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
      "INSERT INTO findings SELECT 'ON-031', 'http://pieces.test/page/' || i, "
      "'Evidence of a finding, \"quoted\" and long enough to count, number ' || i, NULL "
      "FROM n;");
  Answer streamed = engine.run({"crawl-data", big});
  ASSERT_EQ(streamed.status, 0) << streamed.err;
  ASSERT_GT(streamed.out.size(), std::size_t(4) << 20) << "the answer passes several pieces";
  EXPECT_TRUE(streamed.out == runs::crawl_data(engine.runs(), big) + "\n")
      << "the pieces make the whole answer";
  Json data = Json::parse(streamed.out);
  EXPECT_EQ(data["pages"].size(), 12006u);
  EXPECT_GE(data["findings"].size(), 30000u);
  Answer refused = engine.run({"crawl-data", "no-such-run"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(refused.out.empty()) << "a refused answer writes nothing";
}

// The window's memory check counts the rows the crawl's sources stored
// beside its URLs and flags: a crawl of few pages with a million rows of
// each of four sources took the window 5,712 MiB where it was estimated at
// 317 MB. With 250 MB free, the small crawl opens; with 400,000 rows of the
// kinds the window reads (about 200 MB more, held while the engine host
// looks the pages up) it is refused, on its one line, with the sentence
// that counts them.
TEST_F(RunReader, CrawlLinesCountTheSourceRowsAgainstTheRoom) {
  const std::string rows = "rows-1";
  copy_run(rows, 60);
  sql(engine.runs() / rows / "crawl.sqlite",
      "CREATE TABLE IF NOT EXISTS source_rows(source TEXT, kind TEXT, key TEXT, data TEXT, "
      "fetched_at REAL); "
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400000) "
      "INSERT INTO source_rows SELECT CASE i % 4 WHEN 0 THEN 'gsc' WHEN 1 THEN 'ga4' "
      "WHEN 2 THEN 'bing' ELSE 'clarity' END, CASE i % 4 WHEN 0 THEN 'page' "
      "WHEN 1 THEN 'landing_organic' WHEN 2 THEN 'ai_page' ELSE 'page' END, "
      "'http://rows.test/' || i, '{}', 1e9 FROM n;");
  engine.env()["ZELTO_WINDOW_ROOM_MB"] = "250";
  struct Case {
    std::string run;
    bool opens;
  };
  for (const Case& c : {Case{run, true}, Case{rows, false}}) {
    SCOPED_TRACE(c.run);
    Answer read = engine.run({"crawl-lines", c.run});
    EXPECT_EQ(read.status, 0) << read.err;
    if (c.opens) {
      EXPECT_NE(read.out.find("{\"end\": true}"), std::string::npos);
      continue;
    }
    const auto first = read.out.find('\n');
    ASSERT_EQ(read.out.find_first_not_of('\n', first), std::string::npos)
        << "a refused crawl writes one line";
    const std::string said = Json::parse(read.out.substr(0, first)).value("refused", "");
    EXPECT_NE(said.find("this crawl holds 6 URLs, 400,000 rows of connected data and "),
              std::string::npos)
        << said;
    EXPECT_NE(said.find(" flags, which would take the window about "), std::string::npos) << said;
    EXPECT_NE(said.find("and this computer has 250 MB free; close other programs and Try "
                        "Again"),
              std::string::npos)
        << said;
  }
}

TEST_F(RunReader, PageRowsAreThoseOfThePlainQuery) {
  Json data = answer_json(engine.run({"crawl-data", run}));
  const std::vector<std::string> keys = {"url",
                                         "status",
                                         "content_type",
                                         "size",
                                         "ms",
                                         "depth",
                                         "kind",
                                         "inlinks",
                                         "unique_inlinks",
                                         "inlinks_body",
                                         "inlinks_nav",
                                         "outlinks",
                                         "external_outlinks",
                                         "title",
                                         "description",
                                         "h1",
                                         "canonical",
                                         "robots",
                                         "redirect_to",
                                         "render_need"};
  sql::Db db(engine.runs() / run / "crawl.sqlite");
  std::vector<sql::Row> rows = db.query(runs::crawl_data_queries()[0]);
  ASSERT_EQ(rows.size(), data["pages"].size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Json& page = data["pages"][i];
    for (std::size_t k = 0; k < keys.size(); ++k) {
      const sql::Value& v = rows[i][k];
      Json expected = v.is_null()   ? Json(nullptr)
                      : v.is_int()  ? Json(v.as_int())
                      : v.is_real() ? Json(v.as_real())
                                    : Json(v.as_text());
      EXPECT_EQ(page[keys[k]], expected) << page["url"] << " " << keys[k];
    }
  }
}

TEST_F(RunReader, PageHoldsHeadersLinksAndTheHtmlAsServed) {
  Json page = answer_json(engine.run({"page", run, server.url("/")}));
  std::ifstream served(std::string(ZELTO_TEST_DATA) + "/site/index.html", std::ios::binary);
  std::string html((std::istreambuf_iterator<char>(served)), {});
  EXPECT_EQ(page["source"], html);
  EXPECT_EQ(page["outlinks_total"], 5);
  ASSERT_EQ(page["outlinks"].size(), 5u);
  EXPECT_EQ(page["outlinks"][0]["pos"], "menu");
  EXPECT_EQ(page["outlinks"][0]["url"], server.url("/about/"));
  EXPECT_EQ(page["inlinks_total"], 1) << "the about page links home";
  bool typed = false;
  for (const Json& h : page["headers"]) typed |= h[0] == "Content-Type";
  EXPECT_TRUE(typed) << page["headers"];
}

// The render step's rows: the rendered page's HTML as one zstd frame, a
// page that timed out without a body.
TEST_F(RunReader, CrawlDataAndPageTellWhatChromeRendered) {
  Json raw = answer_json(engine.run({"crawl-data", run}));
  EXPECT_EQ(raw["rendering"], (Json{{"on", false}, {"pages", 0}, {"tried", 0}}));
  EXPECT_EQ(answer_json(engine.run({"page", run, server.url("/")}))["rendered"], nullptr);

  const std::string html = "<html><body><h1>Rendered</h1></body></html>";
  std::string frame(ZSTD_compressBound(html.size()), '\0');
  frame.resize(ZSTD_compress(frame.data(), frame.size(), html.data(), html.size(), 3));
  std::string hex;
  for (unsigned char c : frame)
    hex += "0123456789ABCDEF"[c >> 4], hex += "0123456789ABCDEF"[c & 15];
  sql(engine.runs() / run / "crawl.sqlite",
      "INSERT INTO rendered(url, state, body) VALUES('" + server.url("/") + "', 'rendered', X'" +
          hex + "'); INSERT INTO rendered(url, state, wait_mode) VALUES('" + server.url("/about/") +
          "', 'render_timeout', 'load: TimeoutError: no "
          "response or request for 20 s before the load "
          "event')");
  Json data = answer_json(engine.run({"crawl-data", run}));
  // The page Chrome gave up on is counted apart, with why.
  EXPECT_EQ(data["rendering"],
            (Json{{"on", true},
                  {"pages", 1},
                  {"tried", 2},
                  {"gave_up", 1},
                  {"why", "no response or request for 20 s before the load event"}}));
  EXPECT_EQ(answer_json(engine.run({"page", run, server.url("/")}))["rendered"], html);
  EXPECT_EQ(answer_json(engine.run({"page", run, server.url("/about/")}))["rendered"], nullptr)
      << "a page that timed out has no rendered HTML";
}

TEST_F(RunReader, BadNamesAndUnknownRowsAreRefusedWithASentence) {
  expect_refused(engine.run({"page", run, server.url("/nowhere")}), "holds no response");
  expect_refused(engine.run({"crawl-data", "../" + run}), "not a single folder name");
  expect_refused(engine.run({"crawl-data", "no-such-run"}), "is not stored");
  Answer missing = engine.run({"page", run});
  EXPECT_EQ(missing.status, 2) << missing.err;
}

TEST_F(RunReader, StatesFollowTheJobRecordAndTheCrawlsEnd) {
  struct Case {
    std::string name, change, state;
  };
  const std::vector<Case> cases = {
      {"stopped", "UPDATE settings SET value = 'by the user' WHERE key = 'stopped'", "stopped"},
      {"blocked",
       "INSERT INTO settings VALUES ('access', '{\"status\": 403}'); UPDATE responses SET "
       "status = 403",
       "blocked"},
      // The start address answered 403, but its sitemap led to pages that
      // answered: the site did not refuse the crawl.
      {"start-refused",
       "INSERT INTO settings VALUES ('access', '{\"status\": 403}'); UPDATE responses SET "
       "status = 403 WHERE url = (SELECT min(url) FROM responses)",
       "done"},
      {"cut-off", "DELETE FROM settings WHERE key = 'finished_at'", "interrupted"},
      {"limit", "UPDATE urls SET state = 'queued' WHERE url LIKE '%missing%'", "limit"},
      {"empty", "UPDATE urls SET state = 'queued'", "empty"},
      // robots.txt shut the crawler out: nothing fetched, and no status code.
      {"robots",
       "INSERT INTO settings VALUES ('access', '{\"code\": \"robots\", \"status\": null}'); "
       "UPDATE urls SET state = 'skipped'; DELETE FROM responses",
       "blocked"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    sql(copy_run(cases[i].name, i + 1.0) / "crawl.sqlite", cases[i].change);
  }
  fs::path dead = copy_run("dead-job", 10);
  write_text(dead / "job.json", R"({"pid": 2147483000, "started": 1.0, "host": ")" + host + "\"}");

  std::map<std::string, Json> by_run;
  Json crawls = answer_json(engine.run({"sites"}))[0]["crawls"];
  for (const Json& c : crawls) by_run[c["run"]] = c;
  for (const Case& c : cases) EXPECT_EQ(by_run[c.name]["state"], c.state) << c.name;
  EXPECT_EQ(by_run["dead-job"]["state"], "interrupted");
  EXPECT_EQ(by_run["blocked"]["blocked_status"], 403);
  // A blocked crawl carries the diagnosis its screen shows; others carry none.
  EXPECT_EQ(by_run["robots"]["access"]["code"], "robots");
  EXPECT_EQ(by_run["blocked"]["access"]["status"], 403);
  EXPECT_FALSE(by_run["stopped"].contains("access"));
  EXPECT_EQ(crawls[0]["run"], "dead-job") << "newest first";
  EXPECT_EQ(crawls.back()["run"], run);

  Json stopped = answer_json(engine.run({"leftovers", "stop"}));
  // A record that names no version was written before the version was kept:
  // an earlier version ran that job.
  EXPECT_EQ(stopped["stopped"], Json::parse(R"([{"run": "dead-job", "host": ")" + host +
                                            R"(", "earlier_version": true}])"));
  EXPECT_FALSE(fs::exists(dead / "job.json"));
  EXPECT_EQ(answer_json(engine.run({"leftovers", "stop"}))["stopped"], Json::array());
}

// Each crawl names the crawl it is compared with, as the crawl job picks it:
// the newest earlier crawl of the site that ran to its end, of the whole
// site or of its own kind, never one whose rendering Chrome gave up on.
TEST_F(RunReader, SitesNameTheCrawlEachIsComparedWith) {
  const std::string gave_up = "INSERT INTO rendered(url, state, wait_mode) VALUES('" +
                              server.url("/about/") +
                              "', 'render_timeout', 'load: TimeoutError: no response or "
                              "request for 20 s before the load event')";
  const std::string sample = "INSERT OR REPLACE INTO settings VALUES ('mode', 'sample')";
  struct Case {
    const char* name;
    std::string change;    // "" for the crawl as made
    const char* compared;  // the run it is compared with, "" for none
  };
  const Case cases[] = {
      // A crawl of another kind is compared with a crawl of the whole site.
      {"sample-first", sample, "first"},
      {"stopped", "UPDATE settings SET value = 'by the user' WHERE key = 'stopped'", "first"},
      {"gave-up", gave_up, "first"},
      {"sample-gave-up", sample + "; " + gave_up, "sample-first"},
      {"sample-after", sample, "sample-first"},
      {"after-those", "", "first"},
      {"after-all", "", "after-those"},
  };
  fs::rename(engine.runs() / run, engine.runs() / "first");
  run = "first";
  double later = 1;
  for (const Case& c : cases) {
    fs::path to = copy_run(c.name, later++);
    if (!c.change.empty()) sql(to / "crawl.sqlite", c.change);
  }
  std::map<std::string, Json> by_run;
  for (const Json& site : answer_json(engine.run({"sites"})))
    for (const Json& e : site["crawls"]) by_run[e["run"]] = e;
  ASSERT_TRUE(by_run["first"].contains("compared_with")) << by_run["first"].dump();
  EXPECT_EQ(by_run["first"]["compared_with"], nullptr) << "the site's first crawl";
  for (const Case& c : cases) {
    const Json& e = by_run[c.name];
    ASSERT_TRUE(e.is_object()) << c.name;
    EXPECT_EQ(e["compared_with"], *c.compared ? Json(c.compared) : Json(nullptr))
        << c.name << " (" << e.value("kind", "") << ", " << e.value("state", "") << ")";
  }
}

// A stopped crawl carries what each of its steps did, read from its URLs'
// kind, state and how each was found: the list of its stages draws the
// sitemaps and resources from it. A crawl that was not stopped carries none.
TEST_F(RunReader, AStoppedCrawlSaysWhatEachStepDid) {
  fs::path to = copy_run("stopped-steps", 1);
  sql(to / "crawl.sqlite",
      "UPDATE settings SET value = 'by the user' WHERE key = 'stopped'; "
      "DELETE FROM urls; DELETE FROM sitemaps; "
      "INSERT INTO urls(url, kind, depth, discovered_from, state) VALUES "
      "('h1', 'html', 0, NULL, 'fetched'), ('h2', 'html', 1, 'h1', 'failed'), "
      "('h3', 'html', 1, 'h1', 'queued'), ('h4', 'html', 1, 'h1', 'held'), "
      "('s1', 'html', 1, 'sitemap', 'fetched'), ('s2', 'html', 1, 'sitemap', 'queued'), "
      "('s3', 'html', 1, 'sitemap', 'skipped'), "
      "('r1', 'resource', 1, 'h1', 'fetched'), ('r2', 'resource', 1, 'h1', 'queued'), "
      "('r3', 'resource', 1, 'h1', 'fetching'); "
      "INSERT INTO sitemaps(url, status, n_urls) VALUES ('sm1', 200, 3); "
      "INSERT INTO settings VALUES ('sitemaps_not_read', 'the crawl was stopped')");
  std::map<std::string, Json> by_run;
  Json sites = answer_json(engine.run({"sites"}));
  for (const Json& site : sites)
    for (const Json& c : site["crawls"]) by_run[c["run"]] = c;
  ASSERT_TRUE(by_run.count("stopped-steps")) << sites.dump();
  const Json want = Json::parse(R"({"pql": 2, "pqs": 1, "pd": 3, "pds": 1, "rq": 2, "rd": 1,
      "files": 1, "sm": true, "early": false, "not_read": true})");
  EXPECT_EQ(by_run["stopped-steps"]["steps"], want) << by_run["stopped-steps"].dump();
  EXPECT_FALSE(by_run[run].contains("steps")) << "a crawl that ran to its end";
}

// The sources a crawl read are those its settings say it read, connected or
// imported, or tried to; a source it left unread (not connected, or cut off
// by a stop) is none, so the window never takes it for one the crawl had;
// only a read that failed is a failed source.
TEST_F(RunReader, TheSourcesReadAreThoseTheCrawlReadOrTried) {
  struct Case {
    const char* name;
    const char* settings;  // rows for the settings table, or "" for the crawl as made
    Json read;             // the entry's sources_read, null for none
  };
  const Case cases[] = {
      {"as-crawled", "", nullptr},
      {"imported",
       "('source_gsc', 'imported from pages.csv: 97 pages with clicks and impressions'), "
       "('source_gsc_failed', 'inspection'), ('source_ga4', 'imported from ga.csv: 3 pages'), "
       "('source_ga4_failed', 'scroll'), "
       "('source_clarity', 'imported from clarity.csv: 4 pages with visits')",
       Json::array({"gsc", "ga4", "clarity"})},
      {"failed", "('source_bing', 'the read failed: Bing answered 401')", Json::array({"bing"})},
      {"unread",
       "('source_gsc', 'not connected: Google Search Console was not read: no account'), "
       "('source_ga4', 'Google Analytics 4 was not read: the crawl was stopped during its Data "
       "Sources; Resume reads it'), "
       "('source_clarity', 'not connected: no Microsoft Clarity project is connected for x')",
       nullptr},
  };
  double later = 1;
  for (const Case& c : cases) {
    fs::path to = copy_run(std::string("sources-") + c.name, later++);
    if (*c.settings)
      sql(to / "crawl.sqlite", std::string("INSERT OR REPLACE INTO settings VALUES ") + c.settings);
  }
  std::map<std::string, Json> by_run;
  for (const Json& site : answer_json(engine.run({"sites"})))
    for (const Json& e : site["crawls"]) by_run[e["run"]] = e;
  for (const Case& c : cases) {
    const Json& e = by_run[std::string("sources-") + c.name];
    ASSERT_TRUE(e.is_object()) << c.name;
    EXPECT_EQ(e.contains("sources_read") ? e["sources_read"] : Json(nullptr), c.read)
        << c.name << ": " << e.dump();
    // The parts an export cannot hold are no failed read.
    const bool failed = std::string(c.name) == "failed";
    EXPECT_EQ(e.contains("sources_failed") && !e["sources_failed"].empty(), failed)
        << c.name << ": " << e.dump();
  }
}

// The statements that store `settings` in a copied crawl and leave every
// check of it run but those `reasons` name, each not checkable for its
// reason.
std::string settings_and_reasons(const std::vector<std::pair<std::string, std::string>>& settings,
                                 const std::vector<std::pair<std::string, std::string>>& reasons) {
  auto quoted = [](const std::string& t) {
    std::string q = "'";
    for (char ch : t) q += ch == '\'' ? std::string("''") : std::string(1, ch);
    return q + "'";
  };
  std::string statements;
  for (const auto& [key, value] : settings)
    statements +=
        "INSERT OR REPLACE INTO settings VALUES (" + quoted(key) + ", " + quoted(value) + ");";
  statements += "UPDATE checks_run SET state = 'clean', needs = '';";
  for (const auto& [id, why] : reasons)
    statements += "UPDATE checks_run SET state = 'cant', pages_judged = 0, needs = " + quoted(why) +
                  " WHERE check_id = " + quoted(id) + ";";
  return statements;
}

// One failure has one list of checks: those whose own reason says they
// waited for it, by its sentence or by naming what failed. A check of the
// same source not checkable for another reason (an export not added, no
// prompts given, another source not connected) is none of it, however the
// check library files the check.
TEST_F(RunReader, AFailedSourceLeavesTheChecksWhoseReasonsSayItsFailure) {
  const std::string gsc =
      "the read failed: Google Search Console answered 401 (authError) for sc-domain:x; check "
      "the account and the property in Settings, Connections, then run the checks again";
  const std::string bing = "the read failed: Bing Webmaster Tools answered 500 for x";
  const std::string dfs = "the read failed: DataForSEO broke its answer off";
  const std::string no_ga4 = "not connected: this crawl holds no ga4 data";
  const std::string no_export = "Bing Webmaster Tools AI Performance (its CSV export, not added)";
  const std::string no_prompts = "AI answers (no prompts given: the questions your customers ask)";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> settings;
    std::vector<std::pair<std::string, std::string>> reasons;  // check id -> its reason
    std::map<std::string, std::vector<std::string>> left;      // source -> its checks
  };
  const Case cases[] = {
      {"gsc",
       {{"source_gsc", gsc}, {"source_ga4", no_ga4}},
       {{"OR-001", gsc}, {"TE-014", gsc}, {"TE-031", gsc}, {"TE-027", no_ga4}, {"OR-002", no_ga4}},
       {{"gsc", {"OR-001", "TE-014", "TE-031"}}}},
      {"bing",
       {{"source_bing", bing}, {"source_ga4", no_ga4}},
       {{"CO-002", bing}, {"TE-017", no_export}, {"TE-027", no_ga4}, {"TE-028", no_ga4}},
       {{"bing", {"CO-002"}}}},
      {"dataforseo",
       {{"source_dataforseo", dfs}},
       {{"TE-005", dfs}, {"TE-009", no_prompts}, {"CO-004", no_prompts}},
       {{"dataforseo", {"TE-005"}}}},
  };
  double later = 1;
  for (const Case& c : cases) {
    const fs::path to = copy_run(std::string("left-") + c.name, later++);
    // Every check of the crawl ran but those the case names.
    sql(to / "crawl.sqlite", settings_and_reasons(c.settings, c.reasons));
  }
  std::map<std::string, Json> by_run;
  for (const Json& site : answer_json(engine.run({"sites"})))
    for (const Json& e : site["crawls"]) by_run[e["run"]] = e;
  for (const Case& c : cases) {
    const Json& e = by_run[std::string("left-") + c.name];
    ASSERT_TRUE(e.is_object()) << c.name;
    std::map<std::string, std::vector<std::string>> left;
    for (const Json& s : e.value("sources_failed", Json::array()))
      left[s["source"]] = s["checks"].get<std::vector<std::string>>();
    EXPECT_EQ(left, c.left) << c.name << ": " << e.value("sources_failed", Json()).dump(1);
  }
}

// A source read in part names the parts whose kept outcome says they
// failed, with their reasons, and the checks whose reasons hold one; a
// part a step lists by name alone is named too, and a crawl read before
// parts kept their outcomes is read from its list; each failed part is
// given by its own word too.
TEST_F(RunReader, TheFailedPartsAreThoseTheReadKeptAsFailed) {
  const std::string line = "sc-domain:x, 2026-01-01 to 2026-03-31: 3 pages with impressions";
  const std::string refused = "it answered 401 (authError) for 3 of 3 pages";
  const std::string parts_failed =
      R"({"page-device": {"name": "clicks by device", "outcome": "read"}, )"
      R"("inspection": {"name": "URL Inspection", "outcome": "failed", "reason": ")" +
      refused + R"("}})";
  const std::string bing_parts =
      R"j({"page": {"name": "page statistics", "outcome": "failed", "reason": "it answered 400 )j"
      R"j((no)"}, "query": {"name": "query statistics", "outcome": "read"}})j";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> settings;
    std::vector<std::pair<std::string, std::string>> reasons;  // check id -> its reason
    const char* source;                                        // the failed source, or ""
    Json parts;                                                // its "parts", null for none
    Json words;        // its "part_words", the parts' own words, null for none
    const char* said;  // within its sentence
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {"inspection",
       {{"source_gsc", line},
        {"source_gsc_parts", parts_failed},
        {"source_gsc_failed", "inspection"}},
       {{"OR-007", "Search Console URL Inspection of 0 pages; URL Inspection failed: " + refused}},
       "gsc",
       Json::array({"URL Inspection"}),
       Json::array({"inspection"}),
       "; the parts that failed: URL Inspection (it answered 401 (authError) for 3 of 3 pages)",
       {"OR-007"}},
      {"listed-too",
       {{"source_gsc", line},
        {"source_gsc_parts", parts_failed},
        {"source_gsc_failed", "inspection,probes"}},
       {},
       "gsc",
       Json::array({"URL Inspection", "probes"}),
       Json::array({"inspection", "probes"}),
       "3 of 3 pages), probes",
       {}},
      {"before-parts",
       {{"source_gsc", line}, {"source_gsc_failed", "page-device"}},
       {},
       "gsc",
       nullptr,
       Json::array({"page-device"}),
       "; the parts that failed: page-device",
       {}},
      {"all-read",
       {{"source_gsc", line},
        {"source_gsc_parts", R"({"inspection": {"name": "URL Inspection", "outcome": "read"}})"},
        {"source_gsc_failed", ""}},
       {},
       "",
       nullptr,
       nullptr,
       "",
       {}},
      {"bing-half",
       {{"source_bing",
         "http://x/: 0 pages with Bing traffic; the last read failed (page "
         "statistics: answered 400), and the crawl holds none of what failed"},
        {"source_bing_parts", bing_parts}},
       {{"TE-014",
         "Search Console URL Inspection of 3 pages; Bing not judged: Bing Webmaster Tools page "
         "statistics (the read failed: it answered 400 (no))"}},
       "bing",
       Json::array({"page statistics"}),
       Json::array({"page"}),
       "page statistics (it answered 400 (no))",
       {"TE-014"}},
  };
  double later = 1;
  for (const Case& c : cases) {
    const fs::path to = copy_run(std::string("parts-") + c.name, later++);
    sql(to / "crawl.sqlite", settings_and_reasons(c.settings, c.reasons));
  }
  std::map<std::string, Json> by_run;
  for (const Json& site : answer_json(engine.run({"sites"})))
    for (const Json& e : site["crawls"]) by_run[e["run"]] = e;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json& e = by_run[std::string("parts-") + c.name];
    ASSERT_TRUE(e.is_object());
    Json mine;
    for (const Json& s : e.value("sources_failed", Json::array()))
      if (s["source"] == c.source) mine = s;
    if (!*c.source) {
      EXPECT_FALSE(e.contains("sources_failed")) << e.dump(1);
      continue;
    }
    ASSERT_TRUE(mine.is_object()) << e.dump(1);
    EXPECT_EQ(mine.value("parts", Json()), c.parts) << mine.dump();
    EXPECT_EQ(mine.value("part_words", Json()), c.words) << mine.dump();
    EXPECT_NE(mine.value("said", std::string()).find(c.said), std::string::npos) << mine.dump();
    EXPECT_EQ(mine["checks"].get<std::vector<std::string>>(), c.left) << mine.dump();
  }
}

// A crawl's kind is its mode where the mode is a kind of its own, so the
// lists of crawls can name a watch or a sections crawl for what it is.
TEST_F(RunReader, KindsFollowTheCrawlsMode) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"full", "crawl"}, {"", "crawl"},      {"sample", "sample"}, {"sections", "sections"},
      {"list", "list"},  {"watch", "watch"}, {"import", "import"}, {"weekly", "crawl"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    sql(copy_run("mode-" + std::to_string(i), i + 1.0) / "crawl.sqlite",
        "INSERT OR REPLACE INTO settings VALUES ('mode', '" + cases[i].first + "')");
  }
  std::map<std::string, Json> by_run;
  const Json sites = answer_json(engine.run({"sites"}));
  for (const Json& c : sites[0]["crawls"]) by_run[c["run"]] = c;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(by_run["mode-" + std::to_string(i)]["kind"], cases[i].second)
        << "mode " << cases[i].first;
  }
}

// An import's entry carries what the Overview's import bar says of it: the
// tool, the export's date and what the import kept of the export's rows; a
// crawl's entry carries none of them, and a record that does not read is
// none.
TEST_F(RunReader, AnImportNamesItsToolItsDateAndWhatItKept) {
  const char* quality =
      R"({"rows": 7, "kept": 3, "duplicates": 2, "other_sites": 2, "no_status": 0, )"
      R"("not_in_file": ["user agent"], "other_hosts": {"cdn.example": 2}})";
  struct Case {
    std::string name, mode, quality;
    bool listed;
    Json want;
  };
  const std::vector<Case> cases = {
      {"import-kept", "import", quality, true, Json::parse(quality)},
      {"import-unread", "import", "{not json", true, nullptr},
      {"crawl-kept", "full", quality, false, nullptr},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    sql(copy_run(cases[i].name, i + 1.0) / "crawl.sqlite",
        "INSERT OR REPLACE INTO settings VALUES ('mode', '" + cases[i].mode +
            "');"
            "INSERT OR REPLACE INTO settings VALUES ('source', 'Semrush Site Audit');"
            "INSERT OR REPLACE INTO settings VALUES ('export_date', '2026-12-01 (file date)');"
            "INSERT OR REPLACE INTO settings VALUES ('import_quality', '" +
            cases[i].quality + "')");
  }
  std::map<std::string, Json> by_run;
  for (const Json& site : answer_json(engine.run({"sites"})))
    for (const Json& c : site["crawls"]) by_run[c["run"]] = c;
  for (const Case& c : cases) {
    ASSERT_TRUE(by_run.count(c.name)) << c.name << " is listed";
    const Json& e = by_run[c.name];
    EXPECT_EQ(e.contains("source"), c.listed) << c.name;
    if (!c.listed) continue;
    EXPECT_EQ(e["source"], "Semrush Site Audit") << c.name;
    EXPECT_EQ(e["export_date"], "2026-12-01 (file date)") << c.name;
    EXPECT_EQ(e["quality"], c.want) << c.name;
  }
}

// A job killed outright leaves its record; the next start stops it and
// says whether this version ran it (the app or the command ended) or
// another one did (an update cut it off).
TEST_F(RunReader, ALeftoverSaysWhetherThisVersionRanIt) {
  auto job = engine.start({"testjob", "--run", "live", "--host", host, "--seconds", "30"});
  ASSERT_TRUE(job->wait_prefix("@RUN "));
  const fs::path record = engine.runs() / "live" / "job.json";
  const Json written = Json::parse(read_file(record));
  ASSERT_TRUE(written["version"].is_string()) << written.dump();
  job->signal(SIGKILL);
  job->finish();
  ASSERT_TRUE(fs::exists(record)) << "a killed job cannot remove its record";
  Json ours = answer_json(engine.run({"leftovers", "stop"}))["stopped"];
  ASSERT_EQ(ours.size(), 1u);
  EXPECT_EQ(ours[0]["earlier_version"], false) << "the version now running ran it";

  Json other = written;
  other["version"] = "0.0.1";
  write_text(record, other.dump());
  Json theirs = answer_json(engine.run({"leftovers", "stop"}))["stopped"];
  ASSERT_EQ(theirs.size(), 1u);
  EXPECT_EQ(theirs[0]["earlier_version"], true);
}

TEST_F(RunReader, ARunningJobReadsRunningAndIsNoLeftover) {
  auto job = engine.start({"testjob", "--run", "live", "--host", host, "--seconds", "30"});
  ASSERT_TRUE(job->wait_prefix("@RUN "));
  fs::copy_file(engine.runs() / run / "crawl.sqlite", engine.runs() / "live" / "crawl.sqlite");
  std::map<std::string, Json> by_run;
  Json sites = answer_json(engine.run({"sites"}));
  for (const Json& c : sites[0]["crawls"]) by_run[c["run"]] = c;
  EXPECT_EQ(by_run["live"]["state"], "running");
  EXPECT_EQ(answer_json(engine.run({"leftovers", "stop"}))["stopped"], Json::array());
  EXPECT_TRUE(fs::exists(engine.runs() / "live" / "job.json"));
  job->stop();
}

TEST_F(RunReader, RecheckRunsTheChecksAgainOnAStoredCrawl) {
  Answer again = engine.run({"recheck", run});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out.substr(0, again.out.find('\n')), "@RUN " + run);
  EXPECT_NE(again.out.find("STEP 1/2 Checks\n"), std::string::npos);
  Json result = Json::parse(again.out.substr(again.out.rfind("RESULT ") + 7));
  EXPECT_EQ(result["ok"], true);
  EXPECT_EQ(result["checks"], "done");
  EXPECT_FALSE(fs::exists(engine.runs() / run / "job.json"));
  EXPECT_EQ(answer_json(engine.run({"sites"}))[0]["crawls"][0]["state"], "done");

  auto job = engine.start({"testjob", "--run", "live", "--host", host, "--seconds", "30"});
  ASSERT_TRUE(job->wait_prefix("@RUN "));
  fs::copy_file(engine.runs() / run / "crawl.sqlite", engine.runs() / "live" / "crawl.sqlite");
  Answer busy = engine.run({"recheck", "live"});
  EXPECT_EQ(busy.status, 1);
  EXPECT_NE(busy.err.find("stop it first"), std::string::npos) << busy.err;
  job->stop();
  Answer missing = engine.run({"recheck", "no-such-run"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("no crawl \"no-such-run\""), std::string::npos) << missing.err;
}

TEST_F(RunReader, IconIsTheLinkedRasterImageAsADataAddress) {
  Json icon = answer_json(engine.run({"icon", host}));
  std::ifstream served(std::string(ZELTO_TEST_DATA) + "/site/favicon.png", std::ios::binary);
  std::string png((std::istreambuf_iterator<char>(served)), {});
  ASSERT_TRUE(icon["icon"].get<std::string>().starts_with("data:image/png;base64,")) << icon;
  EXPECT_EQ(icon["icon"].get<std::string>().size(), 22 + (png.size() + 2) / 3 * 4);
  EXPECT_EQ(answer_json(engine.run({"icon", "no-crawl.example"}))["icon"], "");
}

TEST(Icon, SvgAndWrongTypesAreNeverAnswered) {
  testkit::FixtureServer server;
  server.answer("/", testkit::Answer::html(
                         "<html><head><link rel='icon' href='/i.svg'><link rel=\"shortcut icon\" "
                         "href=/fake.png></head><body>x</body></html>"));
  server.answer("/i.svg",
                testkit::Answer::with_status(200, "<svg xmlns='http://www.w3.org/2000/svg'/>")
                    .header("Content-Type", "image/svg+xml"));
  server.answer("/fake.png", testkit::Answer::with_status(200, "<script>alert(1)</script>")
                                 .header("Content-Type", "image/png"));
  Engine engine;
  Answer crawl = engine.run({"crawl", server.url("/"), "--rps", "100", "--max", "1"});
  ASSERT_EQ(crawl.status, 0) << crawl.err;
  std::string host = Json::parse(engine.run({"sites"}).out)[0]["host"];
  EXPECT_EQ(answer_json(engine.run({"icon", host}))["icon"], "");
  bool asked_favicon = false;
  for (const auto& r : server.requests()) asked_favicon |= r.path() == "/favicon.ico";
  EXPECT_TRUE(asked_favicon) << "the usual address is asked when the linked ones fail";
}

// A start address that redirects ("/" to "/en/") keeps its icons on the page
// it lands on: the stored redirect is followed to that page's links.
TEST(Icon, TheStartAddressRedirectIsFollowedToItsPage) {
  testkit::FixtureServer server;
  server.answer("/", testkit::Answer::with_status(301, "").header("Location", "/en/"));
  server.answer("/en/",
                testkit::Answer::html("<html><head><link rel='icon' href='/static/mark.png'>"
                                      "</head><body>x</body></html>"));
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "a small mark";
  server.answer("/static/mark.png",
                testkit::Answer::with_status(200, png).header("Content-Type", "image/png"));
  server.answer("/favicon.ico", testkit::Answer::with_status(404));
  Engine engine;
  Answer crawl = engine.run({"crawl", server.url("/"), "--rps", "100", "--max", "3"});
  ASSERT_EQ(crawl.status, 0) << crawl.err;
  std::string host = Json::parse(engine.run({"sites"}).out)[0]["host"];
  const std::string icon = answer_json(engine.run({"icon", host}))["icon"];
  EXPECT_TRUE(icon.starts_with("data:image/png;base64,")) << icon;
}

TEST_F(RunReader, CrawlsGoToTheTrashButNotWhileTheyRun) {
  fs::path trash = engine.root() / "share" / "Trash";
  copy_run("second", 5);
  Json one = answer_json(engine.run({"crawldelete", "delete", "second"}));
  EXPECT_EQ(one, Json::parse(R"({"ok": true, "trashed": ["second"]})"));
  EXPECT_FALSE(fs::exists(engine.runs() / "second"));
  EXPECT_TRUE(fs::exists(trash / "files" / "second" / "crawl.sqlite"));
  std::ifstream info(trash / "info" / "second.trashinfo");
  std::string text((std::istreambuf_iterator<char>(info)), {});
  EXPECT_NE(text.find("Path=" + (engine.runs() / "second").string()), std::string::npos) << text;

  auto job = engine.start({"testjob", "--run", "live", "--host", host, "--seconds", "30"});
  ASSERT_TRUE(job->wait_prefix("@RUN "));
  fs::copy_file(engine.runs() / run / "crawl.sqlite", engine.runs() / "live" / "crawl.sqlite");
  Json busy = answer_json(engine.run({"crawldelete", "delete", "live"}));
  EXPECT_EQ(busy["ok"], false);
  EXPECT_NE(busy["error"].get<std::string>().find("stop it first"), std::string::npos);
  Json property = answer_json(engine.run({"crawldelete", "property", host}));
  EXPECT_EQ(property["ok"], false);
  EXPECT_TRUE(fs::exists(engine.runs() / run)) << "nothing of the property was deleted";
  job->stop();

  Json all = answer_json(engine.run({"crawldelete", "property", host}));
  EXPECT_EQ(all["ok"], true) << all;
  EXPECT_EQ(answer_json(engine.run({"sites"})), Json::array());
  Json missing = answer_json(engine.run({"crawldelete", "delete", "gone"}));
  EXPECT_EQ(missing["ok"], false);
  expect_refused(engine.run({"crawldelete", "delete", "../runs"}), "not a single folder name");
}

TEST_F(RunReader, IssueDiffNamesNewAndFixedChecks) {
  fs::path before = copy_run("before", -10), after = copy_run("after", 10);
  auto flag = [](const fs::path& dir, const std::string& rows) {
    sql(dir / "crawl.sqlite",
        "DELETE FROM findings; DELETE FROM checks_run; "
        "INSERT INTO checks_run(check_id, title, state) VALUES "
        "('a', 'Check A', 'found'), ('b', 'Check B', 'found'), ('c', 'Check C', 'clean'); " +
            rows);
  };
  flag(before,
       "INSERT INTO findings VALUES ('a', 'u1', '', 'fail'), ('b', 'u1', '', 'warn'), "
       "('b', 'u2', '', 'warn');");
  flag(after,
       "INSERT INTO findings VALUES ('a', 'u1', '', 'fail'), ('c', 'u3', '', 'warn');"
       "INSERT OR REPLACE INTO urls(url, state) VALUES ('u1', 'fetched'), ('u2', 'fetched'), "
       "('u3', 'fetched');");
  Json diff = answer_json(engine.run({"issuediff", "get", "after\tbefore"}));
  EXPECT_EQ(diff["known"], true);
  EXPECT_EQ(diff["new"], Json::parse(R"([["c", "Check C", 1]])"));
  EXPECT_EQ(diff["fixed"], Json::parse(R"([["b", "Check B", 2]])"));
  EXPECT_EQ(diff["flags"], 2);
  EXPECT_EQ(diff["was_flags"], 3);
  EXPECT_EQ(diff["compared_with"], "before");

  sql(before / "crawl.sqlite", "DELETE FROM checks_run");
  EXPECT_EQ(answer_json(engine.run({"issuediff", "get", "after\tbefore"}))["known"], false);
  expect_refused(engine.run({"issuediff", "get", "after"}), "two crawls");
  expect_refused(engine.run({"issuediff", "get", "after\t../x"}), "not a single folder name");
}

// Both flag counts are the flags as the crawl's counts count them: an
// alias's flag only on a page its primary did not flag, no guess check.
// Two crawls of one site with the same findings have as many flags each
// (the newer count once took in every finding row, the earlier one not).
TEST_F(RunReader, IssueDiffCountsFlagsAsTheCrawlsCountsDo) {
  fs::path before = copy_run("before", -10), after = copy_run("after", 10);
  for (const fs::path& dir : {before, after}) {
    sql(dir / "crawl.sqlite",
        "DELETE FROM findings; DELETE FROM checks_run; "
        "INSERT INTO checks_run(check_id, title, state) VALUES ('ON-036', 'Missing Title', "
        "'found'), ('PE-035', 'Missing Title', 'found'), ('TE-008', 'A guess', 'found'); "
        "INSERT INTO findings VALUES ('ON-036', 'u1', '', 'fail'), ('PE-035', 'u1', '', 'fail'), "
        "('PE-035', 'u2', '', 'fail'), ('TE-008', 'u1', '', 'warn');"
        "INSERT OR REPLACE INTO urls(url, state) VALUES ('u1', 'fetched'), ('u2', 'fetched');");
  }
  Json diff = answer_json(engine.run({"issuediff", "get", "after\tbefore"}));
  EXPECT_EQ(diff["new"], Json::array());
  EXPECT_EQ(diff["fixed"], Json::array());
  EXPECT_EQ(diff["flags"], 2) << diff.dump();
  EXPECT_EQ(diff["was_flags"], 2) << diff.dump();
}

TEST_F(RunReader, ChecksThatDidNotRunAreNotResolved) {
  fs::path before = copy_run("before", -10), after = copy_run("after", 10);
  sql(before / "crawl.sqlite",
      "DELETE FROM findings; DELETE FROM checks_run; "
      "INSERT INTO checks_run(check_id, title, state) VALUES ('lh', 'Lighthouse check', 'found'), "
      "('off', 'Switched off', 'found'), ('gone', 'Mended', 'found'); "
      "INSERT INTO findings VALUES ('lh', 'u1', '', 'fail'), ('off', 'u1', '', 'warn'), "
      "('gone', 'u2', '', 'warn');");
  // Lighthouse off this time: its check could judge no page; "off" was
  // switched off and has no row at all.
  sql(after / "crawl.sqlite",
      "DELETE FROM findings; DELETE FROM checks_run; "
      "INSERT INTO checks_run(check_id, title, state) VALUES ('lh', 'Lighthouse check', 'cant'), "
      "('gone', 'Mended', 'clean');"
      "INSERT OR REPLACE INTO urls(url, state) VALUES ('u1', 'fetched'), ('u2', 'fetched');");
  Json diff = answer_json(engine.run({"issuediff", "get", "after\tbefore"}));
  EXPECT_EQ(diff["fixed"], Json::parse(R"([["gone", "Mended", 1]])"))
      << "only a check that judged the newer crawl is resolved";
  // The figures set against the earlier crawl count the same ground: the
  // two checks that did not run are no drop.
  EXPECT_EQ(diff["was"], Json::parse(R"({"must_fix": 0, "review": 1})"));
  EXPECT_EQ(diff["was_urls"], Json::parse(R"({"gone": 1})"));
}

// A check the earlier crawl did not run (Lighthouse off then, a check it
// did not have) was not checked before: its flags now are not new.
TEST_F(RunReader, ChecksNotRunBeforeAreNotNew) {
  fs::path before = copy_run("before", -10), after = copy_run("after", 10);
  sql(before / "crawl.sqlite",
      "DELETE FROM findings; DELETE FROM checks_run; "
      "INSERT INTO checks_run(check_id, title, state) VALUES ('lh', 'Lighthouse check', 'cant'), "
      "('plain', 'Plain check', 'clean');");
  sql(after / "crawl.sqlite",
      "DELETE FROM findings; DELETE FROM checks_run; "
      "INSERT INTO checks_run(check_id, title, state) VALUES ('lh', 'Lighthouse check', 'found'), "
      "('plain', 'Plain check', 'found'), ('added', 'A check added since', 'found'); "
      "INSERT INTO findings VALUES ('lh', 'u1', '', 'warn'), ('plain', 'u1', '', 'warn'), "
      "('added', 'u2', '', 'warn');"
      "INSERT OR REPLACE INTO urls(url, state) VALUES ('u1', 'fetched'), ('u2', 'fetched');");
  Json diff = answer_json(engine.run({"issuediff", "get", "after\tbefore"}));
  EXPECT_EQ(diff["new"], Json::parse(R"([["plain", "Plain check", 1]])"))
      << "only a check the earlier crawl judged is new";
}

// A crawl stopped early, or an import of a few pages, holds only some of
// the site's pages: the earlier crawl's flags on the pages it did not fetch
// are no resolved checks, and the figures against the earlier crawl count
// only the pages it fetched.
TEST_F(RunReader, APartialCrawlResolvesOnlyOnThePagesItFetched) {
  fs::path whole = copy_run("whole", -10), part = copy_run("part", 10);
  sql(whole / "crawl.sqlite",
      "DELETE FROM findings; DELETE FROM checks_run; "
      "INSERT INTO checks_run(check_id, title, state) VALUES ('deep', 'Deep pages only', "
      "'found'), ('home', 'Mended on the home page', 'found'), ('both', 'Still there', 'found'); "
      "INSERT INTO findings VALUES ('deep', 'u7', '', 'fail'), ('deep', 'u8', '', 'fail'), "
      "('home', 'u1', '', 'fail'), ('home', 'u9', '', 'fail'), ('both', 'u1', '', 'warn'), "
      "('both', 'u2', '', 'warn'), ('both', 'u8', '', 'warn');");
  // Stopped after two pages: u1 and u2 fetched, the rest still queued.
  sql(part / "crawl.sqlite",
      "DELETE FROM findings; DELETE FROM checks_run; DELETE FROM urls; "
      "INSERT INTO urls(url, state) VALUES ('u1', 'fetched'), ('u2', 'fetched'), "
      "('u7', 'queued'), ('u8', 'queued'), ('u9', 'queued'); "
      "INSERT INTO checks_run(check_id, title, state) VALUES ('deep', 'Deep pages only', "
      "'clean'), ('home', 'Mended on the home page', 'clean'), ('both', 'Still there', 'found'); "
      "INSERT INTO findings VALUES ('both', 'u2', '', 'warn');");
  Json diff = answer_json(engine.run({"issuediff", "get", "part\twhole"}));
  EXPECT_EQ(diff["new"], Json::array());
  EXPECT_EQ(diff["fixed"], Json::parse(R"([["home", "Mended on the home page", 1]])"))
      << "a check flagged only on pages the stopped crawl did not fetch is not resolved";
  EXPECT_EQ(diff["was"], Json::parse(R"({"must_fix": 1, "review": 1})"));
  EXPECT_EQ(diff["was_urls"], Json::parse(R"({"both": 2, "home": 1})"));
  EXPECT_EQ(diff["was_severity"], Json::parse(R"({"both": "review", "home": "must_fix"})"))
      << "each check on its side of the earlier counts";
  EXPECT_EQ(diff["flags"], 1);
  EXPECT_EQ(diff["was_flags"], 3);  // u1 twice and u2: the fetched pages' flags
}

// A sample leaves most pages out on purpose: the earlier crawl's flags on
// them are no resolved checks, and a check is set against its earlier flags
// on the pages the sample holds, its severity too.
TEST_F(RunReader, ASampleResolvesAndCountsOnlyThePagesItHolds) {
  fs::path whole = copy_run("whole", -10), sample = copy_run("sample", 10);
  sql(whole / "crawl.sqlite",
      "DELETE FROM findings; DELETE FROM checks_run; "
      "INSERT INTO checks_run(check_id, title, state) VALUES ('out', 'Left out only', 'found'), "
      "('mixed', 'Must Fix where left out', 'found'); "
      "INSERT INTO findings VALUES ('out', 'u7', '', 'fail'), ('mixed', 'u8', '', 'fail'), "
      "('mixed', 'u1', '', 'warn');");
  sql(sample / "crawl.sqlite",
      "DELETE FROM findings; DELETE FROM checks_run; DELETE FROM urls; "
      "INSERT INTO urls(url, state, reason) VALUES ('u1', 'fetched', NULL), "
      "('u7', 'skipped', 'sample'), ('u8', 'skipped', 'sample'); "
      "INSERT INTO checks_run(check_id, title, state) VALUES ('out', 'Left out only', 'clean'), "
      "('mixed', 'Must Fix where left out', 'found'); "
      "INSERT INTO findings VALUES ('mixed', 'u1', '', 'warn');");
  Json diff = answer_json(engine.run({"issuediff", "get", "sample\twhole"}));
  EXPECT_EQ(diff["fixed"], Json::array())
      << "a check flagged only on pages the sample left out is not resolved";
  EXPECT_EQ(diff["was"], Json::parse(R"({"must_fix": 0, "review": 1})"))
      << "a check is counted by its earlier flags on the sampled pages";
  EXPECT_EQ(diff["was_urls"], Json::parse(R"({"mixed": 1})"));
  EXPECT_EQ(diff["was_severity"], Json::parse(R"({"mixed": "review"})"));
  EXPECT_EQ(diff["was_flags"], 1);
}

// A check that finds something missing across the site's pages (no About
// page) says nothing new of a sample that left pages of the earlier crawl
// out: the page it lacks may be the one that answers it. A check of the
// page itself is new all the same.
TEST_F(RunReader, ASampleCallsNoSiteWideAbsenceNew) {
  fs::path whole = copy_run("whole", -10), sample = copy_run("sample", 10);
  sql(whole / "crawl.sqlite",
      "DELETE FROM findings; DELETE FROM checks_run; "
      "INSERT INTO checks_run(check_id, title, state) VALUES "
      "('CO-040', 'About Page Missing or Not Linked Sitewide', 'clean'), "
      "('plain', 'Of the page itself', 'clean');");
  sql(sample / "crawl.sqlite",
      "DELETE FROM findings; DELETE FROM checks_run; DELETE FROM urls; "
      "INSERT INTO urls(url, state, reason) VALUES ('u1', 'fetched', NULL), "
      "('u7', 'skipped', 'sample'); "
      "INSERT INTO checks_run(check_id, title, state) VALUES "
      "('CO-040', 'About Page Missing or Not Linked Sitewide', 'found'), "
      "('plain', 'Of the page itself', 'found'); "
      "INSERT INTO findings VALUES ('CO-040', 'u1', '', 'warn'), ('plain', 'u1', '', 'warn');");
  Json diff = answer_json(engine.run({"issuediff", "get", "sample\twhole"}));
  EXPECT_EQ(diff["new"], Json::parse(R"([["plain", "Of the page itself", 1]])")) << diff.dump();
  EXPECT_EQ(diff["partial"], true);
}

// A newer crawl that reached every HTML page of the earlier one but not
// its other URLs (an image, a 404 it never came to) compares on part of
// the site: the earlier flags of those URLs cannot come again.
TEST_F(RunReader, ACrawlThatMissedTheEarlierCrawlsOtherURLsComparesOnPartOfTheSite) {
  fs::path before = copy_run("before", -10), after = copy_run("after", 10);
  {
    sql::Db db(before / "crawl.sqlite", {.read_only = true, .create = false});
    ASSERT_GT(
        db.scalar("SELECT count(*) FROM urls WHERE kind <> 'html' AND state = 'fetched'").as_int(),
        0);
  }
  EXPECT_EQ(answer_json(engine.run({"issuediff", "get", "after\tbefore"}))["partial"], false)
      << "the same crawl";
  sql(after / "crawl.sqlite", "DELETE FROM urls WHERE kind <> 'html'");
  Json diff = answer_json(engine.run({"issuediff", "get", "after\tbefore"}));
  EXPECT_EQ(diff["partial"], true) << diff.dump();
}

// A crawl whose Lighthouse measured fewer pages (a stop during
// Lighthouse, a smaller sample) says nothing of the earlier Lighthouse flags
// of the pages it did not measure: they are no resolved check and no fall.
TEST_F(RunReader, LighthouseChecksResolveOnlyOnThePagesMeasuredAgain) {
  fs::path before = copy_run("before", -10), after = copy_run("after", 10);
  const std::string table =
      "CREATE TABLE IF NOT EXISTS lighthouse(url TEXT PRIMARY KEY, family TEXT, state TEXT, "
      "final_url TEXT, version TEXT, form_factor TEXT, ms INT, report BLOB, ran_at REAL); "
      "DELETE FROM lighthouse; ";
  sql(before / "crawl.sqlite",
      table +
          "DELETE FROM findings; DELETE FROM checks_run; "
          "INSERT INTO checks_run(check_id, title, state, grp) VALUES "
          "('kept', 'Still slow', 'found', 'lighthouse'), "
          "('unmeasured', 'Slow where not measured now', 'found', 'lighthouse'), "
          "('fast', 'Mended where measured', 'found', 'lighthouse'); "
          "INSERT INTO lighthouse(url, state) VALUES ('u1', 'ok'), ('u2', 'ok'), ('u3', 'ok'); "
          "INSERT INTO findings VALUES ('kept', 'u1', '', 'fail'), ('kept', 'u2', '', 'fail'), "
          "('kept', 'u3', '', 'fail'), ('unmeasured', 'u3', '', 'fail'), "
          "('fast', 'u1', '', 'warn'), ('fast', 'u3', '', 'warn');");
  // Every page fetched again; Lighthouse stopped after u1, and u2 timed out.
  sql(after / "crawl.sqlite",
      table +
          "DELETE FROM findings; DELETE FROM checks_run; "
          "INSERT OR REPLACE INTO urls(url, state) VALUES ('u1', 'fetched'), ('u2', 'fetched'), "
          "('u3', 'fetched'); "
          "INSERT INTO checks_run(check_id, title, state, grp) VALUES "
          "('kept', 'Still slow', 'found', 'lighthouse'), "
          "('unmeasured', 'Slow where not measured now', 'clean', 'lighthouse'), "
          "('fast', 'Mended where measured', 'clean', 'lighthouse'); "
          "INSERT INTO lighthouse(url, state) VALUES ('u1', 'ok'), ('u2', 'error: timed out'); "
          "INSERT INTO findings VALUES ('kept', 'u1', '', 'fail');");
  Json diff = answer_json(engine.run({"issuediff", "get", "after\tbefore"}));
  EXPECT_EQ(diff["fixed"], Json::parse(R"([["fast", "Mended where measured", 1]])"))
      << "a check flagged only on pages not measured again is not resolved";
  EXPECT_EQ(diff["was_urls"], Json::parse(R"({"fast": 1, "kept": 1})"))
      << "the earlier flags are counted on the pages measured again";
  EXPECT_EQ(diff["was_flags"], 2);  // kept and fast on u1
}

TEST(Downloads, SavedUnderTheirNameNeverOverAnother) {
  Engine engine;
  fs::path downloads = engine.root() / "downloads";
  EXPECT_EQ(answer_json(engine.run({"csvfile", "put", "pages.csv"}, "a,b\n1,2\n"))["name"],
            "pages.csv");
  EXPECT_EQ(answer_json(engine.run({"csvfile", "put", "pages.csv"}, "c\n"))["name"],
            "pages (2).csv");
  std::ifstream first(downloads / "pages.csv");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(first)), {}), "a,b\n1,2\n");
  Json png = answer_json(
      engine.run({"csvfile", "put", "crawl-map-site"}, "data:image/png;base64,iVBORw0KGgo="));
  EXPECT_EQ(png["name"], "crawl-map-site.png");
  std::ifstream image(downloads / "crawl-map-site.png", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(image)), {}), "\x89PNG\r\n\x1a\n");
  expect_refused(engine.run({"csvfile", "put", "../escape.csv"}, "x"), "cannot be a file name");
  expect_refused(engine.run({"csvfile", "put", "m.png"}, "data:image/png;base64,<svg>"), "base64");
  // Only a PNG image is decoded from a data address, and only up to 32 MB.
  expect_refused(engine.run({"csvfile", "put", "m"}, "data:image/svg+xml;base64,PHN2Zz4="),
                 "only a PNG image");
  expect_refused(engine.run({"csvfile", "put", "m"}, "data:text/html;base64,PGI+"),
                 "only a PNG image");
  expect_refused(engine.run({"csvfile", "put", "m"}, "data:image/png;base64,PHN2Zz4="),
                 "not a PNG image");
  expect_refused(
      engine.run({"csvfile", "put", "m"}, "data:image/png;base64," + std::string(45u << 20, 'A')),
      "larger than 32 MB");
  EXPECT_FALSE(fs::exists(downloads / "m.png"));
  EXPECT_FALSE(fs::exists(downloads / "m.bin"));
  EXPECT_FALSE(fs::exists(engine.root() / "escape.csv"));
}

// The page names its exports after the site, whose dots are no extension:
// such a name gets the file's own, and a second copy its number before it.
TEST(Downloads, ASiteNameInTheFileNameKeepsTheExtension) {
  Engine engine;
  const struct {
    std::string name;
    std::vector<std::string> saved;  // the names of a first and a second copy
  } cases[] = {
      {"127.0.0.1_35145-all-urls-2026-12-19",
       {"127.0.0.1_35145-all-urls-2026-12-19.csv", "127.0.0.1_35145-all-urls-2026-12-19 (2).csv"}},
      {"shop.example.com-flags", {"shop.example.com-flags.csv", "shop.example.com-flags (2).csv"}},
      {"www.example.org-pages.csv", {"www.example.org-pages.csv", "www.example.org-pages (2).csv"}},
      {"robots.txt", {"robots.txt", "robots (2).txt"}},
  };
  for (const auto& c : cases) {
    for (const std::string& saved : c.saved) {
      EXPECT_EQ(answer_json(engine.run({"csvfile", "put", c.name}, "a\n"))["name"], saved)
          << c.name;
      EXPECT_TRUE(fs::is_regular_file(engine.root() / "downloads" / saved)) << saved;
    }
  }
}

TEST(PageLinks, AreCappedAndCountedWhole) {
  testkit::FixtureServer server;
  std::string html = "<html><body>";
  for (int i = 0; i < 1005; ++i) html += "<a href=\"/p" + std::to_string(i) + "\">p</a>";
  server.answer("/", testkit::Answer::html(html + "</body></html>"));
  Engine engine;
  Answer crawl = engine.run({"crawl", server.url("/"), "--rps", "100", "--max", "1"});
  ASSERT_EQ(crawl.status, 0) << crawl.err;
  std::string run = Json::parse(crawl.out.substr(crawl.out.rfind("RESULT ") + 7))["run"];
  Json page = answer_json(engine.run({"page", run, server.url("/")}));
  EXPECT_EQ(page["outlinks_total"], 1005);
  EXPECT_EQ(page["outlinks"].size(), 1000u);
  EXPECT_EQ(page["outlinks"][999]["url"], server.url("/p999"));
  Json crawls = answer_json(engine.run({"sites"}))[0]["crawls"];
  EXPECT_EQ(crawls[0]["state"], "limit") << "URLs are left in the queue";
}

TEST(Prefs, SnapshotsAndOneBackupPerVersion) {
  Engine engine;
  Json empty = answer_json(engine.run({"prefs", "get"}));
  EXPECT_EQ(empty["prefs"], Json::object());
  EXPECT_EQ(empty["backups"], Json::array());
  answer_json(engine.run({"prefs", "put"}, R"({"version": "1.0", "prefs": {"zelto-a": "1"}})"));
  answer_json(engine.run({"prefs", "put"}, R"({"version": "1.0", "prefs": {"zelto-a": "2"}})"));
  answer_json(engine.run({"prefs", "put"}, R"({"version": "1.1", "prefs": {"zelto-a": "3"}})"));
  Json got = answer_json(engine.run({"prefs", "get"}));
  EXPECT_EQ(got["prefs"], Json::parse(R"({"zelto-a": "3"})"));
  ASSERT_EQ(got["backups"].size(), 2u);
  EXPECT_EQ(got["backups"][0]["version"], "1.1");
  EXPECT_EQ(got["backups"][1]["name"], "1.0");

  Json restored = answer_json(engine.run({"prefs", "restore", "1.0"}));
  EXPECT_EQ(restored["prefs"], Json::parse(R"({"zelto-a": "2"})"));
  EXPECT_EQ(answer_json(engine.run({"prefs", "get"}))["prefs"], restored["prefs"]);

  // Bad input is refused and what is stored stays.
  for (const std::string& bad : {std::string("not json"), std::string(R"({"prefs": []})"),
                                 std::string(R"({"prefs": {"zelto-a": 4}})")}) {
    expect_refused(engine.run({"prefs", "put"}, bad), "were not saved");
  }
  expect_refused(engine.run({"prefs", "restore", "../1.0"}), "not the name");
  expect_refused(engine.run({"prefs", "restore", "2.0"}), "missing or damaged");
  EXPECT_EQ(answer_json(engine.run({"prefs", "get"}))["prefs"], restored["prefs"]);
}

// A damaged preferences file is never written over: it is kept beside,
// each damaged one under a name of its own, and the answer says where.
TEST(Prefs, ADamagedFileIsKeptBesideAndSaid) {
  Engine engine;
  const fs::path file = engine.data() / "prefs.json";
  fs::create_directories(engine.data());
  struct Case {
    const char* name;
    std::string text;
    const char* kept;
  } cases[] = {
      {"cut in the middle", R"({"version": "1.0", "prefs": {"zelto-a": )", "prefs.json.damaged"},
      {"no preferences object", R"({"prefs": [1, 2]})", "prefs.json.damaged-2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_atomic(file, c.text);
    Json got = answer_json(engine.run({"prefs", "get"}));
    EXPECT_EQ(got["prefs"], Json::object());
    const fs::path kept = engine.data() / c.kept;
    EXPECT_EQ(read_file(kept), c.text);
    EXPECT_EQ(got["damaged"], "The preferences file " + file.string() +
                                  " was damaged, so Zelto kept it as " + kept.string() +
                                  " and starts again from the preferences this window holds.");
  }
  // A put over a damaged file keeps it too.
  write_atomic(file, "not json");
  Json put =
      answer_json(engine.run({"prefs", "put"}, R"({"version": "1.0", "prefs": {"zelto-a": "1"}})"));
  EXPECT_EQ(read_file(engine.data() / "prefs.json.damaged-3"), "not json");
  EXPECT_NE(put["damaged"].get<std::string>().find("prefs.json.damaged-3"), std::string::npos);
  Json sound = answer_json(engine.run({"prefs", "get"}));
  EXPECT_EQ(sound["prefs"], Json::parse(R"({"zelto-a": "1"})"));
  EXPECT_FALSE(sound.contains("damaged"));
}

}  // namespace
}  // namespace zelto::testing

namespace zelto::testing {
namespace {

int asked(testkit::FixtureServer& server, const std::string& path) {
  int n = 0;
  for (const auto& r : server.requests()) n += r.path() == path;
  return n;
}

TEST(Variants, EachFormIsAskedOnceAndRedirectsAreNotFollowed) {
  Engine engine;
  testkit::FixtureServer server;
  server.answer("/", testkit::Answer::html("<p>home</p>"));
  Json v = answer_json(engine.run({"variants", server.url("/")}));
  std::string http = server.url("/");
  ASSERT_EQ(v["variants"].size(), 2u) << "no www. form for an address: " << v;
  EXPECT_EQ(v["pick"], http);
  EXPECT_EQ(v["answers_200"], Json::array({http}));
  for (const Json& form : v["variants"]) {
    if (form["url"] == http) {
      EXPECT_EQ(form["status"], 200);
    } else {
      EXPECT_EQ(form["status"], nullptr) << "https is not served here";
      EXPECT_TRUE(form["error"].is_string());
    }
  }
  EXPECT_EQ(asked(server, "/"), 1);

  testkit::FixtureServer moved;
  moved.answer("/", testkit::Answer::redirect("/home/", 301));
  Json r = answer_json(engine.run({"variants", moved.url("/")}));
  EXPECT_EQ(r["answers_200"], Json::array());
  EXPECT_EQ(r["pick"], moved.url("/home/"));
  EXPECT_EQ(asked(moved, "/home/"), 0) << "the redirect is reported, not followed";
  expect_refused(engine.run({"variants", "not a site"}), "not a site address");
}

}  // namespace
}  // namespace zelto::testing
