// The flat page table: the pack's page entries taken apart, the facts the
// sheets sort and count by read from the store once, the page texts read
// again in address order.
#include "page_table.h"

#include <algorithm>
#include <limits>

#include "all_flags.h"
#include "core/errors.h"
#include "core/heap.h"
#include "core/name_hash.h"
#include "core/page_noindex.h"
#include "core/sqlite.h"
#include "core/sqlite_json.h"

namespace zelto::xlsx {

namespace fs = std::filesystem;

namespace {

// The columns of a page entry in the order of the store's page row.
constexpr const char* COLUMNS[] = {"url",       "status",      "content_type", "size",
                                   "ms",        "redirect_to", "title",        "description",
                                   "canonical", "robots",      "h1",           "inlinks",
                                   "depth",     "render_need", "render_why",   "noindex"};
// The place of "inlinks" in COLUMNS. The page query selects NULL there and each_page fills in the
// count read earlier, so this number, the list and the query must change together.
constexpr std::size_t INLINKS = 11;

// Thrown when the store's rows no longer match the table in number, order or address.
constexpr std::string_view MISMATCH =
    "The crawl's pages changed while the workbook was being written; write it again once the "
    "crawl or its audit has finished.";

sql::Db open_store(const fs::path& store) {
  sql::OpenOptions o;
  o.read_only = true;
  o.create = false;
  return sql::Db(store, o);
}

// The view points into the row's own value, so it must not outlive the row; a value that is not
// text gives an empty view.
std::string_view text_view(const sql::Value& v) {
  return v.is_text() ? std::string_view(std::get<std::string>(v.raw())) : std::string_view();
}

// The status may be stored as a number or as text, and both forms count.
bool says_200(const sql::Value& status) {
  if (status.is_int()) return status.as_int() == 200;
  return status.is_text() && text_view(status) == "200";
}

std::size_t hash_of(std::string_view url) {
  return NameHash{}(url);
}

}  // namespace

// Takes the pages out of d, leaving an empty array there, and consumes marks. The addresses must
// be in before index and read_facts, which both work from them, and the entries must come in the
// store's address order or read_facts throws.
PageTable PageTable::take(Json& d, pack::PageMarks marks, const fs::path& run) {
  PageTable t;
  t.store_ = run / "crawl.sqlite";
  const Json& listed = member(d, "pages");
  if (listed.is_array()) {
    Json& pages = d["pages"];
    // The marks are matched to the pages by place alone, so lists of unequal length would give
    // pages another page's group or sitemap mark.
    if (marks.sitemap.size() != pages.size() || marks.group.size() != pages.size()) {
      throw Error(std::string(MISMATCH));
    }
    std::size_t bytes = 0;
    for (const auto& p : pages) {
      const Json& u = member(p, "url");
      bytes += u.is_string() ? u.get_ref<const std::string&>().size() : 0;
    }
    t.urls_.reserve(bytes);
    t.ends_.reserve(pages.size());
    t.clicks_.reserve(pages.size());
    t.has_clicks_.reserve(pages.size());
    for (auto& p : pages) {
      t.add(p);
      // Each entry is dropped as soon as its facts are copied, so the entries and the table are
      // never both held in full.
      p = Json();
    }
    t.group_ = std::move(marks.group);
    t.groups_ = std::move(marks.groups);
    t.sitemap_ = std::move(marks.sitemap);
  }
  // Group number 0 stands for no group, so the list needs an entry at 0 even when the marks bring
  // none.
  if (t.groups_.empty()) t.groups_.emplace_back();
  d["pages"] = Json::array();
  t.urls_.shrink_to_fit();
  // The entries lay among what stays: their pages go back to the system.
  give_back_memory();
  t.index();
  t.read_facts();
  t.must_fix_.assign(t.size(), 0);
  t.other_.assign(t.size(), 0);
  return t;
}

// Addresses lie end to end in one string, with only their end offsets kept: "/a" and "/bcd" give
// ends 2 and 5, so the second runs from 2 for 3 bytes.
void PageTable::add(const Json& p) {
  std::string url = text_of(member(p, "url"));
  // The offsets are 32-bit; a longer string would wrap them and cut addresses at wrong places.
  if (urls_.size() + url.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw Error("The crawl's addresses outgrew 4 GB, more than the workbook can hold.");
  }
  urls_ += url;
  ends_.push_back(static_cast<std::uint32_t>(urls_.size()));
  const Json& c = member(p, "clicks");
  if (!c.is_null() && !c.is_number_integer()) {
    throw Error("A page's clicks, " + dumps(c) +
                ", is not a whole number, so the pages cannot be ordered.");
  }
  // Kept apart from the number so that 0 clicks and no click data stay distinct.
  has_clicks_.push_back(!c.is_null());
  clicks_.push_back(c.is_null() ? 0 : c.get<std::int64_t>());
  any_clicks_ = any_clicks_ || !c.is_null();
}

// Open addressing over twice as many slots as pages, the last of equal
// addresses winning as a lookup by address would.
void PageTable::index() {
  // A power of two lets & (n - 1) stand in for a modulo: 3 pages give 8 slots. At least half the
  // slots stay empty, which is what ends the probing here and in find.
  std::size_t n = 2;
  while (n < 2 * static_cast<std::size_t>(size())) n <<= 1;
  slots_.assign(n, 0);
  for (std::uint32_t at = 0; at < size(); ++at) {
    std::string_view u = url(at);
    for (std::size_t s = hash_of(u) & (n - 1);; s = (s + 1) & (n - 1)) {
      if (slots_[s] == 0 || url(slots_[s] - 1) == u) {
        // Slots hold the place plus one, as 0 means empty.
        slots_[s] = at + 1;
        break;
      }
    }
  }
}

// Follows the same probe path as index, which must have run first, and stops at the first empty
// slot with npos. A table without pages has two empty slots, so the lookup still ends.
std::uint32_t PageTable::find(std::string_view u) const {
  std::size_t n = slots_.size();
  for (std::size_t s = hash_of(u) & (n - 1);; s = (s + 1) & (n - 1)) {
    if (slots_[s] == 0) return npos;
    if (url(slots_[s] - 1) == u) return slots_[s] - 1;
  }
}

std::string_view PageTable::url(std::uint32_t at) const {
  std::uint32_t from = at == 0 ? 0 : ends_[at - 1];
  return std::string_view(urls_).substr(from, ends_[at] - from);
}

std::optional<std::int64_t> PageTable::clicks(std::uint32_t at) const {
  if (!has_clicks_[at]) return std::nullopt;
  return clicks_[at];
}

void PageTable::count_flag(std::uint32_t at, bool must_fix) {
  ++(must_fix ? must_fix_ : other_)[at];
}

// Walks the store's rows in step with the table, so row number at must carry the address at that
// place. The lists filled here are then indexed by the same place as the addresses.
void PageTable::read_facts() {
  if (size() == 0) return;
  inlinks_.reserve(size());
  text_.reserve(size());
  html_.reserve(size());
  sql::Db db = open_store(store_);
  std::uint32_t at = 0;
  // The casts to BLOB make length count bytes instead of characters, as the sheet's reserve needs.
  // Only links with an empty rel count as inlinks.
  db.each(
      "SELECT url, status, content_type, "
      "(SELECT count(*) FROM links l WHERE l.dst=r.url AND l.rel=''), "
      "ifnull(length(CAST(url AS BLOB)),0) + ifnull(length(CAST(title AS BLOB)),0) + "
      "ifnull(length(CAST(description AS BLOB)),0) + ifnull(length(CAST(h1 AS BLOB)),0) + "
      "ifnull(length(CAST(canonical AS BLOB)),0) FROM responses r ORDER BY url",
      {}, [&](const sql::Row& r) {
        if (at >= size() || text_view(r[0]) != url(at)) throw Error(std::string(MISMATCH));
        inlinks_.push_back(static_cast<std::uint32_t>(r[3].as_int()));
        text_.push_back(static_cast<std::uint32_t>(r[4].as_int()));
        std::string type = r[2].is_null() ? "" : r[2].as_text();
        // Looks for "html" anywhere in the type, so "text/html; charset=utf-8" and
        // "application/xhtml+xml" both count.
        html_.push_back(says_200(r[1]) && type.find("html") != std::string::npos);
        ++at;
        return true;
      });
  // The check inside the loop catches extra or changed rows; this one catches rows that have gone.
  if (at != size()) throw Error(std::string(MISMATCH));
}

// Reads the store again and builds one entry at a time, so the texts of all pages are not held
// together. Pages arrive in address order, and an empty want means every page is visited.
void PageTable::each_page(const PageVisitor& fn,
                          const std::function<bool(std::uint32_t)>& want) const {
  if (size() == 0) return;
  sql::Db db = open_store(store_);
  auto cols = db.columns("responses");
  // A store without the column gets two NULLs instead, which keeps noindex at its place in
  // COLUMNS.
  bool render = std::find(cols.begin(), cols.end(), "render_need") != cols.end();
  std::string sql =
      "SELECT url,status,content_type,size,ms,redirect_to,title,description,canonical,robots,h1,"
      "NULL,(SELECT depth FROM urls u WHERE u.url=r.url), " +
      std::string(render ? "render_need, render_why" : "NULL, NULL") + ", " + noindex_sql(db, "r") +
      " FROM responses r ORDER BY url";
  std::uint32_t at = 0;
  db.each(sql, {}, [&](const sql::Row& r) {
    if (at >= size() || text_view(r[0]) != url(at)) throw Error(std::string(MISMATCH));
    if (!want || want(at)) {
      Json p = Json::object();
      for (std::size_t i = 0; i < std::size(COLUMNS); ++i) {
        p[COLUMNS[i]] =
            i == INLINKS ? Json(static_cast<std::int64_t>(inlinks_[at])) : sql::json_of(r[i]);
      }
      const Json& need = p["render_need"];
      // Null, false, 0 and the empty text all mean no rendering need, and the reason goes with it.
      if (need.is_null() || need == false || need == 0 || need == "") {
        p.erase("render_need");
        p.erase("render_why");
      }
      // A mark of 0 leaves the field out; 1 reads "Yes" and any other value "No".
      if (sitemap_[at]) p["in_sitemap"] = sitemap_[at] == 1 ? "Yes" : "No";
      if (group_[at]) p["group"] = groups_[group_[at]];
      if (has_clicks_[at]) p["clicks"] = clicks_[at];
      fn(at, p);
    }
    // Advances for skipped pages too, or the next row's address check would fail.
    ++at;
    return true;
  });
  if (at != size()) throw Error(std::string(MISMATCH));
}

}  // namespace zelto::xlsx
