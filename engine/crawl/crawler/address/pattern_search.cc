// Bounded pattern search; see pattern_search.h.
#include "address/pattern_search.h"

namespace zelto::crawl {

std::string_view searched_part(std::string_view address) {
  if (address.size() <= kSearchCap) return address;
  // address[end] is the first byte left out. While it is a UTF-8 continuation byte the cut would
  // split a character, so the cut moves back to that character's lead byte.
  std::size_t end = kSearchCap;
  while (end > 0 && (static_cast<unsigned char>(address[end]) & 0xC0) == 0x80) --end;
  return address.substr(0, end);
}

bool pattern_found(const Regex& pattern, std::string_view address) {
  return pattern.test(searched_part(address));
}

}  // namespace zelto::crawl
