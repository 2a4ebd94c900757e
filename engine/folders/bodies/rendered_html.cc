// The rendered HTML of one page as the render job stores it in the run's
// `rendered` table: one Zstandard frame without a dictionary, or, in rows
// written by hand and by older tools, the HTML as it is.
#include <zstd.h>

#include <cstring>

#include "bodies.h"

namespace zelto::bodies {

std::optional<std::string> rendered_html(std::string stored, std::uint64_t cap) {
  static const unsigned char magic[4] = {0x28, 0xB5, 0x2F, 0xFD};
  if (stored.size() < 4 || std::memcmp(stored.data(), magic, 4) != 0) return stored;
  unsigned long long size = ZSTD_getFrameContentSize(stored.data(), stored.size());
  if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN || size > cap)
    return std::nullopt;
  std::string html(static_cast<std::size_t>(size), '\0');
  std::size_t n = ZSTD_decompress(html.data(), html.size(), stored.data(), stored.size());
  if (ZSTD_isError(n)) return std::nullopt;
  html.resize(n);
  return html;
}

std::optional<std::string> rendered_html(sql::Db& db, const std::string& url) {
  if (!db.has_table("rendered")) return std::nullopt;
  auto row = db.query_one(
      "SELECT body FROM rendered WHERE url = ? AND state = 'rendered' AND body IS NOT NULL", {url});
  if (!row) return std::nullopt;
  return rendered_html((*row)[0].as_text(), kMaxBodyBytes);
}

}  // namespace zelto::bodies
