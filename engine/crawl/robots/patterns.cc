// Canonical percent-encoding and the wildcard patterns of rule values.
//
// Paths and rule values compare as octets (RFC 9309 §2.2.2): an escape of an
// unreserved character is decoded ("/%7Euser" and "/~user" compare alike),
// every other escape stays as it is with upper-case hex ("%c3%a9" becomes
// "%C3%A9", "%2F" stays "%2F", "%E9" stays "%E9"), and a raw byte that is
// neither unreserved nor reserved is encoded ("/ツ" becomes "/%E3%83%84", a
// lone "%" becomes "%25"). Decoding happens once: "%2541" stays "%2541".
#include "robots.h"

namespace zelto::robots {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool unreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

void put_escape(std::string& out, unsigned char c) {
  out.push_back('%');
  out.push_back(kHex[c >> 4]);
  out.push_back(kHex[c & 15]);
}

}  // namespace

std::string canon(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
      const auto v = static_cast<unsigned char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
      if (unreserved(v)) {
        out.push_back(static_cast<char>(v));
      } else {
        put_escape(out, v);
      }
      i += 2;
    } else if (unreserved(c) ||
               (c < 0x80 && c != 0 && SAFE.find(static_cast<char>(c)) != std::string_view::npos)) {
      out.push_back(static_cast<char>(c));
    } else {
      put_escape(out, c);
    }
  }
  return out;
}

std::string match_text(std::string_view s) {
  std::string text = canon(s);
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '*' || c == '$') {
      put_escape(out, static_cast<unsigned char>(c));
    } else {
      out.push_back(c);
    }
  }
  return out;
}

Pattern compile_rule(std::string_view path) {
  std::string p = canon(path);
  Pattern pattern;
  if (!p.empty() && p.back() == '$') {
    pattern.anchored_ = true;
    p.pop_back();
  }
  std::size_t start = 0;
  while (true) {
    std::size_t star = p.find('*', start);
    std::string segment = p.substr(start, star - start);
    // A dollar sign inside a value is literal: it meets an address's "%24".
    std::string literal;
    for (char c : segment) {
      if (c == '$') {
        literal += "%24";
      } else {
        literal.push_back(c);
      }
    }
    pattern.segments_.push_back(std::move(literal));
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
  for (std::size_t i = 1; i < last; ++i) {
    std::size_t found = text.find(segments_[i], pos);
    if (found == std::string_view::npos) return false;
    pos = found + segments_[i].size();
  }
  const std::string& tail = segments_[last];
  if (!anchored_) return text.find(tail, pos) != std::string_view::npos;
  return text.size() >= pos + tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace zelto::robots
