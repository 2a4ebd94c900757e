// What a crawl of a slow site leaves in its crawl folder: stopped by the
// site's slowness at the 1-second timeout, the home page fetched and every
// slow page queued for the resume; and, resumed once the site is quick,
// every slow page fetched and no stop left. The slow sites over HTTP/1.1
// and HTTP/2 read the same.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/sqlite.h"
#include "crawl_runner.h"

namespace crawltest {

// Stopped by the slowness, `home` fetched, the `pages` slow pages queued.
inline void expect_slow_stop(zelto::sql::Db& db, const std::string& home, int pages) {
  EXPECT_EQ(db.scalar("SELECT coalesce(max(value),'') FROM settings WHERE key='stopped'").as_text(),
            "by the site's slowness after 1 URL fetched: the site took the connections, but 10 "
            "requests in a row got no answer within the 1-second timeout; lower the crawl's "
            "speed, or raise the timeout (ZELTO_FETCH_TIMEOUT, now 1 second), and Resume "
            "continues it");
  EXPECT_EQ(db.scalar("SELECT state FROM urls WHERE url=?", {home}).as_text(), "fetched");
  EXPECT_EQ(
      db.scalar("SELECT count(*) FROM urls WHERE url LIKE '%/slow/%' AND state='queued'").as_int(),
      pages)
      << "every slow page waits for the resume, those that timed out too";
}

// The crawl of `words` (into `out`) resumed in `env`: the `pages` slow
// pages fetched, and no stop left.
inline void expect_slow_resumed(std::vector<std::string> words,
                                const std::map<std::string, std::string>& env,
                                const std::filesystem::path& out, int pages) {
  words.push_back("--resume");
  const Ran resumed = run_bridge(words, env);
  EXPECT_EQ(resumed.status, 0) << resumed.err;
  zelto::sql::Db db(out / "crawl.sqlite");
  EXPECT_EQ(
      db.scalar("SELECT count(*) FROM urls WHERE url LIKE '%/slow/%' AND state='fetched'").as_int(),
      pages);
  EXPECT_EQ(db.scalar("SELECT coalesce(max(value),'') FROM settings WHERE key='stopped'").as_text(),
            "");
}

}  // namespace crawltest
