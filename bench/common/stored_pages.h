// The stored crawl the page-pass benchmarks start from: a finished crawl of
// https://bench.test/ with HTML pages p0, p1, … each its own canonical.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/digest.h"
#include "crawl/crawler/store/store.h"

namespace zelto::bench {

// Writes the crawl's settings and pages p0 … p(n-1) with the bodies html(i)
// gives; the caller adds its own rows and commits.
inline void store_pages(crawl::Store& st, int n, const std::function<std::string(int)>& html) {
  st.setting("start", "https://bench.test/p0");
  st.setting("robots_txt", "User-agent: *\nAllow: /\n");
  st.setting("started_at", "1700000000.0");
  st.setting("finished_at", "1700000600.0");
  for (int i = 0; i < n; ++i) {
    const std::string url = "https://bench.test/p" + std::to_string(i);
    const std::string body = html(i);
    const std::string hash = sha1_hex(body);
    st.db.execute(
        "INSERT INTO responses(url, status, content_type, size, body_hash, canonical) "
        "VALUES(?,?,?,?,?,?)",
        {url, 200, "text/html", static_cast<std::int64_t>(body.size()), hash, url});
    st.db.execute("INSERT OR IGNORE INTO bodies_raw VALUES(?,?)", {hash, sql::Blob{body}});
  }
}

}  // namespace zelto::bench
