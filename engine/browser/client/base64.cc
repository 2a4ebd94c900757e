/*
 * Turns base64 text into bytes through a lookup table built at compile time: each digit adds six
 * bits to an accumulator, and a byte comes out whenever eight are there. Line breaks and spaces
 * are skipped, and decoding ends at the first padding sign.
 */
#include <array>

#include "client.h"

namespace zelto::browser {

namespace {

constexpr std::array<signed char, 256> make_table() {
  std::array<signed char, 256> t{};
  for (auto& v : t) v = -1;
  const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i)
    t[static_cast<unsigned char>(digits[i])] = static_cast<signed char>(i);
  return t;
}

constexpr auto kTable = make_table();

}  // namespace

std::string decode_base64(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  unsigned bits = 0;
  int have = 0;
  for (char c : text) {
    if (c == '=') break;
    signed char v = kTable[static_cast<unsigned char>(c)];
    if (v < 0) {
      if (c == '\n' || c == '\r' || c == ' ') continue;
      throw ParseError("The browser sent a body that is not valid base64.");
    }
    // TWFu gives 19, 22, 5 and 46, and so the bytes 77, 97 and 110.
    bits = (bits << 6) | static_cast<unsigned>(v);
    have += 6;
    if (have >= 8) {
      have -= 8;
      out.push_back(static_cast<char>((bits >> have) & 0xff));
    }
  }
  return out;
}

}  // namespace zelto::browser
