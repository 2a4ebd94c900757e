// Start tags cut to a bounded number of attributes before a parser reads
// them.
//
// libxml2's HTML and XML readers compare each new attribute of a start tag
// with every earlier one of the same tag (and the tree builder walks the
// element's attribute list to its end to add one), so a tag of n attributes
// costs n² steps: one tag of a hundred thousand attributes, a megabyte a
// site serves at no cost, took minutes to read. No page needs more than a
// few dozen attributes on one tag; a tag past kMaxTagAttributes keeps its
// first kMaxTagAttributes, then the first of each name the readers of a
// page look up (href, content, hreflang...), and its last one, so that a
// tag that is really the text of a comment still ends where it did.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zelto {

// How the text is tokenised: HTML (the content of script and style is not
// markup; names are compared ASCII case-insensitively) or XML.
enum class Markup { html, xml };

// The most attributes of one start tag kept in the order written.
inline constexpr std::size_t kMaxTagAttributes = 256;

// text with every start tag of more than kMaxTagAttributes attributes cut
// down as above; nothing (and no copy) when no tag holds more, which is the
// case for every page but a hostile one. The text is read as bytes in an
// encoding where "<", ">", quotes and white space are their ASCII bytes
// (UTF-8 and every single- or multi-byte encoding a page declares, not
// UTF-16). Linear in the size of the text whatever its shape.
std::optional<std::string> bounded_attributes(std::string_view text, Markup markup);

// The same cut over a text that comes in pieces (a part inflated from an
// archive as a reader pulls it): what is handed on is, piece by piece, what
// bounded_attributes gives for the whole text. A start tag is held back
// until its ">" has come. Linear in the size of the text, however it is cut.
class BoundedStream {
 public:
  explicit BoundedStream(Markup markup);

  // Appends to out the text so far, but for a tag it ends inside.
  void push(std::string_view piece, std::string& out);
  // Appends the rest: the text has ended.
  void finish(std::string& out);

 private:
  void hand_on(bool more_to_come, std::string& out);

  Markup markup_;
  std::string held_;           // from the "<" of a tag whose end has not come
  std::size_t rescan_at_ = 0;  // held_ is read again once this long
};

}  // namespace zelto
