#include "core/base64.h"

#include <array>

namespace zelto {

namespace {

constexpr std::string_view STANDARD =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view URL_SAFE =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string encode(std::string_view bytes, std::string_view alphabet, bool pad) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                 (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                 static_cast<unsigned char>(bytes[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += alphabet[(v >> s) & 63];
  }
  std::size_t left = bytes.size() - i;
  if (left > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (left == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    if (left == 2) out += alphabet[(v >> 6) & 63];
    if (pad) out.append(left == 1 ? 2 : 1, '=');
  }
  return out;
}

// Decodes the alphabet's characters of text, skipping others; `pads` is the
// number of "=" seen after the last quad began. nullopt for a broken end.
std::optional<std::string> decode(std::string_view text, std::string_view alphabet, bool need_pad) {
  std::array<int, 256> value;
  value.fill(-1);
  for (std::size_t i = 0; i < alphabet.size(); ++i)
    value[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
  std::string out;
  unsigned acc = 0;
  int bits = 0, count = 0, pads = 0;
  for (unsigned char c : text) {
    if (c >= 0x80) return std::nullopt;
    if (c == '=') {
      ++pads;
      continue;
    }
    int v = value[c];
    if (v < 0) continue;
    if (pads > 0) return std::nullopt;  // data after the padding
    acc = (acc << 6) | static_cast<unsigned>(v);
    bits += 6;
    ++count;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xff);
    }
  }
  int rest = count % 4;
  if (rest == 1) return std::nullopt;
  if (need_pad && rest != 0 && pads < 4 - rest) return std::nullopt;
  return out;
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
  return encode(bytes, STANDARD, true);
}

std::string base64url_encode(std::string_view bytes) {
  return encode(bytes, URL_SAFE, false);
}

std::optional<std::string> base64_decode(std::string_view text) {
  return decode(text, STANDARD, true);
}

std::optional<std::string> base64url_decode(std::string_view text) {
  return decode(text, URL_SAFE, false);
}

}  // namespace zelto
