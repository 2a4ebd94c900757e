// Text rules of the model: the 29-character white-space set, trimming,
// splitting and collapsing on it, and `words` (lower case, NFKD, no
// parenthesised groups, letters and numbers only).
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "core/errors.h"
#include "core/text.h"
#include "model.h"

namespace zelto::checks::accessibility {

namespace {

// The code point at s[i] and its length in bytes; an ill-formed byte is
// itself (it is never white space).
std::pair<char32_t, std::size_t> at(std::string_view s, std::size_t i) {
  // The top bits of the lead byte give the length, and 0x7F >> n keeps just its payload bits. For
  // C2 A0, n is 2, C2 & 1F is 02, and (02 << 6) | 20 gives U+00A0.
  auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return {b, 1};
  std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  // A stray continuation byte or a sequence cut off by the end of s comes back as U+FFFD with
  // length 1, so a scan still advances and never reads past the end.
  if (n == 1 || i + n > s.size()) return {0xFFFD, 1};
  char32_t cp = b & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return {0xFFFD, 1};
    cp = (cp << 6) | (c & 0x3F);
  }
  return {cp, n};
}

// Calls fn(start, end) for every run of non-white-space bytes of s.
template <typename Fn>
void each_piece(std::string_view s, Fn&& fn) {
  // start holds npos while no run is open; otherwise it is the byte offset where the current run
  // began.
  std::size_t i = 0, start = std::string_view::npos;
  while (i < s.size()) {
    auto [cp, n] = at(s, i);
    if (is_ws(cp)) {
      if (start != std::string_view::npos) fn(start, i);
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = i;
    }
    i += n;
  }
  // A run that reaches the end of s has no white space after it to close it, so it is reported
  // here.
  if (start != std::string_view::npos) fn(start, s.size());
}

// ICU owns the shared instance, so callers use the reference and must not delete it.
const icu::Normalizer2& nfkd() {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* n = icu::Normalizer2::getNFKDInstance(status);
  if (U_FAILURE(status) || n == nullptr) {
    throw Error("The Unicode data for compatibility decomposition could not be loaded.");
  }
  return *n;
}

std::string to_nfkd(const std::string& s) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString u = nfkd().normalize(icu::UnicodeString::fromUTF8(s), status);
  // When normalising fails the text is returned undecomposed, not dropped.
  if (U_FAILURE(status)) return s;
  std::string out;
  u.toUTF8String(out);
  return out;
}

// One pass removing every "(" + no parentheses + ")"; true when it removed any.
bool drop_groups(std::u32string& t) {
  // Each pass takes out innermost groups only: "a(b(c)d)e" becomes "a(bd)e", and a second pass
  // gives "ae". A parenthesis without a partner stays in the text.
  std::u32string out;
  out.reserve(t.size());
  bool changed = false;
  std::size_t open = std::u32string::npos;  // position in out of the last "("
  for (char32_t ch : t) {
    if (ch == U'(') {
      open = out.size();
      out.push_back(ch);
    } else if (ch == U')' && open != std::u32string::npos) {
      // Cutting out back to the "(" drops the parenthesis together with everything copied since.
      out.resize(open);
      open = std::u32string::npos;
      changed = true;
    } else {
      out.push_back(ch);
    }
  }
  t = std::move(out);
  return changed;
}

bool word_char(char32_t cp) {
  auto mask = U_GET_GC_MASK(static_cast<UChar32>(cp));
  return (mask & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

}  // namespace

// The set adds up as 5 + 5 code points up to U+0020, 8 single cases and the 11 of U+2000 to
// U+200A, 29 in all. The zero-width space U+200B is outside it.
bool is_ws(char32_t cp) {
  if (cp <= 0x20) return (cp >= 0x09 && cp <= 0x0D) || (cp >= 0x1C && cp <= 0x20);
  switch (cp) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

// The first run fixes the start and each later run moves the end, so inner white space survives: "
// a  b " gives "a  b".
std::string trim(std::string_view s) {
  std::size_t first = std::string_view::npos, last = 0;
  each_piece(s, [&](std::size_t a, std::size_t b) {
    if (first == std::string_view::npos) first = a;
    last = b;
  });
  if (first == std::string_view::npos) return "";
  return std::string(s.substr(first, last - first));
}

std::vector<std::string> split_ws(std::string_view s) {
  std::vector<std::string> out;
  each_piece(s, [&](std::size_t a, std::size_t b) { out.emplace_back(s.substr(a, b - a)); });
  return out;
}

std::string collapse(std::string_view s) {
  std::string out;
  each_piece(s, [&](std::size_t a, std::size_t b) {
    // The space goes in front of every run but the first, which leaves none at either end.
    if (!out.empty()) out += ' ';
    out.append(s.substr(a, b - a));
  });
  return out;
}

// An empty string has no runs and so counts as blank.
bool blank(std::string_view s) {
  bool any = false;
  each_piece(s, [&](std::size_t, std::size_t) { any = true; });
  return !any;
}

std::vector<std::string> words(std::string_view s) {
  std::u32string t = to_u32(to_nfkd(lower(s)));
  // Repeats until a pass changes nothing, which handles nesting; it ends because each pass that
  // returns true has shortened t.
  while (drop_groups(t)) {
  }
  std::vector<std::string> out;
  std::u32string word;
  for (char32_t ch : t) {
    if (word_char(ch)) {
      word.push_back(ch);
    } else if (!word.empty()) {
      out.push_back(from_u32(word));
      word.clear();
    }
  }
  if (!word.empty()) out.push_back(from_u32(word));
  return out;
}

}  // namespace zelto::checks::accessibility
