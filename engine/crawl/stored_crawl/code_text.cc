#include "code_text.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/regex.h"
#include "core/text.h"
#include "walk.h"

namespace zelto::checks {

namespace {

// Class words of signature markup (code_text.h).
constexpr std::array<std::string_view, 4> kSignatureClasses = {"src", "member-signature", "memname",
                                                               "memproto"};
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

// A class word that says its element is set as program text: one that
// holds "code" (span.code, Erlang's "bold_code", Pandoc's "sourceCode",
// rustdoc's "code-header"), or a monospace role of HTML written as a class
// (span.kbd, span.tt).
bool code_class(std::string_view word) {
  const std::string lower = ascii_lower(word);
  if (lower.find("code") != std::string::npos) return true;
  return std::find(CODE_TAGS.begin(), CODE_TAGS.end(), lower) != CODE_TAGS.end();
}

bool holder(const xmlNode* n) {
  std::string_view name(reinterpret_cast<const char*>(n->name));
  return std::find(kHolders.begin(), kHolders.end(), name) != kHolders.end();
}

bool signature_or_listing(const xmlNode* n) {
  const auto words = classes_of(n);
  for (const auto& word : words) {
    if (code_class(word) && !holder(n)) return true;
    if (word == "sig" || word.starts_with("sig-")) return true;
    if (std::find(kSignatureClasses.begin(), kSignatureClasses.end(), word) !=
        kSignatureClasses.end())
      return true;
    if (word == "fragment" && has_class(first_element(n), "line")) return true;
    if (word == "line" && holds_line_number(n)) return true;
    if (element_named(n, "dt") && TEXINFO_DEFS.fullmatch(word)) return true;
  }
  return false;
}

// Texinfo's definition terms: <dl class="def"><dt>…</dt><dd>prose</dd></dl>.
bool definition_term(const xmlNode* n) {
  return element_named(n, "dt") && n->parent != nullptr && has_class(n->parent, "def");
}

}  // namespace

bool code_markup(const xmlNode* n) {
  if (n == nullptr || n->type != XML_ELEMENT_NODE || n->name == nullptr) return false;
  std::string_view name(reinterpret_cast<const char*>(n->name));
  if (std::find(CODE_TAGS.begin(), CODE_TAGS.end(), name) != CODE_TAGS.end()) return true;
  if (definition_term(n)) return true;
  return n->properties != nullptr && signature_or_listing(n);
}

bool in_code_markup(const xmlNode* n) {
  for (; n != nullptr; n = n->parent) {
    if (code_markup(n)) return true;
  }
  return false;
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
