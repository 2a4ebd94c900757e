// Page facts and link extraction.
#include "html/extract.h"

#include <cxxabi.h>
#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <optional>
#include <typeinfo>
#include <unordered_map>

#include "address/url.h"
#include "core/link_rel.h"
#include "core/name_hash.h"
#include "core/text.h"
#include "html/charset.h"
#include "html/css_refs.h"
#include "html/heading.h"
#include "html/html.h"
#include "html/libxml_tree.h"
#include "html/link_position.h"
#include "html/page_limit.h"
#include "html/render_need.h"

namespace zelto::crawl {
namespace {

const std::string kBaseQuery = "//base[@href]";
const std::string kTitleQuery = "//title[not(ancestor::svg) and not(ancestor::math)]/text()";
const std::string kDescriptionQuery =
    "//meta[translate(@name,'DESCRIPTION','description')='description']/@content";
// A link's rel is a set of tokens (HTML), split at white space and in any
// letter case: "preload stylesheet" is a stylesheet, "modulepreload" a
// script the browser fetches.
std::string rel_has(std::string_view token) {
  return zelto::rel_has_xpath(token);
}
std::string rel_is(std::string_view token) {
  return zelto::rel_is_xpath(token);
}
// A canonical or AMP link names one relation; "canonical alternate" is
// neither.
const std::string kCanonicalQuery = "//link[" + rel_is("canonical") + "]/@href";
const std::string kRobotsQuery =
    "//meta[translate(@name,'ROBOTSGOEL','robotsgoel')='robots' or "
    "translate(@name,'ROBOTSGOEL','robotsgoel')='googlebot']/@content";
const std::string kHeadingQuery = "//h1";
const std::string kLinksQuery = "//a[@href]";
const std::string kAlternatesQuery = "//link[" + rel_is("amphtml") +
                                     "]/@href | //link[@hreflang][" + rel_has("alternate") +
                                     "]/@href";
// An alternate stylesheet is one the visitor may choose, not one the page
// is drawn with.
const std::string kResourcesQuery =
    "//img/@src | //script/@src | //link[(" + rel_has("stylesheet") + " and not(" +
    rel_has("alternate") + ")) or " + rel_has("preload") + " or " + rel_has("modulepreload") +
    " or " + rel_has("icon") + " or " + rel_has("apple-touch-icon") + " or " +
    rel_has("apple-touch-icon-precomposed") +
    "]/@href | //source/@src | //video/@src | //iframe/@src";
// The link relations whose target the browser fetches with the page.
const std::array<std::string_view, 2> kPreloads{"preload", "modulepreload"};
// The link relations of the page's icons, which the browser fetches for its
// tab and bookmarks (and /favicon.ico when the page names none).
const std::array<std::string_view, 3> kIcons{"icon", "apple-touch-icon",
                                             "apple-touch-icon-precomposed"};
const std::string kImageCandidatesQuery = "//img/@srcset | //source/@srcset | //link/@imagesrcset";
// Inline style sheets, whose @import rules the browser fetches.
const std::string kStylesQuery = "//style";

// Links whose trimmed href begins with one of these go nowhere crawlable.
const std::array<std::string_view, 4> kSkippedLinkPrefixes{"mailto:", "tel:", "javascript:", "#"};

constexpr std::size_t kAnchorMax = 200;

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
    if (is_text_node(n)) {
      seen += view_of(n->content);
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
std::string base_address(const std::vector<Node>& bases, const std::string& url) {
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

// References resolved against the page's base, each distinct one once: a
// page names the same image, script or link many times.
class Resolver {
 public:
  explicit Resolver(std::string base) : resolve_(std::move(base)) {}
  const std::optional<std::string>& operator()(std::string_view ref) {
    auto found = seen_.find(ref);
    if (found == seen_.end()) {
      found = seen_.emplace(std::string(ref), resolve_(ref)).first;
    }
    return found->second;
  }
  // Resolves without keeping the answer: for references that are mostly
  // distinct (a page's links), where remembering each costs more than the
  // resolving itself.
  std::optional<std::string> fresh(std::string_view ref) const { return resolve_(ref); }

 private:
  BaseResolver resolve_;
  NameMap<std::optional<std::string>> seen_;
};

void add_normalized(std::vector<std::string>& out, std::string_view ref, Resolver& resolve) {
  if (const std::optional<std::string>& address = resolve(ref)) out.push_back(*address);
}

// The string value of a selected node (an attribute's value, a text).
std::string value_of(const Node& n) {
  return n.text_content();
}

std::string first_value(const std::vector<Node>& nodes) {
  return nodes.empty() ? std::string() : value_of(nodes.front());
}

void read_head(const PageNodes& nodes, Resolver& resolve, PageRecord& record) {
  record.title = zelto::strip(first_value(nodes.title));
  record.description = zelto::strip(first_value(nodes.description));
  if (!nodes.canonical.empty())
    record.canonical = resolve(value_of(nodes.canonical.front())).value_or("");
  std::string robots;
  for (const Node& n : nodes.robots) {
    std::string directive = zelto::strip(value_of(n));
    if (directive.empty()) continue;
    if (!robots.empty()) robots += ", ";
    robots += directive;
  }
  record.robots = robots;
}

// A line break reads as a space in the text around it: "Big<br>Sale".
void space_line_breaks(const std::vector<Node>& breaks) {
  for (Node br : breaks) br.prefix_tail(" ");
}

void judge_rendering(const Node& root, std::string_view body, const PageText& text,
                     PageRecord& record) {
  try {
    RenderNeed judged = render_need(root, body, text);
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

// The element whose start tag the reading limit cut in two, when the
// parsed part of a longer body ends inside a start tag: the parser still
// makes the last element of the tree of it, its attributes ending where the
// reading stopped (href="src/Nu" of href="src/Num.html#%2A"). They name no
// address the page has. An empty node when nothing was cut.
Node cut_element(const Node& root, std::string_view body, std::string_view head) {
  if (head.size() >= body.size()) return Node();
  std::size_t open = head.rfind('<');
  if (open == std::string_view::npos || head.find('>', open) != std::string_view::npos) {
    return Node();
  }
  std::string name;
  for (std::size_t i = open + 1;
       i < head.size() && std::isalnum(static_cast<unsigned char>(head[i])); ++i) {
    name += static_cast<char>(std::tolower(static_cast<unsigned char>(head[i])));
  }
  if (name.empty()) return Node();
  Node last = root;
  for (auto kids = last.children(); !kids.empty(); kids = last.children()) last = kids.back();
  return zelto::lower(last.tag()) == name ? last : Node();
}

// Whether n is the element cut, or one of its attributes.
bool in_cut(const Node& n, const Node& cut) {
  return cut && (n == cut || n.parent() == cut);
}

void read_links(const std::vector<Node>& links, Resolver& resolve, PageRecord& record,
                const StopRequest& stop, const Node& cut) {
  LinkPositions positions;
  std::size_t seen = 0;
  for (const Node& a : links) {
    if (stop && ++seen % kStopEveryLinks == 0 && stop()) throw PageStopped();
    if (in_cut(a, cut)) continue;
    std::string href = zelto::strip(a.get("href"));
    if (skipped_link(href)) continue;
    std::optional<std::string> target = resolve.fresh(href);
    if (!target) continue;
    std::string rel = zelto::lower(a.get("rel"));
    record.links.push_back({std::move(*target), anchor_text(a),
                            rel.find("nofollow") != std::string::npos ? "nofollow" : "",
                            std::string(positions.of(a))});
  }
}

bool icon_href(const Node& a);

void read_references(const PageNodes& nodes, Resolver& resolve, PageRecord& record,
                     const Node& cut) {
  for (const Node& n : nodes.alternates) {
    if (in_cut(n, cut)) continue;
    std::string ref = zelto::strip(value_of(n));
    if (!ref.empty()) add_normalized(record.alternates, ref, resolve);
  }
  std::string spare;
  for (const Node& n : nodes.resources) {
    if (in_cut(n, cut)) continue;
    add_normalized(record.resources, n.value(spare), resolve);
    if (!record.names_icon && icon_href(n)) record.names_icon = true;
  }
  for (const Node& n : nodes.styles) {
    if (in_cut(n, cut)) continue;
    // What the browser fetches for an inline style sheet: its url() values
    // and its imports, as for a linked one.
    StyleRefs refs = style_fetches(n.text_content());
    if (refs.too_deep) record.style_too_deep = true;
    for (const auto& ref : refs.urls) add_normalized(record.resources, ref, resolve);
    for (const auto& ref : refs.imports) add_normalized(record.resources, ref, resolve);
  }
  for (const Node& n : nodes.image_candidates) {
    if (in_cut(n, cut)) continue;
    const std::string_view value = n.value(spare);
    // "a.jpg 1x, b.jpg 2x": each candidate's address ends at its first space.
    std::size_t start = 0;
    while (start <= value.size()) {
      std::size_t comma = value.find(',', start);
      if (comma == std::string::npos) comma = value.size();
      std::string piece = zelto::strip(value.substr(start, comma - start));
      std::string address = piece.substr(0, piece.find(' '));
      if (!address.empty()) add_normalized(record.resources, address, resolve);
      start = comma + 1;
    }
  }
}

// --- the one walk -----------------------------------------------------------

// The attribute without namespace called name, as XPath's @name finds it.
xmlAttr* attribute(const xmlNode* e, std::string_view name) {
  for (xmlAttr* a = e->properties; a != nullptr; a = a->next)
    if (named(reinterpret_cast<const xmlNode*>(a), name)) return a;
  return nullptr;
}

std::string attribute_value(const xmlNode* e, std::string_view name) {
  xmlAttr* a = attribute(e, name);
  return a ? value_of(Node(reinterpret_cast<xmlNode*>(a))) : std::string();
}

// translate(@name, upper, lower) = value, read in place.
bool attribute_is(const xmlNode* e, std::string_view name, std::string_view upper,
                  std::string_view lower, std::string_view value) {
  xmlAttr* a = attribute(e, name);
  std::string spare;
  const std::string_view text =
      a ? Node(reinterpret_cast<xmlNode*>(a)).value(spare) : std::string_view();
  if (text.size() != value.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (std::size_t at = upper.find(c); at != std::string_view::npos) c = lower[at];
    if (c != value[i]) return false;
  }
  return true;
}

void push_attribute(std::vector<Node>& out, const xmlNode* e, std::string_view name) {
  if (xmlAttr* a = attribute(e, name)) out.emplace_back(reinterpret_cast<xmlNode*>(a));
}

bool alternate_link(const xmlNode* e) {
  if (attribute(e, "hreflang") == nullptr) return false;
  return zelto::rel_has(attribute_value(e, "rel"), "alternate");
}

std::vector<std::string> rel_tokens(const xmlNode* e) {
  return zelto::rel_tokens(attribute_value(e, "rel"));
}

// Whether the browser fetches the link's target with the page, as
// kResourcesQuery selects it.
bool fetched_rel(const xmlNode* e) {
  const auto tokens = rel_tokens(e);
  auto has = [&](std::string_view t) {
    return std::find(tokens.begin(), tokens.end(), t) != tokens.end();
  };
  return (has("stylesheet") && !has("alternate")) ||
         std::any_of(kPreloads.begin(), kPreloads.end(), has) ||
         std::any_of(kIcons.begin(), kIcons.end(), has);
}

// Whether the attribute node a holds the href of an icon link.
bool icon_href(const Node& a) {
  const xmlNode* e = a.raw()->parent;
  if (e == nullptr || e->type != XML_ELEMENT_NODE || !named(e, "link")) return false;
  const auto tokens = rel_tokens(e);
  return std::any_of(kIcons.begin(), kIcons.end(), [&](std::string_view t) {
    return std::find(tokens.begin(), tokens.end(), t) != tokens.end();
  });
}

void sort_link(const xmlNode* e, PageNodes& nodes) {
  const std::string rel = attribute_value(e, "rel");
  if (zelto::rel_is(rel, "canonical")) push_attribute(nodes.canonical, e, "href");
  if (zelto::rel_is(rel, "amphtml") || alternate_link(e))
    push_attribute(nodes.alternates, e, "href");
  if (fetched_rel(e)) push_attribute(nodes.resources, e, "href");
  push_attribute(nodes.image_candidates, e, "imagesrcset");
}

void sort_meta(const xmlNode* e, PageNodes& nodes) {
  if (attribute_is(e, "name", "DESCRIPTION", "description", "description"))
    push_attribute(nodes.description, e, "content");
  if (attribute_is(e, "name", "ROBOTSGOEL", "robotsgoel", "robots") ||
      attribute_is(e, "name", "ROBOTSGOEL", "robotsgoel", "googlebot"))
    push_attribute(nodes.robots, e, "content");
}

// Sorts one element into the lists of the queries that select it or its
// attributes.
void sort_element(const xmlNode* e, PageNodes& nodes, std::vector<Node>& breaks) {
  if (e->ns != nullptr) return;
  xmlNode* node = const_cast<xmlNode*>(e);
  const xmlChar* name = e->name;
  if (name_is(name, "a")) {
    if (attribute(e, "href")) nodes.links.emplace_back(node);
  } else if (name_is(name, "br")) {
    breaks.emplace_back(node);
  } else if (name_is(name, "h1")) {
    nodes.h1.emplace_back(node);
  } else if (name_is(name, "img") || name_is(name, "source")) {
    push_attribute(nodes.resources, e, "src");
    push_attribute(nodes.image_candidates, e, "srcset");
  } else if (name_is(name, "script") || name_is(name, "video") || name_is(name, "iframe")) {
    push_attribute(nodes.resources, e, "src");
  } else if (name_is(name, "link")) {
    sort_link(e, nodes);
  } else if (name_is(name, "meta")) {
    sort_meta(e, nodes);
  } else if (name_is(name, "base")) {
    if (attribute(e, "href")) nodes.base.emplace_back(node);
  } else if (name_is(name, "style")) {
    nodes.styles.emplace_back(node);
  }
}

bool foreign(const xmlNode* e) {
  return named(e, "svg") || named(e, "math");
}

bool title_text(const xmlNode* n) {
  return is_text_node(n) && n->parent != nullptr && n->parent->type == XML_ELEMENT_NODE &&
         named(n->parent, "title");
}

// Sorts every node of the page into the lists of the queries as a walk
// passes, and keeps the <br> elements.
class PageSorter {
 public:
  void node(xmlNode* n) {
    if (n->type == XML_ELEMENT_NODE) {
      sort_element(n, nodes, breaks);
    } else if (foreign_top_ == nullptr && title_text(n)) {
      nodes.title.emplace_back(n);
    }
  }
  void enter(const xmlNode* e) {
    if (foreign_top_ == nullptr && foreign(e)) foreign_top_ = e;
  }
  void leave(const xmlNode* e) {
    if (e == foreign_top_) foreign_top_ = nullptr;
  }

  PageNodes nodes;
  std::vector<Node> breaks;

 private:
  const xmlNode* foreign_top_ = nullptr;  // the outermost <svg> or <math> around the node
};

// The sorter and the measures of the rendering need, from one walk.
struct PageWalk {
  PageSorter sorter;
  PageTextWalk text;

  void node(xmlNode* n) {
    sorter.node(n);
    text.node(n);
  }
  void enter(const xmlNode* e) {
    sorter.enter(e);
    text.enter(e);
  }
  void leave(const xmlNode* e) {
    sorter.leave(e);
    text.leave(e);
  }
};

xmlNode* tree_of(const Doc& doc) {
  return reinterpret_cast<xmlNode*>(doc.raw());
}

}  // namespace

const std::vector<Node>& PageNodes::at(std::size_t i) const {
  const std::vector<Node>* fields[] = {&base,  &title, &description, &canonical, &robots,
                                       &h1,    &links, &alternates,  &resources, &image_candidates,
                                       &styles};
  return *fields[i];
}

PageNodes page_nodes(const Doc& doc) {
  PageSorter sorter;
  walk_tree(tree_of(doc), sorter);
  return std::move(sorter.nodes);
}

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
      {"styles", kStylesQuery},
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
  std::optional<Doc> doc;
  return extract(url, body, ctype, content_type, stop, doc);
}

PageRecord extract(std::string_view url, std::string_view body, std::string_view ctype,
                   std::string_view content_type, const StopRequest& stop,
                   std::optional<Doc>& doc) {
  PageRecord record;
  doc.reset();
  if (!is_html_type(ctype) || body.empty()) return record;
  // What is read of the page: its first kPageLimit bytes.
  std::string_view head = body;
  try {
    const std::string encoding = html_encoding(body, content_type);
    head = page_head(body, encoding);
    doc.emplace(parse_html(head, encoding, stop));
  } catch (const PageStopped&) {
    throw;
  } catch (const std::exception&) {
    return record;
  }
  const Node root = doc->root();
  PageWalk walk{PageSorter(), PageTextWalk(root)};
  walk_tree(tree_of(*doc), walk);
  const PageNodes& nodes = walk.sorter.nodes;
  PageText text = walk.text.take();
  Resolver resolve(base_address(nodes.base, std::string(url)));
  read_head(nodes, resolve, record);
  space_line_breaks(walk.sorter.breaks);
  // The space joins the text nodes after a break into one. The parser
  // leaves none side by side, but a page that has them is measured again.
  if (text.texts_side_by_side) text = page_text(root);
  if (!nodes.h1.empty()) record.h1 = heading_words(nodes.h1.front());
  judge_rendering(root, head, text, record);
  const Node cut = cut_element(root, body, head);
  read_links(nodes.links, resolve, record, stop, cut);
  read_references(nodes, resolve, record, cut);
  return record;
}

}  // namespace zelto::crawl
