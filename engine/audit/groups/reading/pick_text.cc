// The text forms of reasons and excerpts, the CSS subset of speakable
// markup, attribute sizes, the page's language and its sections.
#include <unicode/uchar.h>

#include <cstdio>

#include "audit/groups/page_basics/text_measures.h"
#include "core/text.h"
#include "pick.h"

namespace zelto::checks::reading {

namespace {

// Turns values into the text of reasons, translates simple CSS selectors to XPath, reads sizes
// from attributes, and splits a page into headed sections. A PageTexts object opens a per-thread
// memo for one document. While it lives, page_text, page_main and sections fill their slot on
// first use and answer from it afterwards. For another document, or with no memo open, they
// compute afresh and store nothing.
const Regex CSS_PART("([a-zA-Z][\\w-]*|\\*)?((?:[.#][\\w-]+)*)");
const Regex CSS_NAME("[.#][\\w-]+");
// Fits "48" and "48.5px" but not "50%" or "-3".
const Regex PX("\\s*(\\d+(?:\\.\\d+)?)\\s*(px)?\\s*$");
// Two runs of at least three spaces are needed, so a line counts from three columns on: "a   b
// c" does, "a   b" does not.
const Regex COLUMNS("\\S {3,}\\S.* {3,}\\S");
const std::vector<std::string_view> BLOCKS = {"h1", "h2", "h3",  "h4",        "p",
                                              "li", "td", "pre", "blockquote"};

// Whether Python's str.isprintable holds for one code point.
bool printable(char32_t ch) {
  // The plain space is itself a space separator, so it must pass before the switch; a no-break
  // space goes on to be escaped.
  if (ch == U' ') return true;
  switch (u_charType(static_cast<UChar32>(ch))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return false;
    default:
      return true;
  }
}

std::string hex_escape(char32_t ch) {
  char buf[16];
  if (ch <= 0xFF)
    std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(ch));
  else if (ch <= 0xFFFF)
    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(ch));
  else
    std::snprintf(buf, sizeof buf, "\\U%08x", static_cast<unsigned>(ch));
  return buf;
}

bool is_block(const std::string& tag) {
  for (auto b : BLOCKS)
    if (tag == b) return true;
  return false;
}

bool under_cell(const Node& el) {
  for (Node a = el.parent(); a; a = a.parent()) {
    const std::string t = a.tag();
    if (t == "li" || t == "td") return true;
  }
  return false;
}

// An unset optional means not made yet, so an empty text or a missing main element is remembered
// as a result too. The document is only pointed to and must outlive the scope.
struct TextScope {
  const Doc* doc = nullptr;
  std::optional<std::string> main, whole;
  std::optional<Node> main_el;
  std::optional<std::vector<std::pair<std::string, std::string>>> sections;
};
thread_local TextScope* scope = nullptr;

}  // namespace

// The former scope is saved before it is replaced, so nested objects form a stack.
PageTexts::PageTexts(const Doc& d) : prev_(scope) {
  scope = new TextScope{&d, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
}

PageTexts::~PageTexts() {
  // Deletes whatever scope is current, so objects must end in reverse order of creation and on the
  // thread that made them, as block-scoped locals do.
  delete scope;
  scope = static_cast<TextScope*>(prev_);
}

std::string page_text(const Doc& d, bool main_only) {
  if (!scope || scope->doc != &d) return body_text(d, main_only);
  // A reference, so that the assignment below fills the slot in the scope and not a copy.
  auto& slot = main_only ? scope->main : scope->whole;
  if (!slot) slot = body_text(d, main_only);
  return *slot;
}

Node page_main(const Doc& d) {
  if (!scope || scope->doc != &d) return main_el(d);
  if (!scope->main_el) scope->main_el = main_el(d);
  return *scope->main_el;
}

std::string quote(std::string_view s) {
  // "it's" is put in double quotes and needs no escape; a text with both kinds stays in single
  // quotes, with its single quotes escaped.
  const bool dq = s.find('\'') != std::string_view::npos && s.find('"') == std::string_view::npos;
  const char32_t q = dq ? U'"' : U'\'';
  std::u32string out;
  out += q;
  for (char32_t ch : to_u32(s)) {
    if (ch == q || ch == U'\\') {
      out += U'\\';
      out += ch;
    } else if (ch == U'\t') {
      out += U"\\t";
    } else if (ch == U'\n') {
      out += U"\\n";
    } else if (ch == U'\r') {
      out += U"\\r";
    } else if (printable(ch)) {
      out += ch;
    } else {
      for (char c : hex_escape(ch)) out += static_cast<char32_t>(c);
    }
  }
  out += q;
  return from_u32(out);
}

std::string quote(const std::optional<std::string>& s) {
  return s ? quote(*s) : "None";
}

std::string bracket(const std::vector<std::optional<std::string>>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += quote(items[i]);
  }
  return out + "]";
}

std::string json_text(const Json& v) {
  return dumps(v);
}

std::string counted(std::size_t n, const std::string& noun) {
  return std::to_string(n) + " " + noun + (n >= 2 ? "s" : "");
}

std::size_t chars_of(std::string_view s) {
  return code_points(s);
}

std::optional<std::string> css_xpath(std::string_view sel) {
  const std::vector<std::string> parts = split_whitespace(sel);
  if (parts.empty()) return std::nullopt;
  std::string out;
  for (const auto& part : parts) {
    // The whole part must fit, so "a>b", "h1,h2" or "p:first-child" makes the entire selector
    // unsupported.
    auto m = CSS_PART.fullmatch(part);
    if (!m) return std::nullopt;
    std::string step = m->matched(1) ? m->group(1) : "*";
    for (const auto& n : CSS_NAME.finditer(m->group(2))) {
      const std::string g = n.group();
      const std::string name = g.substr(1);
      // Both sides are padded with spaces so that a class matches as a whole word: "note" does not
      // find "notebook".
      if (g[0] == '.')
        step += "[contains(concat(' ',normalize-space(@class),' '),' " + name + " ')]";
      else
        step += "[@id='" + name + "']";
    }
    out += "//" + step;
  }
  return out;
}

std::optional<double> px_value(const std::optional<std::string>& v) {
  auto m = PX.match(v.value_or(""));
  if (!m) return std::nullopt;
  // The digits may be of any script: read each by its value.
  double whole = 0, frac = 0, scale = 1;
  bool after = false;
  for (char32_t ch : to_u32(m->group(1))) {
    if (ch == U'.') {
      after = true;
      continue;
    }
    const int dv = u_charDigitValue(static_cast<UChar32>(ch));
    // For "48.25" whole reaches 48, then frac adds 2 × 0.1 and 5 × 0.01.
    if (after) {
      scale /= 10;
      frac += dv * scale;
    } else {
      whole = whole * 10 + dv;
    }
  }
  return whole + frac;
}

long long digit_width(const std::optional<std::string>& v) {
  if (!v) return 100;
  std::string digits;
  for (char ch : *v)
    if (ch >= '0' && ch <= '9') digits += ch;
  if (digits.empty()) return 100;
  // Leading zeros go but one digit stays: "007" becomes "7" and "000" becomes "0".
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
  // Eighteen digits always fit a long long; longer numbers are capped here, because std::stoll
  // throws when out of range.
  if (digits.size() > 18) return 1'000'000'000'000'000'000LL;
  return std::stoll(digits);
}

std::string lang_of(const Doc& d) {
  Node root = d.root();
  if (!root) return "";
  auto v = root.xpath_strings("//html/@lang");
  return v.empty() ? "" : lower(strip(v[0]));
}

bool english(const Doc& d) {
  const std::string lang = lang_of(d);
  // A page that declares no language passes this test and is judged by its text alone; "en-gb"
  // passes as well.
  if (!lang.empty() && lang.rfind("en", 0) != 0) return false;
  return !page_basics::unspaced(page_text(d, false));
}

std::vector<std::pair<std::string, std::string>> sections(const Doc& d) {
  if (scope && scope->doc == &d) {
    if (!scope->sections) {
      TextScope* keep = scope;
      // With scope null the inner call goes on to the walk below; otherwise it would find the slot
      // still empty and call itself without end.
      scope = nullptr;  // made once, outside the memo
      keep->sections = sections(d);
      scope = keep;
    }
    return *scope->sections;
  }
  std::vector<std::pair<std::string, std::string>> out;
  Node m = main_el(d);
  if (!m) return out;
  std::string heading;
  std::vector<std::string> blocks;
  // Text before the first heading is kept under an empty heading, and a heading without text is
  // kept too. Resetting heading and blocks is left to the loop.
  auto close = [&]() {
    if (heading.empty() && blocks.empty()) return;
    std::string joined;
    for (std::size_t i = 0; i < blocks.size(); ++i) joined += (i ? " " : "") + blocks[i];
    out.emplace_back(heading, joined);
  };
  // iter() walks the subtree without recursion, so deep markup is safe.
  for (const Node& el : m.iter()) {
    const std::string tag = el.tag();
    if (!is_block(tag)) continue;
    // Among the tags in BLOCKS this holds for h1 to h4; h5 and h6 were skipped above and open no
    // section.
    if (tag.size() == 2 && tag[0] == 'h') {
      close();
      heading = text(el);
      blocks.clear();
      continue;
    }
    // A paragraph inside a list item or cell is left to that li or td, which adds its own block.
    if (tag != "li" && tag != "td" && under_cell(el)) continue;
    blocks.push_back(text(el));
  }
  // No heading follows the last section, so it is closed here.
  close();
  return out;
}

std::size_t column_lines(std::string_view t) {
  std::size_t n = 0;
  for (const auto& line : splitlines(t))
    if (COLUMNS.test(line)) ++n;
  return n;
}

}  // namespace zelto::checks::reading
