// A run folder for the export tests: a crawl database made by the crawl's
// own store code, findings and ticket rows added by hand, and the tickets
// folder as the ticket builder leaves it (tickets.json, one URL list per
// ticket, tracker files when asked).
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/json.h"
#include "core/sqlite.h"
#include "crawl/templates/templates.h"
#include "stored_crawl.h"

namespace zelto::xport::test {

namespace fs = std::filesystem;

// Builds a run folder on disk that the export code can read like a finished crawl. RunFolder saves
// two pages through the crawl's store code, then opens the same database to add findings, and
// rewrites tickets.json after each added ticket so that file and memory agree. ticket() makes the
// row to add: it cuts the key at the bar, so "IN-001|home" gives the check IN-001 and the template
// home, and fills the counts with fixed values. It sets no url_list; the URLs are given to add()
// and go into a file of their own.
inline Json ticket(const std::string& key, const std::string& kind, const std::string& summary,
                   const std::string& description = "*Done when:* the page is fixed.") {
  std::string check = key.substr(0, key.find('|'));
  std::string templ = key.substr(key.find('|') + 1);
  return {{"key", key},    {"code", ""},         {"check", check},     {"template", templ},
          {"kind", kind},  {"priority", "High"}, {"summary", summary}, {"description", description},
          {"urls", 2},     {"source", "Zelto"},  {"visits", 0},        {"cited", 0},
          {"sessions", 0}, {"key_events", 0},    {"raised", false},    {"raised_by", ""}};
}

class RunFolder {
 public:
  explicit RunFolder(const std::string& start = "https://www.shop.test/path", bool rendered = false)
      : crawl_(start) {
    // The line feed, the doubled blank and the trailing blank in this title give the table tests
    // something to fold.
    testing::StoredPage p{.url = "https://www.shop.test/",
                          .html = "<title>Home</title>",
                          .title = "Home\nPage  title "};
    // Rendered HTML on one page is enough for the export to treat the crawl as rendered and leave
    // out the read-me.
    if (rendered) p.rendered = "<title>Home</title>";
    crawl_.page(p);
    crawl_.page(
        {.url = "https://www.shop.test/x", .html = "<p>x</p>", .title = "=cmd|' /C calc'!A0"});
    // The crawl is saved before its database is opened again below, so the tables are added to a
    // finished store.
    crawl_.save();
    sql::Db db(path() / "crawl.sqlite");
    // IF NOT EXISTS leaves a table alone that the store code has already made.
    db.script(
        "CREATE TABLE IF NOT EXISTS findings(check_id TEXT, url TEXT, evidence TEXT, severity "
        "TEXT);"
        "CREATE TABLE IF NOT EXISTS tickets(key TEXT PRIMARY KEY, check_id TEXT, template TEXT, "
        "severity TEXT, urls INT, state TEXT, first_seen REAL, last_seen REAL);"
        "CREATE TABLE IF NOT EXISTS checks_run(check_id TEXT, title TEXT, acceptance TEXT, "
        "source TEXT, needs TEXT, pages_judged INT, pages_not_checkable INT, findings INT, "
        "state TEXT, grp TEXT);");
    db.execute(
        "INSERT INTO findings VALUES('IN-001', 'https://www.shop.test/', 'two\nlines', 'fail')");
    db.execute("INSERT INTO findings VALUES('ON-002', 'https://www.shop.test/x', 'x', 'advisory')");
    db.commit();
    fs::create_directories(path() / "tickets");
    // Writes an empty list, so a run without tickets still has its tickets.json.
    write_tickets();
  }

  const fs::path& path() const { return crawl_.run; }

  void add(const Json& t, const std::vector<std::string>& urls, const std::string& state = "open") {
    tickets_.push_back(t);
    std::string text;
    for (const std::string& u : urls) text += u + "\n";
    // The URL file is named by the same ticket_base function the crawl code provides, with the
    // ticket's key as its input.
    write_atomic(
        path() / "tickets" / (templates::ticket_base(t["key"].get<std::string>()) + ".urls.txt"),
        text);
    sql::Db db(path() / "crawl.sqlite");
    // The key is the primary key, so adding the same key again replaces this row, while
    // tickets.json would list the ticket twice. The URL count stored is the ticket's own field,
    // not the number of URLs passed in.
    db.execute("INSERT OR REPLACE INTO tickets VALUES(?, ?, ?, 'fail', ?, ?, 1, 1)",
               {t["key"].get<std::string>(), t["check"].get<std::string>(),
                t["template"].get<std::string>(), t["urls"].get<std::int64_t>(), state});
    db.commit();
    write_tickets();
  }

  void file(const std::string& name, const std::string& bytes) {
    write_atomic(path() / "tickets" / name, bytes);
  }

 private:
  void write_tickets() {
    write_atomic(path() / "tickets" / "tickets.json", dumps(tickets_, {.indent = 1}));
  }
  testing::StoredCrawl crawl_;
  Json tickets_ = Json::array();
};

}  // namespace zelto::xport::test
