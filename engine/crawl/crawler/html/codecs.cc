// The codec registry on ICU converters.
#include "html/codecs.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "core/name_hash.h"
#include "core/text.h"

namespace zelto::crawl {
namespace {

// The codec names of the charset label table spelt as ICU knows the same
// Windows code pages. ICU's own "cp949" and "cp874" are IBM's variants,
// which differ from the Windows ones in a few characters.
const std::array<std::pair<std::string_view, const char*>, 7> kConverterNames{{
    {"cp1252", "windows-1252"},
    {"gb18030", "gb18030"},
    {"cp932", "windows-31j"},
    {"cp949", "windows-949"},
    {"big5hkscs", "big5-hkscs"},
    {"cp874", "windows-874"},
    {"cp1254", "windows-1254"},
}};

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Registry answers are remembered per label; labels come from the web, so
// the memory stops growing at this many.
constexpr std::size_t kLookupCacheMax = 512;

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

std::string icu_name_for(std::string_view codec) {
  for (const auto& [name, icu] : kConverterNames) {
    if (codec == name) return icu;
  }
  return std::string(codec);
}

Converter open_converter(std::string_view codec) {
  // ICU reads "name,option" as converter options; a label never holds one.
  if (codec.empty() || codec.find(',') != std::string_view::npos ||
      codec.find('\0') != std::string_view::npos) {
    return nullptr;
  }
  UErrorCode status = U_ZERO_ERROR;
  Converter conv(ucnv_open(icu_name_for(codec).c_str(), &status));
  if (U_FAILURE(status)) return nullptr;
  return conv;
}

std::string utf16_family_name(std::string_view internal) {
  std::string lowered = zelto::ascii_lower(internal);
  lowered.erase(
      std::remove_if(lowered.begin(), lowered.end(), [](char c) { return c == '-' || c == '_'; }),
      lowered.end());
  if (lowered == "utf16le") return "utf-16-le";
  if (lowered == "utf16be") return "utf-16-be";
  return "utf-16";
}

std::optional<std::string> canonical_name(std::string_view label) {
  Converter conv = open_converter(label);
  if (!conv) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  const char* internal = ucnv_getName(conv.get(), &status);
  if (U_FAILURE(status) || internal == nullptr) return std::nullopt;
  std::string_view internal_view(internal);
  if (zelto::ascii_lower(internal_view).starts_with("utf-16") ||
      zelto::ascii_lower(internal_view).starts_with("utf16")) {
    return utf16_family_name(internal_view);
  }
  for (const char* standard : {"MIME", "IANA"}) {
    status = U_ZERO_ERROR;
    const char* name = ucnv_getStandardName(internal, standard, &status);
    if (U_SUCCESS(status) && name != nullptr) return zelto::ascii_lower(name);
  }
  return zelto::ascii_lower(internal_view);
}

// Writes U+FFFD for every sequence the converter cannot decode; ICU's own
// substitute callback writes U+001A for some single-byte code pages.
void substitute_replacement(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                            UConverterCallbackReason reason, UErrorCode* status) {
  if (reason > UCNV_IRREGULAR) return;
  static const UChar kReplacement = 0xFFFD;
  *status = U_ZERO_ERROR;
  ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, status);
}

// Length of the well-formed UTF-8 character at s[0], 0 when ill-formed, or
// -1 when the bytes end before the character does but could still complete it.
int utf8_char_length(const unsigned char* s, std::size_t available) {
  unsigned char c = s[0];
  if (c < 0x80) return 1;
  int length;
  unsigned char low = 0x80, high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  for (int i = 1; i < length; ++i) {
    if (static_cast<std::size_t>(i) >= available) return -1;
    unsigned char b = s[i];
    unsigned char lo = i == 1 ? low : 0x80, hi = i == 1 ? high : 0xBF;
    if (b < lo || b > hi) return 0;
  }
  return length;
}

}  // namespace

std::optional<std::string> codec_lookup(std::string_view label) {
  thread_local NameMap<std::optional<std::string>> cache;
  std::string key(label);
  if (auto found = cache.find(key); found != cache.end()) return found->second;
  std::optional<std::string> result = canonical_name(label);
  if (cache.size() < kLookupCacheMax) cache.emplace(std::move(key), result);
  return result;
}

namespace {

// Whether bytes are strict UTF-8 throughout; a character cut off by the end
// counts as strict when cut_off_ok.
bool is_strict_utf8(std::string_view bytes, bool cut_off_ok) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t i = 0, n = bytes.size();
  while (i < n) {
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    int length = utf8_char_length(s + i, n - i);
    if (length == 0) return false;
    if (length < 0) return cut_off_ok;  // cut off by the end
    i += static_cast<std::size_t>(length);
  }
  return true;
}

}  // namespace

bool is_utf8_prefix(std::string_view bytes) {
  return is_strict_utf8(bytes, true);
}

std::string decode_bytes(std::string_view bytes, std::string_view codec) {
  // Strict UTF-8 decodes to itself: most pages need no converter.
  if (codec == "utf-8" && is_strict_utf8(bytes, false)) return std::string(bytes);
  // The encoding of the labels browsers refuse to decode (ISO-2022-KR,
  // HZ...): one U+FFFD, whatever the bytes.
  if (codec == "replacement") return bytes.empty() ? std::string() : std::string(kReplacement);
  Converter conv = open_converter(codec);
  if (!conv) {
    throw UnknownEncodingError("The text encoding \"" + std::string(codec) +
                               "\" is not known, so the page cannot be decoded. "
                               "The page names an encoding this program does not support.");
  }
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setToUCallBack(conv.get(), substitute_replacement, nullptr, nullptr, nullptr, &status);
  std::u16string wide(bytes.size() * 2 + 16, u'\0');
  status = U_ZERO_ERROR;
  int32_t length = ucnv_toUChars(conv.get(), wide.data(), static_cast<int32_t>(wide.size()),
                                 bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    wide.resize(static_cast<std::size_t>(length) + 1);
    status = U_ZERO_ERROR;
    ucnv_resetToUnicode(conv.get());
    length = ucnv_toUChars(conv.get(), wide.data(), static_cast<int32_t>(wide.size()), bytes.data(),
                           static_cast<int32_t>(bytes.size()), &status);
  }
  if (U_FAILURE(status)) {
    throw UnknownEncodingError("The page could not be decoded as \"" + std::string(codec) + "\" (" +
                               u_errorName(status) + ").");
  }
  std::string out(static_cast<std::size_t>(length) * 3 + 1, '\0');
  int32_t out_length = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &out_length, wide.data(), length,
                     0xFFFD, nullptr, &status);
  out.resize(static_cast<std::size_t>(out_length));
  return out;
}

// Eight bytes at a time: a byte's top bit marks it as above 0x7F.
constexpr std::uint64_t kTopBits = 0x8080808080808080ULL;

std::string ascii_view(std::string_view bytes) {
  std::string out(bytes);
  std::size_t i = 0;
  for (; i + 8 <= out.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, out.data() + i, 8);
    const std::uint64_t top = word & kTopBits;
    if (top == 0) continue;
    // Each marked byte becomes 0x7F: its top bit cleared, its other bits set.
    word = (word & ~top) | ((top >> 7) * 0x7F);
    std::memcpy(out.data() + i, &word, 8);
  }
  std::replace_if(
      out.begin() + static_cast<std::ptrdiff_t>(i), out.end(),
      [](char c) { return static_cast<unsigned char>(c) >= 0x80; }, '\x7f');
  return out;
}

std::string drop_invalid_utf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0, n = bytes.size();
  while (i < n) {
    int length = s[i] < 0x80 ? 1 : utf8_char_length(s + i, n - i);
    if (length <= 0) {
      ++i;  // the continuation bytes that follow are dropped one by one
      continue;
    }
    out.append(bytes.substr(i, static_cast<std::size_t>(length)));
    i += static_cast<std::size_t>(length);
  }
  return out;
}

}  // namespace zelto::crawl
