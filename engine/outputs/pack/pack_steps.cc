/*
 * Tests page entries and database errors, parses stored cells, and keeps a flat, searchable set of
 * texts. The set works in two phases: texts are appended to one buffer, then sealing sorts them
 * and drops repeats, and lookups by halving give right answers only after that. The page tests
 * read entries by key and treat a missing or wrongly typed member as a plain no.
 */
#include "pack_steps.h"

#include <algorithm>
#include <unordered_map>

#include "pack.h"

#include "core/robots_directives.h"
#include "core/sqlite_json.h"

namespace zelto::pack {

bool operational(const sql::DbError& e) {
  // The low byte holds SQLite's primary result code, so the mask also matches extended codes built
  // on SQLITE_ERROR.
  return (e.code() & 0xff) == SQLITE_ERROR;
}

std::string without_trailing_slashes(std::string_view text) {
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return std::string(text);
}

bool noindex(const Json& page) {
  if (!page.is_object()) return false;
  auto reason = page.find("noindex");
  // A reason held as text decides alone: an empty one answers false even when the robots meta
  // would say noindex.
  if (reason != page.end() && reason->is_string())
    return !reason->get_ref<const std::string&>().empty();
  auto robots = page.find("robots");
  return robots != page.end() && robots->is_string() &&
         robots_noindex(robots->get_ref<const std::string&>());
}

Json parse_data(const sql::Value& cell, std::string_view what) {
  if (cell.is_null()) {
    throw Error("A stored " + std::string(what) +
                " row has no data; the crawl database is damaged. Run the data source again.");
  }
  return loads(cell.as_text());
}

bool html_page(const Json& page) {
  const Json& st = page.contains("status") ? page["status"] : Json();
  // The status must be a JSON integer, so the text "200" does not count.
  if (!st.is_number_integer() || st.get<std::int64_t>() != 200) return false;
  const Json& ct = page.contains("content_type") ? page["content_type"] : Json();
  return ct.is_string() && ct.get_ref<const std::string&>().rfind("text/html", 0) == 0;
}

void TextSet::add(std::string_view text) {
  texts_ += text;
  ends_.push_back(texts_.size());
}

std::string_view TextSet::at(std::size_t i) const {
  // Adding "ab" then "c" gives the buffer "abc" and ends 2 and 3, so at(1) starts at 2 and is one
  // byte long.
  std::size_t from = i == 0 ? 0 : ends_[i - 1];
  return std::string_view(texts_).substr(from, ends_[i] - from);
}

void TextSet::seal() {
  std::vector<std::uint64_t> order(ends_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts places, not texts, since the comparisons read views into texts_. The buffer must
  // therefore stay unchanged until the new one is complete.
  std::sort(order.begin(), order.end(),
            [&](std::uint64_t a, std::uint64_t b) { return at(a) < at(b); });
  std::string texts;
  std::vector<std::uint64_t> ends;
  for (std::size_t k = 0; k < order.size(); ++k) {
    std::string_view t = at(order[k]);
    // Equal texts are neighbours after the sort, so comparing with the one before finds each
    // repeat.
    if (k > 0 && t == at(order[k - 1])) continue;
    texts += t;
    ends.push_back(texts.size());
  }
  texts.shrink_to_fit();
  ends.shrink_to_fit();
  texts_ = std::move(texts);
  ends_ = std::move(ends);
}

std::size_t TextSet::count(std::string_view text) const {
  std::size_t lo = 0, hi = ends_.size();
  while (lo < hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    if (at(mid) < text) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  // lo is now the first place whose text is not less than the one asked for, or the end when there
  // is none.
  return lo < ends_.size() && at(lo) == text ? 1 : 0;
}

std::int64_t count_holding(const Json& pages, std::string_view key) {
  std::int64_t n = 0;
  for (const auto& p : pages) n += p.contains(key) ? 1 : 0;
  return n;
}

}  // namespace zelto::pack
