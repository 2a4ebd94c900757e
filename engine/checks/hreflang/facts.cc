#include "facts.h"

#include <string_view>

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

}  // namespace

Facts facts(Crawl& c, const std::string& u, const Doc* d) {
  Facts f;
  std::vector<std::string> where = landing_places(c, u);
  for (const auto& place : where) {
    if (place == "body") f.mis = OUTSIDE_HEAD;
  }
  if (!d) return f;
  std::vector<Entry> a;
  std::string base;
  bool based = false;
  // One walk over the elements with hreflang: the annotations, and those
  // that stand where hreflang does not count.
  bool misplaced = false;
  for (const Node& el : d->root().xpath("//*[@hreflang]")) {
    const std::string tag = el.tag();
    if (tag == "a") continue;
    if (tag != "link") {
      misplaced = true;
      continue;
    }
    const std::string rel = lower(el.get("rel"));
    if (rel.find("alternate") == std::string::npos) misplaced = true;
    if (!names_alternate(rel)) continue;
    if (!based) {
      base = c.base_of(u, *d);
      based = true;
    }
    Entry e{el.get("hreflang"), strip(el.get("href")), "", "html"};
    if (!e.href.empty()) e.target = normalize(e.href, base);
    a.push_back(std::move(e));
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
  f.lang = c.html_attr(u, "lang").value_or("");
  return f;
}

}  // namespace zelto::checks::hreflang
