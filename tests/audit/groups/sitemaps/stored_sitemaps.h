// A stored crawl with sitemap files, their entries, ledger rows, links and
// settings, for the sitemap checks' tests.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "audit/groups/sitemaps/sitemaps.h"
#include "core/sqlite.h"
#include "outcome_print.h"
#include "stored_crawl.h"

namespace zelto::checks::sitemaps_group {

// Builds a crawl on disk for a test and runs the sitemap checks over it. Pages and other answers
// go straight to the stored crawl, while sitemap files, entries, ledger rows, links, redirects and
// settings wait in lists. The calls chain, and their order between kinds does not matter, because
// run() saves the crawl first and then writes the lists into its database. The checks then read
// that database, and outcome() picks one result by its id.
struct FileRow {
  std::string url;
  std::string kind = "urlset";
  int status = 200;
  long long size = 100;
  // Stored as given, not counted from entry() calls: three entries under a default row still leave
  // 1 here.
  long long n_urls = 1;
  std::string error;
  std::string source = "robots.txt";
};

class Stored {
 public:
  explicit Stored(std::string start = "https://shop.test/",
                  std::string robots = "User-agent: *\nDisallow: /private/\n")
      : s_(std::move(start), std::move(robots)) {}
  Stored& page(testing::StoredPage p) {
    s_.page(std::move(p));
    return *this;
  }
  Stored& other(const std::string& url, int status) {
    s_.other(url, status, "text/plain");
    return *this;
  }
  Stored& file(FileRow r) {
    files_.push_back(std::move(r));
    return *this;
  }
  // The sitemap needs no matching file() row, since nothing here ties the two lists together.
  Stored& entry(const std::string& sitemap, const std::string& url) {
    entries_.emplace_back(sitemap, url);
    return *this;
  }
  Stored& ledger(const std::string& url, const std::string& state, const std::string& reason) {
    ledger_.emplace_back(url, state, reason);
    return *this;
  }
  Stored& link(const std::string& src, const std::string& dst, const std::string& rel = "") {
    links_.emplace_back(src, dst, rel);
    return *this;
  }
  // A stored answer that redirects: its target on its response record.
  Stored& redirect(const std::string& from, const std::string& to) {
    redirects_.emplace_back(from, to);
    return *this;
  }
  Stored& setting(const std::string& k, const std::string& v) {
    settings_.emplace_back(k, v);
    return *this;
  }
  // A crawl made before the crawl kept sitemaps.
  Stored& without_tables() {
    // Rows given to file() and entry() are then left unwritten, without an error.
    tables_ = false;
    return *this;
  }
  Results run() {
    s_.save();
    {
      // The database opens only after save(), as the statements below expect its tables to exist.
      // The block closes this connection before Crawl opens the folder.
      sql::Db db(s_.run / "crawl.sqlite");
      for (const auto& [k, v] : settings_)
        db.execute("INSERT OR REPLACE INTO settings VALUES(?, ?)", {k, v});
      if (!tables_) {
        db.execute("DROP TABLE sitemaps");
        db.execute("DROP TABLE sitemap_entries");
      } else {
        for (const auto& r : files_) {
          db.execute(
              "INSERT INTO sitemaps(url,status,content_type,size,kind,n_urls,error,source) "
              "VALUES(?,?,'',?,?,?,?,?)",
              {r.url, r.status, r.size, r.kind, r.n_urls, r.error, r.source});
        }
        for (const auto& [sm, u] : entries_)
          db.execute("INSERT INTO sitemap_entries(sitemap,url) VALUES(?,?)", {sm, u});
      }
      // Replaces the whole row on a conflict, so a url already in the ledger also takes depth 1
      // and 'sitemap' as its origin.
      for (const auto& [u, state, reason] : ledger_) {
        db.execute(
            "INSERT OR REPLACE INTO urls(url,kind,depth,discovered_from,state,reason) "
            "VALUES(?,'html',1,'sitemap',?,?)",
            {u, state, reason});
      }
      // An UPDATE adds no row: a redirect whose source has no stored response changes nothing.
      for (const auto& [from, to] : redirects_)
        db.execute("UPDATE responses SET redirect_to=? WHERE url=?", {to, from});
      for (const auto& [src, dst, rel] : links_)
        db.execute("INSERT INTO links(src,dst,anchor,rel) VALUES(?,?,'',?)", {src, dst, rel});
      db.commit();
    }
    Crawl c(s_.run);
    return sitemaps_group::run(c);
  }

 private:
  testing::StoredCrawl s_;
  std::vector<FileRow> files_;
  std::vector<std::pair<std::string, std::string>> entries_;
  std::vector<std::tuple<std::string, std::string, std::string>> ledger_;
  std::vector<std::tuple<std::string, std::string, std::string>> links_;
  std::vector<std::pair<std::string, std::string>> settings_;
  std::vector<std::pair<std::string, std::string>> redirects_;
  bool tables_ = true;
};

inline Final outcome(const Results& r, const std::string& id) {
  for (const auto& [cid, o] : r)
    if (cid == id) return std::get<Final>(o);
  // ADD_FAILURE marks the test failed but lets it go on, so a default Final is returned.
  ADD_FAILURE() << "no outcome for " << id;
  return {};
}

}  // namespace zelto::checks::sitemaps_group
