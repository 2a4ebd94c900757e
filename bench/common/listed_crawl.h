// The stored crawls that the full listings' benchmarks share, and (through
// common/run_child.h) a program run in a child whose peak RSS wait4 gives.
//
// listed_runs(): the runs folder of the crawl "listed", 100,000 pages (each
// with a title, a description and a heading, and 20 links to other pages)
// with 700,000 findings (seven a page, each with a sentence of evidence),
// 20,000 tickets and 100,000 alert events. It is made once and kept in the
// temporary folder (zelto-cli-bench-listings-3), so later runs measure only
// the reading.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/run_child.h"
#include "common/stored_pages.h"
#include "core/sqlite.h"

namespace zelto::bench {

namespace fs = std::filesystem;

// A stored crawl of `pages` HTML pages, with the audit's two tables empty.
inline void store_audit_crawl(crawl::Store& st, int pages) {
  store_pages(st, pages, [](int i) { return "<title>p" + std::to_string(i) + "</title>"; });
  st.db.execute(
      "INSERT INTO urls(url, kind, depth, state) SELECT url, 'html', 1, 'fetched' FROM "
      "responses");
  st.db.script(
      "CREATE TABLE findings(check_id TEXT, url TEXT, evidence TEXT, severity TEXT);"
      "CREATE TABLE checks_run(check_id TEXT, title TEXT, acceptance TEXT, source TEXT, needs "
      "TEXT, pages_judged INT, pages_not_checkable INT, findings INT, ran_at REAL, grp TEXT, "
      "state TEXT);");
}

inline constexpr int LISTED_PAGES = 100000;
inline constexpr int FINDINGS_A_PAGE = 7;
inline constexpr int LINKS_A_PAGE = 20;
inline constexpr int LISTED_TICKETS = 20000;

// The page texts and the links of the listed crawl, made in SQL.
inline void add_page_texts_and_links(sql::Db& db) {
  db.execute(
      "UPDATE responses SET title = 'Page ' || substr(url, 20) || ' of the bench shop', "
      "description = 'A page of the bench shop with its products, prices and the delivery "
      "terms that apply to them (' || substr(url, 20) || ').', h1 = 'Products ' || substr(url, "
      "20), fetched_at = 1700000000 + CAST(substr(url, 21) AS INT), ms = 120");
  db.execute(
      "INSERT INTO links(src, dst, anchor, rel, pos) WITH RECURSIVE k(j) AS (SELECT 1 UNION ALL "
      "SELECT j + 1 FROM k WHERE j < " +
      std::to_string(LINKS_A_PAGE) +
      ") SELECT r.url, 'https://bench.test/p' || ((CAST(substr(r.url, 21) AS INT) * 7 + j * "
      "4999) % " +
      std::to_string(LISTED_PAGES) +
      "), 'Product ' || j, '', CASE WHEN j < 5 THEN 'menu' ELSE 'body' END FROM responses r, k");
}

// The tickets table and the ticket builder's tickets.json of the listed
// crawl: one ticket per check and template, each with its texts.
inline void add_tickets(sql::Db& db, const fs::path& dir) {
  db.script(
      "CREATE TABLE tickets(key TEXT PRIMARY KEY, check_id TEXT, template TEXT, severity TEXT, "
      "urls INT, state TEXT, first_seen REAL, last_seen REAL);");
  fs::create_directories(dir / "tickets");
  std::ofstream file(dir / "tickets" / "tickets.json");
  file << '[';
  for (int i = 0; i < LISTED_TICKETS; ++i) {
    const std::string check = "ON-0" + std::to_string(30 + i % FINDINGS_A_PAGE);
    const std::string templ = "t-" + std::to_string(i);
    const std::string key = check + "|" + templ;
    db.execute(
        "INSERT INTO tickets VALUES(?,?,?,?,?,?,1700000000,1700000600)",
        {key, check, templ, i % 2 ? "review" : "fail", 1 + i % 50, i % 3 ? "open" : "fixed"});
    file << (i ? "," : "") << R"({"key": ")" << key << R"(", "summary": "Thin pages on )" << templ
         << R"(", "description": "*Done when:* every page of the template has 300 words of )"
         << R"(text of its own. *How to check:* crawl the template again and read the flag )"
         << R"(count of )" << check << R"(.", "urls": )" << 1 + i % 50 << '}';
  }
  file << ']';
}

// The alert events of the listed crawl: one a page, as a watch list of
// every page a check failed on gives when each of them changed.
inline void add_alerts(sql::Db& db) {
  db.script(
      "CREATE TABLE alerts(crawl_id TEXT, rule TEXT, url TEXT, before TEXT, after TEXT, evidence "
      "TEXT, severity TEXT, ts REAL);"
      "INSERT INTO alerts SELECT 'listed', 'title', url, title, title || ' (new)', 'the title "
      "changed', 'review', fetched_at FROM responses;");
}

// The runs folder holding the crawl "listed", stored on first use.
inline fs::path listed_runs() {
  fs::path root = fs::temp_directory_path() / "zelto-cli-bench-listings-3";
  fs::path runs = root / "runs", dir = runs / "listed";
  if (fs::exists(dir / "done")) return runs;
  fs::remove_all(root);
  fs::create_directories(dir);
  fs::create_directories(root / "data");
  {
    crawl::Store st(dir / "crawl.sqlite");
    store_audit_crawl(st, LISTED_PAGES);
    add_page_texts_and_links(st.db);
    for (int c = 0; c < FINDINGS_A_PAGE; ++c) {
      const std::string id = "ON-0" + std::to_string(30 + c);
      for (int i = 0; i < LISTED_PAGES; ++i) {
        st.db.execute("INSERT INTO findings VALUES(?,?,?,?)",
                      {id, "https://bench.test/p" + std::to_string(i),
                       "The page has 120 words of text, fewer than the 300 a page of its "
                       "kind needs; the longest block is its footer (" +
                           std::to_string(i) + ").",
                       c % 2 ? "review" : "fail"});
      }
      st.db.execute(
          "INSERT INTO checks_run(check_id, title, pages_judged, findings) VALUES(?,?,?,?)",
          {id, "Check " + id, LISTED_PAGES, LISTED_PAGES});
    }
    add_tickets(st.db, dir);
    add_alerts(st.db);
    st.db.commit();
    st.index_links();
    st.db.commit();
    st.close_log();
  }
  std::ofstream(dir / "done") << "stored";
  return runs;
}

}  // namespace zelto::bench
