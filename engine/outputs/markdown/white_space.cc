#include "white_space.h"

namespace zelto::markdown {

std::size_t ws_at(std::string_view s, std::size_t i) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  unsigned char c = b(0);
  if ((c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20)) return 1;
  if (c < 0xC2) return 0;
  std::size_t left = s.size() - i;
  if (c == 0xC2) return left >= 2 && (b(1) == 0x85 || b(1) == 0xA0) ? 2 : 0;
  if (left < 3) return 0;
  if (c == 0xE1) return b(1) == 0x9A && b(2) == 0x80 ? 3 : 0;
  if (c == 0xE3) return b(1) == 0x80 && b(2) == 0x80 ? 3 : 0;
  if (c != 0xE2) return 0;
  if (b(1) == 0x80) {
    unsigned char d = b(2);
    return (d >= 0x80 && d <= 0x8A) || d == 0xA8 || d == 0xA9 || d == 0xAF ? 3 : 0;
  }
  return b(1) == 0x81 && b(2) == 0x9F ? 3 : 0;
}

bool has_text(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = ws_at(s, i);
    if (n == 0) return true;
    i += n;
  }
  return false;
}

std::string collapse(std::string_view s, bool trim) {
  std::string out;
  out.reserve(s.size());
  bool in_run = false;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t n = ws_at(s, i);
    if (n > 0) {
      in_run = true;
      i += n;
      continue;
    }
    // A span of characters up to the next possible white space.
    std::size_t j = i + 1;
    while (j < s.size()) {
      unsigned char c = static_cast<unsigned char>(s[j]);
      if (c <= 0x20 || (c >= 0xC2 && ws_at(s, j) > 0)) break;
      ++j;
    }
    if (in_run && (!trim || !out.empty())) out.push_back(' ');
    in_run = false;
    out.append(s.substr(i, j - i));
    i = j;
  }
  if (in_run && !trim) out.push_back(' ');
  return out;
}

std::string_view trim(std::string_view s) {
  std::size_t start = 0;
  while (start < s.size()) {
    std::size_t n = ws_at(s, start);
    if (n == 0) break;
    start += n;
  }
  std::size_t end = start, i = start;
  while (i < s.size()) {
    std::size_t n = ws_at(s, i);
    if (n == 0) {
      end = ++i;
      while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) end = ++i;
    } else {
      i += n;
    }
  }
  return s.substr(start, end - start);
}

}  // namespace zelto::markdown
