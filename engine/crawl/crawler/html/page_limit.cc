#include "html/page_limit.h"

namespace zelto::crawl {

std::string_view page_head(std::string_view body, std::string_view encoding) {
  if (body.size() <= kPageLimit) return body;
  std::size_t n = kPageLimit;  // even, so a UTF-16 text is cut between code units
  if (!encoding.starts_with("utf-16")) {
    // A UTF-8 continuation byte at the cut: step back to its lead byte.
    for (int i = 0; i < 3 && (static_cast<unsigned char>(body[n]) & 0xC0) == 0x80; ++i) --n;
  }
  return body.substr(0, n);
}

}  // namespace zelto::crawl
