// The label table of the web's encodings.
#include "core/encoding_labels.h"

#include <algorithm>
#include <initializer_list>
#include <string>

namespace zelto {
namespace {

struct Group {
  std::string_view codec;
  std::initializer_list<std::string_view> labels;
};

// Every label of every encoding browsers decode, by the codec that reads it.
// GBK is read by the gb18030 decoder (a superset), EUC-KR by windows-949,
// Big5 by Big5-HKSCS and Shift_JIS by windows-31j, as browsers read them;
// x-user-defined is read as windows-1252, as a page's meta tag naming it is.
const Group kGroups[] = {
    {"utf-8",
     {"unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "utf-8", "utf8", "x-unicode20utf8"}},
    {"cp866", {"866", "cp866", "csibm866", "ibm866"}},
    {"iso-8859-2",
     {"csisolatin2", "iso-8859-2", "iso-ir-101", "iso8859-2", "iso88592", "iso_8859-2",
      "iso_8859-2:1987", "l2", "latin2"}},
    {"iso-8859-3",
     {"csisolatin3", "iso-8859-3", "iso-ir-109", "iso8859-3", "iso88593", "iso_8859-3",
      "iso_8859-3:1988", "l3", "latin3"}},
    {"iso-8859-4",
     {"csisolatin4", "iso-8859-4", "iso-ir-110", "iso8859-4", "iso88594", "iso_8859-4",
      "iso_8859-4:1988", "l4", "latin4"}},
    {"iso-8859-5",
     {"csisolatincyrillic", "cyrillic", "iso-8859-5", "iso-ir-144", "iso8859-5", "iso88595",
      "iso_8859-5", "iso_8859-5:1988"}},
    {"iso-8859-6",
     {"arabic", "asmo-708", "csiso88596e", "csiso88596i", "csisolatinarabic", "ecma-114",
      "iso-8859-6", "iso-8859-6-e", "iso-8859-6-i", "iso-ir-127", "iso8859-6", "iso88596",
      "iso_8859-6", "iso_8859-6:1987"}},
    {"iso-8859-7",
     {"csisolatingreek", "ecma-118", "elot_928", "greek", "greek8", "iso-8859-7", "iso-ir-126",
      "iso8859-7", "iso88597", "iso_8859-7", "iso_8859-7:1987", "sun_eu_greek"}},
    {"iso-8859-8",
     {"csiso88598e", "csisolatinhebrew", "hebrew", "iso-8859-8", "iso-8859-8-e", "iso-ir-138",
      "iso8859-8", "iso88598", "iso_8859-8", "iso_8859-8:1988", "visual", "csiso88598i",
      "iso-8859-8-i", "logical"}},
    {"iso-8859-10",
     {"csisolatin6", "iso-8859-10", "iso-ir-157", "iso8859-10", "iso885910", "l6", "latin6"}},
    {"iso-8859-13", {"iso-8859-13", "iso8859-13", "iso885913"}},
    {"iso-8859-14", {"iso-8859-14", "iso8859-14", "iso885914"}},
    {"iso-8859-15", {"csisolatin9", "iso-8859-15", "iso8859-15", "iso885915", "iso_8859-15", "l9"}},
    {"iso-8859-16", {"iso-8859-16"}},
    {"koi8-r", {"cskoi8r", "koi", "koi8", "koi8-r", "koi8_r"}},
    {"koi8-u", {"koi8-ru", "koi8-u"}},
    {"macintosh", {"csmacintosh", "mac", "macintosh", "x-mac-roman"}},
    {"cp874", {"dos-874", "iso-8859-11", "iso8859-11", "iso885911", "tis-620", "windows-874"}},
    {"cp1250", {"cp1250", "windows-1250", "x-cp1250"}},
    {"cp1251", {"cp1251", "windows-1251", "x-cp1251"}},
    {"cp1252",
     {"ansi_x3.4-1968", "ascii", "cp1252", "cp819", "csisolatin1", "ibm819", "iso-8859-1",
      "iso-ir-100", "iso8859-1", "iso88591", "iso_8859-1", "iso_8859-1:1987", "l1", "latin1",
      "us-ascii", "windows-1252", "x-cp1252", "x-user-defined"}},
    {"cp1253", {"cp1253", "windows-1253", "x-cp1253"}},
    {"cp1254",
     {"cp1254", "csisolatin5", "iso-8859-9", "iso-ir-148", "iso8859-9", "iso88599", "iso_8859-9",
      "iso_8859-9:1989", "l5", "latin5", "windows-1254", "x-cp1254"}},
    {"cp1255", {"cp1255", "windows-1255", "x-cp1255"}},
    {"cp1256", {"cp1256", "windows-1256", "x-cp1256"}},
    {"cp1257", {"cp1257", "windows-1257", "x-cp1257"}},
    {"cp1258", {"cp1258", "windows-1258", "x-cp1258"}},
    {"x-mac-cyrillic", {"x-mac-cyrillic", "x-mac-ukrainian"}},
    {"gb18030",
     {"chinese", "csgb2312", "csiso58gb231280", "gb2312", "gb_2312", "gb_2312-80", "gbk",
      "iso-ir-58", "x-gbk", "gb18030"}},
    {"big5hkscs", {"big5", "big5-hkscs", "cn-big5", "csbig5", "x-x-big5"}},
    {"euc-jp", {"cseucpkdfmtjapanese", "euc-jp", "x-euc-jp"}},
    {"iso-2022-jp", {"csiso2022jp", "iso-2022-jp"}},
    {"cp932",
     {"csshiftjis", "ms932", "ms_kanji", "shift-jis", "shift_jis", "sjis", "windows-31j",
      "x-sjis"}},
    {"cp949",
     {"cseuckr", "csksc56011987", "euc-kr", "iso-ir-149", "korean", "ks_c_5601-1987",
      "ks_c_5601-1989", "ksc5601", "ksc_5601", "windows-949"}},
    {"replacement",
     {"csiso2022kr", "hz-gb-2312", "iso-2022-cn", "iso-2022-cn-ext", "iso-2022-kr", "replacement"}},
    {"utf-16-be", {"unicodefffe", "utf-16be"}},
    {"utf-16-le",
     {"csunicode", "iso-10646-ucs-2", "ucs-2", "unicode", "unicodefeff", "utf-16", "utf-16le"}},
};

// The codecs a byte below 0x80 may stand for something else in.
constexpr std::string_view kNotAsciiCompatible[] = {"iso-2022-jp", "replacement", "utf-16-be",
                                                    "utf-16-le"};

// The longest label of the table.
constexpr std::size_t kLongestLabel = 20;

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

}  // namespace

std::optional<std::string_view> encoding_codec(std::string_view label) {
  while (!label.empty() && is_space(label.front())) label.remove_prefix(1);
  while (!label.empty() && is_space(label.back())) label.remove_suffix(1);
  if (label.empty() || label.size() > kLongestLabel) return std::nullopt;
  std::string key(label);
  std::transform(key.begin(), key.end(), key.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  for (const Group& group : kGroups) {
    for (std::string_view known : group.labels) {
      if (known == key) return group.codec;
    }
  }
  return std::nullopt;
}

bool ascii_compatible(std::string_view codec) {
  return std::find(std::begin(kNotAsciiCompatible), std::end(kNotAsciiCompatible), codec) ==
         std::end(kNotAsciiCompatible);
}

}  // namespace zelto
