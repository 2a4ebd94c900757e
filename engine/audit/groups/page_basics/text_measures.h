// Text measures of the on-page basics group, also used by the reading
// checks: syllables, the Flesch reading-ease score, whether a text is
// English, and whether it is written in a script without spaces between
// words (Thai, Lao, Myanmar, Khmer, kana, CJK ideographs).
//
// Words are the check base's words(); lengths count code points.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/regex.h"

namespace zelto::checks::page_basics {

// The 30 commonest English words.
extern const std::set<std::string> ENGLISH;
// One character of a script written without spaces between words.
extern const Regex UNSPACED;

// Estimated syllables of one word, at least 1: groups of the vowels
// a, e, i, o, u, y after lower-casing, less a silent final e.
int syllables(std::string_view word);

// Flesch reading ease, unclamped; nullopt for fewer than 50 words.
std::optional<double> flesch(std::string_view text);

// At least 15% of the words of the first 20,000 characters are ENGLISH.
bool english_text(std::string_view text);

// More than 30% as many UNSPACED characters as letters in the first 5,000
// characters; false for a text without letters.
bool unspaced(std::string_view text);

}  // namespace zelto::checks::page_basics
