// The document adapter over libxml2's tree and XPath.
#include "html/document.h"

#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include "core/name_hash.h"

#include "html/libxml_tree.h"
#include "html/xpath_descend.h"

namespace zelto::crawl {
namespace {

// Compiled expressions are kept per thread; callers pass constant
// expressions, but the cache is emptied at this size all the same.
constexpr std::size_t kCompiledCacheMax = 1024;

std::string to_string(const xmlChar* text) {
  return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text));
}

std::string take_string(xmlChar* text) {
  std::string out = to_string(text);
  xmlFree(text);
  return out;
}

const xmlChar* as_xml(const std::string& text) {
  return reinterpret_cast<const xmlChar*>(text.c_str());
}

// Consecutive text nodes from node on, as one text.
std::string collect_text(const xmlNode* node) {
  std::string out;
  for (; is_text_node(node); node = node->next) {
    if (node->content != nullptr) out += reinterpret_cast<const char*>(node->content);
  }
  return out;
}

void remove_text_from(xmlNode* node) {
  while (is_text_node(node)) {
    xmlNode* next = node->next;
    xmlUnlinkNode(node);
    xmlFreeNode(node);
    node = next;
  }
}

// One XPath context per thread, reused for every evaluation, with the
// expressions it has compiled.
struct XPathRuntime {
  xmlXPathContextPtr context = nullptr;
  NameMap<xmlXPathCompExprPtr> compiled;

  XPathRuntime() {
    context = xmlXPathNewContext(nullptr);
    // Errors are read from lastError rather than printed.
    context->error = [](void*, xmlErrorPtr) {};
  }
  ~XPathRuntime() {
    clear_compiled();
    xmlXPathFreeContext(context);
  }
  void clear_compiled() {
    for (auto& entry : compiled) xmlXPathFreeCompExpr(entry.second);
    compiled.clear();
  }
  std::string last_message() const {
    const char* message = context->lastError.message;
    std::string text = message ? message : "unknown error";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
  }

  xmlXPathCompExprPtr compile(std::string_view expr) {
    std::string key(expr);
    if (auto found = compiled.find(key); found != compiled.end()) return found->second;
    xmlResetError(&context->lastError);
    xmlXPathCompExprPtr comp = xmlXPathCtxtCompile(context, as_xml(descend_directly(key)));
    if (comp == nullptr) {
      throw XPathError("The XPath expression \"" + key + "\" is not valid (" + last_message() +
                       "). Correct the expression.");
    }
    if (compiled.size() >= kCompiledCacheMax) clear_compiled();
    compiled.emplace(std::move(key), comp);
    return comp;
  }
};

XPathRuntime& runtime() {
  thread_local XPathRuntime instance;
  return instance;
}

xmlXPathObjectPtr make_value(const XPathValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return xmlXPathNewString(as_xml(*text));
  if (const auto* number = std::get_if<double>(&value)) return xmlXPathNewFloat(*number);
  return xmlXPathNewBoolean(std::get<bool>(value) ? 1 : 0);
}

struct ObjectFree {
  void operator()(xmlXPathObjectPtr object) const { xmlXPathFreeObject(object); }
};
using XPathResult = std::unique_ptr<xmlXPathObject, ObjectFree>;

// The answers a document keeps (Doc::keep_answers), by the node asked and
// the expression. The document's _private field points at them; nothing
// else in the engine sets a document's _private.
struct KeptAnswers {
  NameMap<XPathResult> by_question;
};

KeptAnswers* kept_answers(const xmlDoc* doc) {
  return doc != nullptr ? static_cast<KeptAnswers*>(doc->_private) : nullptr;
}

void forget_answers(const xmlNode* node) {
  if (KeptAnswers* kept = node != nullptr ? kept_answers(node->doc) : nullptr) {
    kept->by_question.clear();
  }
}

std::string question_of(const xmlNode* node, std::string_view expr) {
  std::string key(reinterpret_cast<const char*>(&node), sizeof node);
  key += expr;
  return key;
}

XPathResult copy_of(const xmlXPathObject& answer) {
  XPathResult copy(xmlXPathObjectCopy(const_cast<xmlXPathObject*>(&answer)));
  if (!copy) throw std::bad_alloc();
  return copy;
}

XPathResult evaluate_now(xmlNode* node, std::string_view expr, const XPathVars& vars) {
  XPathRuntime& rt = runtime();
  xmlXPathCompExprPtr comp = rt.compile(expr);
  xmlXPathContextPtr context = rt.context;
  context->doc = node->doc;
  context->node = node;
  for (const auto& [name, value] : vars) {
    xmlXPathRegisterVariable(context, as_xml(name), make_value(value));
  }
  xmlResetError(&context->lastError);
  XPathResult result(xmlXPathCompiledEval(comp, context));
  xmlXPathRegisteredVariablesCleanup(context);
  context->doc = nullptr;
  context->node = nullptr;
  if (!result) {
    throw XPathError("The XPath expression \"" + std::string(expr) + "\" could not be evaluated (" +
                     rt.last_message() + ").");
  }
  if (result->type == XPATH_NODESET && result->nodesetval != nullptr) {
    xmlXPathNodeSetSort(result->nodesetval);
  }
  return result;
}

XPathResult evaluate(xmlNode* node, std::string_view expr, const XPathVars& vars) {
  if (node == nullptr) throw XPathError("An XPath expression was evaluated on an empty node.");
  KeptAnswers* kept = vars.empty() ? kept_answers(node->doc) : nullptr;
  if (kept == nullptr) return evaluate_now(node, expr, vars);
  std::string question = question_of(node, expr);
  if (auto found = kept->by_question.find(question); found != kept->by_question.end()) {
    return copy_of(*found->second);
  }
  XPathResult answer = evaluate_now(node, expr, vars);
  XPathResult copy = copy_of(*answer);
  kept->by_question.emplace(std::move(question), std::move(answer));
  return copy;
}

}  // namespace

Node::Kind Node::kind() const {
  if (raw_ == nullptr) return Kind::other;
  switch (raw_->type) {
    case XML_ELEMENT_NODE:
      return Kind::element;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
      return Kind::text;
    case XML_ATTRIBUTE_NODE:
      return Kind::attribute;
    case XML_COMMENT_NODE:
      return Kind::comment;
    default:
      return Kind::other;
  }
}

std::string Node::tag() const {
  Kind k = kind();
  if (k != Kind::element && k != Kind::attribute) return {};
  return to_string(raw_->name);
}

std::optional<std::string> Node::attr(std::string_view name) const {
  if (!is_element()) return std::nullopt;
  std::string key(name);
  xmlAttr* found = xmlHasProp(raw_, as_xml(key));
  if (found == nullptr || found->type != XML_ATTRIBUTE_NODE) return std::nullopt;
  return take_string(xmlNodeGetContent(reinterpret_cast<xmlNode*>(found)));
}

std::string Node::get(std::string_view name, std::string_view fallback) const {
  std::optional<std::string> value = attr(name);
  return value ? std::move(*value) : std::string(fallback);
}

bool Node::has_attr(std::string_view name) const {
  if (!is_element()) return false;
  std::string key(name);
  xmlAttr* found = xmlHasProp(raw_, as_xml(key));
  return found != nullptr && found->type == XML_ATTRIBUTE_NODE;
}

std::vector<std::pair<std::string, std::string>> Node::attrs() const {
  std::vector<std::pair<std::string, std::string>> out;
  if (!is_element()) return out;
  for (xmlAttr* a = raw_->properties; a != nullptr; a = a->next) {
    out.emplace_back(to_string(a->name),
                     take_string(xmlNodeGetContent(reinterpret_cast<xmlNode*>(a))));
  }
  return out;
}

Node Node::parent() const {
  if (raw_ == nullptr || raw_->type == XML_NAMESPACE_DECL) return Node();
  xmlNode* up = raw_->parent;
  return up != nullptr && up->type == XML_ELEMENT_NODE ? Node(up) : Node();
}

std::vector<Node> Node::children() const {
  std::vector<Node> out;
  if (!is_element()) return out;
  for (xmlNode* child = raw_->children; child != nullptr; child = child->next) {
    if (child->type == XML_ELEMENT_NODE) out.emplace_back(child);
  }
  return out;
}

std::vector<Node> Node::ancestors() const {
  std::vector<Node> out;
  for (Node up = parent(); up; up = up.parent()) out.push_back(up);
  return out;
}

std::vector<Node> Node::iter(std::string_view tag) const {
  std::vector<Node> out;
  if (!is_element()) return out;
  // Pre-order walk without recursion: deep pages must not exhaust the stack.
  xmlNode* node = raw_;
  while (node != nullptr) {
    if (tag.empty() || tag == reinterpret_cast<const char*>(node->name)) out.emplace_back(node);
    xmlNode* next = nullptr;
    for (xmlNode* child = node->children; child != nullptr; child = child->next) {
      if (child->type == XML_ELEMENT_NODE) {
        next = child;
        break;
      }
    }
    while (next == nullptr && node != raw_) {
      for (xmlNode* sibling = node->next; sibling != nullptr; sibling = sibling->next) {
        if (sibling->type == XML_ELEMENT_NODE) {
          next = sibling;
          break;
        }
      }
      if (next == nullptr) node = node->parent;
    }
    node = next;
  }
  return out;
}

std::vector<std::string> Node::texts(const std::vector<std::string_view>& skip) const {
  std::vector<std::string> out;
  each_text(skip, [&](std::string_view text) { out.emplace_back(text); });
  return out;
}

void Node::each_text(const std::vector<std::string_view>& skip,
                     const std::function<void(std::string_view)>& fn) const {
  if (!is_element()) return;
  auto skipped = [&](const xmlNode* node) {
    std::string_view name = reinterpret_cast<const char*>(node->name);
    return std::find(skip.begin(), skip.end(), name) != skip.end();
  };
  if (skipped(raw_)) return;
  // Pre-order walk without recursion over every child node.
  xmlNode* node = raw_->children;
  while (node != nullptr) {
    bool descend = false;
    if (is_text_node(node)) {
      fn(node->content != nullptr ? std::string_view(reinterpret_cast<const char*>(node->content))
                                  : std::string_view());
    } else if (node->type == XML_ELEMENT_NODE && node->children != nullptr && !skipped(node)) {
      descend = true;
    }
    if (descend) {
      node = node->children;
      continue;
    }
    while (node != nullptr && node != raw_ && node->next == nullptr) node = node->parent;
    node = node == nullptr || node == raw_ ? nullptr : node->next;
  }
}

std::string Node::text() const {
  return is_element() ? collect_text(raw_->children) : std::string();
}

std::string Node::tail() const {
  return raw_ != nullptr && raw_->type != XML_NAMESPACE_DECL && raw_->type != XML_ATTRIBUTE_NODE
             ? collect_text(raw_->next)
             : std::string();
}

void Node::set_tail(std::string_view text) {
  if (!is_element()) return;
  forget_answers(raw_);
  remove_text_from(raw_->next);
  if (text.empty()) return;
  std::string content(text);
  xmlNode* node = xmlNewDocText(raw_->doc, as_xml(content));
  xmlAddNextSibling(raw_, node);
}

void Node::prefix_tail(std::string_view text) {
  if (!is_element()) return;
  forget_answers(raw_);
  xmlNode* next = raw_->next;
  if (!text.empty() && next != nullptr && next->type == XML_TEXT_NODE &&
      !is_text_node(next->next)) {
    std::string content(text);
    content += view_of(next->content);
    xmlNodeSetContent(next, as_xml(content));
    return;
  }
  set_tail(std::string(text) + tail());
}

std::string Node::text_content() const {
  if (raw_ == nullptr) return {};
  if (raw_->type == XML_NAMESPACE_DECL) {
    return to_string(reinterpret_cast<xmlNs*>(raw_)->href);
  }
  return take_string(xmlNodeGetContent(raw_));
}

std::string_view Node::value(std::string& spare) const {
  if (raw_ != nullptr && raw_->type == XML_ATTRIBUTE_NODE) {
    const xmlNode* only = raw_->children;
    if (only == nullptr) return {};
    if (is_text_node(only) && only->next == nullptr) return view_of(only->content);
  } else if (is_text_node(raw_)) {
    return view_of(raw_->content);
  }
  spare = text_content();
  return spare;
}

void Node::remove() {
  if (!is_element()) return;
  forget_answers(raw_);
  remove_text_from(raw_->next);
  xmlUnlinkNode(raw_);
  xmlFreeNode(raw_);
  raw_ = nullptr;
}

std::vector<Node> Node::xpath(std::string_view expr, const XPathVars& vars) const {
  XPathResult result = evaluate(raw_, expr, vars);
  if (result->type != XPATH_NODESET) {
    throw XPathError("The XPath expression \"" + std::string(expr) +
                     "\" gives a value, not a set of nodes.");
  }
  std::vector<Node> out;
  if (xmlNodeSet* set = result->nodesetval) {
    out.reserve(static_cast<std::size_t>(set->nodeNr));
    for (int i = 0; i < set->nodeNr; ++i) {
      // Namespace nodes are copies that live in the result only.
      if (set->nodeTab[i]->type != XML_NAMESPACE_DECL) out.emplace_back(set->nodeTab[i]);
    }
  }
  return out;
}

std::vector<std::string> Node::xpath_strings(std::string_view expr, const XPathVars& vars) const {
  XPathResult result = evaluate(raw_, expr, vars);
  std::vector<std::string> out;
  if (result->type == XPATH_NODESET) {
    if (xmlNodeSet* set = result->nodesetval) {
      out.reserve(static_cast<std::size_t>(set->nodeNr));
      for (int i = 0; i < set->nodeNr; ++i) {
        out.push_back(take_string(xmlXPathCastNodeToString(set->nodeTab[i])));
      }
    }
    return out;
  }
  out.push_back(take_string(xmlXPathCastToString(result.get())));
  return out;
}

std::string Node::xpath_string(std::string_view expr, const XPathVars& vars) const {
  XPathResult result = evaluate(raw_, expr, vars);
  return take_string(xmlXPathCastToString(result.get()));
}

double Node::xpath_number(std::string_view expr, const XPathVars& vars) const {
  XPathResult result = evaluate(raw_, expr, vars);
  return xmlXPathCastToNumber(result.get());
}

bool Node::xpath_bool(std::string_view expr, const XPathVars& vars) const {
  XPathResult result = evaluate(raw_, expr, vars);
  return xmlXPathCastToBoolean(result.get()) != 0;
}

Doc::Doc(_xmlDoc* owned) : doc_(owned) {}

namespace {

void free_doc(xmlDoc* doc) {
  if (doc == nullptr) return;
  delete kept_answers(doc);
  doc->_private = nullptr;
  xmlFreeDoc(doc);
}

}  // namespace

Doc::~Doc() {
  free_doc(doc_);
}

Doc::Doc(Doc&& other) noexcept : doc_(other.doc_) {
  other.doc_ = nullptr;
}

Doc& Doc::operator=(Doc&& other) noexcept {
  if (this != &other) {
    free_doc(doc_);
    doc_ = other.doc_;
    other.doc_ = nullptr;
  }
  return *this;
}

void Doc::keep_answers() const {
  if (doc_ != nullptr && kept_answers(doc_) == nullptr) doc_->_private = new KeptAnswers();
}

Node Doc::root() const {
  return Node(doc_ != nullptr ? xmlDocGetRootElement(doc_) : nullptr);
}

}  // namespace zelto::crawl
