// The addresses a stylesheet refers to: its url() values and @import rules,
// resolved against the stylesheet's own address, normalised, each once, in
// the order url() values first, then imports.
//
// The style sheet is read as a browser reads it (html/css_tokens.h): a url()
// or @import inside a comment or a string is no reference, url() values count
// inside rules only (never in an @namespace or @supports prelude), and an
// @import counts only where the browser honours it: at the top level, before
// every other rule but @charset and @layer statements.
//
// At most the first 3,000,000 bytes are read and at most 2000 addresses
// returned, so a huge or generated stylesheet costs a bounded amount. Blocks
// are read to a depth of kMaxNesting: the url() values of rules nested
// deeper are not kept (too_deep says so), and a sheet nested a million deep
// costs no more stack than a flat one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zelto::crawl {

// The deepest nesting of {} blocks whose url() values are read.
inline constexpr std::size_t kMaxNesting = 256;

// The references of a style sheet's text, as written (unresolved), each
// list in text order.
struct StyleRefs {
  std::vector<std::string> urls;     // url() values of its rules
  std::vector<std::string> imports;  // the addresses of its honoured @import rules
  bool too_deep = false;             // its blocks nest past kMaxNesting
};
StyleRefs style_refs(std::string_view text);

// The references of an inline <style> element's text that the browser
// fetches, trimmed and unresolved: its url() values (less those naming no
// file: data:, #…), then its @import addresses.
StyleRefs style_fetches(std::string_view text);

// The sentence said of a style sheet whose blocks nest past kMaxNesting.
std::string too_deep_sentence(std::string_view sheet);

// base: the absolute address of the stylesheet; data: its raw body.
// too_deep, when given, is set when the sheet nests past kMaxNesting.
std::vector<std::string> css_refs(std::string_view base, std::string_view data,
                                  bool* too_deep = nullptr);

// The addresses of the @import rules of a style sheet's text, as written
// (unresolved), in order: an inline <style> element's imports, which the
// browser fetches as it fetches an external stylesheet's.
std::vector<std::string> css_imports(std::string_view text);

}  // namespace zelto::crawl
