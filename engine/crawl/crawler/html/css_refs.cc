// Stylesheet references, read from the style sheet's tokens.
#include "html/css_refs.h"

#include <array>
#include <optional>
#include <unordered_set>

#include "address/url.h"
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
  // values of its declarations and of the rules nested in it.
  void block() {
    for (CssToken t = tokens_.next();; t = tokens_.next()) {
      switch (t.kind) {
        case CssKind::End:
        case CssKind::CloseCurly:
          return;
        case CssKind::OpenCurly:
          block();
          break;
        case CssKind::Url:
          out_.urls.push_back(std::move(t.value));
          break;
        case CssKind::Function:
          if (css_name_is(t.value, "url")) url_function();
          break;
        case CssKind::AtKeyword: {
          // A nested at-rule's prelude names nothing the browser fetches.
          Ending end = prelude(tokens_.next(), true, nullptr);
          if (end == Ending::Block) block();
          if (end == Ending::Close || end == Ending::End) return;
          break;
        }
        default:
          break;
      }
    }
  }

  // url( "address" ), its "url(" read: the address, then up to its ")".
  void url_function() {
    CssToken t = tokens_.next();
    while (t.kind == CssKind::Whitespace) t = tokens_.next();
    if (t.kind == CssKind::String) out_.urls.push_back(t.value);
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

std::vector<std::string> css_imports(std::string_view text) {
  std::vector<std::string> out;
  for (auto& ref : style_refs(text).imports) out.push_back(zelto::strip(ref));
  return out;
}

std::vector<std::string> css_refs(std::string_view base, std::string_view data) {
  const std::string text = drop_invalid_utf8(data.substr(0, kMaxBytes));
  StyleRefs refs = style_refs(text);

  std::vector<std::string> candidates;
  for (auto& url : refs.urls) {
    std::string ref = zelto::strip(url);
    if (!skipped(ref)) candidates.push_back(std::move(ref));
  }
  for (auto& ref : refs.imports) candidates.push_back(zelto::strip(ref));

  std::vector<std::string> kept;
  std::unordered_set<std::string> seen;
  for (const std::string& candidate : candidates) {
    if (kept.size() == kMaxAddresses) break;
    std::optional<std::string> address = normalize(candidate, base);
    if (!address) continue;
    if (!address->starts_with("http://") && !address->starts_with("https://")) continue;
    if (seen.insert(*address).second) kept.push_back(std::move(*address));
  }
  return kept;
}

}  // namespace zelto::crawl
