#include "code_text.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/regex.h"
#include "core/text.h"
#include "walk.h"

namespace zelto::checks {

namespace {

// Class words of signature and declaration markup, in lower case
// (code_text.h).
constexpr std::array<std::string_view, 11> kSignatureClasses = {
    "src",          "member-signature", "memname",          "memproto",          "memitemleft",
    "memitemright", "memtemplparams",   "memtemplitemleft", "memtemplitemright", "paramname",
    "paramtype"};
// The cells of gtk-doc's declaration and parameter rows.
constexpr std::array<std::string_view, 10> kDeclarationCells = {
    "parameter_name", "struct_member_name", "enum_member_name", "function_name",
    "function_type",  "property_name",      "property_type",    "signal_name",
    "signal_type",    "union_member_name"};
// Elements that hold a page's parts, not a piece of text: a class word of
// theirs names the site or the page's kind ("codelab", "theme-code"), never
// a run of program text.
constexpr std::array<std::string_view, 10> kHolders = {
    "html", "body", "main", "article", "section", "header", "footer", "nav", "aside", "form"};

// The class Texinfo gives the term of each definition command ("deffn",
// "deftypefn", "defvrx"…).
const Regex TEXINFO_DEFS(
    "def(fn|vr|typefn|typevr|op|typeop|cv|typecv|un|mac|spec|var|opt|typefun|typevar|method|"
    "typemethod|ivar|typeivar|tp|line|typeline)x?");

std::vector<std::string> classes_of(const xmlNode* n) {
  xmlChar* value = xmlGetProp(n, reinterpret_cast<const xmlChar*>("class"));
  if (value == nullptr) return {};
  std::string classes = reinterpret_cast<const char*>(value);
  xmlFree(value);
  return split_whitespace(classes);
}

bool has_class(const xmlNode* n, std::string_view word) {
  if (n == nullptr || n->type != XML_ELEMENT_NODE || n->properties == nullptr) return false;
  const auto words = classes_of(n);
  return std::find(words.begin(), words.end(), word) != words.end();
}

const xmlNode* first_element(const xmlNode* n) {
  for (const xmlNode* k = n->children; k != nullptr; k = k->next) {
    if (k->type == XML_ELEMENT_NODE) return k;
  }
  return nullptr;
}

bool holds_line_number(const xmlNode* n) {
  for (const xmlNode* k = n->children; k != nullptr; k = k->next) {
    if (has_class(k, "lineno")) return true;
  }
  return false;
}

// Class words that name program text whole: Pandoc's "sourceCode",
// highlight.js's "hljs", Python-Markdown's "codehilite". A highlighter's
// wrapper whose word is also a shop's ("highlight", "highlighter") holds
// its listing in a pre, which is program text by its name.
constexpr std::array<std::string_view, 10> kProgramWords = {
    "sourcecode", "hljs",     "codehilite", "prettyprint", "programlisting",
    "codeblock",  "codeline", "codesample", "codesnippet", "inlinecode"};
// A generator's own prefix, first in a class word whatever follows it
// ("hljs-keyword", "sourceCode-line"); the same word later in a longer
// word ("product-hljs") is not its namespace.
constexpr std::array<std::string_view, 4> kProgramPrefixes = {"hljs", "sourcecode", "codehilite",
                                                              "prettyprint"};
// The prefix naming the language a piece of program text is written in
// ("language-rust"); "lang-en" names a language of prose.
constexpr std::string_view kLanguagePrefix = "language-";
// The parts that, written beside a part "code" that opens or ends the
// class word, make it program text ("code-header", "code-block", Erlang's
// "bold_code", "inline-code", Prism's "prism-code"). A shop's field
// ("promo-code", "countryCode", "postcode", "promo-code-container", where
// "code" stands inside a longer word) or a page's kind ("code-of-conduct")
// is none.
constexpr std::array<std::string_view, 26> kCodeCompanions = {
    "block",     "blocks",  "header", "line", "lines", "snippet",  "sample",  "example", "listing",
    "inline",    "source",  "src",    "bold", "prism", "fragment", "toolbar", "wrap",    "wrapper",
    "container", "content", "tab",    "pre",  "raw",   "cell",     "span",    "view"};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

}  // namespace

std::vector<std::string> class_word_parts(std::string_view word) {
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char ch = word[i];
    const bool cap = ch >= 'A' && ch <= 'Z';
    if (ch == '-' || ch == '_' || (cap && i > 0 && word[i - 1] >= 'a' && word[i - 1] <= 'z')) {
      if (!parts.back().empty()) parts.emplace_back();
      if (ch == '-' || ch == '_') continue;
    }
    parts.back() += cap ? static_cast<char>(ch - 'A' + 'a') : ch;
  }
  if (parts.back().empty()) parts.pop_back();
  return parts;
}

namespace {

// Racket's documentation writes every identifier in a class of its own
// ("RktSym", "RktValLink").
bool racket_class(std::string_view word) {
  return word.size() > 3 && word.starts_with("Rkt") && word[3] >= 'A' && word[3] <= 'Z';
}

// True when "code" opens or ends parts beside a part that makes it
// program text ("code-header", "bold_code", "inlineCode").
bool code_with_companion(const std::vector<std::string>& parts) {
  const std::size_t n = parts.size();
  if (n < 2) return false;
  return (parts.front() == "code" && listed(kCodeCompanions, parts[1])) ||
         (parts.back() == "code" && listed(kCodeCompanions, parts[n - 2]));
}

// A class word that says its element is set as program text, the whole
// word saying so: one naming program text (span.code, "sourceCode",
// "hljs-keyword", "language-rust", "code-header", "bold_code"), a
// monospace role of HTML written as a class (span.kbd, span.tt), or an
// identifier's class of Racket's documentation. A word that merely holds
// such a word ("postcode", "promo-code-container", "product-highlight",
// "lang-en") is none.
bool code_class(std::string_view word) {
  const std::string lower = ascii_lower(word);
  if (listed(kProgramWords, lower) || listed(CODE_TAGS, lower) || racket_class(word)) return true;
  if (lower.size() > kLanguagePrefix.size() && lower.starts_with(kLanguagePrefix)) return true;
  const auto parts = class_word_parts(word);
  if (parts.size() > 1 && listed(kProgramPrefixes, parts.front())) return true;
  return code_with_companion(parts);
}

bool holder(const xmlNode* n) {
  std::string_view name(reinterpret_cast<const char*>(n->name));
  return std::find(kHolders.begin(), kHolders.end(), name) != kHolders.end();
}

// Whether one class word of n makes it signature, listing or program text.
bool program_word(const xmlNode* n, std::string_view word) {
  if (code_class(word) && !holder(n)) return true;
  if (word == "sig" || word.starts_with("sig-")) return true;
  if (listed(kSignatureClasses, ascii_lower(word))) return true;
  if (element_named(n, "td") && listed(kDeclarationCells, word)) return true;
  if (word == "fragment" && has_class(first_element(n), "line")) return true;
  if (word == "line" && holds_line_number(n)) return true;
  return element_named(n, "dt") && TEXINFO_DEFS.fullmatch(word);
}

bool signature_or_listing(const xmlNode* n) {
  const auto words = classes_of(n);
  return std::any_of(words.begin(), words.end(),
                     [&](const std::string& word) { return program_word(n, word); });
}

bool code_element(const xmlNode* n) {
  std::string_view name(reinterpret_cast<const char*>(n->name));
  return std::find(CODE_TAGS.begin(), CODE_TAGS.end(), name) != CODE_TAGS.end();
}

// Texinfo's definition terms: <dl class="def"><dt>…</dt><dd>prose</dd></dl>.
bool definition_term(const xmlNode* n) {
  return element_named(n, "dt") && n->parent != nullptr && has_class(n->parent, "def");
}

bool name_mark(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
         ch == '_' || ch == '.' || ch == ':';
}

}  // namespace

bool code_markup(const xmlNode* n) {
  if (n == nullptr || n->type != XML_ELEMENT_NODE || n->name == nullptr) return false;
  if (code_element(n) || definition_term(n)) return true;
  return n->properties != nullptr && signature_or_listing(n);
}

bool role_class_code(const xmlNode* n) {
  if (n == nullptr || n->type != XML_ELEMENT_NODE || n->name == nullptr ||
      n->properties == nullptr || code_element(n) || definition_term(n))
    return false;
  bool role = false;
  for (const auto& word : classes_of(n)) {
    if (listed(CODE_TAGS, ascii_lower(word))) {
      role = true;
    } else if (program_word(n, word)) {
      return false;
    }
  }
  return role;
}

bool in_code_markup(const xmlNode* n) {
  for (; n != nullptr; n = n->parent) {
    if (code_markup(n)) return true;
  }
  return false;
}

bool signature_term(const xmlNode* n) {
  if (!element_named(n, "dt")) return false;
  xmlChar* content = xmlNodeGetContent(n);
  if (content == nullptr) return false;
  std::string_view t(reinterpret_cast<const char*>(content));
  std::size_t at = 0;
  while (at < t.size() && (t[at] == ' ' || t[at] == '\n' || t[at] == '\t' || t[at] == '\r')) ++at;
  const std::size_t from = at;
  const bool opens_on_name = at < t.size() && ((t[at] >= 'a' && t[at] <= 'z') ||
                                               (t[at] >= 'A' && t[at] <= 'Z') || t[at] == '_');
  while (opens_on_name && at < t.size() && name_mark(t[at])) ++at;
  const bool called = opens_on_name && at > from && at < t.size() && t[at] == '(';
  xmlFree(content);
  return called;
}

bool entry_term(const xmlNode* n) {
  if (!element_named(n, "dt")) return false;
  return code_markup(n) || code_markup(first_element(n));
}

std::string unglue_code(std::string_view text, std::string_view with) {
  static const Regex GLUED("[\\w'\\x{2019}-]*\\x{FFFC}[\\w'\\x{2019}-]*");
  if (text.find(CODE_MARK) == std::string_view::npos) return std::string(text);
  std::string escaped;
  for (char ch : with) {
    if (ch == '\\') escaped += '\\';
    escaped += ch;
  }
  return GLUED.sub(escaped, text);
}

bool in_foreign_content(const xmlNode* n) {
  for (const xmlNode* a = n->parent; a != nullptr; a = a->parent) {
    if (element_named(a, "svg") || element_named(a, "math")) return true;
  }
  return false;
}

}  // namespace zelto::checks
