// Charset detection for fetched pages.
#include "html/charset.h"

#include <unordered_map>
#include <vector>

#include "core/name_hash.h"
#include "core/regex.h"
#include "core/text.h"
#include "html/codecs.h"

namespace zelto::crawl {
namespace {

// Label table: lower-case label -> codec name, as browsers map labels.
const NameViewMap<std::string_view> _LABELS = [] {
  const std::pair<std::string_view, std::vector<std::string_view>> groups[] = {
      {"cp1252",
       {"iso-8859-1", "iso8859-1", "iso_8859-1", "latin1", "l1", "ascii", "us-ascii", "cp819",
        "ibm819", "windows-1252", "x-cp1252", "cp1252", "x-user-defined"}},
      {"gb18030",
       {"gb2312", "gbk", "x-gbk", "chinese", "csgb2312", "gb_2312", "gb_2312-80", "iso-ir-58",
        "gb18030"}},
      {"cp932",
       {"shift_jis", "shift-jis", "sjis", "x-sjis", "ms_kanji", "ms932", "windows-31j",
        "csshiftjis"}},
      {"cp949",
       {"euc-kr", "ks_c_5601-1987", "ks_c_5601-1989", "ksc5601", "ksc_5601", "windows-949",
        "korean", "cseuckr"}},
      {"big5hkscs", {"big5", "big5-hkscs", "cn-big5", "x-x-big5", "csbig5"}},
      {"cp874", {"tis-620", "iso-8859-11", "windows-874", "dos-874"}},
      {"cp1254", {"iso-8859-9", "iso8859-9", "latin5", "l5", "windows-1254"}},
  };
  NameViewMap<std::string_view> table;
  for (const auto& [codec, labels] : groups) {
    for (std::string_view label : labels) table.emplace(label, codec);
  }
  return table;
}();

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
  std::string key = zelto::lower(zelto::strip(label.value_or("")));
  if (key.empty()) return std::nullopt;
  if (auto found = _LABELS.find(key); found != _LABELS.end()) return std::string(found->second);
  return codec_lookup(key);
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
