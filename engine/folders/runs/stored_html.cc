// The stored HTML pages of a run, for modules that read every page's
// markup (the saved-prompts run, the page facts, Local SEO): HTML responses
// with status 200 whose body reads back, in the order they were fetched,
// read back one at a time.
#include <unordered_set>

#include "core/errors.h"
#include "core/name_hash.h"
#include "folders/bodies/bodies.h"
#include "run_files.h"
#include "runs.h"

namespace zelto::runs {

// The body store of a finished crawl, else the bodies a crawl keeps in its
// database until it is finished (or when it was never packed).
struct StoredPages::Store {
  explicit Store(const fs::path& run_dir) : db(open_crawl_db(run_dir)) {
    raw = db.scalar("SELECT count(*) FROM sqlite_master WHERE name='bodies_raw'").as_int() > 0;
  }
  // The body store's index entries of the chosen pages alone.
  void open_bodies(const fs::path& run_dir, const std::vector<std::string>& hashes) {
    try {
      bodies = std::make_unique<bodies::RawBodies>(run_dir.string(),
                                                   NameSet(hashes.begin(), hashes.end()));
    } catch (const Error&) {
      bodies.reset();
    }
  }
  sql::Db db;
  std::unique_ptr<bodies::RawBodies> bodies;
  bool raw = false;
};

// The stored HTML pages, in the order they were fetched.
constexpr const char* kStoredPages =
    "SELECT url, body_hash FROM responses WHERE status = 200 AND content_type LIKE "
    "'%html%' AND coalesce(body_hash, '') <> ''";
constexpr const char* kCrawlOrder = " ORDER BY fetched_at, url";

StoredPages::StoredPages(const fs::path& run_dir,
                         const std::function<bool(const std::string&)>& keep, std::size_t limit)
    : store_(std::make_unique<Store>(run_dir)) {
  // Without a filter the database keeps only the first `limit` rows while
  // it sorts, whatever the crawl's size.
  std::string sql = std::string(kStoredPages) + kCrawlOrder;
  if (!keep && limit > 0) sql += " LIMIT " + std::to_string(limit);
  choose(sql, {}, keep, limit);
  store_->open_bodies(run_dir, hashes_);
}

StoredPages::StoredPages(const fs::path& run_dir, const std::string& url)
    : store_(std::make_unique<Store>(run_dir)) {
  choose(std::string(kStoredPages) + " AND url = ?" + kCrawlOrder + " LIMIT 1", {url}, {}, 1);
  store_->open_bodies(run_dir, hashes_);
}

void StoredPages::choose(const std::string& sql, const sql::Params& params,
                         const std::function<bool(const std::string&)>& keep, std::size_t limit) {
  store_->db.each(sql, params, [&](const sql::Row& row) {
    std::string url = row[0].as_text();
    if (keep && !keep(url)) return true;
    urls_.push_back(std::move(url));
    hashes_.push_back(row[1].as_text());
    return limit == 0 || urls_.size() < limit;
  });
}

StoredPages::~StoredPages() = default;

void each_stored_html(const fs::path& run_dir,
                      const std::function<void(const std::string&, const std::string&)>& each) {
  StoredPages pages(run_dir, {}, 0);
  for (std::size_t i = 0; i < pages.urls().size(); ++i) {
    if (auto html = pages.html(i)) each(pages.urls()[i], *html);
  }
}

std::optional<std::string> StoredPages::html(std::size_t i) {
  const std::string& hash = hashes_.at(i);
  try {
    if (store_->bodies) {
      if (auto body = store_->bodies->get(hash)) return body;
    }
  } catch (const bodies::BodyError&) {
    return std::nullopt;
  }
  if (!store_->raw) return std::nullopt;
  auto row = store_->db.query_one("SELECT body FROM bodies_raw WHERE hash=?", {hash});
  if (!row || (*row)[0].is_null()) return std::nullopt;
  return (*row)[0].as_text();
}

}  // namespace zelto::runs
