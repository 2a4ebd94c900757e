/*
 * Answers questions about one stored crawl from its SQLite database and body store. Site-wide
 * answers (responses, page lists, inlink counts, reached pages) are worked out on first request
 * and then held in members. They build on each other: the responses give the address table, stored
 * bodies give html_bodies(), then come html(), indexable() and linked_indexable(), whose lists
 * hold positions in that table. Page data (raw body, encoding, parsed document, scan, headers)
 * sits in one slot for one address at a time, so asking for another page lets go of the former
 * one. Missing tables, and columns that are asked for first, count as no data, so partial crawls
 * and imports can still be read.
 */
#include "crawl.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "core/json.h"
#include "core/link_header.h"
#include "core/link_rel.h"
#include "core/name_hash.h"
#include "core/page_noindex.h"
#include "core/robots_directives.h"
#include "core/text.h"
#include "crawl/crawler/crawler.h"
#include "crawl/robots/robots.h"
#include "folders/bodies/bodies.h"
#include "helpers.h"
#include "import_facts.h"
#include "link_runs.h"
#include "zstd_frame.h"

namespace zelto::checks {

namespace fs = std::filesystem;

// The constructor runs this script on every opening, so its statements must bear repeating. IF NOT
// EXISTS leaves a table that is already there as it is, columns included; a column added here must
// therefore also be added by the constructor's ALTER loop.
const std::string_view SCHEMA = R"(
CREATE TABLE IF NOT EXISTS findings(check_id TEXT, url TEXT, evidence TEXT, severity TEXT);
CREATE TABLE IF NOT EXISTS checks_run(check_id TEXT, title TEXT, acceptance TEXT, source TEXT, needs TEXT, pages_judged INT, pages_not_checkable INT, findings INT, ran_at REAL, grp TEXT, state TEXT);
)";

// One limit for the crawl and the checks: they read the same part of a page.
static_assert(kPageLimit == crawl::kPageLimit);

std::string_view page_head(std::string_view body, std::string_view encoding) {
  return crawl::page_head(body, encoding);
}

namespace {

// Called from the constructor's initializer list, so a missing database stops construction before
// any member relies on it. The error_code form of the test turns a path that cannot be examined
// into the same CrawlError instead of a filesystem exception.
sql::Db open_crawl_db(const fs::path& run) {
  fs::path file = run / "crawl.sqlite";
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    throw CrawlError("There is no crawl database at " + file.string() +
                     "; the checks need a crawl stored in that folder.");
  }
  return sql::Db(file, {.create = false});
}

// A page's content is its answer's only when the server answered with
// success; an import that kept no status counts as such.
bool answered_success(const std::optional<std::int64_t>& status) {
  // 204 and 299 pass; 304 and 404 do not.
  return !status || (*status >= 200 && *status < 300);
}

// Compares the start only, so "Text/HTML; charset=utf-8" passes without its parameters being cut
// off. An empty type is not HTML.
bool is_html_type(std::string_view ctype) {
  std::string t = ascii_lower(ctype);
  return t.starts_with("text/html") || t.starts_with("application/xhtml+xml");
}

}  // namespace

// The steps depend on their order: the schema must exist before the columns of checks_run are
// read, the settings must be loaded before setting() is asked for the start address, and
// start_host_ is taken from the start address found last.
Crawl::Crawl(const fs::path& run) : db(open_crawl_db(run)), run_(run) {
  db.script(SCHEMA);
  auto cols = db.columns("checks_run");
  // A checks_run table created without these two columns gets them here, since CREATE TABLE IF NOT
  // EXISTS would not add them. On the next opening they are found and nothing is altered.
  for (const char* name : {"grp", "state"}) {
    if (std::find(cols.begin(), cols.end(), name) == cols.end()) {
      db.script(std::string("ALTER TABLE checks_run ADD COLUMN ") + name + " TEXT");
    }
  }
  if (has_table("settings")) {
    db.each("SELECT key, value FROM settings", {}, [&](const sql::Row& r) {
      settings_[r[0].as_text()] = r[1].as_text();
      return true;
    });
  }
  // An empty setting counts as absent, so the start falls from "start" to "start_url" and then to
  // the ledger's address of least depth, the first stored among equals.
  start_ = setting("start", setting("start_url"));
  if (start_.empty() && has_table("urls")) {
    start_ = db.scalar("SELECT url FROM urls ORDER BY depth, rowid LIMIT 1").as_text();
  }
  start_host_ = crawl::host_of(start_);
  if (start_host_.starts_with("www.")) start_host_ = start_host_.substr(4);
}

Crawl::~Crawl() = default;

// The setting is compared as text: any stored value but an empty one and "0" marks the crawl as a
// sample.
bool Crawl::sample() const {
  const std::string n = setting("sample");
  return !n.empty() && n != "0";
}

// A stored empty value gives the fallback, just like a missing key. Code that must tell the two
// apart reads settings_ itself, as robots() does.
std::string Crawl::setting(std::string_view key, std::string_view fallback) const {
  auto it = settings_.find(std::string(key));
  if (it == settings_.end() || it->second.empty()) return std::string(fallback);
  return it->second;
}

// The table is tested first and that answer is remembered, but the column list is read from the
// database on each call. The name must match in case.
bool Crawl::has_column(std::string_view table, std::string_view column) {
  if (!has_table(table)) return false;
  auto cols = db.columns(table);
  return std::find(cols.begin(), cols.end(), column) != cols.end();
}

// Both answers are kept, no as well as yes: a table created after the first question about it is
// still reported missing by this object.
bool Crawl::has_table(std::string_view name) {
  auto it = tables_.find(std::string(name));
  if (it != tables_.end()) return it->second;
  bool yes = db.has_table(name);
  tables_[std::string(name)] = yes;
  return yes;
}

std::shared_ptr<const PageList> Crawl::page_set(const std::vector<std::string>& pages) {
  return page_set(page_list(pages.begin(), pages.end()));
}

// Gives equal lists one shared object, which page_table() needs because it compares lists by
// pointer. The crawl's own three lists are tried first, as far as they have been built, then the
// recent ones; the pointer test comes before the comparison of contents because it is cheap.
std::shared_ptr<const PageList> Crawl::page_set(const PageList& pages) {
  for (const auto& own : {html_, indexable_, html_bodies_}) {
    if (own && (own.get() == &pages || *own == pages)) return own;
  }
  for (const auto& known : page_sets_) {
    if (known.get() == &pages || *known == pages) return known;
  }
  auto list = std::make_shared<const PageList>(pages);
  // When kPageSets lists are held, the one added first goes, even if it was asked for again since.
  // A caller that still has its shared pointer keeps the list alive, but an equal list asked for
  // later becomes a new object.
  if (page_sets_.size() == kPageSets) page_sets_.erase(page_sets_.begin());
  page_sets_.push_back(list);
  return list;
}

// Tables are matched by the identity of the list, not its contents: two equal lists held by
// different pointers get two tables. Passing lists through page_set() first avoids that.
std::shared_ptr<const PageTable> Crawl::page_table(const std::shared_ptr<const PageList>& pages) {
  for (const auto& known : page_tables_) {
    if (known->pages() == pages) return known;
  }
  auto made = std::make_shared<const PageTable>(pages);
  // The crawl's own lists keep their tables; of the others the latest few.
  auto own = [&](const std::shared_ptr<const PageList>& l) {
    return l == html_ || l == indexable_ || l == html_bodies_;
  };
  // The 3 leaves room for the tables of html_, indexable_ and html_bodies_, which are skipped when
  // a table has to go. The first table of another list is the oldest, as new ones are added at the
  // end.
  if (!own(pages) && page_tables_.size() >= kPageSets + 3) {
    auto other = std::find_if(page_tables_.begin(), page_tables_.end(),
                              [&](const auto& t) { return !own(t->pages()); });
    if (other != page_tables_.end()) page_tables_.erase(other);
  }
  page_tables_.push_back(made);
  return made;
}

// page_cache is emptied even when the slot holds a different page, so nothing worked out from page
// data outlives this call.
void Crawl::drop(const std::string& url) {
  if (slot_.url == url) slot_ = PageSlot{};
  page_cache.clear();
}

// The single holder of page data. The reference stays usable as an object, but once another
// address is asked for it describes that other page, so a method that calls others in between
// should ask again before it writes.
Crawl::PageSlot& Crawl::slot(const std::string& url) {
  if (slot_.url != url) {
    // What the cache holds was worked out from the page data let go here.
    if (!slot_.url.empty()) page_cache.clear();
    slot_ = PageSlot{};
    slot_.url = url;
  }
  return slot_;
}

// Builds urls and records side by side: records[i] belongs to urls[i], and that position is what
// page lists and the link graph use as a page's number. Nothing may be added to one vector without
// the other. Without a responses table the result is an empty set, which also counts as loaded.
void Crawl::load_resp() {
  if (resp_) return;
  if (!has_table("responses")) {
    resp_.emplace();
    return;
  }
  // Read in address order (the order of the table's key), each address
  // once: a repeated address keeps its first row, as a map would. A page
  // whose canonical is its own address (most pages) names the table's text
  // rather than a copy of it.
  std::vector<std::string> urls;
  std::vector<Response> records;
  std::vector<std::uint32_t> own_canonical;
  // The row count is an upper bound, since repeated addresses are skipped below. Reserving it
  // spares the regrowth of two large vectors.
  const auto rows = static_cast<std::size_t>(db.scalar("SELECT count(*) FROM responses").as_int());
  urls.reserve(rows);
  records.reserve(rows);
  TextBlocks texts;
  db.each(
      "SELECT url, status, content_type, size, redirect_to, body_hash, canonical, robots "
      "FROM responses ORDER BY url",
      {}, [&](const sql::Row& r) {
        std::string url = r[0].as_text();
        // The rows come sorted by address, so comparing with the last one kept is enough to find a
        // repeat.
        if (!urls.empty() && urls.back() == url) return true;
        Response x;
        x.status = r[1].maybe_int();
        x.ctype = texts.keep(r[2].as_text());
        x.size = r[3].as_int();
        x.redirect_to = texts.add(r[4].as_text());
        x.body_hash = BodyHash::of(r[5].as_text(), texts);
        const std::string canonical = r[6].as_text();
        // Only the position is noted here. The text cannot be pointed at yet, because the strings
        // in urls may still move until the address table has taken them over.
        if (!canonical.empty() && canonical == url) {
          own_canonical.push_back(static_cast<std::uint32_t>(records.size()));
        } else {
          x.canonical = texts.add(canonical);
        }
        x.robots = texts.keep(r[7].as_text());
        urls.push_back(std::move(url));
        records.push_back(x);
        return true;
      });
  records.shrink_to_fit();
  auto table = std::make_shared<const AddressTable>(std::move(urls));
  for (std::uint32_t i : own_canonical) {
    // A short address is named by pointer and length inside the table, so the table must live as
    // long as the records. One of StoredText::kLong bytes or more is added to texts instead.
    const std::string& own = table->at(i);
    records[i].canonical = own.size() < StoredText::kLong
                               ? StoredText(own.data(), static_cast<std::uint32_t>(own.size()))
                               : texts.add(own);
  }
  // Table, records and texts are handed over together because the records point into the other
  // two.
  resp_.emplace(std::move(table), std::move(records), std::move(texts));
}

const Responses& Crawl::resp() {
  load_resp();
  return *resp_;
}

const Response* Crawl::response(std::string_view url) {
  load_resp();
  return resp_->get(url);
}

// Holds the texts of one address at a time: the returned reference shows other contents after a
// call with a different address, so copy what must last. An address without a row gives empty
// texts, and that answer is kept too.
const PageTexts& Crawl::page_texts(std::string_view url) {
  if (texts_ && texts_url_ == url) return *texts_;
  texts_.emplace();
  texts_url_ = url;
  if (!has_table("responses")) return *texts_;
  // The first row of a repeated address, as the records keep it.
  auto row = db.query_one(
      "SELECT title, description, h1 FROM responses WHERE url = ? ORDER BY rowid LIMIT 1",
      {std::string(url)});
  if (row) *texts_ = PageTexts{(*row)[0].as_text(), (*row)[1].as_text(), (*row)[2].as_text()};
  return *texts_;
}

namespace {

// The positions of the responses for which keep(position, record) holds.
template <typename Keep>
std::vector<std::uint32_t> positions_where(const Responses& all, Keep keep) {
  // Walks the records once from the front, so the positions come out ascending and without
  // repeats, which is address order as load_resp() laid it down.
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (keep(i, all.record(i))) out.push_back(static_cast<std::uint32_t>(i));
  }
  out.shrink_to_fit();
  return out;
}

}  // namespace

// For a crawl, an HTML page has an HTML content type, a stored body and a success status; the
// first two tests come from html_bodies(), the third is made here.
const PageList& Crawl::html() {
  if (!html_) {
    const Responses& all = resp();
    // Also decides the branch below: an import that does hold HTML bodies is treated like a crawl,
    // and only one without them falls back to status and content type.
    const PageList& bodies = html_bodies();
    // An import keeps no bodies: its pages are the HTML pages the export
    // lists, which the checks of stored page facts judge and the checks of
    // the markup find not checkable.
    if (is_import(*this) && bodies.empty()) {
      html_ = std::make_shared<const PageList>(
          all.table(), positions_where(all, [](std::size_t, const Response& r) {
            return answered_success(r.status) && is_html_type(r.ctype);
          }));
      return *html_;
    }
    html_ = std::make_shared<const PageList>(
        all.table(), positions_where(all, [&](std::size_t i, const Response& r) {
          return answered_success(r.status) && bodies.holds(i);
        }));
  }
  return *html_;
}

// The status is not looked at here: an error page with a stored HTML body is in this list, though
// html() leaves it out.
const PageList& Crawl::html_bodies() {
  if (!html_bodies_) {
    const Responses& all = resp();
    html_bodies_ = std::make_shared<const PageList>(
        all.table(), positions_where(all, [](std::size_t, const Response& r) {
          return is_html_type(r.ctype) && !r.body_hash.empty();
        }));
  }
  return *html_bodies_;
}

// Narrows html() to the pages that answered 200, carry no noindex and do not name another address
// as canonical. The positions stay ascending because those of html() are walked in order.
const PageList& Crawl::indexable() {
  if (!indexable_) {
    const PageList& pages = html();
    const Responses& all = resp();
    std::vector<std::uint32_t> keep;
    for (std::uint32_t i : pages.positions()) {
      const std::string& u = all.table()->at(i);
      const Response& r = all.record(i);
      // Exactly 200 is asked for: a 204, or an import's page without a status, passes html() but
      // stops here, as an empty optional never equals 200.
      if (r.status != 200 || noindex(u)) continue;
      // The plain comparison comes first and spares most pages the normalizing. A relative
      // canonical such as "/a" is resolved against the page, so it counts as the page's own when
      // it leads back to it.
      if (!r.canonical.empty() && r.canonical != u && normalize(r.canonical, u) != u) continue;
      keep.push_back(i);
    }
    keep.shrink_to_fit();
    indexable_ = std::make_shared<const PageList>(all.table(), std::move(keep));
  }
  return *indexable_;
}

// Leaves out pages that the ledger says were found through 'section' and that no counted internal
// link points to. The start page is exempt, since it needs no link to be part of the site.
const PageList& Crawl::linked_indexable() {
  if (!linked_indexable_) {
    std::set<std::string> seeds;
    if (has_table("urls")) {
      db.each("SELECT url FROM urls WHERE discovered_from='section'", {}, [&](const sql::Row& r) {
        std::string u = r[0].as_text();
        if (u != start_ && inlinks_of(u) == 0) seeds.insert(std::move(u));
        return true;
      });
    }
    const PageList& all = indexable();
    if (seeds.empty()) {
      // Without such pages the list is the same as indexable(), so it is copied whole.
      linked_indexable_ = all;
    } else {
      std::vector<std::uint32_t> keep;
      for (std::uint32_t i : all.positions()) {
        if (!seeds.count(all.table()->at(i))) keep.push_back(i);
      }
      linked_indexable_.emplace(all.table(), std::move(keep));
    }
  }
  return *linked_indexable_;
}

bodies::RawBodies& Crawl::body_store() {
  // A body store that cannot be opened (a damaged index) fails every read
  // with its sentence; each page that needs a body becomes not checkable.
  if (!bodies_) {
    // A failed opening is remembered, so it is tried once and later calls fail with the same
    // sentence at once.
    if (bodies_error_) throw bodies::BodyError(*bodies_error_);
    try {
      bodies_ = std::make_unique<bodies::RawBodies>(run_.string());
    } catch (const Error& e) {
      // Rethrown as BodyError, the type that raw() and rendered_here() catch; the wider Error
      // would pass through them and end the run of a check.
      bodies_error_ = e.what();
      throw bodies::BodyError(*bodies_error_);
    }
  }
  return *bodies_;
}

// Gives the page's body, or null when there is none to read. Null and a pointer to an empty string
// differ: scan() accepts an empty body, while doc() treats both as no document.
std::shared_ptr<const std::string> Crawl::raw(const std::string& url) {
  PageSlot& s = slot(url);
  // The slot has two levels: an empty optional means not asked yet, a null pointer inside it means
  // asked and nothing found.
  if (s.raw) return *s.raw;
  // Set before the lookups so that the early return below leaves "no body" as a kept answer.
  s.raw.emplace(nullptr);
  const Response* r = response(url);
  if (!r || r->body_hash.empty()) return nullptr;
  std::optional<std::string> body;
  try {
    body = body_store().get(r->body_hash.str());
  } catch (const bodies::BodyError&) {
    body = std::nullopt;  // a damaged frame: the page is not checkable
  }
  // The second place to look, by the same hash: a body the store lacks or could not read may be
  // held in the bodies_raw table.
  if (!body && has_table("bodies_raw")) {
    auto row = db.query_one("SELECT body FROM bodies_raw WHERE hash=?", {r->body_hash.str()});
    if (row && !(*row)[0].is_null()) body = (*row)[0].as_text();
  }
  std::shared_ptr<const std::string> held;
  if (body) held = std::make_shared<const std::string>(std::move(*body));
  // Asked for again instead of writing through s, so the body is filed under this address even if
  // the slot was turned to another page in between.
  PageSlot& again = slot(url);
  again.raw.emplace(held);
  return held;
}

std::string Crawl::encoding(const std::string& url, std::string_view body) {
  const Response* r = response(url);
  std::string ctype = r ? r->ctype.str() : "";
  // An empty body means that the caller passed none, so the stored one is fetched. If that is
  // missing too, the encoding is judged from the content type and an empty text.
  if (body.empty()) {
    auto b = raw(url);
    return crawl::html_encoding(b ? std::string_view(*b) : std::string_view(), ctype);
  }
  return crawl::html_encoding(body, ctype);
}

// The first call decides: while the slot stays on this page, a different body passed later does
// not change the answer. The reference points into the slot and must not be held past a request
// for another page.
const std::string& Crawl::raw_encoding(const std::string& url, std::string_view body) {
  PageSlot& s = slot(url);
  if (!s.raw_encoding) s.raw_encoding = encoding(url, body);
  return *s.raw_encoding;
}

// Null when the page has no body, an empty one, or one that fails to parse. The null is stored as
// well, so a page that failed is not parsed again for each check.
std::shared_ptr<const Doc> Crawl::doc(const std::string& url) {
  if (slot(url).doc) return *slot(url).doc;
  std::shared_ptr<const Doc> d;
  auto body = raw(url);
  if (body && !body->empty()) {
    try {
      const std::string& encoding = raw_encoding(url, *body);
      d = std::make_shared<const Doc>(crawl::parse_html(page_head(*body, encoding), encoding));
      d->keep_answers();  // every check of the page asks it; none changes it
    } catch (const Error&) {
      d = nullptr;
    }
  }
  slot(url).doc = d;
  return d;
}

// Works on the decoded source text, not the parsed tree, and gives a result in cases where doc()
// has none: for an empty body and for bytes that do not decode.
std::shared_ptr<const Scan> Crawl::scan(const std::string& url) {
  if (slot(url).scan) return *slot(url).scan;
  std::shared_ptr<const Scan> s;
  auto body = raw(url);
  if (body) {
    std::string text;
    const std::string& encoding = raw_encoding(url, *body);
    std::string_view head = page_head(*body, encoding);
    try {
      text = crawl::decode_bytes(head, encoding);
    } catch (const Error&) {
      // Bytes that do not fit the encoding are repaired as UTF-8 instead of being given up, so the
      // page keeps a scan.
      text = repair_utf8(head);
    }
    s = std::make_shared<const Scan>(scan_html(text));
  }
  slot(url).scan = s;
  return s;
}

// The column list becomes part of the statement's text, so callers pass one written in the code;
// the address is bound as a value. Empty when there is no rendered table or no row for the
// address.
std::optional<sql::Row> Crawl::rendered_row(const std::string& url, std::string_view columns) {
  if (!has_table("rendered")) return std::nullopt;
  return db.query_one("SELECT " + std::string(columns) + " FROM rendered WHERE url=?", {url});
}

// Only rows in the state 'rendered' count. render_info() covers the rows in other states as well.
const PageList& Crawl::rendered() {
  if (!rendered_) {
    std::vector<std::string> urls;
    if (has_table("rendered")) {
      db.each("SELECT url FROM rendered WHERE state='rendered'", {}, [&](const sql::Row& r) {
        urls.push_back(r[0].as_text());
        return true;
      });
    }
    rendered_ = page_list(urls.begin(), urls.end());
  }
  return *rendered_;
}

namespace {

// The render job stores the rendered HTML as one zstd frame; rows written
// by hand (and older tools) hold it as it is.
constexpr unsigned long long kRenderedCap = 64ull << 20;

std::optional<std::string> rendered_html(std::string stored) {
  return bodies::rendered_html(std::move(stored), kRenderedCap);
}

}  // namespace

// Looks for the rendered HTML in the row first and then in the body store. A null result is kept
// in the slot like a document.
std::shared_ptr<const Doc> Crawl::rendered_here(const std::string& url) {
  if (slot(url).rendered) return *slot(url).rendered;
  std::shared_ptr<const Doc> d;
  if (rendered().count(url)) {
    auto row = rendered_row(url, "body, body_hash");
    std::optional<std::string> body;
    if (row && !(*row)[0].is_null()) body = rendered_html((*row)[0].as_text());
    // Reached when the row holds no HTML or its HTML could not be unpacked; the hash then leads to
    // the copy in the body store, if one is named.
    if (!body && row && !(*row)[1].as_text().empty()) {
      try {
        body = body_store().get((*row)[1].as_text());
      } catch (const bodies::BodyError&) {
        body = std::nullopt;
      }
    }
    if (body && !body->empty()) {
      try {
        // Read as UTF-8 whatever encoding the page itself declared, since this text is not the
        // server's bytes but the stored rendering.
        d = std::make_shared<const Doc>(crawl::parse_html(page_head(*body, "utf-8"), "utf-8"));
        d->keep_answers();
      } catch (const Error&) {
        d = nullptr;
      }
    }
  }
  slot(url).rendered = d;
  return d;
}

// A page counts when its audit parses as a JSON object without an "error" key. The column test
// covers databases without the rendered table or without audits.
const PageList& Crawl::audited() {
  if (!audited_) {
    std::vector<std::string> urls;
    if (has_column("rendered", "audit")) {
      db.each(
          "SELECT url, audit FROM rendered WHERE state='rendered' AND audit IS NOT NULL "
          "AND audit<>''",
          {}, [&](const sql::Row& r) {
            try {
              Json a = loads(r[1].as_text());
              if (a.is_object() && !a.contains("error")) urls.push_back(r[0].as_text());
            } catch (const Error&) {
              // A damaged audit record counts as no audit.
            }
            return true;
          });
    }
    audited_ = page_list(urls.begin(), urls.end());
  }
  return *audited_;
}

Json Crawl::audit(const std::string& url) {
  // The membership test keeps out records that hold an error and spares the query for pages
  // without an audit. The answer is JSON null in both cases.
  if (!audited().count(url)) return nullptr;
  auto row = rendered_row(url, "audit");
  try {
    return row ? loads((*row)[0].as_text()) : Json(nullptr);
  } catch (const Error&) {
    return nullptr;
  }
}

// Holds one entry per address in the rendered table, whatever its state; for a repeated address
// the later row read stands, as ByAddress settles in seal().
const ByAddress<RenderInfo>& Crawl::render_info() {
  if (!render_info_) {
    render_info_.emplace(resp().table());
    if (has_table("rendered")) {
      const bool errors = has_column("rendered", "console_errors");
      db.each(errors ? "SELECT url, state, console_errors FROM rendered"
                     : "SELECT url, state FROM rendered",
              {}, [&](const sql::Row& r) {
                // The third column exists only in the longer query, so it may be read only when
                // errors is true. A missing count stays 0.
                RenderInfo info{r[1].is_null() ? "" : r[1].as_text(), 0};
                if (errors && !r[2].is_null()) info.console_errors = r[2].as_int();
                render_info_->set(r[0].as_text(), std::move(info));
                return true;
              });
    }
    // Needed before the first read: find() searches by halves, which gives wrong answers on
    // entries that are not yet sorted.
    render_info_->seal();
  }
  return *render_info_;
}

// Needs at least one row and a setting that does not say the step was skipped. A skip by the user
// is an exception: the pages rendered before it still count, so one row and "skipped by the user:
// " gives true, while one row and "skipped: " gives false.
bool Crawl::rendering_ran() {
  const std::string said = setting("render");
  const bool skipped = said.starts_with("skipped") && !said.starts_with("skipped by the user: ");
  return !render_info().empty() && !skipped;
}

// The tests run from the most definite reason to the default, and the first that fits is used: a
// step both marked as stalled and stopped is described as stuck.
std::string Crawl::rendering_off_words() {
  // The reason a step that did not run gave, cut to a reason's length.
  constexpr std::size_t SKIPPED = 9, MOST = 111;
  const std::string said = setting("render");
  const std::string asked = "rendering in Chrome, asked for, was ";
  const std::string before = " before its first page";
  if (said.starts_with("skipped by the user: ")) return asked + "skipped by the user" + before;
  // "skipped: " is 9 bytes long, so the reason starts at byte 9, and at most 111 bytes of it are
  // given.
  if (said.starts_with("skipped: ")) return said.substr(SKIPPED, MOST);
  // The quotes are part of the search, so the whole name must stand in the stored list; a longer
  // name that merely contains it does not match.
  if (setting("stalled").find("\"rendering\"") != std::string::npos)
    return asked + "ended as stuck" + before;
  if (said.starts_with("stopped: ")) return asked + "stopped" + before;
  return "rendering was off for this crawl";
}

bool Crawl::sent_elsewhere(const std::string& url) {
  if (!has_column("rendered", "final_url")) return false;
  auto row = rendered_row(url, "final_url");
  if (!row || (*row)[0].is_null()) return false;
  std::string final_url = (*row)[0].as_text();
  // Equal addresses need no normalizing. The comparison below then discounts differences that
  // normalizing removes, so only a real change of address counts.
  if (final_url.empty() || final_url == url) return false;
  return normalize(final_url) != normalize(url);
}

// The result starts with the address itself, so a size of 1 means no redirect. The last target is
// listed even when the crawl holds no response for it.
std::vector<std::string> Crawl::chain(const std::string& url) {
  std::vector<std::string> out{url};
  std::set<std::string> seen{url};
  std::string at = url;
  while (true) {
    const Response* r = response(at);
    if (!r || r->redirect_to.empty()) break;
    std::string next = r->redirect_to;
    // Added before the loop test so that a loop shows its repeated address: a to b and back to a
    // gives a, b, a.
    out.push_back(next);
    if (seen.count(next)) break;  // a loop ends with the repeated URL
    seen.insert(next);
    at = next;
  }
  return out;
}

// An existing but empty table counts as no headers. The answer is kept after the first call.
bool Crawl::has_headers() {
  if (!has_headers_) {
    has_headers_ = has_table("headers") && db.scalar("SELECT 1 FROM headers LIMIT 1").as_int() == 1;
  }
  return *has_headers_;
}

std::vector<std::pair<std::string, std::string>> Crawl::headers(const std::string& url) {
  std::vector<std::pair<std::string, std::string>> out;
  if (!has_headers()) return out;
  // The page being judged keeps its headers until it is dropped: every
  // check of the page asks for them.
  bool judged_now = current && *current == url;
  // Headers of any other page go past the slot: slot(url) would let go of the judged page's body
  // and document, which its next check would have to load again.
  if (judged_now && slot(url).headers) return *slot(url).headers;
  read_headers(url, out);
  if (judged_now) slot(url).headers = out;
  return out;
}

namespace {

// Calls fn(name, value) for each header pair of one stored headers record
// (a JSON array of [name, value] pairs, as the crawl wrote it); a damaged
// record counts as no headers.
template <typename Fn>
void each_stored_header(std::string_view record, Fn&& fn) {
  // Each pair is judged alone: one that is not two strings is skipped and the others still reach
  // fn; elements after the second are ignored. fn gets strings of its own and may move from them.
  Json pairs;
  try {
    pairs = loads(record);
  } catch (const Error&) {
    return;
  }
  if (!pairs.is_array()) return;
  for (const auto& p : pairs) {
    if (p.is_array() && p.size() >= 2 && p[0].is_string() && p[1].is_string()) {
      fn(p[0].get<std::string>(), p[1].get<std::string>());
    }
  }
}

}  // namespace

void Crawl::read_headers(const std::string& url,
                         std::vector<std::pair<std::string, std::string>>& out) {
  auto row = db.query_one("SELECT headers FROM headers WHERE url=?", {url});
  if (!row || (*row)[0].is_null()) return;
  each_stored_header((*row)[0].as_text(), [&](std::string name, std::string value) {
    out.emplace_back(std::move(name), std::move(value));
  });
}

// Matches the name in any case and gives one element for each header line, in stored order, so a
// header sent twice stays two values.
std::vector<std::string> Crawl::header(const std::string& url, std::string_view name) {
  std::vector<std::string> out;
  std::string want = ascii_lower(name);
  for (auto& [k, v] : headers(url)) {
    if (ascii_lower(k) == want) out.push_back(v);
  }
  return out;
}

// Answers from one table read for the whole site, so noindex() can be asked about every page
// without a query each and without disturbing the page slot.
std::vector<std::string> Crawl::x_robots(const std::string& url) {
  if (!x_robots_) read_x_robots();
  std::vector<std::string> out;
  auto it = x_robots_->pages.find(url);
  if (it == x_robots_->pages.end()) return out;
  for (const StoredText& v : it->second) out.emplace_back(v.view());
  return out;
}

// Reads all stored headers once and keeps only the X-Robots-Tag values. The kept views point into
// x_robots_->values, so both parts live and go together.
void Crawl::read_x_robots() {
  x_robots_.emplace(resp().table());
  if (!has_headers()) {
    x_robots_->pages.seal();
    return;
  }
  // In address order, so the rows of an address (one, in a crawl's own
  // table) follow each other and their values are joined in stored order.
  std::string last;
  std::vector<StoredText> values;
  // Files the values gathered for the address in last; it must run before last changes. An address
  // without such a header gets no entry. The vector is set anew because its state after a move is
  // not defined.
  auto flush = [&] {
    if (!values.empty()) x_robots_->pages.set(last, std::move(values));
    values = {};
  };
  db.each("SELECT url, headers FROM headers ORDER BY url, rowid", {}, [&](const sql::Row& r) {
    std::string url = r[0].as_text();
    if (url != last) {
      flush();
      last = std::move(url);
    }
    if (r[1].is_null()) return true;
    each_stored_header(r[1].as_text(), [&](const std::string& name, const std::string& value) {
      if (ascii_lower(name) == "x-robots-tag") values.push_back(x_robots_->values.keep(value));
    });
    return true;
  });
  // No further row follows the last address to trigger its filing, so it is done here, before the
  // entries are sorted by seal().
  flush();
  x_robots_->pages.seal();
}

namespace {

// Adds the entries of one Link header value whose rel names want (lower case).
void add_link_entries(std::string_view value, const std::string& want,
                      std::vector<LinkEntry>& out) {
  // One header value can list several links, each with its own rel. A link without a rel cannot
  // match and is passed over.
  for (auto& entry : parse_link_header(value)) {
    auto it = entry.second.find("rel");
    if (it == entry.second.end()) continue;
    if (rel_has(it->second, want)) out.push_back(std::move(entry));
  }
}

}  // namespace

std::vector<LinkEntry> Crawl::link_header(const std::string& url, std::string_view rel) {
  std::vector<LinkEntry> out;
  std::string want = ascii_lower(rel);
  for (const auto& value : header(url, "link")) add_link_entries(value, want, out);
  return out;
}

// The same test as link_header(), but for the whole site in one pass. Addresses without a matching
// link are absent from the map instead of holding an empty list.
NameMap<std::vector<LinkEntry>> Crawl::link_headers(std::string_view rel) {
  NameMap<std::vector<LinkEntry>> out;
  if (!has_headers()) return out;
  std::string want = ascii_lower(rel);
  db.each("SELECT url, headers FROM headers", {}, [&](const sql::Row& r) {
    if (r[1].is_null()) return true;
    std::vector<LinkEntry> entries;
    each_stored_header(r[1].as_text(), [&](const std::string& name, const std::string& value) {
      if (ascii_lower(name) == "link") add_link_entries(value, want, entries);
    });
    if (!entries.empty()) out[r[0].as_text()] = std::move(entries);
    return true;
  });
  return out;
}

// Only the first html tag of the source is asked; a later one is ignored. No value comes back when
// the page has no body or no such tag.
std::optional<std::string> Crawl::html_attr(const std::string& url, std::string_view name) {
  auto s = scan(url);
  if (!s) return std::nullopt;
  for (const auto& e : s->events) {
    if (e.tag == "html") return e.attr(name);
  }
  return std::nullopt;
}

bool Crawl::has_links() {
  if (!has_links_) {
    has_links_ = has_table("links") && db.scalar("SELECT 1 FROM links LIMIT 1").as_int() == 1;
  }
  return *has_links_;
}

namespace {

// The text is fetched before its length, since fetching may convert the value and the byte count
// must be that of the converted text. The view is valid only until the statement is stepped or
// reset; NULL gives an empty view.
std::string_view column_text(sqlite3_stmt* stmt, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  if (!text) return {};
  return {text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))};
}

}  // namespace

// The three views given to fn (source, target, rel) point into SQLite's row and die with the next
// step, so fn must copy what it keeps.
void Crawl::each_link(
    const std::function<void(std::string_view, std::string_view, std::string_view)>& fn) {
  if (!has_links()) return;
  // In the order stored, whatever indexes the links have (a covering index
  // by target would otherwise be read instead, and a page's links would come
  // apart).
  sqlite3_stmt* stmt = db.kept_statement("SELECT src, dst, rel FROM links ORDER BY rowid");
  // Resets the statement on each way out, also when fn throws. It is not finalized here, so
  // without the reset it would stay in the middle of its rows.
  struct Reset {
    sqlite3_stmt* stmt;
    ~Reset() { sqlite3_reset(stmt); }
  } reset{stmt};
  for (;;) {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) return;
    if (rc != SQLITE_ROW) {
      throw sql::DbError("The crawl's links could not be read (" +
                             std::string(sqlite3_errmsg(db.handle())) +
                             "); the crawl database may be damaged.",
                         rc);
    }
    fn(column_text(stmt, 0), column_text(stmt, 1), column_text(stmt, 2));
  }
}

// Gives, for each of the addresses asked about, the internal pages that load it, in stored order.
// An address nobody internal uses has no key in the result.
std::map<std::string, std::vector<std::string>> Crawl::resource_users(
    const std::set<std::string>& urls) {
  std::map<std::string, std::vector<std::string>> out;
  if (urls.empty() || !has_table("resources")) return out;
  std::set<std::pair<std::string, std::string>> seen;  // (url, page)
  db.each("SELECT page, url FROM resources ORDER BY rowid", {}, [&](const sql::Row& r) {
    std::string url = r[1].as_text();
    if (!urls.count(url)) return true;
    std::string page = r[0].as_text();
    // A page that loads one file several times is listed once: emplace reports whether the pair is
    // new. The page is moved only in the last step, after both tests have read it.
    if (internal(page) && seen.emplace(url, page).second) out[url].push_back(std::move(page));
    return true;
  });
  return out;
}

const LinkCounts& Crawl::inlinks() {
  if (!inlinks_) {
    inlinks_.emplace(resp().table());
    // Internal inlinks: links whose source page is internal, one per link.
    // A page's links are stored together, so its test is made once per run
    // of rows.
    std::optional<std::string> src;
    // src is optional so that the first row makes the test even if its source is an empty text. A
    // row with a new source repeats it; rows of the same source reuse the answer.
    bool inside = false;
    each_link([&](std::string_view s, std::string_view dst, std::string_view) {
      if (!src || s != *src) {
        src = std::string(s);
        inside = internal(*src);
      }
      if (inside) inlinks_->add(dst);
    });
    // Used only when no links are stored at all, so counts from an import are never added on top
    // of counted links.
    if (!has_links() && has_counted_inlinks(*this)) {
      db.each("SELECT url, inlinks FROM import_inlinks", {}, [&](const sql::Row& r) {
        const std::string url = r[0].as_text();
        // add() counts one link at a time, so a stored count of 3 takes three calls; zero and
        // negative counts add nothing.
        for (std::int64_t n = r[1].as_int(); n > 0; --n) inlinks_->add(url);
        return true;
      });
    }
  }
  return *inlinks_;
}

std::int64_t Crawl::inlinks_of(std::string_view url) {
  return inlinks().of(url);
}

// One pair per stored link, so a page that links twice appears twice. Sources off the site are
// left out, as in inlinks().
std::vector<std::pair<std::string, std::string>> Crawl::inlink_sources(const std::string& url) {
  std::vector<std::pair<std::string, std::string>> out;
  if (!has_links()) return out;
  db.each("SELECT src, rel FROM links WHERE dst=?", {url}, [&](const sql::Row& r) {
    std::string src = r[0].as_text();
    if (internal(src)) out.emplace_back(src, r[1].as_text());
    return true;
  });
  return out;
}

// Each target comes once, whoever links to it: sources are not tested for being internal here. The
// order is not fixed.
void Crawl::each_link_target(const std::function<void(const std::string&)>& fn) {
  if (!has_links()) return;
  db.each("SELECT DISTINCT dst FROM links", {}, [&](const sql::Row& r) {
    fn(r[0].as_text());
    return true;
  });
}

// Passes the crawl's own links first and then those of last_links(). The two are not compared, so
// a link in both is passed twice.
void Crawl::each_site_link(
    const std::function<void(std::string_view, std::string_view, std::string_view)>& fn) {
  each_link(fn);
  for (const history::Link& l : last_links().links) fn(l.src, l.dst, l.rel);
}

void Crawl::each_site_link_target(const std::function<void(const std::string&)>& fn) {
  each_link_target(fn);
  for (const history::Link& l : last_links().links) fn(l.dst);
}

// urls must be sorted, as each target is looked up by halving. marks[i] belongs to urls[i]: with
// urls a and c, the target b lands on c, is not equal to it and marks nothing.
LinkMarks Crawl::linked_among(const std::vector<std::string>& urls) {
  std::vector<bool> marks(urls.size(), false);
  if (!urls.empty()) {
    each_link_target([&](const std::string& t) {
      auto it = std::lower_bound(urls.begin(), urls.end(), t);
      if (it != urls.end() && *it == t) marks[static_cast<std::size_t>(it - urls.begin())] = true;
    });
  }
  return LinkMarks(urls, std::move(marks));
}

namespace {

// Whether a link's rel words (any case, white-space separated) hold nofollow.
bool nofollow(std::string_view rel) {
  // A blank is put at both ends so that only the whole word matches: "ugc NOFOLLOW" becomes " ugc
  // nofollow " and is found, while "nofollowed" is not.
  if (rel.empty()) return false;
  std::string words = " " + ascii_lower(rel) + " ";
  for (char& ch : words)
    if (ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f') ch = ' ';
  return words.find(" nofollow ") != std::string::npos;
}

}  // namespace

const PageList& Crawl::reached() {
  if (!reached_) reached_ = walk_links();
  return *reached_;
}

const history::LastLinks& Crawl::last_links() {
  if (!last_links_) last_links_ = history::last_links(*this);
  return *last_links_;
}

// Walks breadth-first from the start over followed links, redirects and the links of last_links(),
// and lists the addresses met. Without a start or stored links the list is empty.
PageList Crawl::walk_links() {
  if (start_.empty() || !has_links()) return {};
  // URLs as numbers: a page of the crawl by its position in the address
  // table, any other address by a number after them.
  const Responses& all = resp();
  const AddressTable& table = *all.table();
  const auto n_table = static_cast<std::uint32_t>(table.size());
  NameMap<std::uint32_t> ids;
  std::vector<const std::string*> names;  // of the numbers after the table's
  // Numbers continue after the table: with 100 addresses in it, the first unknown one gets 100 and
  // stands in names[0]. The pointers in names rely on ids leaving its keys in place as it grows.
  auto id_of = [&](std::string_view u) -> std::uint32_t {
    const std::size_t i = table.find(u);
    if (i != AddressTable::npos) return static_cast<std::uint32_t>(i);
    auto it = ids.find(u);
    if (it == ids.end()) {
      it = ids.emplace(std::string(u), n_table + static_cast<std::uint32_t>(names.size())).first;
      names.push_back(&it->first);
    }
    return it->second;
  };
  auto name_of = [&](std::uint32_t id) -> const std::string& {
    return id < n_table ? table.at(id) : *names[id - n_table];
  };
  // The followed links and redirects, read once into the graph (see
  // link_runs.h). A page's links are stored together, so its number is
  // looked up once per run of rows.
  LinkRuns graph;
  graph.reserve(n_table);
  {
    std::optional<std::string> src;
    std::uint32_t a = 0;
    each_link([&](std::string_view s, std::string_view dst, std::string_view rel) {
      // Links without a target and nofollow links are dropped before a number is given, so an
      // address named only by such links never enters the graph.
      if (dst.empty() || nofollow(rel)) return;
      if (!src || s != *src) {
        src = std::string(s);
        a = id_of(s);
      }
      graph.add(a, id_of(dst));
    });
  }
  // A redirect counts as a link from the response to its target, so pages behind a redirect are
  // reached through it.
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Response& rec = all.record(i);
    if (!rec.redirect_to.empty()) graph.add(static_cast<std::uint32_t>(i), id_of(rec.redirect_to));
  }
  for (const history::Link& l : last_links().links) {
    if (l.dst.empty() || nofollow(l.rel)) continue;
    graph.add(id_of(l.src), id_of(l.dst));
  }
  // Comes after the last add() and before the first each_target(): the graph is complete from here
  // on.
  graph.close();
  // Normalized so that the start is looked up under the form that stored addresses have; if that
  // gives nothing, the address is used as it stands.
  std::string from = normalize(start_);
  if (from.empty()) from = start_;
  // Must come before n_ids is taken: a start unknown so far receives a new number here, and seen
  // has to be long enough for it.
  const std::uint32_t root = id_of(from);
  const std::size_t n_ids = n_table + names.size();
  std::vector<bool> seen(n_ids, false);
  std::vector<std::uint32_t> queue;
  queue.reserve(n_ids);
  queue.push_back(root);
  seen[root] = true;
  // The queue is both the work still to do and the result. It grows during the loop, hence the
  // index; each number enters at most once, so the reserved room suffices.
  for (std::size_t at = 0; at < queue.size(); ++at) {
    graph.each_target(queue[at], [&](std::uint32_t v) {
      // Targets off the site are neither marked nor queued, so the walk does not pass through
      // them. The start is queued without this test.
      if (!seen[v] && internal(name_of(v))) {
        seen[v] = true;
        queue.push_back(v);
      }
    });
  }
  // Splits the result the way PageList holds it: positions for addresses in the table, texts for
  // the rest. Both are sorted, since the queue is in the order of the walk.
  std::vector<std::uint32_t> positions;
  std::vector<std::string> others;
  for (std::uint32_t u : queue) {
    if (u < n_table) {
      positions.push_back(u);
    } else {
      others.push_back(name_of(u));
    }
  }
  page_list_detail::sort_unique(positions, others);
  return PageList(all.table(), std::move(positions), std::move(others));
}

// The first base element with a href that is not blank decides, and later ones are ignored.
// Without one, links are resolved against the page's own address.
std::string Crawl::base_of(const std::string& url, const Doc& d) {
  for (const Node& b : d.root().xpath("//base[@href]")) {
    std::string href = strip(b.get("href"));
    if (!href.empty()) return base_from(url, href);
  }
  return url;
}

std::vector<Anchor> Crawl::anchors(const std::string& url, const Doc& d) {
  std::vector<Anchor> out;
  std::string base = base_of(url, d);
  for (const Node& a : d.root().xpath("//a[@href]")) {
    Anchor x;
    x.element = a;
    x.href = a.get("href");
    // href stays as the page wrote it; blanks around it are removed only for the target, which is
    // resolved against the page's base.
    x.target = normalize(strip(x.href), base);
    x.rel = a.get("rel");
    out.push_back(std::move(x));
  }
  return out;
}

// The first value says whether there is data to judge, the second says why in words. Rows alone
// are not enough: a stored reason that starts with "not connected" makes the answer false even if
// rows exist.
std::pair<bool, std::string> Crawl::source_status(const std::string& kind) {
  std::string why = setting("source_" + kind);
  bool rows = has_table("source_rows") &&
              db.scalar("SELECT 1 FROM source_rows WHERE source=? LIMIT 1", {kind}).as_int() == 1;
  if (why.empty()) {
    why = rows ? kind + " data stored with this crawl"
               : "not connected: this crawl holds no " + kind + " data";
  }
  return {rows && !why.starts_with("not connected"), why};
}

std::vector<std::pair<std::string, Json>> Crawl::source(const std::string& kind,
                                                        const std::string& row_kind) {
  std::vector<std::pair<std::string, Json>> out;
  if (!has_table("source_rows")) return out;
  NameMap<std::size_t> at;  // key -> its place in out
  db.each("SELECT key, data FROM source_rows WHERE source=? AND kind=? ORDER BY rowid",
          {kind, row_kind}, [&](const sql::Row& r) {
            Json data;
            try {
              // Parsed before the key is looked up, so a damaged later row leaves the earlier
              // value of its key standing.
              data = loads(r[1].as_text());
            } catch (const Error&) {
              return true;  // a damaged row is left out
            }
            std::string key = r[0].as_text();
            // The map holds each key's place in out, so a replaced value keeps the place of its
            // first row: a=1, b=2, a=3 gives a=3, b=2.
            auto [it, fresh] = at.try_emplace(key, out.size());
            if (!fresh) {
              // A later row of the same key replaces the earlier.
              out[it->second].second = std::move(data);
              return true;
            }
            out.emplace_back(std::move(key), std::move(data));
            return true;
          });
  return out;
}

// Reads settings_ directly because an empty robots_txt and a missing one are different inputs, and
// setting() would make them the same.
const robots::Robots& Crawl::robots() {
  if (!robots_) {
    auto it = settings_.find("robots_txt");
    std::optional<std::string_view> v;
    if (it != settings_.end()) v = it->second;
    robots_ = std::make_unique<robots::Robots>(robots::Robots::from_setting(v));
  }
  return *robots_;
}

bool Crawl::disallowed(const std::string& url, std::string_view agent) {
  try {
    return !robots().allowed(url, agent);
  } catch (const Error&) {
    return false;  // an address that cannot be split is judged by other checks
  }
}

// Built anew from the ledger on each call and not kept, so a caller with several questions should
// hold on to the result. url_state() answers for a single address.
UrlStates Crawl::urls_state() {
  UrlStates out(resp().table());
  if (!has_table("urls")) return out;
  db.each("SELECT url, state, reason FROM urls", {}, [&](const sql::Row& r) {
    out.add(r[0].as_text(), r[1].as_text(), r[2].as_text());
    return true;
  });
  out.seal();
  return out;
}

// Holds each row back until the next address shows that it was the last of its own. Rows a/queued,
// a/done, b/done call fn for a with done and for b with done.
void Crawl::each_url_state(
    const std::function<void(std::string_view, std::string_view, std::string_view)>& fn) {
  if (!has_table("urls")) return;
  // In the order of the ledger's key, so the repeats of a URL (a ledger
  // without that key) come together, the later last.
  std::string url, state, reason;
  bool held = false;
  db.each("SELECT url, state, reason FROM urls ORDER BY url, rowid", {}, [&](const sql::Row& r) {
    std::string next = r[0].as_text();
    if (held && next != url) fn(url, state, reason);
    url = std::move(next);
    state = r[1].as_text();
    reason = r[2].as_text();
    held = true;
    return true;
  });
  // The last address has no successor to release it. The flag keeps fn from being called for an
  // empty ledger.
  if (held) fn(url, state, reason);
}

// The latest row of a repeated address stands, the same rule as in each_url_state().
std::optional<UrlState> Crawl::url_state(std::string_view url) {
  if (!has_table("urls")) return std::nullopt;
  auto row =
      db.query_one("SELECT state, reason FROM urls WHERE url = ? ORDER BY rowid DESC LIMIT 1",
                   {std::string(url)});
  if (!row) return std::nullopt;
  return UrlState{(*row)[0].as_text(), (*row)[1].as_text()};
}

NameMap<std::string> Crawl::failed_urls() {
  NameMap<std::string> out;
  if (!has_table("urls")) return out;
  db.each("SELECT url, reason FROM urls WHERE state='failed'", {}, [&](const sql::Row& r) {
    out[r[0].as_text()] = r[1].as_text();
    return true;
  });
  return out;
}

std::vector<Probe> Crawl::probes() {
  std::vector<Probe> out;
  if (!has_table("probes")) return out;
  const bool bodies = has_column("probes", "body");
  const bool ctypes = has_column("probes", "content_type");
  // A missing column is replaced by a constant, so body is column 4 and content_type column 5 in
  // either case, and the reads below need no second numbering.
  std::string sql = std::string("SELECT url, status, purpose, redirect_to") +
                    (bodies ? ", body" : ", NULL") + (ctypes ? ", content_type" : ", ''") +
                    " FROM probes ORDER BY rowid";
  db.each(sql, {}, [&](const sql::Row& r) {
    Probe p{r[0].as_text(), r[1].maybe_int(), r[2].as_text(), r[3].as_text(), std::nullopt};
    // The body stays unset when none was stored, which differs from a stored empty body.
    if (bodies && !r[4].is_null()) p.body = r[4].as_text();
    p.ctype = r[5].as_text();
    out.push_back(std::move(p));
    return true;
  });
  return out;
}

// Searches by halves, so entries must be in address order, as sitemap_entries() fills them. The
// pointer leads into entries and is null for an unknown address.
const SitemapEntries::Entry* SitemapEntries::find(std::string_view url) const {
  auto it = std::lower_bound(entries.begin(), entries.end(), url,
                             [](const Entry& e, std::string_view u) { return e.url < u; });
  return it != entries.end() && it->url == url ? &*it : nullptr;
}

// Names each sitemap once in sitemaps, and lets an entry's in hold positions there: an address in
// the first and third sitemap has 0 and 2.
SitemapEntries Crawl::sitemap_entries() {
  SitemapEntries out;
  if (!has_table("sitemap_entries")) return out;
  NameMap<std::uint32_t> index;
  // Room for a row each, made once: an address in several sitemaps leaves
  // a little of it unused.
  out.entries.reserve(
      static_cast<std::size_t>(db.scalar("SELECT count(*) FROM sitemap_entries").as_int()));
  // Byte order of the URL texts is their character code order in UTF-8.
  db.each("SELECT url, sitemap FROM sitemap_entries ORDER BY url, rowid", {},
          [&](const sql::Row& r) {
            std::string url = r[0].as_text();
            std::string sitemap = r[1].as_text();
            // The number offered is the size before the name is added, so for a new sitemap it
            // equals the position the name then takes. The map keeps its own copy of the key, so
            // the name can be moved afterwards.
            auto [it, fresh] =
                index.try_emplace(sitemap, static_cast<std::uint32_t>(out.sitemaps.size()));
            if (fresh) out.sitemaps.push_back(std::move(sitemap));
            // Rows of one address follow each other, so a new entry is needed only when the
            // address differs from the last.
            if (out.entries.empty() || out.entries.back().url != url) {
              out.entries.push_back({std::move(url), {}});
            }
            out.entries.back().in.push_back(it->second);
            return true;
          });
  for (auto& e : out.entries) e.in.shrink_to_fit();
  return out;
}

void Crawl::each_sitemap_url(const std::function<void(const std::string&)>& fn) {
  if (!has_table("sitemap_entries")) return;
  std::string last;
  bool first = true;
  db.each("SELECT url, sitemap FROM sitemap_entries ORDER BY url, rowid", {},
          [&](const sql::Row& r) {
            std::string url = r[0].as_text();
            // The flag lets an empty address through as the first row; otherwise it would pass for
            // a repeat of the still empty last.
            if (!first && url == last) return true;
            first = false;
            fn(url);
            last = std::move(url);
            return true;
          });
}

// A number that was not stored is given as 0, so a status of 0 can mean that none is known.
std::vector<SitemapFileRecord> Crawl::sitemap_files() {
  std::vector<SitemapFileRecord> out;
  if (!has_table("sitemaps")) return out;
  db.each("SELECT url, kind, status, size, n_urls, error, source FROM sitemaps ORDER BY rowid", {},
          [&](const sql::Row& r) {
            out.push_back({r[0].as_text(), r[1].as_text(), r[2].maybe_int().value_or(0),
                           r[3].maybe_int().value_or(0), r[4].maybe_int().value_or(0),
                           r[5].as_text(), r[6].as_text()});
            return true;
          });
  return out;
}

std::pair<std::vector<std::string>, std::string> Crawl::search_bots() const {
  return {{"Googlebot", "Bingbot"}, ""};
}

// Without a known start host nothing is internal, so link sources are not counted and the walk
// does not leave the start. An address that cannot be split counts as foreign.
bool Crawl::internal(const std::string& url) {
  if (start_host_.empty()) return false;
  try {
    return crawl::same_site(url, start_host_);
  } catch (const Error&) {
    return false;
  }
}

// Joins the robots text stored with the response and the X-Robots-Tag values. An address without a
// response is judged by the header values alone.
bool Crawl::noindex(const std::string& url) {
  const Response* r = response(url);
  return !noindex_reason(r ? r->robots.view() : std::string_view(), x_robots(url)).empty();
}

// current names the page being visited, which lets headers() keep that page's headers in the slot.
// The former value is put back after each page, so a visit started within another leaves the outer
// one's page in place.
void Crawl::visit_now(PageVisitor& visitor) {
  for (const auto& u : visitor.set) {
    std::optional<std::string> was = current;
    current = u;
    visitor.page(*this, u);
    current = was;
  }
}

// True means that the visitor was only queued and has not seen its pages, so its results must not
// be read yet; the shared pointer in pending keeps it alive until then. False means that all its
// pages were visited before the return.
bool Crawl::defer_or_run(const std::shared_ptr<PageVisitor>& visitor) {
  if (deferred) {
    pending.push_back(visitor);
    return true;
  }
  visit_now(*visitor);
  return false;
}

}  // namespace zelto::checks
