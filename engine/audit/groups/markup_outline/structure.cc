// Lists, tables and markup: list items outside a list, what a list holds
// directly, a hidden body, table header references, header-only and
// header-less data tables, obsolete elements, empty src attributes.
#include <libxml/tree.h>

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "core/name_hash.h"
#include "core/text.h"
#include "markup_outline.h"

namespace zelto::checks::markup_outline {

namespace {

bool blank(const char* s) {
  return !s || strip(s).empty();
}

std::string count_of(const Elements& e, const std::string& tag, const std::string& label) {
  if (!e.tags.count(tag)) return "";
  auto n =
      std::count_if(e.all.begin(), e.all.end(), [&](const Node& el) { return el.tag() == tag; });
  return std::to_string(n) + " " + label;
}

// The checks of tables walk the tree once, with a stack of the tables open
// around each element: asking every table about the tables, cells and ids
// below it grew with the tables times their nesting (a page of tables never
// closed nests them as deep as the parser nests anything).

bool named(const xmlNode* n, const char* tag) {
  return xmlStrEqual(n->name, BAD_CAST tag) != 0;
}

std::string attribute(const xmlNode* n, const char* name) {
  xmlChar* value = xmlGetProp(n, BAD_CAST name);
  if (value == nullptr) return {};
  std::string out(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return out;
}

bool presentational(const xmlNode* table) {
  const std::string role = attribute(table, "role");
  return role == "presentation" || role == "none";
}

// top and every element below it in document order: enter on the way in,
// leave once its subtree is done.
template <typename Enter, typename Leave>
void each_element(xmlNode* top, Enter enter, Leave leave) {
  enter(top);
  for (xmlNode* n = top->children; n != nullptr;) {
    const bool element = n->type == XML_ELEMENT_NODE;
    if (element) enter(n);
    if (element && n->children != nullptr) {
      n = n->children;
      continue;
    }
    if (element) leave(n);
    while (n != top && n->next == nullptr) {
      n = n->parent;
      if (n != top) leave(n);
    }
    n = n == top ? nullptr : n->next;
  }
  leave(top);
}

// The tables that neither hold nor sit inside another table, in document
// order.
std::vector<Node> lone_tables(const Doc& doc) {
  std::vector<Node> out;
  std::vector<bool> holds;  // for each open table: whether a table is below it
  each_element(
      doc.root().raw(),
      [&](xmlNode* n) {
        if (!named(n, "table")) return;
        if (!holds.empty()) holds.back() = true;
        holds.push_back(false);
      },
      [&](xmlNode* n) {
        if (!named(n, "table")) return;
        const bool held = holds.back();
        holds.pop_back();
        if (!held && holds.empty()) out.emplace_back(n);
      });
  return out;
}

const std::set<std::string> SRC_TAGS = {"img",   "script", "iframe", "source", "video",
                                        "audio", "embed",  "track",  "input"};

}  // namespace

const std::set<std::string> OBSOLETE = {
    "acronym",   "applet",   "basefont", "bgsound",  "big",     "blink",   "center",
    "dir",       "font",     "frame",    "frameset", "isindex", "keygen",  "listing",
    "marquee",   "menuitem", "multicol", "nextid",   "nobr",    "noembed", "noframes",
    "plaintext", "rb",       "rtc",      "spacer",   "strike",  "tt",      "xmp"};

Elements elements(const Doc& d) {
  Elements e;
  e.all = d.root().iter();
  for (const auto& el : e.all) e.tags.insert(el.tag());
  return e;
}

Answer stray_li(const Doc&, const Elements& e) {
  if (!e.tags.count("li")) return {};
  std::size_t n = 0;
  for (const auto& li : e.all) {
    if (li.tag() != "li") continue;
    Node p = li.parent();
    if (!p) {
      ++n;
      continue;
    }
    std::string tag = p.tag();
    if (tag != "ul" && tag != "ol" && tag != "menu" && p.attr("role").value_or("") != "list") ++n;
  }
  if (n == 0) return {};
  return std::to_string(n) + " <li> outside ul, ol or menu";
}

Answer list_kids(const Doc&, const Elements& e) {
  if (!e.tags.count("ul") && !e.tags.count("ol")) return {};
  for (const auto& list : e.all) {
    std::string tag = list.tag();
    if (tag != "ul" && tag != "ol") continue;
    auto role = list.attr("role");
    if (role && *role != "list") continue;
    std::string stray;
    bool text = false;
    for (xmlNode* k = list.raw()->children; k; k = k->next) {
      if (k->type == XML_TEXT_NODE || k->type == XML_CDATA_SECTION_NODE) {
        if (!blank(reinterpret_cast<const char*>(k->content))) text = true;
      } else if (k->type == XML_ELEMENT_NODE) {
        std::string tag = reinterpret_cast<const char*>(k->name);
        if (stray.empty() && tag != "li" && tag != "script" && tag != "template") stray = tag;
      }
    }
    if (stray.empty() && !text) continue;
    return "<" + list.tag() + "> directly holds " + (stray.empty() ? "text" : "<" + stray + ">");
  }
  return {};
}

Answer hidden_body(const Doc&, const Elements& e) {
  for (const auto& el : e.all) {
    if (el.tag() == "body" && el.attr("aria-hidden") == "true") return "aria-hidden=true on <body>";
  }
  return {};
}

Answer blink(const Doc&, const Elements& e) {
  return count_of(e, "blink", "<blink> elements");
}

Answer marquee(const Doc&, const Elements& e) {
  return count_of(e, "marquee", "<marquee> elements");
}

// A cell's headers name ids of its own table: the innermost table around
// it. An element is placed by its position in document order, a table's
// elements being those after it up to its subtree's end.
Answer headers_attr(const Doc& doc, const Elements& e) {
  if (!e.tags.count("table")) return {};
  struct Cell {
    std::string headers;
    std::size_t table;
  };
  std::vector<std::pair<std::size_t, std::size_t>> tables;  // (first, last) position
  std::vector<std::size_t> open;
  std::vector<Cell> cells;
  NameMap<std::vector<std::size_t>> ids;
  std::size_t at = 0;
  each_element(
      doc.root().raw(),
      [&](xmlNode* n) {
        ++at;
        if (xmlHasProp(n, BAD_CAST "id")) ids[attribute(n, "id")].push_back(at);
        if (!open.empty() && (named(n, "td") || named(n, "th")) &&
            xmlHasProp(n, BAD_CAST "headers"))
          cells.push_back({attribute(n, "headers"), open.back()});
        if (named(n, "table")) {
          open.push_back(tables.size());
          tables.emplace_back(at, at);
        }
      },
      [&](xmlNode* n) {
        if (!named(n, "table")) return;
        tables[open.back()].second = at;
        open.pop_back();
      });
  for (const Cell& cell : cells) {
    const auto [first, last] = tables[cell.table];
    for (const auto& token : split_whitespace(cell.headers)) {
      auto found = ids.find(token);
      bool inside = false;
      if (found != ids.end()) {
        auto p = std::upper_bound(found->second.begin(), found->second.end(), first);
        inside = p != found->second.end() && *p <= last;
      }
      if (!inside) return "headers=\"" + token + "\" names no cell of the same table";
    }
  }
  return {};
}

// A table holds what any table inside it holds: each table's finds are
// handed to the table around it as it closes.
Answer header_only(const Doc& doc, const Elements& e) {
  if (!e.tags.count("table")) return {};
  struct Held {
    bool th = false, td = false;
  };
  std::vector<Held> open;
  bool found = false;
  each_element(
      doc.root().raw(),
      [&](xmlNode* n) {
        if (!open.empty() && named(n, "th")) open.back().th = true;
        if (!open.empty() && named(n, "td")) open.back().td = true;
        if (named(n, "table")) open.emplace_back();
      },
      [&](xmlNode* n) {
        if (!named(n, "table")) return;
        const Held held = open.back();
        open.pop_back();
        if (held.th && !held.td && !presentational(n)) found = true;
        if (!open.empty()) {
          open.back().th = open.back().th || held.th;
          open.back().td = open.back().td || held.td;
        }
      });
  if (found) return "a table with header cells and no data cells";
  return {};
}

Answer big_table(const Doc& doc, const Elements& e) {
  if (!e.tags.count("table")) return {};
  for (const auto& t : lone_tables(doc)) {
    if (presentational(t.raw()) || t.xpath_bool(".//form")) continue;
    auto rows = t.xpath(".//tr");
    if (rows.size() < 4) continue;
    std::size_t widest = 0;
    for (const auto& r : rows) widest = std::max(widest, r.xpath("./td|./th").size());
    if (widest <= 3) continue;
    if (!t.xpath(".//th | .//*[@role='columnheader' or @role='rowheader']").empty()) continue;
    auto cells = t.xpath(".//td");
    if (std::none_of(cells.begin(), cells.end(), [](const Node& c) { return !text(c).empty(); })) {
      continue;
    }
    return "a " + std::to_string(rows.size()) + "-row table with no header cells";
  }
  return {};
}

Answer obsolete_tags(const Doc&, const Elements& e) {
  std::set<std::string> found;
  for (const auto& tag : e.tags) {
    if (OBSOLETE.count(tag)) found.insert(tag);
  }
  if (found.empty()) return {};
  std::string out = "obsolete elements: ";
  bool first = true;
  for (const auto& t : found) {
    out += (first ? "" : ", ") + t;
    first = false;
  }
  return out;
}

// The elements of "//img[@src] | //script[@src] | //iframe[@src] |
// //source[@src] | //video[@src] | //audio[@src] | //embed[@src] |
// //track[@src] | //input[@src]", in document order.
Answer empty_src(const Doc&, const Elements& e) {
  std::size_t n = 0;
  std::string first;
  for (const auto& el : e.all) {
    auto src = el.attr("src");
    if (!src || !SRC_TAGS.count(el.tag()) || !strip(*src).empty()) continue;
    if (n++ == 0) first = el.tag();
  }
  if (n == 0) return {};
  return std::to_string(n) + " empty src attributes, first on <" + first + ">";
}

}  // namespace zelto::checks::markup_outline
