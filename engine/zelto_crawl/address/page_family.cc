// The page family from the top of the element tree; see page_family.h.
//
// The skeleton is the element names of the first levels below <body>,
// with runs of siblings of one name written once, so a list of 3 or 30
// items and different texts give the same family:
//   body(header(nav)main(article(h1p))footer)
#include "address/page_family.h"

#include <libxml/tree.h>

#include "core/digest.h"
#include "core/errors.h"

namespace zelto::crawl {
namespace {

constexpr int kSkeletonDepth = 3;
constexpr std::size_t kKeyDigits = 12;

std::string_view name_of(const xmlNode* node) {
  return reinterpret_cast<const char*>(node->name);
}

const xmlNode* find_body(const xmlNode* node) {
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    if (name_of(node) == "body") return node;
    if (const xmlNode* inside = find_body(node->children)) return inside;
  }
  return nullptr;
}

void write_skeleton(const xmlNode* node, int depth, std::string& out) {
  out.append(name_of(node));
  if (depth == kSkeletonDepth) return;
  out.push_back('(');
  std::string_view previous;
  for (const xmlNode* child = node->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE || name_of(child) == previous) continue;
    previous = name_of(child);
    write_skeleton(child, depth + 1, out);
  }
  out.push_back(')');
}

}  // namespace

std::string sample_family_of_doc(std::string_view url, const _xmlDoc* doc) {
  const xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
  if (!root)
    throw Error("The page " + std::string(url) +
                " has no element tree, so its page family cannot be found.");
  const xmlNode* body = find_body(root);
  std::string skeleton;
  write_skeleton(body ? body : root, 0, skeleton);
  return "skeleton-" + sha1_hex(skeleton).substr(0, kKeyDigits);
}

}  // namespace zelto::crawl
