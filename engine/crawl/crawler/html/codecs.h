// The codec registry: charset labels to canonical codec names, strict UTF-8
// validation and decoding with replacement, on ICU's converters.
//
// Canonical names are lower case. The UTF-16 family is spelt "utf-16",
// "utf-16-le" and "utf-16-be" so that callers can tell it by its prefix.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/errors.h"

namespace zelto::crawl {

// A codec name that neither the registry nor the HTML parser knows.
class UnknownEncodingError : public zelto::Error {
 public:
  using Error::Error;
};

// The canonical lower-case codec name of label, or nullopt when the registry
// does not know it. The label is taken as given (no trimming, any case).
std::optional<std::string> codec_lookup(std::string_view label);

// True when bytes are strict UTF-8 (no overlong forms, no surrogates, nothing
// above U+10FFFF), where a character cut off by the end of bytes is allowed
// as long as what is there could still begin a valid character.
bool is_utf8_prefix(std::string_view bytes);

// bytes decoded from codec into UTF-8 text, every undecodable sequence
// replaced by U+FFFD. Throws UnknownEncodingError for a codec the registry
// does not know.
std::string decode_bytes(std::string_view bytes, std::string_view codec);

// bytes with every byte above 0x7F replaced by DEL (0x7F), for patterns
// that look for ASCII only in raw bytes: positions and ASCII matches stay
// those of the raw bytes, and no non-ASCII character can fold into a match.
std::string ascii_view(std::string_view bytes);

// bytes read as UTF-8 with every ill-formed sequence dropped.
std::string drop_invalid_utf8(std::string_view bytes);

}  // namespace zelto::crawl
