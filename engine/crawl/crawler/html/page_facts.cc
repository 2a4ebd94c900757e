// The page facts of one stored page, read in one parse of its body.
#include "html/page_facts.h"

#include <algorithm>
#include <optional>
#include <set>

#include "address/url.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "core/link_header.h"
#include "core/link_rel.h"
#include "core/text.h"
#include "html/charset.h"
#include "html/html.h"
#include "html/local_types.h"

namespace zelto::crawl {

namespace {

bool is_local_type(const std::string& name) {
  return local_business_types().count(name) > 0;
}

void add_type(PageFacts& facts, std::set<std::string>& seen, std::string name) {
  if (!name.empty() && seen.insert(name).second) facts.schema.push_back(std::move(name));
}

std::vector<std::string> type_names(const Json& item) {
  std::vector<std::string> out;
  auto t = item.find("@type");
  if (t == item.end()) return out;
  if (t->is_string()) out.push_back(schema_type_name(t->get<std::string>()));
  if (t->is_array())
    for (const Json& one : *t)
      if (one.is_string()) out.push_back(schema_type_name(one.get<std::string>()));
  return out;
}

std::string text_of(const Json& item, const char* key) {
  auto v = item.find(key);
  return v != item.end() && v->is_string() ? v->get<std::string>() : std::string();
}

// Walks a JSON-LD value: objects, lists and the members of "@graph" give
// the page's types; a LocalBusiness nested anywhere below them (a
// WebPage's mainEntity, an Organization's department) is an entry as the
// local checks read it, outside "@context".
void read_json_ld(const Json& value, PageFacts& facts, std::set<std::string>& seen,
                  bool nested = false) {
  if (value.is_array()) {
    for (const Json& item : value) read_json_ld(item, facts, seen, nested);
    return;
  }
  if (!value.is_object()) return;
  for (std::string& name : type_names(value)) {
    if (is_local_type(name))
      facts.local.push_back({name, text_of(value, "name"), text_of(value, "telephone")});
    if (!nested) add_type(facts, seen, std::move(name));
  }
  for (const auto& [key, member] : value.items()) {
    if (key != "@context") read_json_ld(member, facts, seen, nested || key != "@graph");
  }
}

// The value of JSON text with raw control characters inside its strings,
// or a discarded one.
Json lenient_json(std::string_view text) {
  try {
    return parse_json(text, true);
  } catch (const ParseError&) {
    return Json(Json::value_t::discarded);
  }
}

std::string without_comment_markers(std::string text) {
  text = strip(text);
  if (text.starts_with("<!--")) text = text.substr(4);
  if (text.ends_with("-->")) text.resize(text.size() - 3);
  return strip(text);
}

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    std::size_t j = i;
    while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j]))) ++j;
    if (j > i) out.emplace_back(text.substr(i, j - i));
    i = j;
  }
  return out;
}

// The first value of the property prop of an item, named by the attribute
// `attribute` (itemprop for microdata, property for RDFa, whose names may
// carry their vocabulary: "schema:name").
std::string item_text(const Node& scope, std::string_view prop,
                      std::string_view attribute = "itemprop") {
  for (const Node& n : scope.iter()) {
    if (n == scope || !n.has_attr(attribute)) continue;
    auto props = words(n.get(attribute));
    if (std::none_of(props.begin(), props.end(),
                     [&](const std::string& p) { return schema_type_name(p) == prop; }))
      continue;
    if (n.has_attr("content")) return strip(n.get("content"));
    return strip(n.text_content());
  }
  return {};
}

// The page's top-level microdata and RDFa items give its types; an item of
// a local business type is an entry wherever it stands, nested in another
// item too, as the local checks read it.
void read_microdata_and_rdfa(const Node& root, PageFacts& facts, std::set<std::string>& seen) {
  for (const Node& n : root.xpath("//*[@itemtype]")) {
    const bool top = n.has_attr("itemscope") && !n.has_attr("itemprop");
    for (const std::string& t : words(n.get("itemtype"))) {
      std::string name = schema_type_name(t);
      if (is_local_type(name))
        facts.local.push_back({name, item_text(n, "name"), item_text(n, "telephone")});
      if (top) add_type(facts, seen, name);
    }
  }
  for (const Node& n : root.xpath("//*[@typeof]")) {
    const bool top = n.xpath("ancestor::*[@typeof]").empty();
    for (const std::string& t : words(n.get("typeof"))) {
      std::string name = schema_type_name(t);
      if (is_local_type(name)) {
        facts.local.push_back(
            {name, item_text(n, "name", "property"), item_text(n, "telephone", "property")});
      }
      if (top) add_type(facts, seen, name);
    }
  }
}

std::string base_of(const Node& root, std::string_view url) {
  for (const Node& b : root.xpath("//base[@href]")) {
    if (auto resolved = normalize(b.get("href"), url)) return *resolved;
    break;
  }
  return std::string(url);
}

void read_link_headers(const std::vector<std::string>& values, std::string_view url,
                       PageFacts& facts) {
  for (const std::string& value : values) {
    for (const LinkEntry& entry : parse_link_header(value)) {
      auto rel = entry.second.find("rel");
      auto lang = entry.second.find("hreflang");
      if (rel == entry.second.end() || lang == entry.second.end()) continue;
      if (!rel_has(rel->second, "alternate")) continue;
      if (auto target = normalize(entry.first, url))
        facts.hreflang.emplace_back(strip(lang->second), *target);
    }
  }
}

}  // namespace

std::string schema_type_name(std::string_view type) {
  std::size_t cut = type.find_last_of("/#:");
  return std::string(cut == std::string_view::npos ? type : type.substr(cut + 1));
}

PageFacts page_facts(std::string_view url, std::string_view body,
                     const std::vector<std::string>& link_headers) {
  PageFacts facts;
  std::optional<Doc> doc;
  try {
    doc.emplace(parse_html(body, html_encoding(body)));
  } catch (const Error&) {
    read_link_headers(link_headers, url, facts);
    return facts;
  }
  Node root = doc->root();
  std::string base = base_of(root, url);
  for (const Node& link : root.xpath("//link[@hreflang and @href]")) {
    if (!rel_has(link.get("rel"), "alternate")) continue;
    if (auto target = normalize(strip(link.get("href")), base))
      facts.hreflang.emplace_back(strip(link.get("hreflang")), *target);
  }
  read_link_headers(link_headers, url, facts);
  std::set<std::string> seen;
  for (const Node& s : root.xpath("//script[@type]")) {
    if (ascii_lower(strip(s.get("type"))) != "application/ld+json") continue;
    const std::string text = without_comment_markers(s.text_content());
    Json value = try_parse_json(text);
    if (!value.is_discarded()) {
      read_json_ld(value, facts, seen);
    } else if (Json lenient = lenient_json(text); !lenient.is_discarded()) {
      // A raw line break inside a string: the local checks read such a
      // block, as lenient JSON-LD readers do; its types stay unlisted.
      read_json_ld(lenient, facts, seen, true);
    }
  }
  read_microdata_and_rdfa(root, facts, seen);
  for (const Node& img : root.xpath("//img[@src]")) {
    auto src = normalize(strip(img.get("src")), base);
    if (src) facts.images.push_back({*src, img.attr("alt")});
  }
  return facts;
}

}  // namespace zelto::crawl
