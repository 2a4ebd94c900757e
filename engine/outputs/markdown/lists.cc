// Lists and tables: a "ul" or "ol" as list lines, nested lists indented by
// two blanks a level; a "table" as a GFM pipe table whose first row with
// text is the header row. A bar inside inline code of a cell is escaped
// too ("`r\\|s`"): GFM splits cells at every bare bar, code or not.
#include <memory>

#include "internal.h"
#include "tree.h"
#include "white_space.h"

namespace zelto::markdown {

namespace {

struct FreeNode {
  void operator()(xmlNode* n) const { xmlFreeNode(n); }
};
using Detached = std::unique_ptr<xmlNode, FreeNode>;

// Takes a nested list out of its item, with the text after it.
Detached detach(xmlNode* list) {
  for (xmlNode* t = list->next; t != nullptr && is_text_node(t);) {
    xmlNode* next = t->next;
    xmlUnlinkNode(t);
    xmlFreeNode(t);
    t = next;
  }
  xmlUnlinkNode(list);
  return Detached(list);
}

// A bar that the inline conversion left bare (inside inline code) would
// end the cell in a GFM table: every bar not already escaped gets a
// backslash, which GFM takes away again inside code.
std::string cell_text(std::string text) {
  std::string out;
  out.reserve(text.size());
  std::size_t slashes = 0;
  for (char c : text) {
    if (c == '|' && slashes % 2 == 0) out.push_back('\\');
    slashes = c == '\\' ? slashes + 1 : 0;
    out.push_back(c);
  }
  return out;
}

std::string row_line(const std::vector<std::string>& cells) {
  std::string out = "|";
  for (const std::string& c : cells) out += " " + c + " |";
  return out;
}

}  // namespace

std::string MD::lst(const Node& el, int depth) {
  Deeper deeper(*this);
  std::vector<std::string> entries;
  int counter = 0;
  bool ordered = tag_of(el.raw()) == "ol";
  each_child(el.raw(), [&](xmlNode* c) {
    Node item(c);
    if (tag_of(c) != "li" || chrome(item)) return;
    ++counter;
    std::string marker = ordered ? std::to_string(counter) + "." : "-";
    std::vector<xmlNode*> lists;
    each_child(c, [&](xmlNode* n) {
      std::string_view t = tag_of(n);
      if (t == "ul" || t == "ol") lists.push_back(n);
    });
    std::vector<Detached> nested;
    for (xmlNode* n : lists) nested.push_back(detach(n));
    std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    entries.push_back(indent + marker + " " + line(item));
    for (const Detached& n : nested) entries.push_back(lst(Node(n.get()), depth + 1));
  });
  std::string out;
  for (const std::string& e : entries) {
    if (!has_text(e)) continue;
    if (!out.empty()) out += "\n";
    out += e;
  }
  return out;
}

std::string MD::table(const Node& el) {
  Deeper deeper(*this);
  std::vector<std::vector<std::string>> rows;
  std::size_t width = 0;
  for (const Node& tr : el.xpath(".//tr")) {
    std::vector<std::string> cells;
    bool any = false;
    for (const Node& cell : tr.xpath("./th|./td")) {
      cells.push_back(cell_text(collapse(inline_(cell))));
      any = any || !cells.back().empty();
    }
    if (!any) continue;
    width = std::max(width, cells.size());
    rows.push_back(std::move(cells));
  }
  if (rows.empty()) return {};
  std::string out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].resize(width);
    if (i > 0) out += "\n";
    out += row_line(rows[i]);
    if (i == 0) {
      out += "\n|";
      for (std::size_t k = 0; k < width; ++k) out += " --- |";
    }
  }
  return out;
}

}  // namespace zelto::markdown
