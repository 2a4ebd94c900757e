/*
 * Collects pages and other addresses in memory, then writes them to a crawl database in one go.
 * page() and other() only queue their data; save() opens the store in the run folder, fills its
 * tables and commits. What is queued after save() does not reach the database. The run folder
 * lasts as long as the object, so a crawl opened on it must be done by then.
 */
#include "stored_crawl.h"

#include <unistd.h>

#include <atomic>

#include "core/digest.h"
#include "core/json.h"
#include "crawl/crawler/store/store.h"

namespace zelto::testing {

namespace fs = std::filesystem;

StoredCrawl::StoredCrawl(std::string start, std::string robots_txt)
    : start_(std::move(start)), robots_(std::move(robots_txt)) {
  // The process id keeps parallel test programs apart and the counter keeps objects within one
  // program apart. A folder left by an earlier process with the same id is emptied first.
  static std::atomic<int> n{0};
  run = fs::temp_directory_path() /
        ("zelto-stored-crawl-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
  fs::remove_all(run);
  fs::create_directories(run);
}

StoredCrawl::~StoredCrawl() {
  // The error code form keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(run, ec);
}

void StoredCrawl::page(StoredPage p) {
  pages_.push_back(std::move(p));
}

void StoredCrawl::other(const std::string& url, int status, const std::string& content_type) {
  others_.emplace_back(url, status, content_type);
}

void StoredCrawl::save() {
  crawl::Store st(run / "crawl.sqlite");
  st.setting("start", start_);
  st.setting("robots_txt", robots_);
  for (const auto& p : pages_) {
    std::string hash = sha1_hex(p.html);
    st.add_url(p.url, "html", 0, "");
    st.set_state(p.url, "fetched");
    st.db.execute(
        "INSERT INTO responses(url, status, content_type, size, body_hash, title, description, "
        "h1, robots, canonical) VALUES(?,?,?,?,?,?,?,?,?,?)",
        {p.url, p.status, "text/html; charset=utf-8",
         p.size.value_or(static_cast<std::int64_t>(p.html.size())), hash, p.title, p.description,
         p.h1, p.robots, p.canonical});
    // Pages with the same HTML share a hash; OR IGNORE skips a row that would break a unique key
    // instead of failing the save.
    st.db.execute("INSERT OR IGNORE INTO bodies_raw VALUES(?,?)", {hash, sql::Blob{p.html}});
    if (!p.headers.empty()) {
      Json h = Json::array();
      // An array of pairs, not an object, keeps the order of the headers and repeated names.
      for (const auto& [k, v] : p.headers) h.push_back(Json::array({k, v}));
      st.db.execute("INSERT INTO headers VALUES(?,?)", {p.url, dumps(h)});
    }
    if (p.rendered) {
      st.db.execute(
          "INSERT INTO rendered(url, state, body_hash, body, final_url, audit) "
          "VALUES(?,?,?,?,?,?)",
          {p.url, "rendered", "", sql::Blob{*p.rendered}, p.url, ""});
    }
  }
  for (const auto& [url, status, ctype] : others_) {
    st.db.execute("INSERT INTO responses(url, status, content_type) VALUES(?,?,?)",
                  {url, status, ctype});
  }
  st.db.commit();
}

}  // namespace zelto::testing
