/*
 * Selects stored URLs by outcome, cuts a list of URLs into batches and clears the results of an
 * earlier fetch. The caller holds the position in the list between batches. Rows of urls are only
 * read here, so clearing a URL's results leaves its state and tries as they were.
 */
#include "store/refetch_store.h"

#include <algorithm>

#include "core/errors.h"

namespace zelto::crawl {

namespace {

// Each state a re-fetch can take, and the query that lists its URLs.
struct StoredState {
  std::string_view which;
  std::string_view query;
};

constexpr StoredState STORED_STATES[] = {
    {"failed", "SELECT url FROM urls WHERE state='failed' ORDER BY rowid"},
    {"5xx",
     "SELECT u.url FROM urls u JOIN responses r ON r.url=u.url WHERE u.state='fetched' AND "
     "r.status BETWEEN 500 AND 599 ORDER BY u.rowid"},
    {"4xx",
     "SELECT u.url FROM urls u JOIN responses r ON r.url=u.url WHERE u.state='fetched' AND "
     "r.status BETWEEN 400 AND 499 ORDER BY u.rowid"},
};

}  // namespace

std::vector<std::string> stored_urls_in(Store& st, std::string_view which) {
  for (const StoredState& s : STORED_STATES) {
    if (s.which != which) continue;
    std::vector<std::string> urls;
    st.db.each(std::string(s.query), {}, [&](const sql::Row& r) {
      urls.push_back(r[0].as_text());
      return true;
    });
    return urls;
  }
  throw Error("\"" + std::string(which) +
              "\" is not a set of URLs to re-fetch; use failed, 5xx, 4xx or list.");
}

// Links are matched by src alone, so other pages' links to url survive and still count as its
// inlinks.
void forget_fetch(Store& st, std::string_view url) {
  st.db.execute("DELETE FROM responses WHERE url=?", {url});
  st.db.execute("DELETE FROM headers WHERE url=?", {url});
  st.db.execute("DELETE FROM links WHERE src=?", {url});
  st.db.execute("DELETE FROM resources WHERE page=?", {url});
}

std::vector<std::string> next_refetch(const std::vector<std::string>& list, std::size_t& at,
                                      long long n) {
  // at must not exceed list.size(), or the range below would run backwards. With 10 URLs, at 8 and
  // n 5, end is 10: two URLs are returned and at becomes 10, so the next call returns none. A
  // negative n counts as 0.
  std::size_t end = std::min(list.size(), at + static_cast<std::size_t>(std::max(0LL, n)));
  std::vector<std::string> batch(list.begin() + static_cast<std::ptrdiff_t>(at),
                                 list.begin() + static_cast<std::ptrdiff_t>(end));
  at = end;
  return batch;
}

}  // namespace zelto::crawl
