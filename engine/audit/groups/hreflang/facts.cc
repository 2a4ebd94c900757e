#include "facts.h"

#include <libxml/tree.h>

#include <cstring>
#include <string_view>

#include "core/text.h"
#include "crawl/stored_crawl/stored_crawl.h"
#include "text.h"

namespace zelto::checks::hreflang {

namespace {

// Where each hreflang link element of the page landed, in source order.
std::vector<std::string> landing_places(Crawl& c, const std::string& u) {
  std::vector<std::string> out;
  auto s = c.scan(u);
  if (!s) return out;
  for (const auto& e : s->events) {
    if (is_hreflang(e.tag, e.attrs)) out.push_back(e.place);
  }
  return out;
}

// Does the lower-cased rel hold the word "alternate" (words split on
// ASCII white space)?
bool names_alternate(std::string_view rel) {
  constexpr std::string_view ws = " \t\n\v\f\r";
  std::size_t at = rel.find_first_not_of(ws);
  while (at != std::string_view::npos) {
    std::size_t end = rel.find_first_of(ws, at);
    if (rel.substr(at, end == std::string_view::npos ? end : end - at) == "alternate") return true;
    at = end == std::string_view::npos ? end : rel.find_first_not_of(ws, end);
  }
  return false;
}

bool same_name(const xmlChar* a, const char* b) {
  return std::strcmp(reinterpret_cast<const char*>(a), b) == 0;
}

// An attribute of no namespace, as XPath's @name finds it.
bool has_plain_attr(const xmlNode* n, const char* name) {
  for (const xmlAttr* a = n->properties; a != nullptr; a = a->next) {
    if (a->ns == nullptr && same_name(a->name, name)) return true;
  }
  return false;
}

// What one walk over every element of the document finds: the elements
// with hreflang in document order, and the href of the first <base> whose
// href is not blank.
struct Marked {
  std::vector<Node> hreflang;
  std::optional<std::string> base_href;
};

Marked mark(const Doc& d) {
  Marked m;
  // Every element, those a page leaves beside its root element included.
  each_element(d, [&](const xmlNode* n) {
    if (has_plain_attr(n, "hreflang")) m.hreflang.emplace_back(const_cast<xmlNode*>(n));
    if (!m.base_href && same_name(n->name, "base") && has_plain_attr(n, "href")) {
      std::string href = zelto::strip(Node(const_cast<xmlNode*>(n)).get("href"));
      if (!href.empty()) m.base_href = std::move(href);
    }
  });
  return m;
}

}  // namespace

std::vector<Entry>* Annotations::none() {
  static std::vector<Entry> empty;
  return &empty;
}

void Annotations::Free::operator()(std::vector<Entry>* list) const {
  if (list != none()) delete list;
}

Annotations& Annotations::operator=(std::vector<Entry> list) {
  // Kept until the audit ends: without the room the list grew into.
  list.shrink_to_fit();
  list_.reset(list.empty() ? none() : new std::vector<Entry>(std::move(list)));
  return *this;
}

const char Entry::kHeaderMark[] = "header";
static_assert(sizeof(Entry) == 3 * sizeof(StoredText));

Entry::Entry(EntryTexts& texts, std::string_view code, std::string_view href,
             std::string_view target, std::string_view method)
    : code_(texts.keep(code)),
      target_(texts.keep(target)),
      href_(method == IN_HEADER ? StoredText(kHeaderMark, 1)
            : href == target    ? StoredText()
                                : texts.keep(href)) {}

Facts facts(Crawl& c, const std::string& u, const Doc* d, TextBlocks& langs, EntryTexts& texts) {
  Facts f;
  std::vector<std::string> where = landing_places(c, u);
  for (const auto& place : where) {
    if (place == "body") f.mis = OUTSIDE_HEAD;
  }
  if (!d) return f;
  Marked m = mark(*d);
  std::vector<Entry> a;
  std::optional<Resolver> resolve;
  // The annotations, and the elements that stand where hreflang does not
  // count.
  bool misplaced = false;
  for (const Node& el : m.hreflang) {
    const std::string tag = el.tag();
    if (tag == "a") continue;
    if (tag != "link") {
      misplaced = true;
      continue;
    }
    const std::string rel = lower(el.get("rel"));
    if (rel.find("alternate") == std::string::npos) misplaced = true;
    if (!names_alternate(rel)) continue;
    if (!resolve) resolve.emplace(m.base_href ? base_from(u, *m.base_href) : u);
    std::string href = strip(el.get("href"));
    std::string target = href.empty() ? std::string() : (*resolve)(href);
    a.emplace_back(texts, el.get("hreflang"), href, target, IN_HTML);
  }
  if (f.mis.empty() && misplaced) f.mis = WRONG_ELEMENT;
  if (where.size() == a.size()) {
    std::vector<Entry> kept;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (where[i] != "body") kept.push_back(std::move(a[i]));
    }
    a.swap(kept);
  }
  f.ann = std::move(a);
  f.lang = langs.keep(c.html_attr(u, "lang").value_or(""));
  return f;
}

}  // namespace zelto::checks::hreflang
