// The rel attribute of <a>, <link> and <area> and the rel parameter of a
// Link header, read as HTML reads it: a set of tokens split at ASCII white
// space, compared ASCII case-insensitively, each synonym under the name
// HTML gives it ("previous" is "prev").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zelto {

// The value's tokens in lower case and in the order written, each synonym
// replaced by its name; repeats are kept.
std::vector<std::string> rel_tokens(std::string_view rel);

// Whether the value holds the token (given in lower case, by its name).
bool rel_has(std::string_view rel, std::string_view token);

// Whether the value is that one token and no other, white space around it
// and letter case aside.
bool rel_is(std::string_view rel, std::string_view token);

// The same two tests as XPath predicates on an element's @rel, for the
// queries that select links (token in lower case, without synonyms):
// letter case aside, and parting the tokens at the white space XPath's
// normalize-space knows (space, tab, line feed, carriage return).
std::string rel_has_xpath(std::string_view token);
std::string rel_is_xpath(std::string_view token);

}  // namespace zelto
