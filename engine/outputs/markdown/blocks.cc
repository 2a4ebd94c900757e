// The block walk: each child of the content element becomes a heading, a
// paragraph, a list, a table, a code block, a quote, a rule, an image, a
// container walked in turn, or one line of inline Markdown; the text after
// a child (its tail) becomes a block of its own. Blocks come out in
// document order and nothing is rearranged.
#include <array>

#include "internal.h"
#include "tree.h"
#include "white_space.h"

namespace zelto::markdown {

namespace {

constexpr std::array<std::string_view, 15> BLOCKS = {
    "p",          "div",     "section", "article", "main", "header", "footer", "figure",
    "figcaption", "address", "details", "summary", "dl",   "dt",     "dd"};

constexpr std::string_view HARD_BREAK = "  \n";

bool in_blocks(std::string_view t) {
  for (std::string_view b : BLOCKS) {
    if (b == t) return true;
  }
  return false;
}

// "h1" to "h6": the digit, else 0.
int heading_level(std::string_view t) {
  return t.size() == 2 && t[0] == 'h' && t[1] >= '1' && t[1] <= '6' ? t[1] - '0' : 0;
}

// h1 to h6, p, ul, ol, table, pre, blockquote.
bool is_block_tag(std::string_view t) {
  return heading_level(t) > 0 || t == "p" || t == "ul" || t == "ol" || t == "table" || t == "pre" ||
         t == "blockquote";
}

bool is_container(const xmlNode* ch, std::string_view t) {
  if (in_blocks(t)) return true;
  for (const xmlNode* c = ch->children; c != nullptr; c = c->next) {
    std::string_view ct = tag_of(c);
    if (!ct.empty() && (in_blocks(ct) || is_block_tag(ct))) return true;
  }
  return false;
}

std::string code_block(const Node& ch) {
  std::string text = ch.text_content();
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return "```\n" + text + "\n```";
}

std::string quoted(const std::string& text) {
  std::string out = "> ";
  for (char c : text) {
    out.push_back(c);
    if (c == '\n') out += "> ";
  }
  return out;
}

}  // namespace

std::string MD::line(const Node& el) {
  std::string s = inline_(el);
  // Hard breaks stand apart from the white space around them while it is
  // collapsed and trimmed.
  std::string out;
  std::size_t start = 0;
  std::vector<std::string_view> pieces;
  while (true) {
    std::size_t at = s.find(HARD_BREAK, start);
    pieces.push_back(std::string_view(s).substr(start, at - start));
    if (at == std::string::npos) break;
    start = at + HARD_BREAK.size();
  }
  std::vector<std::string> parts;
  parts.reserve(pieces.size());
  for (std::string_view p : pieces) parts.push_back(collapse(p, false));
  // Trim the start of the first piece and the end of the last only.
  auto trim_front = [](std::string& p) {
    if (!p.empty() && p.front() == ' ') p.erase(0, 1);
  };
  auto trim_back = [](std::string& p) {
    if (!p.empty() && p.back() == ' ') p.pop_back();
  };
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // A piece that is only a blank vanishes at either end of the line.
    if (i == 0) trim_front(parts[i]);
    if (i + 1 == parts.size()) trim_back(parts[i]);
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += HARD_BREAK;
    out += parts[i];
  }
  return out;
}

void MD::blocks(const Node& el, std::vector<std::string>& out, bool top_body) {
  Deeper deeper(*this);
  each_child(el.raw(), [&](xmlNode* c) {
    Node ch(c);
    if (!is_element(c) || chrome(ch)) return;
    std::string_view t = tag_of(c);
    if (top_body && (t == "header" || t == "footer")) return;
    if (int level = heading_level(t)) {
      std::string txt = line(ch);
      out.push_back(txt.empty() ? "" : std::string(level, '#') + " " + txt);
    } else if (t == "p") {
      out.push_back(line(ch));
    } else if (t == "ul" || t == "ol") {
      out.push_back(lst(ch));
    } else if (t == "table") {
      out.push_back(table(ch));
    } else if (t == "pre") {
      out.push_back(code_block(ch));
    } else if (t == "blockquote") {
      std::vector<std::string> inner;
      blocks(ch, inner);
      std::string joined;
      for (const std::string& b : inner) {
        if (!has_text(b)) continue;
        if (!joined.empty()) joined += "\n\n";
        joined += b;
      }
      out.push_back(quoted(joined.empty() ? line(ch) : joined));
    } else if (t == "hr") {
      out.push_back("---");
    } else if (t == "img") {
      std::optional<std::string> src = ch.attr("src");
      if (!src || src->empty()) src = ch.attr("data-src");
      std::string address = url(src);
      if (!address.empty()) {
        out.push_back("![" + esc(ch.get("alt")) + "](" + destination(address) + ")");
      }
    } else if (is_container(c, t)) {
      std::string own = ch.text();
      if (has_text(own)) out.push_back(esc(collapse(own)));
      blocks(ch, out);
    } else {
      std::string txt = line(ch);
      if (!txt.empty()) out.push_back(std::move(txt));
    }
    std::string tail = ch.tail();
    if (has_text(tail)) out.push_back(esc(collapse(tail)));
  });
}

}  // namespace zelto::markdown
