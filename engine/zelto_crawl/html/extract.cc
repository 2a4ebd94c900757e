// Page facts and link extraction.
#include "html/extract.h"

#include <cxxabi.h>
#include <libxml/tree.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <typeinfo>

#include "address/url.h"
#include "core/text.h"
#include "html/charset.h"
#include "html/html.h"
#include "html/link_position.h"
#include "html/render_need.h"

namespace zelto::crawl {
namespace {

const std::string kBaseQuery = "//base[@href]";
const std::string kTitleQuery = "//title[not(ancestor::svg) and not(ancestor::math)]/text()";
const std::string kDescriptionQuery =
    "//meta[translate(@name,'DESCRIPTION','description')='description']/@content";
const std::string kCanonicalQuery =
    "//link[translate(@rel,'CANONICAL','canonical')='canonical']/@href";
const std::string kRobotsQuery =
    "//meta[translate(@name,'ROBOTSGOEL','robotsgoel')='robots' or "
    "translate(@name,'ROBOTSGOEL','robotsgoel')='googlebot']/@content";
const std::string kHeadingQuery = "//h1";
const std::string kLinksQuery = "//a[@href]";
const std::string kAlternatesQuery =
    "//link[translate(@rel,'AMPHTML','amphtml')='amphtml']/@href | "
    "//link[@hreflang][contains(concat(' ',translate(@rel,'ALTERNATE','alternate'),' '),' "
    "alternate ')]/@href";
const std::string kResourcesQuery =
    "//img/@src | //script/@src | //link[translate(@rel,'STYLESHEET','stylesheet')='stylesheet']/"
    "@href | //link[translate(@rel,'PRELOAD','preload')='preload']/@href | //source/@src | "
    "//video/@src | //iframe/@src";
const std::string kImageCandidatesQuery = "//img/@srcset | //source/@srcset | //link/@imagesrcset";

// Links whose trimmed href begins with one of these go nowhere crawlable.
const std::array<std::string_view, 4> kSkippedLinkPrefixes{"mailto:", "tel:", "javascript:", "#"};

constexpr std::size_t kAnchorMax = 200;

std::string first_or_empty(const std::vector<std::string>& values) {
  return values.empty() ? std::string() : values.front();
}

// The first max code points of UTF-8 text.
std::string cut_code_points(const std::string& text, std::size_t max) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (count == max) return text.substr(0, i);
      ++count;
    }
  }
  return text;
}

// The anchor text of link a: its string value, trimmed and cut to
// kAnchorMax code points. Only as much of the link's subtree is read as the
// cut needs, so a link that wraps the rest of a huge page costs little.
std::string anchor_text(const Node& a) {
  xmlNode* top = a.raw();
  std::string seen;
  std::size_t check_at = 1024;
  xmlNode* n = top->children;
  while (n != nullptr) {
    if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
      if (n->content != nullptr) seen += reinterpret_cast<const char*>(n->content);
      if (seen.size() >= check_at) {
        check_at = seen.size() * 2;
        std::string trimmed = zelto::strip(seen);
        if (zelto::code_points(trimmed) > kAnchorMax) return cut_code_points(trimmed, kAnchorMax);
      }
    } else if (n->type == XML_ELEMENT_NODE && n->children != nullptr) {
      n = n->children;
      continue;
    }
    while (n != nullptr && n->next == nullptr) {
      n = n->parent;
      if (n == top) n = nullptr;
    }
    if (n != nullptr) n = n->next;
  }
  return cut_code_points(zelto::strip(seen), kAnchorMax);
}

// The type name of a failure without its namespaces ("XPathError", "bad_alloc").
std::string failure_name(const std::exception& e) {
  const char* mangled = typeid(e).name();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && demangled ? demangled.get() : mangled;
  if (std::size_t colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
  return name;
}

// The base address against which the page's references resolve.
std::string base_address(const Node& root, const std::string& url) {
  std::vector<Node> bases = root.xpath(kBaseQuery);
  if (bases.empty()) return url;
  const std::string href = bases.front().get("href");
  try {
    const std::string trimmed = zelto::strip(href);
    const SplitUrl parts = split_url(trimmed);  // throws for a broken bracketed host
    if (std::optional<std::string> resolved = normalize(href, url)) return *resolved;
    // No http or https address comes out (another scheme, a host with
    // spaces, a bad port). The reference itself stays the base, so relative
    // references fail with it as they would against it, while absolute ones
    // still count.
    if (!parts.scheme.empty()) return trimmed;
    if (trimmed.starts_with("//")) return split_url(url).scheme + ":" + trimmed;
    return url;
  } catch (const UrlError&) {
    return url;  // an address that cannot be resolved at all is passed over
  }
}

void add_normalized(std::vector<std::string>& out, std::string_view ref, const std::string& base) {
  if (std::optional<std::string> address = normalize(ref, base)) out.push_back(std::move(*address));
}

void read_head(const Node& root, const std::string& base, PageRecord& record) {
  record.title = zelto::strip(first_or_empty(root.xpath_strings(kTitleQuery)));
  record.description = zelto::strip(first_or_empty(root.xpath_strings(kDescriptionQuery)));
  std::vector<std::string> canonicals = root.xpath_strings(kCanonicalQuery);
  if (!canonicals.empty()) record.canonical = normalize(canonicals.front(), base).value_or("");
  std::string robots;
  for (const std::string& value : root.xpath_strings(kRobotsQuery)) {
    std::string directive = zelto::strip(value);
    if (directive.empty()) continue;
    if (!robots.empty()) robots += ", ";
    robots += directive;
  }
  record.robots = robots;
}

// A line break reads as a space in the text around it: "Big<br>Sale".
void space_line_breaks(const Node& root) {
  for (Node br : root.iter("br")) br.set_tail(" " + br.tail());
}

void judge_rendering(const Node& root, std::string_view body, PageRecord& record) {
  try {
    RenderNeed judged = render_need(root, body);
    record.render_need = judged.need;
    record.render_why = judged.why;
  } catch (const std::exception& e) {
    record.render_need.clear();
    record.render_why = "not read: " + failure_name(e);
  }
}

bool skipped_link(std::string_view href) {
  if (href.empty()) return true;
  for (std::string_view prefix : kSkippedLinkPrefixes) {
    if (href.starts_with(prefix)) return true;
  }
  return false;
}

// Links between two looks at the stop request.
constexpr std::size_t kStopEveryLinks = 256;

void read_links(const Node& root, const std::string& base, PageRecord& record,
                const StopRequest& stop) {
  LinkPositions positions;
  std::size_t seen = 0;
  for (const Node& a : root.xpath(kLinksQuery)) {
    if (stop && ++seen % kStopEveryLinks == 0 && stop()) throw PageStopped();
    std::string href = zelto::strip(a.get("href"));
    if (skipped_link(href)) continue;
    std::optional<std::string> target = normalize(href, base);
    if (!target) continue;
    std::string rel = zelto::lower(a.get("rel"));
    record.links.push_back({std::move(*target), anchor_text(a),
                            rel.find("nofollow") != std::string::npos ? "nofollow" : "",
                            std::string(positions.of(a))});
  }
}

void read_references(const Node& root, const std::string& base, PageRecord& record) {
  for (const std::string& value : root.xpath_strings(kAlternatesQuery)) {
    std::string ref = zelto::strip(value);
    if (!ref.empty()) add_normalized(record.alternates, ref, base);
  }
  for (const std::string& value : root.xpath_strings(kResourcesQuery)) {
    add_normalized(record.resources, value, base);
  }
  for (const std::string& value : root.xpath_strings(kImageCandidatesQuery)) {
    // "a.jpg 1x, b.jpg 2x": each candidate's address ends at its first space.
    std::size_t start = 0;
    while (start <= value.size()) {
      std::size_t comma = value.find(',', start);
      if (comma == std::string::npos) comma = value.size();
      std::string piece = zelto::strip(std::string_view(value).substr(start, comma - start));
      std::string address = piece.substr(0, piece.find(' '));
      if (!address.empty()) add_normalized(record.resources, address, base);
      start = comma + 1;
    }
  }
}

}  // namespace

const std::vector<std::pair<std::string_view, std::string_view>>& extract_queries() {
  static const std::vector<std::pair<std::string_view, std::string_view>> queries{
      {"base", kBaseQuery},
      {"title", kTitleQuery},
      {"description", kDescriptionQuery},
      {"canonical", kCanonicalQuery},
      {"robots", kRobotsQuery},
      {"h1", kHeadingQuery},
      {"links", kLinksQuery},
      {"alternates", kAlternatesQuery},
      {"resources", kResourcesQuery},
      {"image candidates", kImageCandidatesQuery},
  };
  return queries;
}

bool is_html_type(std::string_view ctype) {
  for (std::string_view prefix : HTML_TYPES) {
    if (ctype.starts_with(prefix)) return true;
  }
  return false;
}

PageRecord extract(std::string_view url, std::string_view body, std::string_view ctype,
                   std::string_view content_type, const StopRequest& stop) {
  PageRecord record;
  if (!is_html_type(ctype) || body.empty()) return record;
  std::optional<Doc> doc;
  try {
    doc.emplace(parse_html(body, html_encoding(body, content_type), stop));
  } catch (const PageStopped&) {
    throw;
  } catch (const std::exception&) {
    return record;
  }
  const Node root = doc->root();
  const std::string base = base_address(root, std::string(url));
  read_head(root, base, record);
  space_line_breaks(root);
  std::vector<Node> headings = root.xpath(kHeadingQuery);
  if (!headings.empty()) record.h1 = zelto::strip(headings.front().text_content());
  judge_rendering(root, body, record);
  read_links(root, base, record, stop);
  read_references(root, base, record);
  return record;
}

}  // namespace zelto::crawl
