// Canonical declarations: their form (relative, malformed, loops), how many
// a page makes and whether they agree, http canonicals and http addresses
// on an https site, and the attributes a canonical link carries.
#include <algorithm>

#include "core/text.h"
#include "frame.h"
#include "tokens.h"

namespace zelto::checks::indexation {

namespace {

using Labelled = std::vector<std::pair<std::string, std::string>>;

const std::set<std::string> kBadAttrs = {"hreflang", "lang", "media", "type"};

// Collects the declarations as written, HTML ones before those of the Link header, so a caller
// that stops at the first bad one names the HTML. The label goes into the message.
Labelled all_canons(const Run& r, const std::string& u, const Doc& d) {
  Labelled out;
  for (const auto& h : r->canon_hrefs(u, d)) out.emplace_back("HTML", h);
  for (const auto& [t, params] : r->header_canon_raw(u)) out.emplace_back("Link header", t);
  return out;
}

// A declaration whose host the splitter rejects counts as malformed.
bool malformed_safe(std::string_view h) {
  try {
    return malformed(h);
  } catch (const std::exception&) {
    return true;
  }
}

// Reports the first relative declaration of a page. Empty values are left to malformed_canon,
// which has its own message for them.
DocPredicate relative_canon(const Run& r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    for (const auto& [source, value] : all_canons(r, u, *d)) {
      if (!value.empty() && split(value).scheme.empty() && !malformed_safe(value)) {
        return "relative canonical in the " + source + ": " + cut(value, 80);
      }
    }
    return {};
  };
}

DocPredicate malformed_canon(const Run& r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    for (const auto& [source, value] : all_canons(r, u, *d)) {
      if (value.empty()) return "canonical with empty href (" + source + ")";
      if (malformed_safe(value)) {
        return "canonical not a well-formed absolute URL (" + source + "): " + cut(value, 80);
      }
    }
    return {};
  };
}

// Follows the stored canonicals from each page and reports a chain that comes back to a URL it has
// already passed. The loop need not include the starting page: A to B to C to B is reported for A
// as "A -> B -> C -> B".
Final canonical_loops(const Run& r) {
  Final f{{}, static_cast<std::int64_t>(r->allhtml.size()), 0, "responses"};
  for (const auto& u : r->allhtml) {
    std::vector<std::string> chain = {u};
    // The chain starts with one URL and grows by one a round, so at most nine hops are followed. A
    // loop of nine URLs is still found on the ninth hop; a loop of ten is not.
    while (chain.size() <= 9) {
      std::string t = r->canon_of(chain.back());
      // A canonical to the page itself ends the chain. This test must come before the search
      // below, which would take the self-reference for a cycle.
      if (t.empty() || t == chain.back()) break;
      bool seen = std::find(chain.begin(), chain.end(), t) != chain.end();
      // Added before the message is built, so the URL that closes the loop is shown at both ends
      // of it.
      chain.push_back(t);
      if (seen) {
        std::string shown;
        for (const auto& x : chain) shown += (shown.empty() ? "" : " -> ") + x;
        f.findings.push_back({u, "canonical cycle: " + shown, {}});
        break;
      }
    }
  }
  return f;
}

// Lists the declarations of a page with the HTML ones resolved against it, so that relative and
// absolute spellings of one address compare equal. Repeats are kept: IN-060 counts them, while
// IN-064 puts them in a set.
std::vector<std::string> canons(const Run& r, const std::string& u, const Doc& d) {
  std::vector<std::string> out;
  const Resolver& resolve = r->resolver(u, d);
  for (const auto& h : r->canon_hrefs(u, d)) {
    std::string n = resolve(h);
    // An href the resolver gives nothing for stays in the list as written, so that it still counts
    // as a declaration.
    out.push_back(n.empty() ? h : n);
  }
  for (auto& t : r->header_canon(u)) out.push_back(std::move(t));
  return out;
}

// Returns the first canonical on plain http, the stored one before those in the Link header, or an
// empty string when there is none.
std::string http_canon(const Run& r, const std::string& u) {
  std::vector<std::string> all = {r->canon_of(u)};
  for (auto& t : r->header_canon(u)) all.push_back(std::move(t));
  for (const auto& x : all) {
    if (x.starts_with("http://")) return x;
  }
  return "";
}

// An absent status is not temporary. A 301 or 308 is permanent and does not count.
bool temporary(std::optional<std::int64_t> s) {
  return s && (*s == 302 || *s == 303 || *s == 307);
}

void protocol_checks(const Run& r, Results& R) {
  Crawl& c = r->c;
  // Judged in the page pass, where the page's headers are read once for
  // every check of the page; every HTML page is judged.
  store(R, "IN-025",
        check_pages(
            c, r->allhtml,
            [r](const std::string& u, const Doc*) -> Answer {
              if (!is_https(u)) return {};
              std::string h = http_canon(r, u);
              if (h.empty()) return {};
              return "https page with an http canonical: " + h;
            },
            PageOptions{r->hdr("responses + headers"), true}));

  bool https_site = is_https(c.start());
  auto probes = c.probes();
  auto http_variant = [](const Probe& p) { return p.purpose.starts_with("http variant"); };
  // Three sets of http addresses: those answering 200, those redirecting to https for a time, and
  // those internal links point to. As sets they merge an address that both the crawl and the
  // probes saw, so it is reported once.
  std::set<std::string> l200, lt, ll;
  for (const auto& [u, rec] : r->resp) {
    if (!u.starts_with("http://") || !c.internal(u)) continue;
    // Of the crawled addresses only HTML ones count here; a probe's 200 below counts whatever its
    // type.
    if (rec.status == 200 && rec.ctype.starts_with("text/html")) l200.insert(u);
    if (temporary(rec.status) && rec.redirect_to.starts_with("https://")) lt.insert(u);
  }
  for (const auto& p : probes) {
    if (!http_variant(p)) continue;
    if (p.status == 200) l200.insert(p.url);
    if (temporary(p.status) && p.redirect_to.starts_with("https://")) lt.insert(p.url);
  }
  const std::string k200 = "http URL answers 200 instead of a 301 to https";
  Final in026b{{}, 0, 0, "responses + http probe"};
  Final in026{{}, 0, 0, "responses + http probe + links"};
  // On a site that starts on http nothing is filled in, and both results are stored with no
  // findings and 0 judged.
  if (https_site) {
    // IN-026B holds just the addresses answering 200. IN-026 has these too and adds temporary
    // redirects and link targets.
    for (const auto& u : l200) in026b.findings.push_back({u, k200, {}});
    in026b.judged = static_cast<std::int64_t>(l200.size());
    if (c.has_links()) {
      c.each_link_target([&](const std::string& t) {
        if (t.starts_with("http://") && c.internal(t)) ll.insert(t);
      });
    }
    // One message an address, built in order: 200 answers first, then redirects, then the link
    // counts appended to whatever is there.
    std::map<std::string, std::string> messages;
    for (const auto& u : l200) messages[u] = k200;
    for (const auto& u : lt) {
      // An address in both sets, say a 200 in the crawl and a 302 in a probe, keeps the message
      // about the 200.
      if (messages.count(u)) continue;
      // An address may have been seen by a probe alone; with no stored status the message says "a
      // temporary redirect" instead of a number.
      auto s = r->status(u);
      messages[u] = "http URL answers " + (s ? std::to_string(*s) : "a temporary redirect") +
                    " to https instead of a 301";
    }
    for (const auto& u : ll) {
      // An address known from links alone starts with the bare "http URL", giving for example
      // "http URL; 4 internal links point to this http address".
      std::string m = messages.count(u) ? messages[u] : "http URL";
      messages[u] = m + "; " + std::to_string(c.inlink_sources(u).size()) +
                    " internal links point to this http address";
    }
    for (const auto& [u, m] : messages) in026.findings.push_back({u, m, {}});
    // Judged equals the number of findings here, as addresses without a problem are not collected.
    in026.judged = static_cast<std::int64_t>(messages.size());
  }
  store(R, "IN-026B", in026b);
  store(R, "IN-026", in026);
}

// The set makes the names distinct and sorted, so the message does not depend on their order in
// the page.
std::string sorted_joined(std::set<std::string> names, std::string_view sep = ", ") {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : std::string(sep)) + n;
  return out;
}

// Gathers the unwanted names from the HTML elements and from the Link header's parameters apart,
// so that the message tells where each stands. Both parts can appear, joined by "; ".
DocPredicate bad_attrs(const Run& r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    std::set<std::string> a, b;
    for (const Node& el : r->canon_elements(u, *d)) {
      for (const auto& [name, value] : el.attrs()) {
        if (kBadAttrs.count(name)) a.insert(name);
      }
    }
    for (const auto& [t, params] : r->header_canon_raw(u)) {
      for (const auto& [name, value] : params) {
        if (kBadAttrs.count(name)) b.insert(name);
      }
    }
    std::vector<std::string> parts;
    if (!a.empty()) parts.push_back("canonical carries " + sorted_joined(a));
    if (!b.empty()) parts.push_back("Link header canonical carries " + sorted_joined(b));
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : "; ") + p;
    return out;
  };
}

// Wider than bad_attrs but for HTML alone: any attribute besides rel and href counts, so a
// canonical with hreflang is reported by both.
DocPredicate extra_attrs(const Run& r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    std::set<std::string> extra;
    for (const Node& el : r->canon_elements(u, *d)) {
      for (const auto& [name, value] : el.attrs()) {
        if (name != "rel" && name != "href") extra.insert(name);
      }
    }
    if (extra.empty()) return {};
    return "canonical carries " + sorted_joined(extra);
  };
}

DocPredicate fragment_canon(const Run& r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    for (const auto& h : r->canon_hrefs(u, *d)) {
      // Looks at the href as written, before any resolving, and a bare "#" at its end is enough.
      if (h.find('#') != std::string::npos) return "canonical with a #fragment: " + cut(h, 100);
    }
    return {};
  };
}

}  // namespace

void canonical_checks(const Run& r, Results& R) {
  Crawl& c = r->c;
  const PageList& pages = r->allhtml;
  const std::string headers = "raw HTML + headers";
  store(R, "IN-009", check_pages(c, pages, relative_canon(r), r->hdr(headers)));
  store(R, "IN-010", check_pages(c, pages, malformed_canon(r), r->hdr(headers)));
  store(R, "IN-011", canonical_loops(r));

  protocol_checks(r, R);

  store(R, "IN-027",
        needs_headers(
            c, pages,
            [r](const std::string& u) -> Answer {
              // Reports that both places declare a canonical, whether or not they agree; IN-048
              // below reports the ones that differ.
              std::string h = r->canon_of(u);
              if (h.empty()) return {};
              auto k = r->header_canon(u);
              if (k.empty()) return {};
              return "canonical in HTML (" + h + ") and in the Link header (" + k.front() + ")";
            },
            headers));
  // The noindex test needs the imported meta data. Without it the check is stored as not imported
  // for all pages, which keeps an empty list of findings from reading as a pass.
  if (r->meta_not_imported) {
    store(R, "IN-028", r->not_imported(pages.size()));
  } else {
    Final f{{}, static_cast<std::int64_t>(pages.size()), 0, r->hdr("responses + headers")};
    for (const auto& u : pages) {
      std::string t = r->canon_of(u);
      // A canonical to the page itself beside noindex is no conflict, so t must name another URL.
      if (!t.empty() && t != u && r->noindex(u)) {
        f.findings.push_back({u, "canonical to " + t + " and noindex", {}});
      }
    }
    store(R, "IN-028", f);
  }

  store(R, "IN-048",
        needs_headers(
            c, pages,
            [r](const std::string& u) -> Answer {
              std::string rec = r->canon_of(u);
              if (rec.empty()) return {};
              auto hs = r->header_canon(u);
              // Just the first Link header canonical is compared; further ones that disagree are
              // caught by IN-064, which reads them all.
              if (hs.empty() || hs.front() == rec) return {};
              return "HTML canonical " + rec + ", Link header " + hs.front();
            },
            headers));
  store(R, "IN-052",
        needs_headers(
            c, r->idx,
            [r](const std::string& u) -> Answer {
              // Presence only: a canonical the crawl could not record (a
              // file:// address, an empty href) is there, and IN-010 says
              // what is wrong with it. A rel of several words
              // ("canonical alternate") is read as the crawl reads it: no
              // canonical.
              if (!r->canon_of(u).empty() || !r->header_canon_raw(u).empty()) return {};
              // The document is asked for last, once the stored canonical and the header have both
              // come up empty.
              auto d = r->c.doc(u);
              if (d && r->marks(u, *d).canon_links > 0) return {};
              return "no canonical in the HTML or the Link header";
            },
            headers));
  store(R, "IN-060",
        check_pages(
            c, pages,
            [r](const std::string& u, const Doc* d) -> Answer {
              // Declarations are counted, not addresses: the same URL in the HTML and in the Link
              // header makes 2.
              auto n = canons(r, u, *d).size();
              if (n < 2) return {};
              return std::to_string(n) + " canonical declarations (HTML and Link header)";
            },
            r->hdr(headers)));
  store(R, "IN-064",
        check_pages(
            c, pages,
            [r](const std::string& u, const Doc* d) -> Answer {
              auto all = canons(r, u, *d);
              // The set leaves the distinct addresses, so a page repeating one URL three times
              // passes here though IN-060 reports it.
              std::set<std::string> s(all.begin(), all.end());
              if (s.size() < 2) return {};
              return "canonicals name different URLs: " + cut(sorted_joined(s), 160);
            },
            r->hdr(headers)));

  // Both ids report the same finding, so the pages are read once and the outcome is stored twice.
  Outcome attrs = check_pages(c, pages, bad_attrs(r), r->hdr(headers));
  store(R, "IN-076", attrs);
  store(R, "IN-082", attrs);
  store(R, "IN-077", check_pages(c, pages, extra_attrs(r)));
  store(R, "IN-081", check_pages(c, pages, fragment_canon(r)));
}

}  // namespace zelto::checks::indexation
