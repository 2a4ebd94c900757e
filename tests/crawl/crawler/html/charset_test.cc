// Charset detection: which codec a page's bytes are read with, and that
// pages in the common legacy encodings come out as the right text.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/text.h"
#include "crawl/crawler/html/charset.h"
#include "crawl/crawler/html/codecs.h"
#include "crawl/crawler/html/extract.h"
#include "crawl/crawler/html/html.h"

namespace zelto::crawl {
namespace {

using namespace std::string_literals;

// Checks how a page's bytes become text, first step by step and then as a whole. html_encoding
// picks a codec from a byte order mark, the header, a meta tag in the first 1024 bytes and last a
// trial of UTF-8 over the first 64 KiB, with cp1252 when the trial fails. charset_codec turns a
// label into a codec name, and decode_bytes uses such a name to produce UTF-8. The legacy pages at
// the end go through extract, where a wrong pick shows up as a wrong title.
struct EncodingCase {
  const char* why;
  std::string body;
  std::string content_type;
  std::string expected;
};

// Plain ASCII passes the UTF-8 trial and holds no tag, so it only moves what follows to a chosen
// byte.
std::string padded(std::size_t bytes) {
  return std::string(bytes, 'a');
}

TEST(HtmlEncoding, FollowsMarksHeaderMetaAndTrialInOrder) {
  const std::string e_acute = "\xC3\xA9";  // é in UTF-8
  // The cut meta tags are placed by count. "<meta charset=" is 14 bytes, so after 1004 bytes of
  // padding six bytes of the label fit, "window", which names nothing; after 1008 just two fit,
  // "l5", which names cp1254. Likewise 65535 bytes of padding leave only the first byte of é
  // inside the trial window, and that must not count as an error. Bodies with zero bytes need the
  // s suffix, since a plain literal would end at the first zero.
  const EncodingCase cases[] = {
      {"UTF-8 mark beats the header", "\xEF\xBB\xBF<p>x"s, "text/html; charset=iso-8859-1",
       "utf-8"},
      {"FF FE 00 00 is read as UTF-16 little-endian", "\xFF\xFE\x00\x00<"s, "", "utf-16-le"},
      {"FE FF is UTF-16 big-endian", "\xFE\xFF\x00<"s, "", "utf-16-be"},
      {"quoted, upper-case Shift_JIS in the header", "<p>x", "text/html; charset=\"Shift_JIS\"",
       "cp932"},
      {"header charset may end a longer parameter name", "<p>x", "text/html; xcharset=latin1",
       "cp1252"},
      {"header UTF-16 is UTF-16LE, as browsers read the label", "<p>x", "text/html; charset=utf-16",
       "utf-16-le"},
      {"header UTF-7 names no encoding", "<p>x", "text/html; charset=utf-7", "utf-8"},
      {"meta UTF-7 names no encoding", "<meta charset=utf-7><p>caf\xE9!", "", "cp1252"},
      {"header UTF-16LE stays UTF-16LE", "<p>x", "text/html; charset=UTF-16LE", "utf-16-le"},
      {"unknown header label falls to the meta tag", "<meta charset=gbk>",
       "text/html; charset=bogus-label", "gb18030"},
      {"header without charset falls to the meta tag", "<meta charset='euc-kr'>", "text/html",
       "cp949"},
      {"the header beats the meta tag", "<meta charset=gbk>", "text/html; charset=utf-8", "utf-8"},
      {"meta UTF-16 means UTF-8", "<html><head><meta charset=\"utf-16\">", "", "utf-8"},
      {"http-equiv meta in capitals",
       "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
       "charset=windows-1252\">",
       "", "cp1252"},
      {"meta after byte 1024 is ignored", padded(1024) + "<meta charset=gbk>" + e_acute, "",
       "utf-8"},
      {"meta cut at byte 1024 to an unknown label",
       padded(1004) + "<meta charset=windo" + "ws-1254>\xE9!", "", "cp1252"},
      {"meta cut at byte 1024 to a known label", padded(1008) + "<meta charset=l5" + "x>\xE9", "",
       "cp1254"},
      {"empty body, empty header", "", "", "utf-8"},
      {"ASCII body", "<p>plain</p>", "", "utf-8"},
      {"UTF-8 body", "<p>caf" + e_acute + "</p>", "", "utf-8"},
      {"one E9 byte in ASCII", "<p>caf\xE9</p>", "", "cp1252"},
      {"valid window, invalid after 64 KiB", padded(65536) + "\xE9", "", "utf-8"},
      {"multi-byte character across the 64 KiB edge", padded(65535) + e_acute, "", "utf-8"},
      {"body ending inside a character", "<p>" + e_acute.substr(0, 1), "", "utf-8"},
      {"overlong form is not UTF-8", "<p>\xC0\xAF", "", "cp1252"},
      {"encoded surrogate is not UTF-8", "<p>\xED\xA0\x80", "", "cp1252"},
      {"cut sequence that cannot complete", "<p>\xE0\x80", "", "cp1252"},
      {"unknown meta label falls to the trial", "<meta charset=\"nonsense\">" + e_acute, "",
       "utf-8"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(html_encoding(c.body, c.content_type), c.expected) << c.why;
  }
}

TEST(CharsetCodec, OnlyTheLabelsBrowsersKnow) {
  // Labels are trimmed and matched in either case, and some lead to a wider codec, as gb2312 does
  // to gb18030. An absent, an empty and a blank label all give no codec, and so do utf-7 and
  // IBM037, which are real encodings that browsers do not accept.
  const std::pair<std::optional<std::string_view>, std::optional<std::string>> cases[] = {
      {"  KOREAN  ", "cp949"},      {"latin1", "cp1252"},
      {"ascii", "cp1252"},          {"ISO-8859-1", "cp1252"},
      {"gb2312", "gb18030"},        {"x-user-defined", "cp1252"},
      {"TIS-620", "cp874"},         {"csbig5", "big5hkscs"},
      {"utf-8", "utf-8"},           {"UTF8", "utf-8"},
      {"utf-16be", "utf-16-be"},    {"iso-8859-2", "iso-8859-2"},
      {"", std::nullopt},           {"   ", std::nullopt},
      {std::nullopt, std::nullopt}, {"no-such-charset", std::nullopt},
      {"utf-7", std::nullopt},      {"IBM037", std::nullopt},
  };
  for (const auto& [label, expected] : cases) {
    EXPECT_EQ(charset_codec(label), expected) << (label ? std::string(*label) : "absent");
  }
}

TEST(CharsetCodec, EveryNameItGivesCanBeDecoded) {
  // The list is kept by hand: a codec name newly returned by charset_codec is tested here only
  // once it is added.
  for (const char* name : {"utf-8", "utf-16-le", "utf-16-be", "utf-16", "cp1252", "gb18030",
                           "cp932", "cp949", "big5hkscs", "cp874", "cp1254", "iso-8859-2"}) {
    EXPECT_NO_THROW(decode_bytes("abc", name)) << name;
  }
  EXPECT_THROW(decode_bytes("abc", "no-such-charset"), UnknownEncodingError);
}

TEST(DecodeBytes, ReplacesWhatCannotBeDecoded) {
  // The literal is split because b is a hex digit and "\xFFb" would be read as a single escape. FF
  // becomes U+FFFD, and the b after it is kept.
  EXPECT_EQ(decode_bytes("a\xFF"
                         "b",
                         "utf-8"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(decode_bytes("caf\xE9", "cp1252"), "caf\xC3\xA9");
  EXPECT_EQ(decode_bytes("\x82\xA0", "cp932"), "\xE3\x81\x82");  // あ
}

// Every byte above 0x7F becomes DEL, wherever it falls among the eight-byte
// words the mask is made over, and is_ascii says whether there was one.
TEST(AsciiView, MasksEveryByteAboveTheAsciiRange) {
  const std::string text = "0123456789abcdefghij";
  // Lengths below, at and above one eight-byte word, then two whole words, and two words with a
  // tail of four.
  for (std::size_t length : {0u, 1u, 7u, 8u, 9u, 16u, 20u}) {
    const std::string plain = text.substr(0, length);
    EXPECT_EQ(ascii_view(plain), plain);
    EXPECT_TRUE(is_ascii(plain)) << length;
    for (std::size_t at = 0; at < length; ++at) {
      // The lowest and the highest byte above ASCII, and a common lead byte of UTF-8.
      for (char high : {'\x80', '\xC3', '\xFF'}) {
        std::string marked = plain;
        marked[at] = high;
        std::string expected = plain;
        expected[at] = '\x7F';
        EXPECT_EQ(ascii_view(marked), expected) << length << " " << at;
        EXPECT_FALSE(is_ascii(marked)) << length << " " << at;
      }
    }
  }
  // The mask works on bytes, not characters: é gives two DELs and the dash three, so offsets in
  // the view match those in the text. A DEL already in the text stays as it is.
  EXPECT_EQ(ascii_view("caf\xC3\xA9 \xE2\x80\x94 na\xC3\xAFve \x7F"),
            "caf\x7F\x7F \x7F\x7F\x7F na\x7F\x7Fve \x7F");
}

// Strict UTF-8 is taken as it stands; the answer equals ICU's converter
// (reached under the label "utf8") for valid text, and anything not strict
// still goes through the converter.
TEST(DecodeBytes, StrictUtf8GivesWhatTheConverterGives) {
  // The text with a zero byte is given its length, 12, because the literal alone would end at the
  // zero. F4 8F BF BF is the last code point, U+10FFFF, and F4 90 80 80 lies just above it.
  std::vector<std::string> texts = {
      "",
      "plain ascii <p>x</p>",
      std::string("nul \0 inside", 12),
      "\xEF\xBB\xBF"
      "byte order mark",
      "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF \xEF\xBF\xBF",
      "\xC0\xAF overlong",
      "\xED\xA0\x80 surrogate",
      "\xF4\x90\x80\x80 above the last code point",
      "cut off \xE2\x82",
      "stray \x80 continuation",
      "\xFF\xFE",
  };
  // Every string of up to two bytes from an alphabet of boundary bytes.
  const unsigned char bytes[] = {0x00, 0x41, 0x7F, 0x80, 0xBF, 0xC1, 0xC2, 0xDF,
                                 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  // Each byte is tried alone and then in pairs followed by "x", so an unfinished sequence is met
  // both at the end of the text and broken off by an ASCII byte. That makes 15 + 225 texts.
  for (unsigned char a : bytes) {
    texts.push_back(std::string(1, static_cast<char>(a)));
    for (unsigned char b : bytes)
      texts.push_back(std::string{static_cast<char>(a), static_cast<char>(b), 'x'});
  }
  for (const auto& t : texts) EXPECT_EQ(decode_bytes(t, "utf-8"), decode_bytes(t, "utf8")) << t;
}

// Pages in legacy encodings decode to the right title when the header or the
// meta tag names the encoding; a lying meta tag loses to the header.
struct DecodeCase {
  const char* why;
  std::string body;
  std::string content_type;
  std::string title;
};

// Right only for ASCII, where the high byte of each unit is zero. No byte order mark is added, so
// a case puts one in front or leaves it out.
std::string utf16le(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

// The zero byte comes first here: "<" is 00 3C, where utf16le gives 3C 00.
std::string utf16be(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out += '\0';
    out += c;
  }
  return out;
}

TEST(LegacyPages, DecodeAsTheDetectedCodecSays) {
  // Seven characters of two bytes each. Several second bytes, such as 7B and 5B, are also ASCII
  // characters, so a wrong codec would leave stray braces and brackets in the title.
  const std::string sjis_title = "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x79\x81\x5B\x83\x57"s;
  const std::string gb_title = "\xD6\xD0\xCE\xC4\xD2\xB3\xC3\xE6"s;
  // Bytes 96 and 80 are a dash and the euro sign in windows-1252 but control characters in
  // ISO-8859-1, so the title tells the two apart.
  const std::string cp1252_title = "Caf\xE9 \x96 5 \x80"s;
  // In the case where the meta tag wins, the two bytes of é, C3 A9, are read one by one as
  // windows-1252 and come out as Ã and ©.
  const DecodeCase cases[] = {
      {"windows-1252 by the header",
       "<html><head><title>" + cp1252_title + "</title></head></html>",
       "text/html; charset=windows-1252", "Café – 5 €"},
      {"windows-1252 by the UTF-8 trial failing",
       "<html><head><title>" + cp1252_title + "</title></head></html>", "", "Café – 5 €"},
      {"Shift_JIS by the meta tag",
       "<html><head><meta charset=\"Shift_JIS\"><title>" + sjis_title + "</title></head></html>",
       "text/html", "日本語のページ"},
      {"GB18030 by a gb2312 header", "<html><head><title>" + gb_title + "</title></head></html>",
       "text/html; charset=gb2312", "中文页面"},
      {"lying meta tag: the header wins",
       "<html><head><meta charset=\"Shift_JIS\"><title>caf\xC3\xA9</title></head></html>",
       "text/html; charset=utf-8", "café"},
      {"lying meta tag without a header: the meta tag wins (it is all there is to go by)",
       "<html><head><meta charset=\"windows-1252\"><title>caf\xC3\xA9</title></head></html>", "",
       "cafÃ©"},
      {"UTF-16 little-endian with a mark",
       "\xFF\xFE"s + utf16le("<html><head><title>Sixteen</title></head></html>"), "", "Sixteen"},
      {"UTF-16 big-endian with a mark",
       "\xFE\xFF"s + utf16be("<html><head><title>Sixteen</title></head></html>"), "", "Sixteen"},
      {"UTF-16 without a mark, named by the header",
       utf16le("<html><head><title>Sixteen</title></head></html>"), "text/html; charset=utf-16le",
       "Sixteen"},
  };
  for (const auto& c : cases) {
    // The media type and the full header are separate arguments, and only the second can name a
    // charset.
    PageRecord page = extract("http://example.com/", c.body, "text/html", c.content_type);
    EXPECT_EQ(page.title, c.title) << c.why;
  }
}

TEST(LegacyPages, Utf16WithoutMarkOrHeaderIsReadAsUtf8WithoutFailing) {
  // The meta tag cannot be seen between the zero bytes, and the bytes are
  // valid UTF-8, so the trial says UTF-8; the page is parsed all the same.
  std::string body = utf16le(
      "<html><head><meta charset=\"utf-16\"><title>T</title></head>"
      "<body><a href=\"/x\">x</a></body></html>");
  EXPECT_EQ(html_encoding(body, ""), "utf-8");
  PageRecord page = extract("http://example.com/", body, "text/html", "");
  // Read so, every "<" is followed by a zero byte: the markup is text.
  EXPECT_EQ(page.title, "");
  EXPECT_EQ(page.h1, "");
  // The body does hold a link to /x. Losing it is the expected result here, and what counts is
  // that extract returns normally.
  EXPECT_TRUE(page.links.empty());
  EXPECT_TRUE(page.resources.empty());
}

}  // namespace
}  // namespace zelto::crawl
