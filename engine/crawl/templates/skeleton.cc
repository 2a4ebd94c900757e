// Page skeletons and the keys made from them.
#include <libxml/tree.h>

#include <algorithm>

#include "core/digest.h"
#include "core/regex.h"
#include "core/text.h"
#include "core/url_split.h"
#include "templates.h"

namespace zelto::templates {

const std::set<std::string> INLINE = {
    "script", "style",  "noscript", "link",    "meta",   "br",  "svg",    "path",  "span",
    "a",      "strong", "em",       "b",       "i",      "img", "input",  "label", "button",
    "small",  "time",   "iframe",   "picture", "source", "use", "symbol", "defs",  "g"};
const std::vector<std::string> TEMPLATE_WORDS = {
    "single-post", "single", "page",   "category", "tag",     "author",
    "home",        "blog",   "search", "error404", "archive", "attachment"};

namespace {

// The view points into the parsed tree, so it must not outlive the document.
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

bool is_inline(std::string_view tag) {
  // Views of INLINE's own names, looked up without a string made per element.
  static const std::set<std::string_view> names(INLINE.begin(), INLINE.end());
  return names.count(tag) > 0;
}

// Appends the skeleton of element's children to out: each entry written
// where it goes, and taken back again when it repeats the one before it,
// which then carries one "+".
void skeleton_into(const xmlNode* element, int depth, std::string& out) {
  // An element at the limit still shows its name: with depth 1 a child list gives "main()", as the
  // call for its own children arrives here with 0.
  if (depth <= 0 || !element) return;
  std::size_t last = std::string::npos;  // where the entry before starts
  std::size_t last_length = 0;           // its length without the "+"
  bool repeated = false;                 // it carries a "+"
  for (const xmlNode* c = element->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    const std::string_view tag = name_of(c);
    if (is_inline(tag)) continue;
    // Taken before the comma, so that cutting back to it removes the separator along with the
    // repeated entry.
    const std::size_t before = out.size();
    if (last != std::string::npos) out += ',';
    const std::size_t start = out.size();
    out += tag;
    out += '(';
    skeleton_into(c, depth - 1, out);
    out += ')';
    const std::size_t length = out.size() - start;
    // The "+" lies just past last_length and stays out of the comparison. For three empty li
    // children, the second entry is cut back and leaves "li()+", and the third is cut back with no
    // second "+".
    if (last != std::string::npos && length == last_length &&
        out.compare(start, length, out, last, last_length) == 0) {
      out.resize(before);
      if (!repeated) out += '+';
      repeated = true;
      continue;
    }
    last = start;
    last_length = length;
    repeated = false;
  }
}

}  // namespace

std::string skeleton(const xmlNode* element, int depth) {
  std::string out;
  skeleton_into(element, depth, out);
  return out;
}

std::pair<std::string, std::string> template_of_doc(std::string_view url, const xmlDoc* doc) {
  const xmlNode* body = body_of(doc);
  // Without a body the hash is empty and no "-paged" is added, even for a paged address.
  if (!body) return {"unparsed", ""};
  std::string hash = hash8(skeleton(body, TEMPLATE_DEPTH));
  std::vector<std::string> classes;
  // xmlGetProp hands over an allocated copy, which has to be released with xmlFree; the class
  // names are held as strings of their own by then.
  if (xmlChar* value = xmlGetProp(body, reinterpret_cast<const xmlChar*>("class"))) {
    classes = split_whitespace(reinterpret_cast<const char*>(value));
    xmlFree(value);
  }
  auto has = [&](const std::string& w) {
    return std::find(classes.begin(), classes.end(), w) != classes.end();
  };
  std::string key;
  // The order of this list decides, not the order in the attribute: class="home page" gives
  // "page".
  for (const auto& word : TEMPLATE_WORDS)
    if (has(word)) {
      key = word;
      break;
    }
  if (key.empty()) key = "t-" + hash;
  static const Regex paged(R"(/page/\d+/?$)");
  // The address is split only when the class is absent. "/blog/page/2/" counts as paged,
  // "/page/2/x" does not, and a query is not looked at.
  if (has("paged") || paged.test(url_split(url).path)) key += "-paged";
  return {key, hash};
}

std::string sample_family_of_doc(std::string_view url, const xmlDoc* doc) {
  std::string key = template_of_doc(url, doc).first;
  // Template words and "unparsed" are returned as they are, so past this line the page has a body.
  // Pages whose skeletons differ only below SAMPLE_DEPTH levels get one family.
  if (!key.starts_with("t-")) return key;
  std::string family = "s-" + hash8(skeleton(body_of(doc), SAMPLE_DEPTH));
  if (key.ends_with("-paged")) family += "-paged";
  return family;
}

}  // namespace zelto::templates
