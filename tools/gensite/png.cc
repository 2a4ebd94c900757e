/*
 * Fills rows with one repeated colour, packs them with zlib and frames the result as the three
 * chunks of a PNG, all in memory, with put32 writing the big-endian lengths and checksums.
 */
#include "png.h"

#include <zlib.h>

#include <string_view>

namespace zelto::gensite {
namespace {

void put32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<char>((v >> shift) & 0xff));
}

// The length counts the data alone, but the CRC covers type and data, so the two are joined before
// crc32 runs.
void chunk(std::string& out, std::string_view type, const std::string& data) {
  put32(out, static_cast<uint32_t>(data.size()));
  std::string body = std::string(type) + data;
  out += body;
  put32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                         static_cast<uInt>(body.size()))));
}

}  // namespace

std::string solid_png(int width, int height, uint8_t red, uint8_t green, uint8_t blue) {
  std::string header;
  put32(header, static_cast<uint32_t>(width));
  put32(header, static_cast<uint32_t>(height));
  // The explicit length 5 keeps the zero bytes, which would otherwise end the string after two.
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
  std::string rows;
  for (int y = 0; y < height; ++y) {
    rows.push_back('\0');  // filter: none
    for (int x = 0; x < width; ++x)
      rows += {static_cast<char>(red), static_cast<char>(green), static_cast<char>(blue)};
  }
  // size goes in as the room available and comes back as the packed length, hence the resize
  // below.
  uLongf size = compressBound(rows.size());
  std::string packed(size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
            reinterpret_cast<const Bytef*>(rows.data()), rows.size(), 9);
  packed.resize(size);
  std::string out("\x89PNG\r\n\x1a\n", 8);
  chunk(out, "IHDR", header);
  chunk(out, "IDAT", packed);
  chunk(out, "IEND", "");
  return out;
}

}  // namespace zelto::gensite
