// Program text on a page: code, pre, kbd, samp and var elements, and the
// signature markup of documentation generators (an element whose class
// holds "sig" or a "sig-" word, as Sphinx writes a function's signature).
// What stands there is code, keyboard input, program output or a variable's
// name: never misspelt prose, never debug output the server leaked.
#pragma once

#include <array>
#include <string_view>

struct _xmlNode;  // libxml2's xmlNode

namespace zelto::checks {

// The elements whose text is program text.
inline constexpr std::array<std::string_view, 5> CODE_TAGS = {"code", "pre", "kbd", "samp", "var"};

// True when n is such an element.
bool code_markup(const _xmlNode* n);
// True when n is such an element or stands inside one.
bool in_code_markup(const _xmlNode* n);
// True when n stands inside an svg or math element: SVG or MathML content,
// whose title, style and script elements are not the HTML ones.
bool in_foreign_content(const _xmlNode* n);

}  // namespace zelto::checks
