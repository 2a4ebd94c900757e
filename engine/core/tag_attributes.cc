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
// byte order: past the bound, the first of each of these is kept.
constexpr std::string_view kHtmlKept[] = {
    "about",       "accesskey",   "action",          "alt",      "amp",       "aria-describedby",
    "aria-hidden", "aria-label",  "aria-labelledby", "as",       "async",     "autocomplete",
    "autoplay",    "charset",     "class",           "colspan",  "content",   "controls",
    "crossorigin", "data-src",    "data-srcset",     "datetime", "defer",     "disabled",
    "download",    "for",         "height",          "hidden",   "href",      "hreflang",
    "http-equiv",  "id",          "imagesrcset",     "inert",    "integrity", "itemid",
    "itemprop",    "itemref",     "itemscope",       "itemtype", "label",     "lang",
    "loading",     "media",       "method",          "muted",    "name",      "onclick",
    "open",        "placeholder", "poster",          "prefix",   "property",  "rel",
    "resource",    "role",        "scope",           "sizes",    "src",       "srcset",
    "style",       "tabindex",    "target",          "title",    "type",      "typeof",
    "value",       "vocab",       "width",           "xml:lang", "xmlns",
};

// The same for the XML readers (sitemaps, feeds): the Atom link's and the
// alternates' attributes and the default namespace.
constexpr std::string_view kXmlKept[] = {"href", "hreflang", "rel", "type", "xmlns"};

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
  std::vector<bool> seen(std::size(kHtmlKept), false);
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

// Past the text of the raw-text element the tag opens (HTML), or from
// when it opens none.
std::size_t past_raw_text(std::string_view t, std::size_t name_from, const Tag& tag,
                          Markup markup) {
  if (markup != Markup::html || tag.self_closing) return tag.end;
  const std::string_view name = t.substr(name_from, tag.name_to - name_from);
  for (std::string_view raw : kRawText) {
    if (!same_letters(name, raw)) continue;
    for (std::size_t at = t.find("</", tag.end); at != std::string_view::npos;
         at = t.find("</", at + 2)) {
      if (same_letters(t.substr(at + 2, raw.size()), raw)) return at;
    }
    return t.size();
  }
  return tag.end;
}

}  // namespace

std::optional<std::string> bounded_attributes(std::string_view text, Markup markup) {
  std::optional<std::string> out;
  std::size_t copied = 0;  // text before this is in out (once there is an out)
  Tag tag;
  std::size_t i = 0;
  while ((i = text.find('<', i)) != std::string_view::npos) {
    if (!opens_tag(text, i, markup)) {
      ++i;
      continue;
    }
    scan_tag(text, i + 1, tag);
    if (tag.attrs.size() > kMaxTagAttributes) {
      if (!out) {
        out.emplace();
        out->reserve(text.size());
      }
      out->append(text.substr(copied, i - copied));
      append_bounded(*out, text, i, tag, markup);
      copied = tag.end;
    }
    i = past_raw_text(text, i + 1, tag, markup);
  }
  if (out) out->append(text.substr(copied));
  return out;
}

}  // namespace zelto
