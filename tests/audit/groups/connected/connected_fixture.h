// A crawl stored by hand with what the Search Console source stores beside
// it: rows of source "gsc" (and "bing"), probes of the pages the crawl did not fetch,
// links and settings.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audit/groups/connected/connected.h"
#include "core/json.h"
#include "core/sqlite.h"
#include "outcome_print.h"
#include "stored_crawl.h"

namespace zelto::checks::connected {

inline const std::string SITE = "https://shop.test";

class Connected : public ::testing::Test {
 protected:
  Connected() : stored_(SITE + "/", "User-agent: *\nDisallow: /private/\n") {}

  void page(const std::string& path, int status = 200, std::string canonical = "",
            std::string robots = "") {
    stored_.page({.url = SITE + path,
                  .html = "<title>t</title>",
                  .status = status,
                  .robots = std::move(robots),
                  .canonical = canonical.empty() ? "" : SITE + canonical});
  }
  void html_page(const std::string& path, std::string html) {
    stored_.page({.url = SITE + path, .html = std::move(html)});
  }
  void row(const std::string& kind, const std::string& key, const Json& data,
           const std::string& source = "gsc") {
    rows_.push_back({source, kind, key, data.dump()});
  }
  void clicks(const std::string& path, int n, int impressions = 100) {
    row("page", SITE + path, Json{{"clicks", n}, {"impressions", impressions}});
  }
  void probe(const std::string& path, int status) { probes_.push_back({SITE + path, status}); }
  void link(const std::string& from, const std::string& to) {
    links_.push_back({SITE + from, SITE + to});
  }
  void setting(const std::string& k, const std::string& v) { settings_.push_back({k, v}); }

  // Stores everything and runs the group; outcome by id.
  std::map<std::string, Final> audit() {
    stored_.save();
    {
      sql::Db db(stored_.run / "crawl.sqlite");
      db.execute(
          "CREATE TABLE IF NOT EXISTS source_rows(source TEXT, kind TEXT, key TEXT, data TEXT, "
          "fetched_at REAL)");
      for (const auto& [source, kind, key, data] : rows_) {
        db.execute("INSERT INTO source_rows VALUES(?,?,?,?,0)", {source, kind, key, data});
      }
      for (const auto& [url, status] : probes_) {
        db.execute("INSERT INTO probes(url, status, redirect_to, purpose) VALUES(?,?,'',?)",
                   {url, status, "search console page"});
      }
      for (const auto& [from, to] : links_) {
        db.execute("INSERT INTO links(src, dst, anchor, rel) VALUES(?,?,'','')", {from, to});
      }
      for (const auto& [k, v] : settings_) {
        db.execute("INSERT OR REPLACE INTO settings VALUES(?,?)", {k, v});
      }
      db.commit();
    }
    Crawl c(stored_.run);
    std::map<std::string, Final> out;
    for (auto& [id, o] : run(c)) out[id] = resolve(o);
    return out;
  }

  // The findings of an outcome as path -> evidence.
  static std::map<std::string, std::string> found(const Final& f) {
    std::map<std::string, std::string> out;
    for (const Finding& x : f.findings) {
      out[x.url.starts_with(SITE) ? x.url.substr(SITE.size()) : x.url] = x.evidence;
    }
    return out;
  }

  testing::StoredCrawl stored_;
  std::vector<std::tuple<std::string, std::string, std::string, std::string>> rows_;
  std::vector<std::pair<std::string, int>> probes_;
  std::vector<std::pair<std::string, std::string>> links_;
  std::vector<std::pair<std::string, std::string>> settings_;
};

}  // namespace zelto::checks::connected
