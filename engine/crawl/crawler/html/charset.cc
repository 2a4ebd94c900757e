// Charset detection for fetched pages.
#include "html/charset.h"

#include "core/encoding_labels.h"
#include "core/regex.h"
#include "core/text.h"
#include "html/codecs.h"

namespace zelto::crawl {
namespace {

// The meta tag is looked for this far into the body; the UTF-8 trial covers this much.
constexpr std::size_t kMetaWindow = 1024;
constexpr std::size_t kUtf8Window = 65536;

const zelto::Regex& charset_pattern() {
  static const zelto::Regex re(R"(charset\s*=\s*["']?\s*([A-Za-z0-9_\-:.]+))",
                               zelto::Regex::IGNORECASE);
  return re;
}

// Applied to raw bytes: ASCII case folding and ASCII classes only.
const zelto::Regex& meta_charset_pattern() {
  static const zelto::Regex re(R"(<meta[^>]*?charset\s*=\s*["']?\s*([A-Za-z0-9_\-:.]+))",
                               zelto::Regex::IGNORECASE | zelto::Regex::ASCII);
  return re;
}

bool starts_with_bytes(std::string_view body, std::string_view prefix) {
  return body.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::optional<std::string> charset_codec(std::optional<std::string_view> label) {
  if (!label) return std::nullopt;
  if (auto codec = zelto::encoding_codec(*label)) return std::string(*codec);
  return std::nullopt;
}

std::string html_encoding(std::string_view body, std::string_view content_type) {
  if (starts_with_bytes(body, "\xEF\xBB\xBF")) return "utf-8";
  if (starts_with_bytes(body, "\xFF\xFE")) return "utf-16-le";
  if (starts_with_bytes(body, "\xFE\xFF")) return "utf-16-be";

  std::string header =
      zelto::is_valid_utf8(content_type) ? std::string(content_type) : ascii_view(content_type);
  if (auto m = charset_pattern().search(header)) {
    if (auto codec = charset_codec(m->group(1))) return *codec;
  }

  if (auto m = meta_charset_pattern().search(ascii_view(body.substr(0, kMetaWindow)))) {
    if (auto codec = charset_codec(m->group(1))) {
      // A page that could be read as ASCII to find its meta tag is not UTF-16.
      if (codec->starts_with("utf_16") || codec->starts_with("utf-16")) return "utf-8";
      return *codec;
    }
  }

  if (is_utf8_prefix(body.substr(0, kUtf8Window))) return "utf-8";
  return "cp1252";
}

}  // namespace zelto::crawl
