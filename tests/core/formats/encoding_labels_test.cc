// The labels of the web's encodings, and only those: a label browsers do
// not know names no encoding.
#include "core/encoding_labels.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace zelto {
namespace {

// Case and surrounding ASCII blanks don't count, so " UTF8\t" is utf-8, but a trailing no-break
// space makes the label unknown. Several labels share one codec, as latin1 and US-ASCII both give
// cp1252. "replacement" is still an answer, given for known labels such as hz-gb-2312; nullopt
// means the label itself is unknown.
TEST(EncodingCodec, OnlyTheLabelsBrowsersKnow) {
  const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
      {"utf-8", "utf-8"},
      {" UTF8\t", "utf-8"},
      {"unicode-1-1-utf-8", "utf-8"},
      {"latin1", "cp1252"},
      {"US-ASCII", "cp1252"},
      {"iso-8859-1", "cp1252"},
      {"x-user-defined", "cp1252"},
      {"iso-8859-9", "cp1254"},
      {"gbk", "gb18030"},
      {"shift_jis", "cp932"},
      {"euc-kr", "cp949"},
      {"big5", "big5hkscs"},
      {"koi8", "koi8-r"},
      {"iso-8859-8-i", "iso-8859-8"},
      {"utf-16", "utf-16-le"},
      {"unicodefffe", "utf-16-be"},
      {"iso-2022-kr", "replacement"},
      {"hz-gb-2312", "replacement"},
      {"utf-7", std::nullopt},
      {"UTF-7", std::nullopt},
      {"ibm037", std::nullopt},
      {"cp037", std::nullopt},
      {"utf-32", std::nullopt},
      {"ebcdic-cp-us", std::nullopt},
      {"iso-8859-1,swaplfnl", std::nullopt},
      {"", std::nullopt},
      {"utf-8\xC2\xA0", std::nullopt},
  };
  for (const auto& [label, codec] : cases) EXPECT_EQ(encoding_codec(label), codec) << label;
}

TEST(EncodingCodec, AsciiCompatibleCodecs) {
  for (std::string_view codec : {"utf-8", "cp1252", "gb18030", "cp932", "euc-jp", "koi8-r"}) {
    EXPECT_TRUE(ascii_compatible(codec)) << codec;
  }
  // ASCII bytes don't stand for themselves here: UTF-16 spends two bytes on each ASCII letter, and
  // in iso-2022-jp an escape sequence makes the same byte values mean other characters.
  for (std::string_view codec : {"utf-16-le", "utf-16-be", "iso-2022-jp", "replacement"}) {
    EXPECT_FALSE(ascii_compatible(codec)) << codec;
  }
}

}  // namespace
}  // namespace zelto
