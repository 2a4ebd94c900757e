// Inline Markdown: the text of an element with its inline children
// formatted (links, images, emphasis, code, hard breaks), link and image
// targets resolved against the page's base address, and the characters
// Markdown would read as markup escaped.
#include <algorithm>

#include "core/reference.h"
#include "core/text.h"
#include "internal.h"
#include "tree.h"
#include "white_space.h"

namespace zelto::markdown {

namespace {

constexpr std::string_view ESCAPED = "\\`*_[]|";
constexpr std::string_view HARD_BREAK = "  \n";

// Targets that stay links; any other scheme gives the text alone.
constexpr std::string_view KEPT_SCHEMES[] = {"http", "https", "mailto", "tel"};

bool starts_with_ci(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && ascii_lower(s.substr(0, prefix.size())) == prefix;
}

std::string text_of(const std::string& s) {
  return esc(s);
}

// Inline code: one backtick each side; text holding backticks gets a fence
// one longer than its longest run, with a blank inside each end when the
// text begins or ends with a backtick or with blanks at both ends.
std::string code_span(const std::string& x) {
  std::size_t longest = 0, run = 0;
  for (char c : x) {
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  if (longest == 0) return "`" + x + "`";
  std::string fence(longest + 1, '`');
  bool pad = x.front() == '`' || x.back() == '`' || (x.front() == ' ' && x.back() == ' ');
  return pad ? fence + " " + x + " " + fence : fence + x + fence;
}

std::string image(MD& md, const Node& el) {
  std::optional<std::string> src = el.attr("src");
  if (!src || src->empty()) src = el.attr("data-src");
  std::string address = md.url(src);
  if (address.empty()) return {};
  return "![" + esc(el.get("alt")) + "](" + destination(address) + ")";
}

}  // namespace

Deeper::Deeper(MD& md) : md_(md) {
  if (++md_.depth_ > kMaxDepth) {
    --md_.depth_;
    throw DepthError("The page nests its elements more than " + std::to_string(kMaxDepth) +
                     " levels deep, so it was left out of the Markdown export.");
  }
}

std::string esc(std::string_view t) {
  std::string out;
  out.reserve(t.size() + 8);
  std::size_t at = 0;
  while (true) {
    std::size_t hit = t.find_first_of(ESCAPED, at);
    out.append(t.substr(at, hit == std::string_view::npos ? hit : hit - at));
    if (hit == std::string_view::npos) break;
    out.push_back('\\');
    out.push_back(t[hit]);
    at = hit + 1;
  }
  return out;
}

std::string destination(std::string_view target) {
  bool bracket = false;
  for (unsigned char c : target) {
    if (c <= 0x20 || c == 0x7F || c == '<' || c == '>' || c == '(' || c == ')') bracket = true;
  }
  if (!bracket) return std::string(target);
  // Inside angle brackets a line ending may not stand and "<", ">" and "\"
  // are read as markup unless escaped.
  std::string out = "<";
  for (char c : target) {
    if (c == '\n') {
      out += "%0A";
    } else if (c == '\r') {
      out += "%0D";
    } else {
      if (c == '<' || c == '>' || c == '\\') out.push_back('\\');
      out.push_back(c);
    }
  }
  return out + ">";
}

std::string MD::url(const std::optional<std::string>& u) const {
  std::string_view t = trim(u ? std::string_view(*u) : std::string_view());
  if (t.empty() || starts_with_ci(t, "javascript:") || starts_with_ci(t, "data:")) return {};
  std::string target = resolve_reference(t, base);
  std::string scheme = scheme_of(target);
  if (scheme.empty()) return target;
  for (std::string_view kept : KEPT_SCHEMES) {
    if (scheme == kept) return target;
  }
  return {};
}

std::string MD::inline_(const Node& el) {
  Deeper deeper(*this);
  const xmlNode* raw = el.raw();
  std::string out;
  if (!is_element(raw)) return out;
  if (!in_drop(tag_of(raw))) out += text_of(el.text());
  each_child(raw, [&](xmlNode* c) {
    Node ch(c);
    if (!is_element(c) || chrome(ch)) {
      out += text_of(ch.tail());
      return;
    }
    std::string_view t = tag_of(c);
    if (t == "br") {
      out += HARD_BREAK;
    } else if (t == "img") {
      out += image(*this, ch);
    } else if (t == "a") {
      std::string text = collapse(inline_(ch));
      std::string target = url(ch.attr("href"));
      out +=
          !text.empty() && !target.empty() ? "[" + text + "](" + destination(target) + ")" : text;
    } else if (t == "strong" || t == "b" || t == "em" || t == "i") {
      std::string x = collapse(inline_(ch));
      std::string_view mark = t == "strong" || t == "b" ? "**" : "*";
      if (!x.empty()) out.append(mark).append(x).append(mark);
    } else if (t == "code") {
      std::string x = ch.text_content();
      if (has_text(x)) out += code_span(x);
    } else {
      out += inline_(ch);
    }
    out += text_of(ch.tail());
  });
  return out;
}

}  // namespace zelto::markdown
