#include "sitemaps/sitemap_listed.h"

#include "address/url.h"
#include "common/constants.h"

namespace zelto::crawl {

void each_sitemap_listed(Store& st, const std::function<void(std::string)>& fn) {
  st.db.each("SELECT DISTINCT url FROM sitemap_entries ORDER BY url", {}, [&](const sql::Row& r) {
    std::string url = r[0].as_text();
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return true;
    auto normal = normalize(url);
    if (!normal || normal->empty() || resource_ext_pattern().search(*normal)) return true;
    fn(std::move(*normal));
    return true;
  });
}

}  // namespace zelto::crawl
