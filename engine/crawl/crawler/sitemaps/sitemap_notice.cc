#include "sitemaps/sitemap_notice.h"

#include "store/safe_out.h"

namespace zelto::crawl {

std::set<std::string>& sitemap_notice_said() {
  static std::set<std::string> said;
  return said;
}

void sitemap_notice(Store& st, std::set<std::string>& said) {
  // An address guessed because robots.txt names no sitemap lists nothing
  // when it is not there: only one that answers and cannot be read is told.
  st.db.each(
      "SELECT url, error FROM sitemaps WHERE error IS NOT NULL AND error<>'' AND NOT "
      "(coalesce(source,'')='guessed' AND coalesce(status,0)<>200) ORDER BY rowid",
      {}, [&](const sql::Row& r) {
        std::string url = r[0].as_text();
        if (!said.insert(url).second) return true;
        emit("@NOTE\tsitemap\tThe XML sitemap " + url + " could not be read (" + r[1].as_text() +
             "); the pages it lists are not in the crawl.");
        return true;
      });
}

}  // namespace zelto::crawl
