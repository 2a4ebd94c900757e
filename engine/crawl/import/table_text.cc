// Decoding a table file: the encodings spreadsheets and crawlers save in,
// tried from the most telling to the most lenient.
#include <array>

#include "core/files.h"
#include "core/text.h"
#include "import.h"

namespace zelto::import {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Windows-1252 from 0x80 to 0x9F; 0 marks the five bytes without a character.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::string utf16(std::string_view bytes, bool little_endian) {
  if (bytes.size() % 2 != 0) {
    throw ParseError(
        "The file starts as UTF-16 text but has an odd number of bytes; save it "
        "again as UTF-8 or UTF-16.");
  }
  std::u32string out;
  out.reserve(bytes.size() / 2);
  auto unit = [&](std::size_t at) {
    auto a = static_cast<unsigned char>(bytes[at]), b = static_cast<unsigned char>(bytes[at + 1]);
    return little_endian ? static_cast<char32_t>(a | (b << 8))
                         : static_cast<char32_t>((a << 8) | b);
  };
  for (std::size_t at = 2; at < bytes.size(); at += 2) {
    char32_t u = unit(at);
    if (u >= 0xD800 && u <= 0xDBFF && at + 3 < bytes.size()) {
      char32_t low = unit(at + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        out.push_back(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        at += 2;
        continue;
      }
    }
    if (u >= 0xD800 && u <= 0xDFFF) {
      throw ParseError(
          "The UTF-16 text of the file holds a broken character (an unpaired "
          "surrogate); save it again as UTF-8 or UTF-16.");
    }
    out.push_back(u);
  }
  return from_u32(out);
}

std::optional<std::string> cp1252(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    if (b >= 0x80 && b <= 0x9F) {
      char16_t mapped = kCp1252High[b - 0x80];
      if (mapped == 0) return std::nullopt;
      out.push_back(mapped);
    } else {
      out.push_back(b);
    }
  }
  return from_u32(out);
}

}  // namespace

// The text with each NUL byte as U+FFFD: a cell "Ti\0tle" was read whole
// but shown and matched as "Ti" wherever its text ends at a NUL, where
// "Ti\uFFFDtle" shows that a character there could not be read.
std::string without_nul(std::string text) {
  if (text.find('\0') == std::string::npos) return text;
  std::string out;
  out.reserve(text.size() + 16);
  for (char c : text) {
    if (c == '\0')
      out += "\xEF\xBF\xBD";
    else
      out += c;
  }
  return out;
}

namespace {

std::string decoded(std::string bytes) {
  if (bytes.starts_with("\xFF\xFE")) return utf16(bytes, true);
  if (bytes.starts_with("\xFE\xFF")) return utf16(bytes, false);
  if (is_valid_utf8(bytes)) {
    if (bytes.starts_with(kUtf8Mark)) bytes.erase(0, kUtf8Mark.size());
    return bytes;
  }
  if (auto text = cp1252(bytes)) return *text;
  return repair_utf8(bytes);
}

}  // namespace

std::string decoded_text(const std::string& path, std::optional<std::string> raw) {
  return decoded(raw ? std::move(*raw) : read_file(path));
}

std::string table_text(const std::string& path, std::optional<std::string> raw) {
  return without_nul(decoded_text(path, std::move(raw)));
}

}  // namespace zelto::import
