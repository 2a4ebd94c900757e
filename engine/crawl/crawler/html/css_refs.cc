// Stylesheet references, read from the style sheet's tokens.
#include "html/css_refs.h"

#include <array>
#include <optional>
#include <unordered_set>

#include "address/url.h"
#include "core/name_hash.h"
#include "core/text.h"
#include "html/codecs.h"
#include "html/css_tokens.h"

namespace zelto::crawl {
namespace {

constexpr std::size_t kMaxBytes = 3000000;
constexpr std::size_t kMaxAddresses = 2000;
// The non-white-space tokens of an at-rule's prelude kept to find an
// @import's address: a string, an unquoted url(...), or url( and its string.
constexpr std::size_t kPreludeKept = 2;

// url() values that never name a file to fetch (compared case-sensitively:
// "DATA:" passes here and is dropped by normalisation instead).
const std::array<std::string_view, 4> kSkippedPrefixes{"data:", "#", "about:", "javascript:"};

bool skipped(std::string_view ref) {
  if (ref.empty()) return true;
  for (std::string_view prefix : kSkippedPrefixes) {
    if (ref.starts_with(prefix)) return true;
  }
  return false;
}

// How an at-rule's or a rule's prelude ended.
enum class Ending { Semicolon, Block, Close, End };

// A reader of the rules of one style sheet, as the browser's parser
// consumes them (CSS Syntax Level 3, "Parsing"), that keeps only what the
// browser fetches: url() values inside rules, and the top-level @import
// rules placed where they are honoured.
class RefReader {
 public:
  explicit RefReader(std::string_view text) : tokens_(text) {}

  StyleRefs read() {
    for (CssToken t = tokens_.next(); t.kind != CssKind::End; t = tokens_.next()) {
      if (t.kind == CssKind::Whitespace || t.kind == CssKind::Cdo || t.kind == CssKind::Cdc) {
        continue;
      }
      if (t.kind == CssKind::AtKeyword) {
        top_at_rule(t.value);
      } else {
        imports_allowed_ = false;
        if (prelude(std::move(t), false, nullptr) == Ending::Block) block();
      }
    }
    return std::move(out_);
  }

 private:
  // Reads a prelude from its first token to its end at the top nesting
  // level: "{" (its block is left to read), ";" when semicolons end it, an
  // unmatched "}" or the end of the text. kept gets its first non-white-space
  // tokens.
  Ending prelude(CssToken t, bool at_rule, std::vector<CssToken>* kept) {
    int depth = 0;
    for (;; t = tokens_.next()) {
      switch (t.kind) {
        case CssKind::End:
          return Ending::End;
        case CssKind::OpenCurly:
          if (depth == 0) return Ending::Block;
          ++depth;
          break;
        case CssKind::Semicolon:
          if (depth == 0 && at_rule) return Ending::Semicolon;
          break;
        case CssKind::CloseCurly:
          if (depth == 0) return Ending::Close;
          --depth;
          break;
        case CssKind::Function:
        case CssKind::OpenParen:
        case CssKind::OpenSquare:
          ++depth;
          break;
        case CssKind::CloseParen:
        case CssKind::CloseSquare:
          if (depth > 0) --depth;
          break;
        default:
          break;
      }
      if (kept && t.kind != CssKind::Whitespace && kept->size() < kPreludeKept) {
        kept->push_back(std::move(t));
      }
    }
  }

  // An at-rule of the sheet's top level, its keyword read.
  void top_at_rule(const std::string& name) {
    std::vector<CssToken> kept;
    const Ending end = prelude(tokens_.next(), true, &kept);
    const bool statement = end != Ending::Block;
    if (css_name_is(name, "import")) {
      // An @import with a block is no @import; one after other rules is ignored.
      if (statement && imports_allowed_) {
        if (auto address = import_address(kept)) out_.imports.push_back(std::move(*address));
      }
      if (!statement) skip_block();
      return;
    }
    const bool before_imports =
        statement && (css_name_is(name, "charset") || css_name_is(name, "layer"));
    if (!before_imports) imports_allowed_ = false;
    if (!statement) block();
  }

  static std::optional<std::string> import_address(const std::vector<CssToken>& kept) {
    if (kept.empty()) return std::nullopt;
    const CssToken& first = kept[0];
    if (first.kind == CssKind::String || first.kind == CssKind::Url) return first.value;
    if (first.kind == CssKind::Function && css_name_is(first.value, "url") && kept.size() > 1 &&
        kept[1].kind == CssKind::String) {
      return kept[1].value;
    }
    return std::nullopt;
  }

  // The inside of a {} block, its "{" read, up to its "}": the url()
  // values of its declarations and of the rules nested in it. The blocks
  // are counted, not recursed into, so a sheet of any depth costs no stack;
  // past kMaxNesting the sheet is read for its structure only, and the
  // values there are not kept.
  void block() {
    for (std::size_t depth = 1; depth > 0;) {
      CssToken t = tokens_.next();
      const bool kept = depth <= kMaxNesting;
      switch (t.kind) {
        case CssKind::End:
          return;
        case CssKind::CloseCurly:
          --depth;
          break;
        case CssKind::OpenCurly:
          enter(depth);
          break;
        case CssKind::Url:
          if (kept) out_.urls.push_back(std::move(t.value));
          break;
        case CssKind::Function:
          if (css_name_is(t.value, "url")) url_function(kept);
          break;
        case CssKind::AtKeyword: {
          // A nested at-rule's prelude names nothing the browser fetches;
          // an unmatched "}" in it closes the block it stands in.
          Ending end = prelude(tokens_.next(), true, nullptr);
          if (end == Ending::Block) enter(depth);
          if (end == Ending::Close) --depth;
          if (end == Ending::End) return;
          break;
        }
        default:
          break;
      }
    }
  }

  // One block deeper; a block past kMaxNesting is noted.
  void enter(std::size_t& depth) {
    if (++depth > kMaxNesting) out_.too_deep = true;
  }

  // url( "address" ), its "url(" read: the address, then up to its ")".
  void url_function(bool kept) {
    CssToken t = tokens_.next();
    while (t.kind == CssKind::Whitespace) t = tokens_.next();
    if (t.kind == CssKind::String && kept) out_.urls.push_back(t.value);
    for (int depth = 0; t.kind != CssKind::End; t = tokens_.next()) {
      if (t.kind == CssKind::Function || t.kind == CssKind::OpenParen) ++depth;
      if (t.kind == CssKind::CloseParen && depth-- == 0) return;
    }
  }

  // A block the browser drops, its "{" read, up to its "}".
  void skip_block() {
    for (int depth = 0;;) {
      CssKind k = tokens_.next().kind;
      if (k == CssKind::End) return;
      if (k == CssKind::OpenCurly) ++depth;
      if (k == CssKind::CloseCurly && depth-- == 0) return;
    }
  }

  CssTokenizer tokens_;
  StyleRefs out_;
  bool imports_allowed_ = true;
};

}  // namespace

StyleRefs style_refs(std::string_view text) {
  return RefReader(text).read();
}

StyleRefs style_fetches(std::string_view text) {
  StyleRefs refs = style_refs(text);
  StyleRefs out;
  out.too_deep = refs.too_deep;
  for (auto& url : refs.urls) {
    std::string ref = zelto::strip(url);
    if (!skipped(ref)) out.urls.push_back(std::move(ref));
  }
  for (auto& ref : refs.imports) out.imports.push_back(zelto::strip(ref));
  return out;
}

std::vector<std::string> css_imports(std::string_view text) {
  return style_fetches(text).imports;
}

std::string too_deep_sentence(std::string_view sheet) {
  return std::string(sheet) + " nests its rules more than " + std::to_string(kMaxNesting) +
         " levels deep; it was read to that depth, so files named by url() values deeper than "
         "that were not fetched.";
}

std::vector<std::string> css_refs(std::string_view base, std::string_view data, bool* too_deep) {
  const std::string text = drop_invalid_utf8(data.substr(0, kMaxBytes));
  StyleRefs refs = style_fetches(text);
  if (too_deep) *too_deep = refs.too_deep;

  std::vector<std::string> kept;
  NameSet seen;
  auto keep = [&](const std::string& candidate) {
    if (kept.size() == kMaxAddresses) return;
    std::optional<std::string> address = normalize(candidate, base);
    if (!address) return;
    if (!address->starts_with("http://") && !address->starts_with("https://")) return;
    if (seen.insert(*address).second) kept.push_back(std::move(*address));
  };
  for (const std::string& ref : refs.urls) keep(ref);
  for (const std::string& ref : refs.imports) keep(ref);
  return kept;
}

}  // namespace zelto::crawl
