#include "html/heading.h"
#include "html/heading_capped.h"

#include <libxml/tree.h>
#include <unicode/uchar.h>

#include <array>

#include "core/text.h"

namespace zelto::crawl {

namespace {

// What a link may hold, alone, to be a permalink mark.
constexpr std::array<std::string_view, 3> kMarks = {"\u00b6", "#", "\u00a7"};
constexpr std::size_t kLongestMark = 2;  // bytes of "¶" and "§"

bool xml_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// XPath's normalize-space(): no white space at the ends, one blank between words.
std::string normalize_space(std::string_view s) {
  std::string out;
  bool gap = false;
  for (char c : s) {
    if (xml_space(c)) {
      gap = !out.empty();
    } else {
      if (gap) out += ' ';
      gap = false;
      out += c;
    }
  }
  return out;
}

std::string_view name_of(const xmlNode* n) {
  return reinterpret_cast<const char*>(n->name);
}

bool is_text(const xmlNode* n) {
  return n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE;
}

std::string_view content_of(const xmlNode* n) {
  return n->content != nullptr ? std::string_view(reinterpret_cast<const char*>(n->content))
                               : std::string_view();
}

// The next node of a pre-order walk below top once n's subtree is done.
const xmlNode* after(const xmlNode* n, const xmlNode* top) {
  while (n != nullptr && n != top && n->next == nullptr) n = n->parent;
  return n == nullptr || n == top ? nullptr : n->next;
}

// Whether the text of a, white space normalized, is one of the marks. The
// walk ends at the first sign that it is not, so a long link costs no more
// than a short one.
bool holds_only_a_mark(const xmlNode* a) {
  std::string word;
  bool gap = false;
  const xmlNode* n = a->children;
  while (n != nullptr) {
    if (is_text(n)) {
      for (char c : content_of(n)) {
        if (xml_space(c)) {
          gap = !word.empty();
        } else if (gap || word.size() == kLongestMark) {
          return false;
        } else {
          word += c;
        }
      }
    } else if (n->type == XML_ELEMENT_NODE && n->children != nullptr) {
      n = n->children;
      continue;
    }
    n = after(n, a);
  }
  for (std::string_view m : kMarks)
    if (word == m) return true;
  return false;
}

bool has_class(std::string_view classes, std::string_view want) {
  const std::string padded = " " + normalize_space(classes) + " ";
  return padded.find(" " + std::string(want) + " ") != std::string::npos;
}

// A permalink of the heading whose own address is hid ("#" and its id): a
// link whose href, trimmed, starts with "#" and is hid, or that is Sphinx's
// a.headerlink, or that holds only a mark.
bool is_permalink(const xmlNode* n, const std::string& hid) {
  if (n->type != XML_ELEMENT_NODE || n->ns != nullptr || name_of(n) != "a") return false;
  const Node a(const_cast<xmlNode*>(n));
  const std::string href = normalize_space(a.get("href"));
  if (href.empty() || href.front() != '#') return false;
  if (hid != "#" && href == hid) return true;
  if (has_class(a.get("class"), "headerlink")) return true;
  return holds_only_a_mark(n);
}

// Whether h or an element around it is such a permalink: then none of its
// text is words.
bool inside_permalink(const xmlNode* h, const std::string& hid) {
  for (const xmlNode* n = h; n != nullptr && n->type == XML_ELEMENT_NODE; n = n->parent) {
    if (is_permalink(n, hid)) return true;
  }
  return false;
}

// How many bytes of raw text a capped reading takes for each character it
// keeps: white space runs and invisible characters shrink the text.
constexpr std::size_t kRawPerKept = 64;

// The text below h in document order, without the permalinks' text: one
// walk of h's subtree, ending once `raw_most` bytes are read.
std::string text_outside_permalinks(const xmlNode* h, const std::string& hid,
                                    std::size_t raw_most) {
  std::string out;
  if (inside_permalink(h, hid)) return out;
  const xmlNode* n = h->children;
  while (n != nullptr && out.size() < raw_most) {
    if (is_text(n)) {
      out += content_of(n);
    } else if (n->type == XML_ELEMENT_NODE && n->children != nullptr && !is_permalink(n, hid)) {
      n = n->children;
      continue;
    }
    n = after(n, h);
  }
  return out;
}

}  // namespace

std::string drop_invisible(std::string_view text) {
  // No ASCII character is default-ignorable.
  if (is_ascii(text)) return std::string(text);
  std::u32string cps = to_u32(text);
  std::u32string kept;
  kept.reserve(cps.size());
  for (char32_t cp : cps) {
    if (!u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) {
      kept.push_back(cp);
    }
  }
  return kept.size() == cps.size() ? std::string(text) : from_u32(kept);
}

std::string heading_words(const Node& h) {
  return heading_words(h, std::string::npos);
}

std::string heading_words(const Node& h, std::size_t most) {
  if (!h.is_element()) return "";
  const std::string hid = "#" + strip(h.get("id"));
  const std::size_t raw_most =
      most > std::string::npos / kRawPerKept ? std::string::npos : most * kRawPerKept;
  std::string words =
      strip(collapse_whitespace(drop_invisible(text_outside_permalinks(h.raw(), hid, raw_most))));
  return most == std::string::npos ? words : strip(cut_code_points(words, most));
}

}  // namespace zelto::crawl
