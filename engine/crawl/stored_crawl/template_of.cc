/*
 * Works out template pairs from crawled pages, keeps them in page_templates and later reads them
 * back. Rows gather in memory and are written in batches, each with the hash of the body its pair
 * belongs to. The reader joins on that hash, so a pair from an older body drops out and its page
 * is worked out again.
 */
#include "template_of.h"

#include "crawl.h"
#include "crawl/templates/templates.h"

namespace zelto::checks {

namespace {

constexpr std::string_view TABLE_SQL =
    "CREATE TABLE IF NOT EXISTS page_templates(url TEXT PRIMARY KEY, template TEXT, "
    "skeleton_hash TEXT, body_hash TEXT)";

// Rows written at once: one statement's worth, a small part of a large crawl.
constexpr std::size_t kFlushRows = 512;

// The stored pairs whose body is still the page's, in URL order.
constexpr std::string_view CURRENT_SQL =
    "SELECT t.url, t.template, t.skeleton_hash FROM page_templates t JOIN responses r "
    "ON r.url = t.url AND r.body_hash = t.body_hash ORDER BY t.url";

}  // namespace

TemplatePair template_of(Crawl& crawl, const std::string& url) {
  if (!crawl.resp().count(url)) return {"not-fetched", ""};
  if (!crawl.raw(url)) return {"no-body", ""};
  auto doc = crawl.doc(url);
  return templates::template_of_doc(url, doc ? doc->raw() : nullptr);
}

TemplateRows::TemplateRows(Crawl& crawl) : crawl_(crawl) {}

void TemplateRows::add(const std::string& url) {
  auto [name, hash] = template_of(crawl_, url);
  rows_.push_back({url, std::move(name), std::move(hash), crawl_.resp().at(url).body_hash.str()});
  if (rows_.size() >= kFlushRows) flush();
}

void TemplateRows::flush() {
  // Emptying comes before the check for no rows, so a flush with nothing added still clears old
  // pairs. Later flushes keep what earlier ones wrote.
  if (!emptied_) {
    crawl_.db.execute(TABLE_SQL);
    crawl_.db.execute("DELETE FROM page_templates");
    emptied_ = true;
  }
  if (rows_.empty()) return;
  crawl_.db.execute_many(
      "INSERT OR REPLACE INTO page_templates(url, template, skeleton_hash, body_hash) "
      "VALUES(?,?,?,?)",
      rows_);
  rows_.clear();
}

void each_html_template(Crawl& crawl,
                        const std::function<void(const std::string&, const TemplatePair&)>& fn) {
  const PageList& html = crawl.html();
  // Merges two lists in one forward pass, so both must sort alike. With pages a, b, c and a stored
  // row for b, that row first has a worked out, then passes b's stored pair; the closing call
  // works out c.
  auto next = html.begin();
  auto work_out_until = [&](const std::string* stop) {
    for (; next != html.end() && (!stop || *next < *stop); ++next) {
      fn(*next, template_of(crawl, *next));
      crawl.drop(*next);
    }
  };
  if (crawl.has_table("page_templates")) {
    crawl.db.each(CURRENT_SQL, {}, [&](const sql::Row& r) {
      const std::string url = r[0].as_text();
      work_out_until(&url);
      if (next != html.end() && *next == url) {
        fn(url, {r[1].as_text(), r[2].as_text()});
        ++next;
      }
      return true;
    });
  }
  work_out_until(nullptr);
}

}  // namespace zelto::checks
