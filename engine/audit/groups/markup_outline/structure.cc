// Lists, tables and markup: list items outside a list, what a list holds
// directly, a hidden body, table header references, header-only and
// header-less data tables, obsolete elements, empty src attributes.
#include <libxml/tree.h>

#include <algorithm>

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

Answer headers_attr(const Doc& doc, const Elements& e) {
  if (!e.tags.count("table")) return {};
  const Doc* d = &doc;
  for (const auto& table : d->root().xpath("//table")) {
    auto ids = table.xpath_strings(".//*[@id]/@id");
    std::set<std::string> known(ids.begin(), ids.end());
    for (const auto& cell : table.xpath(".//td[@headers] | .//th[@headers]")) {
      for (const auto& token : split_whitespace(cell.get("headers"))) {
        if (!known.count(token)) {
          return "headers=\"" + token + "\" names no cell of the same table";
        }
      }
    }
  }
  return {};
}

Answer header_only(const Doc& doc, const Elements& e) {
  if (!e.tags.count("table")) return {};
  const Doc* d = &doc;
  for (const auto& t :
       d->root().xpath("//table[not(@role='presentation') and not(@role='none')]")) {
    if (!t.xpath(".//th").empty() && t.xpath(".//td").empty()) {
      return "a table with header cells and no data cells";
    }
  }
  return {};
}

Answer big_table(const Doc& doc, const Elements& e) {
  if (!e.tags.count("table")) return {};
  const Doc* d = &doc;
  for (const auto& t :
       d->root().xpath("//table[not(@role='presentation') and not(@role='none')][not(.//table) and "
                       "not(ancestor::table)][not(.//form)]")) {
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
