// Wording for people: the raw evidence and needs texts that checks write are
// reworded only when an output reads them.
//
//   one_sentence("  first part.   second part ")  -> "First part."
//   lexicon("the server answers 404")             -> "the server returns 404"
//   lexicon("1 broken links")                     -> "1 broken link"
//   clean_evidence(id, "Near duplicate of /a (0.93 with /b)")
//                                                 -> "Near duplicate of /a (similarity 0.93)"
//
// Lengths and cuts count code points. No function fails on any text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "library.h"

namespace zelto::library {

// The first sentence of text (collapsed, capitalised, ended with a mark);
// longer than limit code points, it is cut at a space and ends in "...".
std::string one_sentence(std::string_view text, std::size_t limit = 220);

// One plain sentence for a flag of the AI reader from its reason and the
// passage it quoted; remnants of raw data are dropped.
std::string ai_sentence(std::string_view why, std::string_view quote = "");

// Rewrites technical and platform words ("answers 404" -> "returns 404",
// "1 links" -> "1 link", "this Mac" -> "this computer").
std::string lexicon(std::string_view t);

// The stored evidence of one finding of check cid, prepared for display.
// Absent or empty evidence comes back unchanged.
std::optional<std::string> clean_evidence(std::string_view cid,
                                          const std::optional<std::string>& text,
                                          const Library& lib = shared());

// The needs text of a check, prepared for display.
std::string clean_needs(std::string_view t);

// For a check whose flags are guesses: who read the pages.
std::string ai_note(std::string_view needs);

}  // namespace zelto::library
