#include "sitemaps/sitemap_notice.h"

#include "core/numbers.h"
#include "store/safe_out.h"

namespace zelto::crawl {

std::set<std::string>& sitemap_notice_said() {
  static std::set<std::string> said;
  return said;
}

void sitemap_notice(Store& st, std::set<std::string>& said) {
  // An address guessed because robots.txt names no sitemap lists nothing
  // when it is not there: only one that answers and cannot be read is told.
  // A file read part-way keeps the entries before the fault: they are told.
  st.db.each(
      "SELECT url, error, coalesce(n_urls,0) FROM sitemaps WHERE error IS NOT NULL AND "
      "error<>'' AND NOT (coalesce(source,'')='guessed' AND coalesce(status,0)<>200) "
      "ORDER BY rowid",
      {}, [&](const sql::Row& r) {
        std::string url = r[0].as_text();
        if (!said.insert(url).second) return true;
        const std::int64_t read = r[2].as_int();
        if (read > 0) {
          emit("@NOTE\tsitemap\tThe XML sitemap " + url + " could be read only up to a fault (" +
               r[1].as_text() + "): its first " +
               (read == 1 ? std::string("entry was") : format_thousands(read) + " entries were") +
               " read, and what it lists after the fault is not in the crawl.");
          return true;
        }
        emit("@NOTE\tsitemap\tThe XML sitemap " + url + " could not be read (" + r[1].as_text() +
             "); the pages it lists are not in the crawl.");
        return true;
      });
}

}  // namespace zelto::crawl
