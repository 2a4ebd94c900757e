// A parsed page and handles to its nodes: the one surface over libxml2's
// tree through which the crawler and the check groups read pages.
//
//   Doc doc = parse_html(body, html_encoding(body, content_type));
//   for (Node a : doc.root().xpath("//a[@href]")) use(a.get("href"), a.text_content());
//   doc.root().xpath_strings("//meta[@name=$n]/@content", {{"n", "robots"}});
//
// Names follow the element tree that readers of pages know: text is the text
// before an element's first child element, tail the text after the element
// up to its next sibling element. Element and attribute names are lower case.
// A Node is a plain handle: it is valid while its Doc lives and the node has
// not been removed.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/errors.h"

struct _xmlNode;
struct _xmlDoc;

namespace zelto::crawl {

// An XPath expression that does not compile or cannot be evaluated.
class XPathError : public zelto::Error {
 public:
  using Error::Error;
};

// Values of XPath variables ($name in an expression).
using XPathValue = std::variant<std::string, double, bool>;
using XPathVars = std::vector<std::pair<std::string, XPathValue>>;

class Node {
 public:
  enum class Kind { element, text, attribute, comment, other };

  Node() = default;
  explicit Node(_xmlNode* raw) : raw_(raw) {}
  explicit operator bool() const { return raw_ != nullptr; }
  bool operator==(const Node& other) const { return raw_ == other.raw_; }
  _xmlNode* raw() const { return raw_; }

  // Text and CDATA nodes are both Kind::text.
  Kind kind() const;
  bool is_element() const { return kind() == Kind::element; }

  // The element's name (attribute nodes give their name); "" for other nodes.
  std::string tag() const;

  // Attributes of an element, looked up by their lower-case name.
  std::optional<std::string> attr(std::string_view name) const;
  std::string get(std::string_view name, std::string_view fallback = {}) const;
  bool has_attr(std::string_view name) const;
  std::vector<std::pair<std::string, std::string>> attrs() const;

  // The parent element; empty for the top element and for detached nodes.
  Node parent() const;
  // Child elements in order.
  std::vector<Node> children() const;
  // Ancestor elements, the parent first, up to the top element.
  std::vector<Node> ancestors() const;
  // This element and every element below it in document order, only those
  // named tag when tag is given.
  std::vector<Node> iter(std::string_view tag = {}) const;

  // The text nodes below this element in document order, without descending
  // into elements whose tag is in skip (nor into this element when it is).
  std::vector<std::string> texts(const std::vector<std::string_view>& skip = {}) const;
  // The same text nodes handed to fn in place, without a copy of each.
  void each_text(const std::vector<std::string_view>& skip,
                 const std::function<void(std::string_view)>& fn) const;

  // Text directly inside the element before its first child element.
  std::string text() const;
  // Text after the element up to its next sibling element.
  std::string tail() const;
  // Replaces the tail; an empty text removes it.
  void set_tail(std::string_view text);
  // set_tail(text + tail()), the tail's one text node, as the parser leaves
  // it, rewritten in place rather than replaced.
  void prefix_tail(std::string_view text);
  // The string value: for an element all text below it in document order
  // (comments excluded); for a text or attribute node its value.
  std::string text_content() const;
  // The same for an attribute or text node without a copy: read in place
  // when it is held as one text, as the parser leaves nearly every value,
  // and joined into spare otherwise.
  std::string_view value(std::string& spare) const;

  // Removes the element with its subtree and its tail from the tree and frees
  // them. Handles to any of those nodes are invalid afterwards.
  void remove();

  // XPath 1.0 from this node. Absolute paths ("//a") range over the whole
  // document. Throws XPathError for a bad expression.
  // The node-set result in document order (throws when the result is not a node set).
  std::vector<Node> xpath(std::string_view expr, const XPathVars& vars = {}) const;
  // The string value of every node of a node-set result, or the one string
  // of a string, number or boolean result.
  std::vector<std::string> xpath_strings(std::string_view expr, const XPathVars& vars = {}) const;
  // The result converted as XPath's string(), number() and boolean() do.
  std::string xpath_string(std::string_view expr, const XPathVars& vars = {}) const;
  double xpath_number(std::string_view expr, const XPathVars& vars = {}) const;
  bool xpath_bool(std::string_view expr, const XPathVars& vars = {}) const;

 private:
  _xmlNode* raw_ = nullptr;
};

// Owns one parsed document.
class Doc {
 public:
  explicit Doc(_xmlDoc* owned);
  ~Doc();
  Doc(Doc&& other) noexcept;
  Doc& operator=(Doc&& other) noexcept;
  Doc(const Doc&) = delete;
  Doc& operator=(const Doc&) = delete;

  // The top element (html for a complete page).
  Node root() const;
  _xmlDoc* raw() const { return doc_; }

  // From now on, keeps the answer of each query asked of this document
  // without variables, by the node it was asked of: asked again, it is
  // copied, not looked for again. For a document that many readers query and
  // none changes (the page the checks judge); a change made through a Node
  // forgets them all.
  void keep_answers() const;

 private:
  _xmlDoc* doc_ = nullptr;
};

}  // namespace zelto::crawl
