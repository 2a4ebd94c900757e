/*
 * Recognises a zstd frame by its first four bytes and decompresses it in one call into a buffer
 * sized from its header.
 */
#include "zstd_frame.h"

#include <zstd.h>

#include <cstring>

namespace zelto::checks {

bool is_zstd_frame(std::string_view stored) {
  static const unsigned char magic[4] = {0x28, 0xB5, 0x2F, 0xFD};
  return stored.size() >= 4 && std::memcmp(stored.data(), magic, 4) == 0;
}

std::optional<std::string> unzstd(std::string_view frame, unsigned long long cap) {
  unsigned long long size = ZSTD_getFrameContentSize(frame.data(), frame.size());
  // Checked before the buffer is made, so a header claiming more than cap allocates nothing;
  // exactly cap passes.
  if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN || size > cap)
    return std::nullopt;
  std::string out(size, '\0');
  std::size_t n = ZSTD_decompress(out.data(), out.size(), frame.data(), frame.size());
  if (ZSTD_isError(n)) return std::nullopt;
  out.resize(n);
  return out;
}

}  // namespace zelto::checks
