// The text encodings a page, a sitemap or a feed may name, by the labels
// browsers know and no others.
//
// A label is looked up as browsers look it up: ASCII white space trimmed,
// ASCII letters folded, then matched whole against the fixed table of
// labels the web's encodings go by. Any other label, "utf-7" or "ibm037"
// among them, names no encoding: the document is read in its default one,
// as a browser reads it, and none of its markup is decoded from a form a
// browser shows as text.
//
// The codec names are lower case and known to the converters that decode
// them ("cp1252" for windows-1252 and its labels "latin1", "ascii",
// "iso-8859-1"...); the UTF-16 pair is spelt "utf-16-le" and "utf-16-be",
// and "replacement" names the encoding that decodes every non-empty input
// to one U+FFFD (the labels of encodings browsers refuse to decode).
#pragma once

#include <optional>
#include <string_view>

namespace zelto {

// The codec name label stands for, or nullopt when it names no encoding.
std::optional<std::string_view> encoding_codec(std::string_view label);

// Whether every byte below 0x80 the codec reads is the ASCII character of
// that value, and no sequence of bytes it reads holds such a byte standing
// for anything else: "<", ">", quotes and white space can then be found in
// the raw bytes exactly where a parser that decodes them finds them. False
// for UTF-16, ISO-2022-JP and the replacement encoding.
bool ascii_compatible(std::string_view codec);

}  // namespace zelto
