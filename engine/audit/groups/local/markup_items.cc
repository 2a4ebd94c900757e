// The microdata and RDFa items of a page read as JSON-LD nodes, so that a
// LocalBusiness written in either is judged by what it holds, as one
// written in JSON-LD is.
//
//   <div itemscope itemtype="https://schema.org/Dentist">
//     <span itemprop="name">Smile</span>
//     <div itemprop="address" itemscope itemtype="https://schema.org/PostalAddress">
//       <span itemprop="streetAddress">1 High St</span></div></div>
//   -> {"@type": "https://schema.org/Dentist", "name": "Smile",
//       "address": {"@type": "https://schema.org/PostalAddress",
//                   "streetAddress": "1 High St"}}
#include <algorithm>
#include <array>

#include "core/text.h"
#include "local.h"

namespace zelto::checks::local {

namespace {

// How many items a page gives at most, and how deep items nest.
constexpr std::size_t kMaxItems = 200;
constexpr int kMaxDepth = 8;

// The two syntaxes: the attribute that makes an item, the one that names
// its type and the one that names a property.
struct Syntax {
  const char* item;
  const char* type;
  const char* prop;
};
constexpr Syntax MICRODATA = {"itemscope", "itemtype", "itemprop"};
constexpr Syntax RDFA = {"typeof", "typeof", "property"};

// Where an element keeps its value, by tag, before its text.
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> VALUE_ATTRS = {{
    {"meta", "content"},
    {"a", "href"},
    {"area", "href"},
    {"link", "href"},
    {"img", "src"},
    {"audio", "src"},
    {"video", "src"},
    {"source", "src"},
    {"iframe", "src"},
    {"embed", "src"},
    {"object", "data"},
    {"data", "value"},
    {"meter", "value"},
    {"time", "datetime"},
}};

// A property's or type's name without its vocabulary: "schema:name" and
// "https://schema.org/name" are "name".
std::string short_name(std::string_view t) {
  std::string s = short_type(t);
  if (s.find('/') == std::string::npos) {
    if (auto colon = s.rfind(':'); colon != std::string::npos) s = s.substr(colon + 1);
  }
  return s;
}

std::string lower_tag(const crawl::Node& n) {
  return ascii_lower(n.tag());
}

// An address's value as a property holds it: a telephone link as its number.
std::string link_value(std::string v) {
  v = strip(v);
  if (ascii_lower(v.substr(0, 4)) == "tel:") v = strip(std::string_view(v).substr(4));
  return v;
}

// The text value of a property element.
Json text_value(const crawl::Node& n) {
  if (auto c = n.attr("content")) return strip(*c);
  const std::string tag = lower_tag(n);
  for (const auto& [t, attr] : VALUE_ATTRS) {
    if (tag != t) continue;
    if (auto v = n.attr(attr)) return link_value(*v);
    break;
  }
  if (auto r = n.attr("resource")) return strip(*r);
  return strip(n.text_content());
}

void add_value(Json& item, const std::string& name, Json value) {
  if (name.empty()) return;
  auto it = item.find(name);
  if (it == item.end()) {
    item[name] = std::move(value);
  } else if (it->is_array()) {
    it->push_back(std::move(value));
  } else {
    Json both = Json::array({*it, std::move(value)});
    *it = std::move(both);
  }
}

Json item_of(const crawl::Node& el, const Syntax& s, int depth);

// The properties of the item el, found below it and not below an item
// nested in it (whose own properties they are).
void add_properties(Json& item, const crawl::Node& el, const Syntax& s, int depth) {
  std::vector<crawl::Node> todo = el.children();
  std::reverse(todo.begin(), todo.end());
  while (!todo.empty()) {
    crawl::Node n = todo.back();
    todo.pop_back();
    const bool nested = n.has_attr(s.item);
    if (auto props = n.attr(s.prop)) {
      Json value = nested ? item_of(n, s, depth + 1) : text_value(n);
      for (const auto& p : split_whitespace(*props)) add_value(item, short_name(p), value);
    }
    if (nested) continue;
    auto kids = n.children();
    todo.insert(todo.end(), kids.rbegin(), kids.rend());
  }
}

Json item_of(const crawl::Node& el, const Syntax& s, int depth) {
  Json item = Json::object();
  auto types = split_whitespace(el.get(s.type));
  if (types.size() == 1) item["@type"] = short_name(types[0]);
  if (types.size() > 1) {
    item["@type"] = Json::array();
    for (const auto& t : types) item["@type"].push_back(short_name(t));
  }
  if (depth < kMaxDepth) add_properties(item, el, s, depth);
  return item;
}

void add_items(const Doc& d, const Syntax& s, const char* path, std::vector<Json>& out) {
  for (const auto& el : d.root().xpath(path)) {
    if (out.size() >= kMaxItems) return;
    out.push_back(item_of(el, s, 0));
  }
}

}  // namespace

std::vector<Json> markup_nodes(const Doc& d) {
  std::vector<Json> out;
  add_items(d, MICRODATA, "//*[@itemscope and @itemtype]", out);
  add_items(d, RDFA, "//*[@typeof]", out);
  return out;
}

std::vector<Json> page_nodes(const Doc& d) {
  std::vector<Json> out = jsonld_nodes(d);
  for (auto& n : markup_nodes(d)) out.push_back(std::move(n));
  return out;
}

}  // namespace zelto::checks::local
