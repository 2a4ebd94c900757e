// Unicode text rules as Python's str applies them. All text is UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zelto {

// Python's str.splitlines: breaks at \n, \r, \r\n, \v, \f, \x1c, \x1d, \x1e,
// \x85, U+2028 and U+2029.
std::vector<std::string> splitlines(std::string_view text, bool keepends = false);

// Python's str.strip()/lstrip()/rstrip() with no argument: Unicode whitespace.
std::string strip(std::string_view text);
std::string lstrip(std::string_view text);
std::string rstrip(std::string_view text);

// Python's str.strip(chars): removes any of the given code points.
std::string strip_chars(std::string_view text, std::string_view chars);

// Python's str.lower(), str.upper(), str.casefold() (full Unicode mappings).
std::string lower(std::string_view text);
std::string upper(std::string_view text);
std::string casefold(std::string_view text);

// ASCII-only lower case, for header names, schemes and hosts.
std::string ascii_lower(std::string_view text);

// Python's str.split() with no argument: runs of Unicode whitespace.
std::vector<std::string> split_whitespace(std::string_view text);
// The words of split_whitespace joined by single spaces, in one pass.
std::string collapse_whitespace(std::string_view text);

// True when no byte is above 0x7F.
bool is_ascii(std::string_view bytes);

// True when the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

// Bytes decoded as UTF-8 with every ill-formed sequence replaced by U+FFFD,
// as Python's bytes.decode("utf-8", "replace") does.
std::string repair_utf8(std::string_view bytes);

// Number of code points (Python's len(str)) of UTF-8 text.
std::size_t code_points(std::string_view text);

// The first n code points of UTF-8 text (all of it when it is shorter): the
// bytes as they stand up to the n+1-th byte that starts a sequence.
std::string first_code_points(std::string_view text, std::size_t n);
// The same as a view into text.
std::string_view first_code_points_view(std::string_view text, std::size_t n);

// The first n code points of text read as UTF-8 with every ill-formed
// sequence as U+FFFD (as to_u32 reads it): always well-formed, even when
// nothing is cut.
std::string first_code_points_repaired(std::string_view text, std::size_t n);

// The text itself when it holds at most n code points (counted as to_u32
// reads it), else first_code_points_repaired(text, n): only a cut text is
// repaired.
std::string cut_code_points(std::string_view text, std::size_t n);

// Unicode general category of a code point as Python's
// unicodedata.category gives it ("Lu", "Nd", "Zs"…).
std::string unicode_category(char32_t code_point);

// Text made safe inside HTML text and quoted attribute values: & < > " '
// written as character references.
std::string html_escape(std::string_view text);

// UTF-8 text to code points and back.
std::u32string to_u32(std::string_view text);
std::string from_u32(std::u32string_view text);

}  // namespace zelto
