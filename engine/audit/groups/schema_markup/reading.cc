// Reading a page's structured data: its JSON-LD blocks, the walks over a
// parsed value, and the type names of JSON-LD, microdata and RDFa.
#include "core/errors.h"
#include "core/regex.h"
#include "core/text.h"
#include "crawl/stored_crawl/stored_crawl.h"
#include "schema_markup.h"

namespace zelto::checks::schema_markup {

const std::set<std::string> CONTENT_TYPES = {
    "VideoObject", "AudioObject",  "ImageObject", "MediaObject",     "Clip",
    "Question",    "Answer",       "FAQPage",     "QAPage",          "HowTo",
    "HowToStep",   "HowToSection", "Review",      "AggregateRating", "Rating",
    "Comment",     "Person",       "ItemList",    "ListItem",        "SiteNavigationElement"};

const std::string CONTROL =
    "raw newline or tab inside a JSON-LD string (JSON forbids it; lenient readers accept it, "
    "and Google does not say whether it does)";
const std::string NOT_PARSED = "JSON-LD does not parse: ";

namespace {

const std::string_view kJsonLd = "application/ld+json";  // the type, ASCII case aside
const Regex COMMENT_WRAP(R"(^\s*<!--|-->\s*$)");

}  // namespace

// Gathers the script elements first, then parses them in document order. The note tells how a
// block fared: empty after a strict parse, CONTROL after a lenient one, NOT_PARSED plus a reason
// when both failed. Just the last case has no value, and errors() relies on that when it
// dereferences the value.
Blocks jsonld(const Doc& d) {
  Blocks out;
  if (!d.root()) return out;
  std::vector<Node> scripts;
  checks::walk(
      d,
      [&](const xmlNode* n) {
        if (element_named(n, "script")) {
          const Node el(const_cast<xmlNode*>(n));
          // The whole attribute is compared, so "application/ld+json; charset=utf-8" is not
          // collected.
          if (auto type = el.attr("type"); type && ascii_lower(*type) == kJsonLd)
            scripts.push_back(el);
        }
        return n->type == XML_ELEMENT_NODE;
      },
      [](const xmlNode*) {});
  for (const auto& el : scripts) {
    std::string text = strip(COMMENT_WRAP.sub("", strip(el.text_content())));
    try {
      out.push_back({parse_json(text), ""});
      continue;
    } catch (const ParseError& strict) {
      try {
        out.push_back({parse_json(text, true), CONTROL});
      } catch (const ParseError&) {
        // The message comes from the strict parse, not from the lenient retry.
        out.push_back({std::nullopt, NOT_PARSED + cut_code_points(strict.what(), 80)});
      }
    }
  }
  return out;
}

// The cache key holds the URL alone, so d matters just on the first call for u. Passing a rendered
// document under the same URL would return, or store, the wrong blocks.
std::shared_ptr<const Blocks> page_blocks(Crawl& c, const std::string& u, const Doc& d) {
  const std::string key = "schema_markup.jsonld|" + u;
  auto it = c.page_cache.find(key);
  if (it == c.page_cache.end()) {
    it = c.page_cache.emplace(key, std::make_shared<const Blocks>(jsonld(d))).first;
  }
  // any_cast needs the exact stored type, including the const, or it throws.
  return std::any_cast<std::shared_ptr<const Blocks>>(it->second);
}

namespace {

// Visits an object before its members. A false from fn passes up through each level of the
// recursion and ends the whole walk.
bool walk(const Json& x, const Visit& fn, bool into_context) {
  if (x.is_array()) {
    for (const auto& e : x) {
      if (!walk(e, fn, into_context)) return false;
    }
  } else if (x.is_object()) {
    if (!fn(x)) return false;
    for (const auto& [k, v] : x.items()) {
      // A context may hold term definitions with an @type of their own, such as {"price":
      // {"@type": "xsd:decimal"}}. Entering it would make types() report those as types of the
      // page.
      if (!into_context && k == "@context") continue;
      if (!walk(v, fn, into_context)) return false;
    }
  }
  return true;
}

}  // namespace

bool nodes(const Json& x, const Visit& fn) {
  return walk(x, fn, false);
}
bool all_nodes(const Json& x, const Visit& fn) {
  return walk(x, fn, true);
}

// Accepts one object or an array of them. For each, the objects directly in its @graph come first,
// then the object itself if it has an @type or no @graph. So {"@graph": [A, B]} visits A and B,
// and adding an @type to the wrapper visits it third. A null @graph counts as absent.
bool top(const Json& x, const Visit& fn) {
  auto one = [&](const Json& cand) {
    if (!cand.is_object()) return true;
    auto g = cand.find("@graph");
    const Json* graph = g == cand.end() || g->is_null() ? nullptr : &*g;
    if (graph && graph->is_array()) {
      for (const auto& e : *graph) {
        if (e.is_object() && !fn(e)) return false;
      }
    } else if (graph && graph->is_object()) {
      if (!fn(*graph)) return false;
    }
    if (cand.contains("@type") || !graph) return fn(cand);
    return true;
  };
  if (x.is_array()) {
    for (const auto& e : x) {
      if (!one(e)) return false;
    }
    return true;
  }
  return one(x);
}

// The pointer leads into o and lives no longer than it. A member that is present but null gives a
// pointer to null, not nullptr.
const Json* member(const Json& o, std::string_view name) {
  if (!o.is_object()) return nullptr;
  auto it = o.find(std::string(name));
  return it == o.end() ? nullptr : &*it;
}

// Strings are judged by length alone, so "0" and " " are not empty.
bool empty_value(const Json* v) {
  if (!v || v->is_null()) return true;
  if (v->is_boolean()) return !v->get<bool>();
  if (v->is_number()) return v->get<double>() == 0;
  if (v->is_string() || v->is_array() || v->is_object()) return v->empty();
  return false;
}

std::set<std::string> types(const Doc& d, bool top_only, const Blocks* blocks) {
  std::set<std::string> out;
  auto add_type = [&](const Json& o) {
    const Json* t = member(o, "@type");
    if (!t) return true;
    auto one = [&](const Json& e) {
      if (!e.is_string()) return;
      std::string s = e.get<std::string>();
      auto slash = s.rfind('/');
      out.insert(slash == std::string::npos ? s : s.substr(slash + 1));
    };
    if (t->is_array()) {
      for (const auto& e : *t) one(e);
    } else {
      one(*t);
    }
    return true;
  };
  Blocks own;
  if (!blocks) {
    own = jsonld(d);
    blocks = &own;
  }
  for (const auto& b : *blocks) {
    if (!b.value) continue;
    if (top_only) {
      top(*b.value, add_type);
    } else {
      nodes(*b.value, add_type);
    }
  }
  if (!d.root()) return out;
  // Microdata item types (of top-level items only when top_only) and RDFa
  // types (outside any other typed element when top_only), in one walk.
  int typed = 0;  // enclosing elements with a typeof
  checks::walk(
      d,
      [&](const xmlNode* n) {
        if (n->type != XML_ELEMENT_NODE) return false;
        const Node el(const_cast<xmlNode*>(n));
        // An itemscope that also has itemprop is the value of another item's property, so it is
        // not top-level.
        if (el.has_attr("itemscope") && (!top_only || !el.has_attr("itemprop"))) {
          if (auto v = el.attr("itemtype")) {
            for (auto token : split_whitespace(*v)) {
              while (!token.empty() && token.back() == '/') token.pop_back();
              auto slash = token.rfind('/');
              out.insert(slash == std::string::npos ? token : token.substr(slash + 1));
            }
          }
        }
        if (auto v = el.attr("typeof")) {
          // The count is read before this element is added to it, so an element does not count as
          // its own encloser. It rises even when the types are not recorded, to match the
          // decrement on leaving.
          if (!top_only || typed == 0) {
            for (const auto& token : split_whitespace(*v)) {
              auto colon = token.rfind(':');
              out.insert(colon == std::string::npos ? token : token.substr(colon + 1));
            }
          }
          ++typed;
        }
        return true;
      },
      [&](const xmlNode* n) {
        if (n->type == XML_ELEMENT_NODE && Node(const_cast<xmlNode*>(n)).has_attr("typeof"))
          --typed;
      });
  // Cutting can leave an empty name, for example from an itemtype of "/".
  out.erase("");
  return out;
}

}  // namespace zelto::checks::schema_markup
