// Page skeletons and the keys made from them.
#include <libxml/tree.h>

#include <algorithm>

#include "core/digest.h"
#include "core/regex.h"
#include "core/text.h"
#include "core/url_split.h"
#include "zelto_templates.h"

namespace zelto::templates {

// Tags that skeleton passes over together with everything below them, so a change inside an "a" or
// "svg" leaves the keys alone.
const std::set<std::string> INLINE = {
    "script", "style",  "noscript", "link",    "meta",   "br",  "svg",    "path",  "span",
    "a",      "strong", "em",       "b",       "i",      "img", "input",  "label", "button",
    "small",  "time",   "iframe",   "picture", "source", "use", "symbol", "defs",  "g"};
// The order decides: template_of_doc takes the first word found among the body's classes, so
// "single-post" has to stand before "single".
const std::vector<std::string> TEMPLATE_WORDS = {
    "single-post", "single", "page",   "category", "tag",     "author",
    "home",        "blog",   "search", "error404", "archive", "attachment"};

namespace {

std::string_view name_of(const xmlNode* node) {
  return reinterpret_cast<const char*>(node->name);
}

const xmlNode* body_of(const xmlDoc* doc) {
  const xmlNode* root = doc ? xmlDocGetRootElement(const_cast<xmlDoc*>(doc)) : nullptr;
  if (!root) return nullptr;
  for (const xmlNode* c = root->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && name_of(c) == "body") return c;
  return nullptr;
}

std::string hash8(const std::string& text) {
  return sha1_hex(text).substr(0, 8);
}

std::string without_pluses(std::string_view entry) {
  while (entry.ends_with('+')) entry.remove_suffix(1);
  return std::string(entry);
}

}  // namespace

// Writes the block structure below element as nested tag names, down to depth levels. At depth 2,
// a body with two div blocks that hold one p each and then an empty footer gives
// "div(p())+,footer()".
std::string skeleton(const xmlNode* element, int depth) {
  if (depth <= 0 || !element) return "";
  std::vector<std::string> entries;
  for (const xmlNode* c = element->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    std::string tag(name_of(c));
    if (INLINE.count(tag)) continue;
    std::string entry = tag + "(" + skeleton(c, depth - 1) + ")";
    // The plus signs are stripped before comparing and one is put back, so 2 or 20 equal
    // neighbours give the same text. Equal blocks with a different one between them stay separate.
    if (!entries.empty() && without_pluses(entries.back()) == entry)
      entries.back() = entry + "+";
    else
      entries.push_back(std::move(entry));
  }
  std::string out;
  for (const auto& e : entries) {
    if (!out.empty()) out += ',';
    out += e;
  }
  return out;
}

std::pair<std::string, std::string> template_of_doc(std::string_view url, const xmlDoc* doc) {
  const xmlNode* body = body_of(doc);
  if (!body) return {"unparsed", ""};
  std::string hash = hash8(skeleton(body, TEMPLATE_DEPTH));
  std::vector<std::string> classes;
  if (xmlChar* value = xmlGetProp(body, reinterpret_cast<const xmlChar*>("class"))) {
    classes = split_whitespace(reinterpret_cast<const char*>(value));
    xmlFree(value);
  }
  auto has = [&](const std::string& w) {
    return std::find(classes.begin(), classes.end(), w) != classes.end();
  };
  std::string key;
  for (const auto& word : TEMPLATE_WORDS)
    if (has(word)) {
      key = word;
      break;
    }
  if (key.empty()) key = "t-" + hash;
  static const Regex paged(R"(/page/\d+/?$)");
  // A later page of a listing gets its own key: "/blog/page/2/" on a body whose only class is
  // "blog" gives "blog-paged". The hash does not take part in this suffix.
  if (has("paged") || paged.test(url_split(url).path)) key += "-paged";
  return {key, hash};
}

// Keys made from a class word, and "unparsed", pass unchanged; only a "t-" key is replaced, by a
// hash taken at SAMPLE_DEPTH. The body is not null at that point, as a page without one has
// already returned as "unparsed".
std::string sample_family_of_doc(std::string_view url, const xmlDoc* doc) {
  std::string key = template_of_doc(url, doc).first;
  if (!key.starts_with("t-")) return key;
  std::string family = "s-" + hash8(skeleton(body_of(doc), SAMPLE_DEPTH));
  if (key.ends_with("-paged")) family += "-paged";
  return family;
}

}  // namespace zelto::templates
