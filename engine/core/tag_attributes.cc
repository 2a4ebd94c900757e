// The tag scanner reads more as a start tag than libxml2 does, never less:
// a "<" and a letter (HTML; in XML anything but "/", "!" and "?") opens one
// wherever it stands, in a comment or a CDATA section too, and it runs to
// the next ">" outside a quoted value. So no tag libxml2 reads escapes the
// bound; a comment that merely looks like a crowded tag loses some of its
// words, never its end (the last attribute, "--" of "-->", is kept). Only
// the text of an HTML script or style element is passed over, up to the
// "</script" or "</style" that ends it for libxml2 too, so that script text
// is never changed.
#include "core/tag_attributes.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

namespace zelto {
namespace {

// The attribute names the readers of a page look up, in lower case and in
// byte order: past the bound, the first of each of these is kept. Every
// ARIA state and property is among them, for the accessibility checks.
constexpr std::string_view kHtmlKept[] = {
    "about",
    "accesskey",
    "action",
    "alt",
    "amp",
    "aria-activedescendant",
    "aria-atomic",
    "aria-autocomplete",
    "aria-braillelabel",
    "aria-brailleroledescription",
    "aria-busy",
    "aria-checked",
    "aria-colcount",
    "aria-colindex",
    "aria-colindextext",
    "aria-colspan",
    "aria-controls",
    "aria-current",
    "aria-describedby",
    "aria-description",
    "aria-details",
    "aria-disabled",
    "aria-dropeffect",
    "aria-errormessage",
    "aria-expanded",
    "aria-flowto",
    "aria-grabbed",
    "aria-haspopup",
    "aria-hidden",
    "aria-invalid",
    "aria-keyshortcuts",
    "aria-label",
    "aria-labelledby",
    "aria-level",
    "aria-live",
    "aria-modal",
    "aria-multiline",
    "aria-multiselectable",
    "aria-orientation",
    "aria-owns",
    "aria-placeholder",
    "aria-posinset",
    "aria-pressed",
    "aria-readonly",
    "aria-relevant",
    "aria-required",
    "aria-roledescription",
    "aria-rowcount",
    "aria-rowindex",
    "aria-rowindextext",
    "aria-rowspan",
    "aria-selected",
    "aria-setsize",
    "aria-sort",
    "aria-valuemax",
    "aria-valuemin",
    "aria-valuenow",
    "aria-valuetext",
    "as",
    "async",
    "autocomplete",
    "autoplay",
    "charset",
    "class",
    "colspan",
    "content",
    "contenteditable",
    "controls",
    "crossorigin",
    "data-src",
    "data-srcset",
    "datetime",
    "defer",
    "disabled",
    "download",
    "for",
    "height",
    "hidden",
    "href",
    "hreflang",
    "http-equiv",
    "id",
    "imagesrcset",
    "inert",
    "integrity",
    "itemid",
    "itemprop",
    "itemref",
    "itemscope",
    "itemtype",
    "label",
    "lang",
    "loading",
    "media",
    "method",
    "muted",
    "name",
    "onclick",
    "open",
    "placeholder",
    "poster",
    "prefix",
    "property",
    "rel",
    "resource",
    "role",
    "scope",
    "sizes",
    "src",
    "srcset",
    "style",
    "tabindex",
    "target",
    "title",
    "type",
    "typeof",
    "value",
    "vocab",
    "width",
    "xml:lang",
    "xmlns",
};

// The same for the XML readers (sitemaps, feeds, workbooks): the Atom
// link's and the alternates' attributes, a cell's and a relationship's,
// and the default and relationships' namespaces.
constexpr std::string_view kXmlKept[] = {
    "Id",       "Target", "Type",     "date1904", "formatCode", "href", "hreflang",
    "location", "name",   "numFmtId", "r",        "r:id",       "ref",  "rel",
    "s",        "t",      "type",     "xmlns",    "xmlns:r",
};

static_assert(std::is_sorted(std::begin(kHtmlKept), std::end(kHtmlKept)));
static_assert(std::is_sorted(std::begin(kXmlKept), std::end(kXmlKept)));

// The elements whose content libxml2's HTML reader takes as text.
constexpr std::string_view kRawText[] = {"script", "style"};

constexpr std::size_t kLongestKept = 32;

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_letters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

// One attribute of a start tag: [from, to) its text, from its name to the
// end of its value; [from, name_to) its name.
struct Attr {
  std::size_t from, name_to, to;
};

struct Tag {
  std::size_t name_to = 0;  // past the element name
  std::size_t end = 0;      // past its ">", or the end of the text
  bool closed = false;      // whether its ">" came before the end of the text
  bool self_closing = false;
  std::vector<Attr> attrs;
};

// The end of the run from i that holds none of the characters stop names.
template <typename Stop>
std::size_t run_to(std::string_view t, std::size_t i, Stop stop) {
  while (i < t.size() && !stop(t[i])) ++i;
  return i;
}

// Past the value that starts at i (after "=" and white space).
std::size_t value_end(std::string_view t, std::size_t i) {
  if (i < t.size() && (t[i] == '"' || t[i] == '\'')) {
    const std::size_t close = t.find(t[i], i + 1);
    return close == std::string_view::npos ? t.size() : close + 1;
  }
  return run_to(t, i, [](char c) { return is_space(c) || c == '>'; });
}

// Reads the start tag whose name begins at i (just past its "<") into tag.
void scan_tag(std::string_view t, std::size_t i, Tag& tag) {
  tag.attrs.clear();
  tag.self_closing = false;
  tag.closed = false;
  i = run_to(t, i, [](char c) { return is_space(c) || c == '/' || c == '>'; });
  tag.name_to = i;
  while (true) {
    const std::size_t at = run_to(t, i, [](char c) { return !is_space(c) && c != '/'; });
    if (at >= t.size()) {
      tag.end = t.size();
      return;
    }
    if (t[at] == '>') {
      tag.self_closing = at > i && t[at - 1] == '/';
      tag.end = at + 1;
      tag.closed = true;
      return;
    }
    Attr a{at, 0, 0};
    // A name may begin with "=", as in a browser's tokenizer.
    a.name_to =
        run_to(t, at + 1, [](char c) { return is_space(c) || c == '/' || c == '>' || c == '='; });
    i = a.name_to;
    const std::size_t eq = run_to(t, i, [](char c) { return !is_space(c); });
    if (eq < t.size() && t[eq] == '=') {
      i = value_end(t, run_to(t, eq + 1, [](char c) { return !is_space(c); }));
    }
    a.to = i;
    tag.attrs.push_back(a);
  }
}

// The place of name in the kept names of markup, or -1.
int kept_index(std::string_view name, Markup markup) {
  if (name.size() > kLongestKept) return -1;
  if (markup == Markup::xml) {
    const auto* hit = std::lower_bound(std::begin(kXmlKept), std::end(kXmlKept), name);
    return hit != std::end(kXmlKept) && *hit == name ? static_cast<int>(hit - std::begin(kXmlKept))
                                                     : -1;
  }
  std::array<char, kLongestKept> folded{};
  std::transform(name.begin(), name.end(), folded.begin(), lower);
  const std::string_view low(folded.data(), name.size());
  const auto* hit = std::lower_bound(std::begin(kHtmlKept), std::end(kHtmlKept), low);
  return hit != std::end(kHtmlKept) && *hit == low ? static_cast<int>(hit - std::begin(kHtmlKept))
                                                   : -1;
}

// Appends the crowded tag that starts at from ("<") as it is kept.
void append_bounded(std::string& out, std::string_view t, std::size_t from, const Tag& tag,
                    Markup markup) {
  out.append(t.substr(from, tag.name_to - from));
  std::vector<bool> seen(std::max(std::size(kHtmlKept), std::size(kXmlKept)), false);
  for (std::size_t k = 0; k < tag.attrs.size(); ++k) {
    const Attr& a = tag.attrs[k];
    const int kept = kept_index(t.substr(a.from, a.name_to - a.from), markup);
    const bool first_of_name = kept >= 0 && !seen[static_cast<std::size_t>(kept)];
    if (kept >= 0) seen[static_cast<std::size_t>(kept)] = true;
    if (k < kMaxTagAttributes || first_of_name || k + 1 == tag.attrs.size()) {
      out.push_back(' ');
      out.append(t.substr(a.from, a.to - a.from));
    }
  }
  const std::size_t tail = tag.attrs.back().to;
  out.append(t.substr(tail, tag.end - tail));
}

// Whether the "<" at i opens a start tag.
bool opens_tag(std::string_view t, std::size_t i, Markup markup) {
  if (i + 1 >= t.size()) return false;
  const char next = t[i + 1];
  if (markup == Markup::html) return is_letter(next);
  return next != '/' && next != '!' && next != '?' && !is_space(next) && next != '>';
}

// Past the text of the raw-text element the tag opens (HTML), or past the
// tag when it opens none; npos when the text ends before the raw text does.
std::size_t past_raw_text(std::string_view t, std::size_t name_from, const Tag& tag,
                          Markup markup) {
  if (markup != Markup::html || tag.self_closing) return tag.end;
  const std::string_view name = t.substr(name_from, tag.name_to - name_from);
  for (std::string_view raw : kRawText) {
    if (!same_letters(name, raw)) continue;
    for (std::size_t at = t.find("</", tag.end); at != std::string_view::npos;
         at = t.find("</", at + 2)) {
      if (at + 2 + raw.size() > t.size()) break;
      if (same_letters(t.substr(at + 2, raw.size()), raw)) return at;
    }
    return std::string_view::npos;
  }
  return tag.end;
}

// Where the bound is in a text: text before copied is in out (once there
// is an out); the next "<" is looked for from next.
struct Cut {
  std::optional<std::string> out;
  std::size_t copied = 0;
  std::size_t next = 0;
};

// Cuts the crowded tags of text from cut.next on. With more to come, it
// stops at a "<" whose tag (or raw text) the text ends inside, and gives
// its place; else it reads to the end and gives npos.
std::size_t cut_tags(std::string_view text, Markup markup, bool more_to_come, Cut& cut) {
  Tag tag;
  std::size_t i = cut.next;
  while ((i = text.find('<', i)) != std::string_view::npos) {
    if (more_to_come && i + 1 == text.size()) return i;
    if (!opens_tag(text, i, markup)) {
      ++i;
      continue;
    }
    scan_tag(text, i + 1, tag);
    if (more_to_come && !tag.closed) return i;
    if (tag.attrs.size() > kMaxTagAttributes) {
      if (!cut.out) {
        cut.out.emplace();
        cut.out->reserve(text.size());
      }
      cut.out->append(text.substr(cut.copied, i - cut.copied));
      append_bounded(*cut.out, text, i, tag, markup);
      cut.copied = tag.end;
    }
    const std::size_t past = past_raw_text(text, i + 1, tag, markup);
    if (past == std::string_view::npos) {
      if (more_to_come) return i;
      break;
    }
    i = past;
  }
  return std::string_view::npos;
}

}  // namespace

std::optional<std::string> bounded_attributes(std::string_view text, Markup markup) {
  Cut cut;
  cut_tags(text, markup, false, cut);
  if (cut.out) cut.out->append(text.substr(cut.copied));
  return std::move(cut.out);
}

BoundedStream::BoundedStream(Markup markup) : markup_(markup) {}

void BoundedStream::push(std::string_view piece, std::string& out) {
  held_.append(piece);
  // A tag still open is read again only once the text held has doubled,
  // so a tag of any length costs its length a few times over, not once per
  // piece.
  if (held_.size() < rescan_at_) return;
  hand_on(true, out);
}

void BoundedStream::finish(std::string& out) {
  hand_on(false, out);
  held_.clear();
  rescan_at_ = 0;
}

void BoundedStream::hand_on(bool more_to_come, std::string& out) {
  Cut cut;
  const std::size_t open = cut_tags(held_, markup_, more_to_come, cut);
  const std::size_t through = open == std::string::npos ? held_.size() : open;
  if (cut.out) out.append(*cut.out);
  out.append(std::string_view(held_).substr(cut.copied, through - cut.copied));
  held_.erase(0, through);
  rescan_at_ = 2 * held_.size();
}

}  // namespace zelto
