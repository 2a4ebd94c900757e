// Canonical percent-encoding and the wildcard patterns of rule values.
//
// canon decodes once and encodes once, so "/%7Euser" and "/~user" compare
// alike, "%c3%a9" becomes "%C3%A9", a lone "%" becomes "%25", and "%2541"
// becomes "%41" (never decoded twice).
#include <cctype>

#include "core/text.h"
#include "zelto_robots.h"

namespace zelto::robots {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One ASCII run: "%XX" escapes become bytes, then the bytes are read as UTF-8.
std::string decode_ascii_run(std::string_view run) {
  std::string bytes;
  bytes.reserve(run.size());
  for (std::size_t i = 0; i < run.size(); ++i) {
    // Both digits must lie inside the run, otherwise the '%' is kept as a plain byte: "%41" gives
    // "A", while "%4" and "%zz" pass through as they are.
    if (run[i] == '%' && i + 2 < run.size() && hex_value(run[i + 1]) >= 0 &&
        hex_value(run[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(hex_value(run[i + 1]) * 16 + hex_value(run[i + 2])));
      i += 2;
    } else {
      bytes.push_back(run[i]);
    }
  }
  return repair_utf8(bytes);
}

std::string decode(std::string_view text) {
  if (text.find('%') == std::string_view::npos) return std::string(text);
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    // Runs of ASCII and of other bytes alternate, and only ASCII runs are decoded. As each decoded
    // run is repaired on its own, bytes from escapes never join raw bytes beside them into one
    // character.
    bool ascii = static_cast<unsigned char>(text[i]) < 0x80;
    std::size_t j = i;
    while (j < text.size() && (static_cast<unsigned char>(text[j]) < 0x80) == ascii) ++j;
    out += ascii ? decode_ascii_run(text.substr(i, j - i)) : std::string(text.substr(i, j - i));
    i = j;
  }
  return out;
}

bool stays(unsigned char c) {
  return std::isalnum(c) || c == '_' || c == '.' || c == '-' || c == '~' ||
         SAFE.find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::string canon(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string decoded = decode(repair_utf8(s));
  std::string out;
  out.reserve(decoded.size());
  for (unsigned char c : decoded) {
    if (c < 0x80 && stays(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

// Splits a rule value at its stars: "/a*b$" becomes the segments "/a" and "b" with anchored_ set.
// This depends on canon leaving '*' and '$' as they are, so SAFE has to hold both.
Pattern _regex(std::string_view path) {
  std::string p = canon(path);
  Pattern pattern;
  if (!p.empty() && p.back() == '$') {
    pattern.anchored_ = true;
    p.pop_back();
  }
  std::size_t start = 0;
  while (true) {
    std::size_t star = p.find('*', start);
    // With no further star, substr clips the huge count to the rest of p. At least one segment is
    // thus pushed, which match needs for front().
    pattern.segments_.push_back(p.substr(start, star - start));
    if (star == std::string::npos) break;
    start = star + 1;
  }
  return pattern;
}

bool Pattern::match(std::string_view text) const {
  const std::string& first = segments_.front();
  if (text.substr(0, first.size()) != first) return false;
  if (segments_.size() == 1) return !anchored_ || text.size() == first.size();
  std::size_t pos = first.size();
  std::size_t last = segments_.size() - 1;
  // Taking the earliest place for each middle segment leaves the most text for the later ones, so
  // no other placement needs trying.
  for (std::size_t i = 1; i < last; ++i) {
    std::size_t found = text.find(segments_[i], pos);
    if (found == std::string_view::npos) return false;
    pos = found + segments_[i].size();
  }
  const std::string& tail = segments_[last];
  if (!anchored_) return text.find(tail, pos) != std::string_view::npos;
  // The length test keeps the tail from overlapping what is already matched: for "/a*a$" the text
  // "/a" fails, since pos is 2 and 3 characters are needed.
  return text.size() >= pos + tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace zelto::robots
