// Social card checks: the four basic Open Graph properties (within the
// first megabyte of a large page), a card type or a complete Open Graph
// card, over-long titles and descriptions, an og:url that is not the
// canonical.
#include "core/byte_units.h"
#include "page_basics.h"

namespace zelto::checks::page_basics {

namespace {

// One filled value is enough: {"", "x"} passes, while an empty list or a list of empty strings
// does not.
bool present(const std::vector<std::string>& values) {
  for (const auto& v : values) {
    if (!v.empty()) return true;
  }
  return false;
}

// Reads the first value only, so {"", "x"} gives "" here although present() accepts it. An absent
// property gives "" too.
std::string single(const std::vector<std::string>& values) {
  return values.empty() ? "" : values.front();
}

std::string join(const std::vector<std::string>& l) {
  std::string out;
  for (const auto& s : l) out += (out.empty() ? "" : ", ") + s;
  return out;
}

// "label N characters" for each value over its limit, joined with ", ".
std::string too_long(const std::vector<std::tuple<std::string, std::string, std::size_t>>& v) {
  std::vector<std::string> parts;
  for (const auto& [label, value, limit] : v) {
    // A value of exactly the limit passes: with a limit of 60, 61 code points are reported and 60
    // are not. An absent value has length 0 and adds nothing.
    if (length(value) > limit)
      parts.push_back(label + " " + std::to_string(length(value)) + " characters");
  }
  return join(parts);
}

}  // namespace

DocPredicate og_req(RunPtr r) {
  // Static, so the returned predicate can use the list after og_req has returned, without
  // capturing it.
  static const std::vector<std::string> OG4 = {"og:title", "og:type", "og:image", "og:url"};
  return [r](const std::string& u, const Doc* d) -> Answer {
    const Heads& h = heads(r->c, u, *d);
    std::vector<std::string> missing;
    for (const auto& p : OG4) {
      if (!present(h.prop(p))) missing.push_back(p);
    }
    // Absence is answered first; the position in the HTML matters only once all four properties
    // have a value.
    if (!missing.empty()) return "missing or empty: " + join(missing);
    const Response* resp = r->c.response(u);
    if (!resp || resp->size <= MiB) return {};
    auto raw = r->c.raw(u);
    // The view points into raw, which must stay in scope while head is searched. substr stops at
    // the end of a shorter text.
    std::string_view head = raw ? std::string_view(*raw).substr(0, MiB) : std::string_view();
    std::vector<std::string> late;
    for (const auto& p : OG4) {
      // This looks for the property's name in the bytes and parses no markup.
      if (head.find(p) == std::string_view::npos) late.push_back(p);
    }
    if (late.empty()) return {};
    return "after the first 1 MB of HTML: " + join(late);
  };
}

DocPredicate card(RunPtr r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    const Heads& h = heads(r->c, u, *d);
    // A filled twitter:card settles the check alone; without it, all three Open Graph properties
    // must be filled.
    if (present(h.meta("twitter:card"))) return {};
    for (const char* p : {"og:title", "og:description", "og:image"}) {
      if (!present(h.prop(p))) {
        return "no twitter:card and no complete Open Graph title, description and image";
      }
    }
    return {};
  };
}

DocPredicate og_long(RunPtr r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    const Heads& h = heads(r->c, u, *d);
    return too_long({{"og:title", single(h.prop("og:title")), 60},
                     {"og:description", single(h.prop("og:description")), 65}});
  };
}

DocPredicate x_long(RunPtr r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    const Heads& h = heads(r->c, u, *d);
    return too_long({{"twitter:title", single(h.meta("twitter:title")), 70},
                     {"twitter:description", single(h.meta("twitter:description")), 200}});
  };
}

DocPredicate og_url(RunPtr r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    const Heads& h = heads(r->c, u, *d);
    std::string value = single(h.prop("og:url"));
    if (value.empty()) return {};
    std::vector<LinkEntry> links;
    // The Link header is read only when the crawl has headers; otherwise links stays empty and the
    // choice below passes over it.
    if (r->c.has_headers()) links = r->c.link_header(u, "canonical");
    const Response* resp = r->c.response(u);
    std::string canonical;
    // The response's own canonical wins, then the first Link header entry, then the page's
    // address. A page that declares no canonical is thus expected to name itself in og:url.
    if (resp && !resp->canonical.empty()) {
      canonical = resp->canonical;
    } else if (!links.empty() && !links.front().first.empty()) {
      canonical = links.front().first;
    } else {
      canonical = u;
    }
    // Only the og:url side is normalized here, so canonical is compared in the form it was stored.
    // When normalize gives nothing, the value is compared as written.
    std::string compared = normalize(value, u);
    if (compared.empty()) compared = value;
    if (compared == canonical) return {};
    return "og:url " + cut(value, 80) + " is not the canonical " + cut(canonical, 80);
  };
}

}  // namespace zelto::checks::page_basics
