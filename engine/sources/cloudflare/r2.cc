// Reading R2: one signed GET, and the listing of a bucket's objects under
// a prefix, page after page.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

#include "cloudflare.h"
#include "core/percent.h"
#include "core/text.h"
#include "core/xml_read.h"
#include "sources/client/client.h"

namespace zelto::cloudflare {
namespace {

constexpr double kWait = 600;             // seconds one R2 answer may take in all
constexpr std::size_t kErrorShown = 200;  // bytes of an error body in the message

// The first bytes of an error body as text, a cut character shown as U+FFFD.
std::string error_start(const std::string& body) {
  return repair_utf8(body.substr(0, std::min(body.size(), kErrorShown)));
}

// Form encoding: a space as "+", other reserved characters as %XX.
std::string form(std::string_view text) {
  // The space is kept by the encoding and turned into "+" afterwards, when a real plus sign is
  // already %2B: "a b+c" becomes "a+b%2Bc".
  std::string out = percent_encode(text, " ");
  for (auto& c : out)
    if (c == ' ') c = '+';
  return out;
}

using XmlDoc = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// Namespaces are compared by their address, not by prefix or pointer; without `ns` only an element
// in no namespace matches. The type test passes over the white space between elements, which
// libxml2 keeps as text nodes.
bool named(const xmlNode* n, const char* name, const xmlNs* ns) {
  if (n->type != XML_ELEMENT_NODE || xmlStrcmp(n->name, BAD_CAST name) != 0) return false;
  if (!ns) return n->ns == nullptr || n->ns->href == nullptr;
  return n->ns && n->ns->href && xmlStrcmp(n->ns->href, ns->href) == 0;
}

// Looks at direct children only and gives the first match, or null; the node still belongs to its
// document.
const xmlNode* child(const xmlNode* parent, const char* name, const xmlNs* ns) {
  for (const xmlNode* c = parent->children; c; c = c->next)
    if (named(c, name, ns)) return c;
  return nullptr;
}

// xmlNodeGetContent gives a copy that the caller must free, so the text is moved into a
// std::string first.
std::string text_of(const xmlNode* n) {
  xmlChar* t = xmlNodeGetContent(n);
  std::string out = t ? reinterpret_cast<const char*>(t) : "";
  xmlFree(t);
  return out;
}

std::int64_t size_of(const std::string& text, const std::string& key) {
  if (text.empty()) return 0;
  std::size_t used = 0;
  std::int64_t n = -1;
  try {
    n = std::stoll(text, &used);
  } catch (const std::exception&) {
  }
  // "12x" is refused because only 2 of its 3 characters were read, "-5" because it is negative.
  // When stoll throws, used stays 0 and n stays -1, which is refused as well.
  if (used != text.size() || n < 0)
    throw CFError("R2 listed the object " + key + " with the size \"" + text +
                  "\", which is not a number of bytes; try the pull again later.");
  return n;
}

}  // namespace

std::string r2_get(std::string_view account, std::string_view key_id, std::string_view secret,
                   std::string_view path, std::string_view query) {
  std::string url = r2_endpoint(account) + std::string(path);
  if (!query.empty()) url += "?" + std::string(query);
  http::Request q;
  q.url = url;
  // The request must go to the very URL that was signed, with all the headers sigv4() gives, or R2
  // finds another signature than the one sent.
  for (const auto& [name, value] : sigv4("GET", url, key_id, secret)) q.headers.set(name, value);
  // The signature covers this host and path, so it would not hold at the address a redirect names.
  q.max_redirects = 0;
  q.follow_redirects = false;
  try {
    return sources::fetch(q, kWait).body;
  } catch (const sources::HttpStatusError& e) {
    throw CFError("R2 answered " + std::to_string(e.status) + " to " + std::string(path) + ": " +
                  error_start(e.body));
  }
}

// Asks page after page with the token the last page gave, until one comes without. 2,500 objects
// in pages of 1,000 take three requests. A failing page throws away what was gathered, so a caller
// gets the whole listing or an exception.
std::vector<std::pair<std::string, std::int64_t>> r2_list(std::string_view account,
                                                          std::string_view key_id,
                                                          std::string_view secret,
                                                          std::string_view bucket,
                                                          std::string_view prefix) {
  std::vector<std::pair<std::string, std::int64_t>> out;
  std::string token;
  const std::string path = "/" + std::string(bucket);
  for (;;) {
    // The prefix has to be repeated with each continuation token, as each page is a separate
    // request.
    std::string query = "list-type=2&prefix=" + form(prefix);
    if (!token.empty()) query += "&continuation-token=" + form(token);
    token = r2_listing_page(r2_get(account, key_id, secret, path, query), path, out);
    if (token.empty()) return out;
  }
}

std::string r2_listing_page(std::string_view body, const std::string& path,
                            std::vector<std::pair<std::string, std::int64_t>>& out) {
  // The pointer frees the tree on each way out, the throws below included, and the nodes used here
  // live only as long as it does. XML_PARSE_NONET keeps the parser from loading anything over the
  // network.
  XmlDoc doc(
      read_xml_tree(body, "list.xml", XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
      xmlFreeDoc);
  const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (!root)
    throw CFError("R2's listing of " + path + " is not well-formed XML; try the pull again later.");
  // The namespace is taken from the root element, so a listing is read the same with or without
  // one.
  const xmlNs* ns = root->ns && root->ns->href ? root->ns : nullptr;
  for (const xmlNode* c = root->children; c; c = c->next) {
    if (!named(c, "Contents", ns)) continue;
    const xmlNode* key = child(c, "Key", ns);
    const xmlNode* size = child(c, "Size", ns);
    // An incomplete entry ends the whole listing; passing over it would leave a log file out
    // without a word.
    if (!key || !size)
      throw CFError("R2's listing of " + path +
                    " has an object without its key or size; try the pull again later.");
    auto k = text_of(key);
    out.emplace_back(k, size_of(text_of(size), k));
  }
  // S3 sends this element only when more objects follow, so its absence marks the last page.
  const xmlNode* next = child(root, "NextContinuationToken", ns);
  return next ? text_of(next) : "";
}

}  // namespace zelto::cloudflare
