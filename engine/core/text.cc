// Python's str rules over UTF-8. Whitespace, case mappings and categories
// come from ICU; line breaks and UTF-8 repair are byte-level scans that give
// the same answer as Python on the decoded text.
#include "core/text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "core/ascii_find.h"
#include "core/line_views.h"
#include "core/utf8_scan.h"

namespace zelto {

namespace {

// unicodedata.category names, indexed by ICU's UCharCategory.
const char* const kCategoryNames[] = {"Cn", "Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Me", "Mc", "Nd",
                                      "Nl", "No", "Zs", "Zl", "Zp", "Cc", "Cf", "Co", "Cs", "Pd",
                                      "Ps", "Pe", "Pc", "Po", "Sm", "Sc", "Sk", "So", "Pi", "Pf"};

// Python's str.isspace: bidirectional class WS, B or S, or category Zs.
// That includes \x1c-\x1f (B and S) but not U+200B ZERO WIDTH SPACE (BN).
inline bool is_python_space(char32_t cp) {
  if (cp < 0x80) return (cp >= 0x09 && cp <= 0x0D) || (cp >= 0x1C && cp <= 0x20);
  const UCharDirection dir = u_charDirection(static_cast<UChar32>(cp));
  return dir == U_WHITE_SPACE_NEUTRAL || dir == U_BLOCK_SEPARATOR || dir == U_SEGMENT_SEPARATOR ||
         u_charType(static_cast<UChar32>(cp)) == U_SPACE_SEPARATOR;
}

// One code point of text at `at`: its length and whether Python counts it
// as white space (an ill-formed byte never is). ASCII skips the decoder.
struct SpaceStep {
  std::size_t length;
  bool space;
};
SpaceStep space_step(std::string_view text, std::size_t at) {
  const auto b = static_cast<unsigned char>(text[at]);
  if (b < 0x80) return {1, is_python_space(b)};
  const utf8::Step step = utf8::decode(text, at);
  return {step.length, step.ok && is_python_space(step.code_point)};
}

// What a byte is to collapse_whitespace: ASCII white space, another ASCII
// character, or part of a wider code point.
enum class AsciiKind : unsigned char { word, space, wide };
constexpr std::array<AsciiKind, 256> kAsciiKinds = [] {
  std::array<AsciiKind, 256> kinds{};
  for (unsigned b = 0; b < 256; ++b) {
    const bool space = (b >= 0x09 && b <= 0x0D) || (b >= 0x1C && b <= 0x20);
    kinds[b] = b >= 0x80 ? AsciiKind::wide : space ? AsciiKind::space : AsciiKind::word;
  }
  return kinds;
}();

// The end of a stretch from at that holds only ASCII letters, digits and
// punctuation with single spaces between them, where byte at - 1 is such a
// character: sixteen bytes at a time, stopping at or before the first byte
// the stretch may not hold (the caller reads on from there byte by byte).
std::size_t plain_stretch(const char* p, std::size_t at, std::size_t n) {
#if defined(__SSE2__)
  const __m128i above_space = _mm_set1_epi8(0x21);
  const __m128i space = _mm_set1_epi8(' ');
  // Each chunk is read with the byte after it, to see what follows a space.
  for (; at + 17 <= n; at += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + 1));
    // Signed: bytes from 0x80 on count as below 0x21 too.
    const unsigned other = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(x, above_space)));
    const unsigned other_next =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(next, above_space)));
    const unsigned spaces = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, space)));
    const unsigned stop = other & ~(spaces & ~other_next);
    if (stop != 0) return at + static_cast<std::size_t>(__builtin_ctz(stop));
  }
#else
  (void)p;
  (void)n;
#endif
  return at;
}

// Length of the line break that starts at `at`, or 0.
std::size_t line_break_at(std::string_view s, std::size_t at) {
  const auto c = static_cast<unsigned char>(s[at]);
  const auto next = [&](std::size_t k) {
    return at + k < s.size() ? static_cast<unsigned char>(s[at + k]) : 0;
  };
  switch (c) {
    case '\r':
      return next(1) == '\n' ? 2 : 1;
    case '\n':
    case '\v':
    case '\f':
    case 0x1C:
    case 0x1D:
    case 0x1E:
      return 1;
    case 0xC2:  // U+0085
      return next(1) == 0x85 ? 2 : 0;
    case 0xE2:  // U+2028, U+2029
      return next(1) == 0x80 && (next(2) == 0xA8 || next(2) == 0xA9) ? 3 : 0;
    default:
      return 0;
  }
}

// Bytes [begin, end) of `text` once leading and/or trailing code points for
// which `drop` holds are removed. Ill-formed bytes are never dropped.
template <typename Pred>
std::string_view trim(std::string_view text, bool left, bool right, Pred drop) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  if (left) {
    while (begin < end) {
      const utf8::Step step = utf8::decode(text, begin);
      if (!step.ok || !drop(step.code_point)) break;
      begin += step.length;
    }
  }
  if (right) {
    while (end > begin) {
      std::size_t start = end - 1;
      while (start > begin && end - start < 4 && utf8::is_continuation(text[start])) --start;
      const utf8::Step step = utf8::decode(text.substr(0, end), start);
      if (!step.ok || start + step.length != end || !drop(step.code_point)) break;
      end = start;
    }
  }
  return text.substr(begin, end - begin);
}

std::string_view trim_space(std::string_view text, bool left, bool right) {
  return trim(text, left, right, is_python_space);
}

icu::UnicodeString to_icu(std::string_view text) {
  if (is_valid_utf8(text))
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
  const std::string repaired = repair_utf8(text);
  return icu::UnicodeString::fromUTF8(icu::StringPiece(repaired.data(), repaired.size()));
}

std::string from_icu(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

bool is_ascii(std::string_view s) {
  // Thirty-two bytes at a time: any byte with its top bit set is outside ASCII.
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  std::size_t i = 0;
  for (; i + 32 <= s.size(); i += 32) {
    std::uint64_t w[4];
    std::memcpy(w, s.data() + i, sizeof w);
    if (((w[0] | w[1] | w[2] | w[3]) & kHigh) != 0) return false;
  }
  for (; i < s.size(); ++i) {
    if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
  }
  return true;
}

std::vector<std::string_view> splitline_views(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t brk = line_break_at(text, i);
    if (brk == 0) {
      ++i;
      continue;
    }
    lines.push_back(text.substr(start, i - start));
    i += brk;
    start = i;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::vector<std::string> splitlines(std::string_view text, bool keepends) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t brk = line_break_at(text, i);
    if (brk == 0) {
      ++i;
      continue;
    }
    const std::size_t end = keepends ? i + brk : i;
    lines.emplace_back(text.substr(start, end - start));
    i += brk;
    start = i;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::string strip(std::string_view text) {
  return std::string(trim_space(text, true, true));
}
std::string lstrip(std::string_view text) {
  return std::string(trim_space(text, true, false));
}
std::string rstrip(std::string_view text) {
  return std::string(trim_space(text, false, true));
}

std::string strip_chars(std::string_view text, std::string_view chars) {
  const std::u32string set = to_u32(chars);
  return std::string(
      trim(text, true, true, [&](char32_t cp) { return set.find(cp) != std::u32string::npos; }));
}

std::string lower(std::string_view text) {
  if (is_ascii(text)) return ascii_lower(text);
  return from_icu(to_icu(text).toLower(icu::Locale::getRoot()));
}

std::string upper(std::string_view text) {
  if (is_ascii(text)) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
  }
  return from_icu(to_icu(text).toUpper(icu::Locale::getRoot()));
}

std::string casefold(std::string_view text) {
  if (is_ascii(text)) return ascii_lower(text);
  return from_icu(to_icu(text).foldCase(U_FOLD_CASE_DEFAULT));
}

namespace {

char folded(char ch) {
  return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

char raised(char ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

// Whether the n bytes at at read needle once ASCII letters are folded to
// lower case.
bool same_folded(const char* at, const char* needle, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (folded(at[i]) != needle[i]) return false;
  }
  return true;
}

}  // namespace

// Sixteen places are tried at once by their first and last bytes in either
// case (SSE2), only those that match both compared whole: a needle such as
// "/p12" would stop a bytewise search at every closing tag.
std::size_t find_ascii_folded(std::string_view hay, std::string_view needle, std::size_t from) {
  const std::size_t k = needle.size();
  if (k == 0) return from <= hay.size() ? from : std::string::npos;
#if defined(__SSE2__)
  if (k >= 2) {
    const __m128i first = _mm_set1_epi8(needle.front());
    const __m128i first_up = _mm_set1_epi8(raised(needle.front()));
    const __m128i last = _mm_set1_epi8(needle.back());
    const __m128i last_up = _mm_set1_epi8(raised(needle.back()));
    for (; from + k - 1 + 16 <= hay.size(); from += 16) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay.data() + from));
      const __m128i b =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay.data() + from + k - 1));
      const __m128i a_is = _mm_or_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(a, first_up));
      const __m128i b_is = _mm_or_si128(_mm_cmpeq_epi8(b, last), _mm_cmpeq_epi8(b, last_up));
      auto maybe = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(a_is, b_is)));
      for (; maybe != 0; maybe &= maybe - 1) {
        const std::size_t at = from + static_cast<std::size_t>(__builtin_ctz(maybe));
        if (same_folded(hay.data() + at + 1, needle.data() + 1, k - 2)) return at;
      }
    }
  }
#endif
  for (; from + k <= hay.size(); ++from) {
    if (same_folded(hay.data() + from, needle.data(), k)) return from;
  }
  return std::string::npos;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  char* p = out.data();
  std::size_t i = 0;
  // Eight bytes at a time: a byte's top bit marks it as "A".."Z" (its low
  // seven bits at least "A" and not past "Z", its own top bit clear), and
  // that bit moved down to 0x20 lowers it.
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kTops = 0x8080808080808080ULL;
  for (; i + 8 <= out.size(); i += 8) {
    std::uint64_t x;
    std::memcpy(&x, p + i, 8);
    const std::uint64_t low = x & ~kTops;
    const std::uint64_t past_z = low + (0x7F - 'Z') * kOnes;
    const std::uint64_t from_a = low + (0x80 - 'A') * kOnes;
    const std::uint64_t upper = from_a & ~past_z & ~x & kTops;
    x |= upper >> 2;
    std::memcpy(p + i, &x, 8);
  }
  for (; i < out.size(); ++i) {
    if (p[i] >= 'A' && p[i] <= 'Z') p[i] = static_cast<char>(p[i] - 'A' + 'a');
  }
  return out;
}

std::vector<std::string> split_whitespace(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  std::size_t word_start = std::string_view::npos;
  while (i < text.size()) {
    const SpaceStep step = space_step(text, i);
    const bool space = step.space;
    if (space && word_start != std::string_view::npos) {
      words.emplace_back(text.substr(word_start, i - word_start));
      word_start = std::string_view::npos;
    } else if (!space && word_start == std::string_view::npos) {
      word_start = i;
    }
    i += step.length;
  }
  if (word_start != std::string_view::npos) words.emplace_back(text.substr(word_start));
  return words;
}

std::string collapse_whitespace(std::string_view text) {
  // A run of white space becomes one space when a word follows it, none at
  // the start or the end. Most text already has single spaces between its
  // ASCII words: such a stretch is copied whole, and only what breaks it
  // (other white space, a run of it, a byte outside ASCII) is read step by
  // step.
  std::string out;
  out.reserve(text.size());
  const char* p = text.data();
  const std::size_t n = text.size();
  auto kind = [&](std::size_t at) { return kAsciiKinds[static_cast<unsigned char>(p[at])]; };
  bool gap = false;   // white space since the last word
  bool word = false;  // a word was written
  std::size_t i = 0;
  while (i < n) {
    const AsciiKind k = kind(i);
    if (k == AsciiKind::space) {
      gap = word;
      ++i;
      continue;
    }
    if (k == AsciiKind::word) {
      std::size_t j = i + 1;
      while (j < n) {
        j = plain_stretch(p, j, n);
        if (j >= n) break;
        if (kind(j) == AsciiKind::word) {
          ++j;
        } else if (p[j] == ' ' && j + 1 < n && kind(j + 1) == AsciiKind::word) {
          j += 2;
        } else {
          break;
        }
      }
      if (gap) out.push_back(' ');
      gap = false;
      word = true;
      out.append(p + i, j - i);
      i = j;
      continue;
    }
    const SpaceStep step = space_step(text, i);
    if (step.space) {
      gap = word;
    } else {
      if (gap) out.push_back(' ');
      gap = false;
      word = true;
      out.append(p + i, step.length);
    }
    i += step.length;
  }
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const utf8::Step step = utf8::decode(bytes, i);
    if (!step.ok) return false;
    i += step.length;
  }
  return true;
}

std::string repair_utf8(std::string_view bytes) {
  // Most text is already well formed: checking is cheaper than rebuilding.
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const utf8::Step step = utf8::decode(bytes, i);
    if (step.ok) {
      out.append(bytes.substr(i, step.length));
    } else {
      utf8::append(out, utf8::kReplacement);
    }
    i += step.length;
  }
  return out;
}

std::string_view first_code_points_view(std::string_view text, std::size_t n) {
  std::size_t count = 0, i = 0;
  for (; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (count == n) break;
      ++count;
    }
  }
  return text.substr(0, i);
}

std::string first_code_points(std::string_view text, std::size_t n) {
  return std::string(first_code_points_view(text, n));
}

std::string first_code_points_repaired(std::string_view text, std::size_t n) {
  std::u32string u = to_u32(text);
  if (u.size() > n) u.resize(n);
  return from_u32(u);
}

std::string cut_code_points(std::string_view text, std::size_t n) {
  if (text.size() <= n) return std::string(text);  // n bytes hold at most n code points
  const std::u32string u = to_u32(text);
  if (u.size() <= n) return std::string(text);
  return from_u32(std::u32string_view(u).substr(0, n));
}

std::size_t code_points(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) i += utf8::decode(text, i).length;
  return count;
}

std::string unicode_category(char32_t code_point) {
  if (code_point > 0x10FFFF) return "Cn";
  const auto type = static_cast<std::size_t>(u_charType(static_cast<UChar32>(code_point)));
  return type < std::size(kCategoryNames) ? kCategoryNames[type] : "Cn";
}

std::u32string to_u32(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const utf8::Step step = utf8::decode(text, i);
    out.push_back(step.code_point);
    i += step.length;
  }
  return out;
}

std::string from_u32(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : text) utf8::append(out, cp);
  return out;
}

std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#x27;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace zelto
