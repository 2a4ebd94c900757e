// Private to the core library: one step of a UTF-8 decoder that follows the
// Unicode "maximal subpart" practice, the rule Python's
// bytes.decode("utf-8", "replace") applies. An ill-formed sequence yields
// ok = false and the number of bytes one U+FFFD stands for:
//
//   E2 82 41   -> U+FFFD (E2 82 is a truncated sequence), then "A"
//   ED A0 80   -> three U+FFFD (ED A0 would be a surrogate)
//   C0 80      -> two U+FFFD (C0 never starts a sequence)
#pragma once

#include <cstddef>
#include <string_view>

namespace zelto::utf8 {

struct Step {
  char32_t code_point;  // U+FFFD when !ok
  std::size_t length;   // bytes consumed, at least 1
  bool ok;
};

inline constexpr char32_t kReplacement = 0xFFFD;

inline bool is_continuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

// Decodes the sequence that starts at `at` (which must be < bytes.size()).
inline Step decode(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t k) -> int {
    return at + k < bytes.size() ? static_cast<unsigned char>(bytes[at + k]) : -1;
  };
  const int b0 = byte(0);
  if (b0 < 0x80) return {static_cast<char32_t>(b0), 1, true};
  if (b0 < 0xC2 || b0 > 0xF4) return {kReplacement, 1, false};

  int needed = 1;
  int low = 0x80;
  int high = 0xBF;
  char32_t cp = 0;
  if (b0 < 0xE0) {
    cp = b0 & 0x1F;
  } else if (b0 < 0xF0) {
    needed = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) low = 0xA0;   // overlong
    if (b0 == 0xED) high = 0x9F;  // surrogates
  } else {
    needed = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) low = 0x90;   // overlong
    if (b0 == 0xF4) high = 0x8F;  // above U+10FFFF
  }
  for (int k = 1; k <= needed; ++k) {
    const int b = byte(k);
    const bool fits = k == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
    if (!fits) return {kReplacement, static_cast<std::size_t>(k), false};
    cp = (cp << 6) | static_cast<char32_t>(b & 0x3F);
  }
  return {cp, static_cast<std::size_t>(needed + 1), true};
}

// Appends the UTF-8 form of a code point; surrogates and values above
// U+10FFFF become U+FFFD.
inline void append(std::string& out, char32_t cp) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacement;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace zelto::utf8
