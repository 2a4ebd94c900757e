/*
 * Answers what the checks of one audit ask about pages and URLs, from state they share so that
 * repeated questions stay cheap. html_index turns a URL into its position among the HTML pages,
 * and the page facts, page marks and noindex answers are all looked up by that position. For the
 * page being judged, marks_of walks the tree once, and metas, canonicals, hrefs and the base are
 * drawn from the result through per_page, which keeps one page's value under each name. split and
 * origin take URLs apart as plain text, and robots_applies compares the outcome with the site's
 * own origin.
 */
#include "frame.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cstring>

#include "core/json.h"
#include "core/link_rel.h"
#include "core/name_hash.h"
#include "core/text.h"
#include "crawl/stored_crawl/stored_crawl.h"
#include "tables.h"

namespace zelto::checks::indexation {

namespace {

// Gives "" for anything that cannot be a scheme, which is how split tells "http:" from a path that
// merely holds a colon, such as "a/b:c", where the slash rules it out.
std::string lowered_scheme(std::string_view s) {
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return "";
  for (char ch : s) {
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '+' && ch != '-' && ch != '.') {
      return "";
    }
  }
  return ascii_lower(s);
}

using Strings = std::vector<std::string>;

// True just for an import whose field list does not name "meta robots" exactly. An empty,
// unreadable or non-array list counts as not naming it.
bool meta_missing_from_import(const Crawl& c) {
  if (c.setting("mode") != "import") return false;
  std::string fields = c.setting("source_fields");
  if (fields.empty()) return true;
  try {
    Json list = loads(fields);
    if (!list.is_array()) return true;
    for (const auto& f : list) {
      if (f.is_string() && f.get<std::string>() == "meta robots") return false;
    }
  } catch (const std::exception&) {
    // an unreadable list names nothing
  }
  return true;
}

}  // namespace

std::optional<Facts> Frame::facts_of(const std::string& u, unsigned parts) const {
  auto at = html_index(u);
  if (!F || !at || *at >= F->size()) return std::nullopt;
  return F->get(*at, parts);
}

bool Frame::has_id(const std::string& u, std::uint32_t h) const {
  auto at = html_index(u);
  return F && at && *at < F->size() && F->has_id(*at, h);
}

// Goes through two lookups: the URL's position in the address table, then a binary search for that
// position among those of the HTML pages, which must be in ascending order. With pages at 3, 7 and
// 12, a URL at 7 gives index 1; one at 8 lands on 12, does not match and gives none.
std::optional<std::size_t> Frame::html_index(const std::string& u) const {
  const auto& table = allhtml.table();
  if (!table) return std::nullopt;
  const std::size_t p = table->find(u);
  if (p == AddressTable::npos) return std::nullopt;
  const auto& held = allhtml.positions();
  auto at = std::lower_bound(held.begin(), held.end(), static_cast<std::uint32_t>(p));
  if (at == held.end() || *at != p) return std::nullopt;
  return static_cast<std::size_t>(at - held.begin());
}

void PageMarks::insert(const std::string& u) {
  auto at = r_.html_index(u);
  if (!at) {
    others_.insert(u);
    return;
  }
  // Sized once, on the first mark of an HTML page, so the HTML page list must not grow afterwards.
  if (bits_.empty()) bits_.assign(r_.allhtml.size(), false);
  bits_[*at] = true;
}

bool PageMarks::count(const std::string& u) const {
  auto at = r_.html_index(u);
  if (!at) return others_.count(u) != 0;
  // No bits yet means that no HTML page has been marked; the test also keeps the index from
  // reading an empty vector.
  return !bits_.empty() && bits_[*at];
}

bool Frame::tree(const std::string& u) const {
  auto at = html_index(u);
  return F && at && *at < F->size() && F->tree(*at);
}

// "" stands both for a page without facts and for a page that declares no language.
std::string Frame::lang_of(const std::string& u) const {
  auto at = html_index(u);
  return F && at && *at < F->size() ? F->lang(*at) : "";
}

// The rule returns the evidence of a finding, or "" when the page passes. judged and not_checkable
// add up to the number of HTML pages.
Final Frame::with_tree(const std::function<std::string(const std::string&)>& rule,
                       const std::string& basis) const {
  Final out;
  out.needs = basis;
  for (const auto& u : allhtml) {
    if (!tree(u)) {
      ++out.not_checkable;
      continue;
    }
    ++out.judged;
    std::string e = rule(u);
    if (!e.empty()) out.findings.push_back({u, e, std::nullopt});
  }
  return out;
}

Parts split(std::string_view url) {
  std::size_t i = 0;
  while (i < url.size() && static_cast<unsigned char>(url[i]) <= 0x20) ++i;
  std::string s;
  for (char ch : url.substr(i)) {
    if (ch != '\t' && ch != '\r' && ch != '\n') s += ch;
  }
  Parts p;
  std::string rest = s;
  auto colon = s.find(':');
  if (colon != std::string::npos && colon > 0) {
    std::string scheme = lowered_scheme(std::string_view(s).substr(0, colon));
    if (!scheme.empty()) {
      p.scheme = scheme;
      rest = s.substr(colon + 1);
    }
  }
  // Tested on what follows the scheme, so "//host/x" yields a host without one, while "mailto:x"
  // keeps an empty netloc and the path "x".
  if (rest.starts_with("//")) {
    auto end = rest.find_first_of("/?#", 2);
    p.netloc = rest.substr(2, end == std::string::npos ? std::string::npos : end - 2);
    rest = end == std::string::npos ? "" : rest.substr(end);
  }
  p.path = rest.substr(0, rest.find_first_of("?#"));
  return p;
}

Origin origin(std::string_view url) {
  Parts p = split(url);
  std::string host = p.netloc;
  auto at = host.rfind('@');
  if (at != std::string::npos) host = host.substr(at + 1);
  std::string port_text;
  // A bracketed IPv6 host holds colons itself, so its port is looked for after the bracket:
  // "[::1]:8080" gives host "::1" and port 8080. The port is cut out before host is overwritten.
  if (host.starts_with("[")) {
    auto close = host.find(']');
    if (close != std::string::npos) {
      if (close + 1 < host.size() && host[close + 1] == ':') port_text = host.substr(close + 2);
      host = host.substr(1, close - 1);
    }
  } else {
    auto colon = host.find(':');
    if (colon != std::string::npos) {
      port_text = host.substr(colon + 1);
      host = host.substr(0, colon);
    }
  }
  std::optional<int> port;
  if (!port_text.empty()) {
    // At most five digits keeps std::stoi from overflowing. "65536" and "80a" both leave the port
    // absent rather than falling back to the default.
    bool digits = port_text.size() <= 5;
    for (char ch : port_text) digits = digits && std::isdigit(static_cast<unsigned char>(ch));
    if (digits && std::stoi(port_text) <= 65535) port = std::stoi(port_text);
  } else if (p.scheme == "http") {
    port = 80;
  } else if (p.scheme == "https") {
    port = 443;
  }
  return {p.scheme, ascii_lower(host), port};
}

bool malformed(std::string_view h) {
  if (MALFORMED.test(h)) return true;
  Parts p = split(h);
  // "http:/a" and "mailto:x" both answer true here, as they have a scheme but no host. A relative
  // reference has no scheme and passes this test.
  return !p.scheme.empty() && p.netloc.empty();
}

// Keeps references to the crawl and its page lists, so the crawl must outlive the frame.
Frame::Frame(Crawl& crawl)
    : c(crawl),
      allhtml(crawl.html()),
      idx(crawl.indexable()),
      resp(crawl.resp()),
      meta_not_imported(meta_missing_from_import(crawl)),
      home(origin(crawl.start())) {
  std::string ua = c.setting("user_agent");
  // The token is the user agent up to its first "/", or all of it when there is none: "Bot/2"
  // gives "Bot".
  me = ua.empty() ? "ZeltoBot" : ua.substr(0, ua.find('/'));
}

std::optional<std::int64_t> Frame::status(const std::string& u) const {
  auto it = resp.find(u);
  if (it == resp.end()) return std::nullopt;
  return it->second.status;
}

// "" covers both a URL without a recorded response and a response without a canonical.
std::string Frame::canon_of(const std::string& u) const {
  auto it = resp.find(u);
  return it == resp.end() ? "" : it->second.canonical.str();
}

std::vector<std::string> Frame::header_canon(const std::string& u) {
  return per_page<Strings>(c, "indexation header canonicals", u, [&] {
    Strings out;
    for (const auto& [target, params] : c.link_header(u, "canonical")) out.push_back(target);
    return out;
  });
}

std::vector<LinkEntry> Frame::header_canon_raw(const std::string& u) {
  return per_page<std::vector<LinkEntry>>(c, "indexation header links", u,
                                          [&] { return read_header_canon_raw(u); });
}

// Cuts each Link header into pieces that run from one "<" to the next, then reads the target and
// the parameters of each piece. From </a>; rel="canonical", </b>; rel=next it keeps the target
// "/a" alone. Targets are trimmed but not resolved, parameter names are lowered, and the last of a
// repeated parameter wins.
std::vector<LinkEntry> Frame::read_header_canon_raw(const std::string& u) {
  static const Regex kPart(R"(<[^>]*>[^<]*)");
  static const Regex kSplit(R"(<([^>]*)>(.*))", Regex::DOTALL);
  static const Regex kParam(R"(;\s*([a-zA-Z\-]+)\s*=\s*(\"[^\"]*\"|[^;,]*))");
  std::vector<LinkEntry> out;
  for (const auto& h : c.header(u, "link")) {
    for (const auto& part : kPart.finditer(h)) {
      auto m = kSplit.match(part.group());
      if (!m) continue;
      std::map<std::string, std::string> params;
      for (const auto& p : kParam.finditer(m->group(2))) {
        params[ascii_lower(p.group(1))] = strip_chars(p.group(2), "\"");
      }
      if (params.count("rel") && rel_has(params["rel"], "canonical")) {
        out.emplace_back(strip(m->group(1)), params);
      }
    }
  }
  return out;
}

bool Frame::noindex(const std::string& u) {
  if (auto at = html_index(u)) {
    // Filled with -1 on first use, and again on the first call after release, so a late question
    // is still answered, at the cost of asking the crawl anew.
    if (noindex_html_.empty()) noindex_html_.assign(allhtml.size(), -1);
    signed char& known = noindex_html_[*at];
    if (known < 0) known = c.noindex(u) ? 1 : 0;
    return known == 1;
  }
  auto it = noindex_.find(u);
  if (it == noindex_.end()) it = noindex_.emplace(u, c.noindex(u)).first;
  return it->second;
}

std::string Frame::hdr(const std::string& basis) {
  if (c.has_headers()) return basis;
  return basis +
         " (this crawl kept no response headers: the HTML was judged, the X-Robots-Tag and Link "
         "header were not seen)";
}

// Scheme, host and port must all match: on a site that starts at http, an https address of the
// same host is outside this robots.txt.
bool Frame::robots_applies(const std::string& x) {
  return !x.empty() && origin(x) == home;
}

std::vector<std::string> Frame::blocked(const std::string& x,
                                        const std::vector<std::string>& agents) {
  std::vector<std::string> out;
  for (const auto& a : agents) {
    if (robots_applies(x) && c.disallowed(x, a)) out.push_back(a);
  }
  return out;
}

// A robots.txt that was kept but is empty counts as kept, because the test is for the setting's
// presence and not its text.
bool Frame::robots_not_kept() const {
  return !c.settings().count("robots_txt") && c.setting("robots_status").empty();
}

namespace {}  // namespace

// As robots_metas(d), from the page's marks.
const std::vector<std::string>& Frame::metas(const std::string& u, const Doc& d) {
  return per_page<Strings>(c, "indexation metas", u, [&] {
    Strings out;
    // The names are already in lower case, so only white space is trimmed here. A meta without
    // content adds "", so the list has one entry for each matching meta.
    for (const auto& [name, content] : marks(u, d).metas) {
      std::string n = strip(name);
      if (n == "robots" || n == "googlebot") out.push_back(content.value_or(""));
    }
    return out;
  });
}

// As canon_raw(d), from the page's marks.
const std::vector<std::string>& Frame::canon_hrefs(const std::string& u, const Doc& d) {
  return marks(u, d).canon_hrefs;
}

namespace {

// The value of the attribute name of element n, when it has one.
std::optional<std::string> attribute(xmlNode* n, const char* name) {
  // An attribute present without a value gives "", which callers can tell from an absent one. The
  // content is allocated by libxml2, so it is copied and then freed with xmlFree.
  for (xmlAttr* a = n->properties; a != nullptr; a = a->next) {
    if (a->type != XML_ATTRIBUTE_NODE || std::strcmp(reinterpret_cast<const char*>(a->name), name))
      continue;
    xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNode*>(a));
    std::string out = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return out;
  }
  return std::nullopt;
}

// Files one element under the lists its tag belongs to. The walk calls it element by element, so
// each list keeps the order of the walk.
void mark(Marks& m, xmlNode* n) {
  const char* tag = reinterpret_cast<const char*>(n->name);
  if (auto id = attribute(n, "id")) m.ids.push_back(std::move(*id));
  if (!std::strcmp(tag, "a")) {
    if (auto h = attribute(n, "href")) m.hrefs.push_back(std::move(*h));
    if (auto name = attribute(n, "name")) m.ids.push_back(std::move(*name));
  } else if (!std::strcmp(tag, "link")) {
    auto h = attribute(n, "href");
    auto rel = attribute(n, "rel");
    const auto rels = rel_tokens(rel.value_or(""));
    auto has = [&](std::string_view t) {
      return std::find(rels.begin(), rels.end(), t) != rels.end();
    };
    // Recorded before the test for a missing href below, so a canonical link without one still
    // appears, with "" as its href. canonicals and canon_hrefs grow together and share their
    // indexes.
    if (has("canonical")) {
      m.canonicals.emplace_back(n);
      m.canon_hrefs.push_back(h.value_or(""));
      if (rels.size() == 1) ++m.canon_links;
    }
    if (h) {
      if (auto lang = attribute(n, "hreflang")) {
        m.hreflangs.push_back({rel.value_or(""), *h, std::move(*lang)});
      }
    }
    if (!h || !rel) return;
    // One link may fall under several lists, so href is copied here and moved just at its last
    // use, for the style sheet.
    if (has("next")) m.next.push_back(*h);
    if (has("prev")) m.prev.push_back(*h);
    // A search within the whole rel value, so "alternate stylesheet" counts as well.
    if (ascii_lower(*rel).find("stylesheet") != std::string::npos)
      m.res[2].push_back(std::move(*h));
  } else if (!std::strcmp(tag, "meta")) {
    if (auto name = attribute(n, "name"))
      m.metas.emplace_back(ascii_lower(*name), attribute(n, "content"));
  } else if (!std::strcmp(tag, "title")) {
    // Titles in foreign content, such as an SVG's own title, are not page titles.
    if (!in_foreign_content(n)) ++m.titles;
  } else if (!std::strcmp(tag, "img")) {
    if (auto src = attribute(n, "src")) m.res[0].push_back(std::move(*src));
  } else if (!std::strcmp(tag, "script")) {
    if (auto src = attribute(n, "src")) m.res[1].push_back(std::move(*src));
  } else if (!std::strcmp(tag, "form")) {
    m.forms.emplace_back(n);
  } else if (!std::strcmp(tag, "base")) {
    m.bases.emplace_back(n);
    // A blank href trims to "" and leaves base empty, so the next base element gets its turn; once
    // one is set, later ones are ignored.
    if (m.base.empty()) {
      if (auto h = attribute(n, "href")) m.base = strip(*h);
    }
  }
}

}  // namespace

// A document without a root gives empty marks. The cast is there because libxml2 and Node take
// non-const pointers; mark itself changes nothing in the tree.
Marks marks_of(const Doc& d) {
  Marks m;
  xmlNode* top = d.root().raw();
  if (!top) return m;
  each_element_below(top, [&](const xmlNode* n) { mark(m, const_cast<xmlNode*>(n)); });
  return m;
}

// The reference holds until marks are asked for another page, when per_page replaces the kept
// value; the same goes for the lists handed out from it.
const Marks& Frame::marks(const std::string& u, const Doc& d) {
  return per_page<Marks>(c, "indexation marks", u, [&] { return marks_of(d); });
}

const std::vector<std::string>& Frame::link_hrefs(const std::string& u, const Doc& d) {
  return marks(u, d).hrefs;
}

const std::vector<std::string>& Frame::link_targets(const std::string& u, const Doc& d) {
  return per_page<Strings>(c, "indexation link targets", u, [&] {
    const auto& hs = link_hrefs(u, d);
    const Resolver& resolve = resolver(u, d);
    Strings out;
    out.reserve(hs.size());
    // An href that resolves to nothing still gets its entry, so index i means the same link here
    // and in link_hrefs.
    for (const auto& h : hs) out.push_back(resolve(strip(h)));
    return out;
  });
}

bool Frame::href_inside(const std::string& u, const Doc& d, std::size_t i) {
  using Known = std::vector<signed char>;  // -1 not yet known
  const auto& hs = link_hrefs(u, d);
  // per_page hands out a const value, but this one is a memo filled link by link, hence the cast.
  // i must be below the number of hrefs, as it is not checked.
  auto& known = const_cast<Known&>(
      per_page<Known>(c, "indexation hrefs inside", u, [&] { return Known(hs.size(), -1); }));
  if (known[i] < 0) {
    // Kept under a name of its own: this resolver works from the page URL, and sharing the name
    // used by resolver() would mix it up with the one that honours <base>.
    const Resolver& resolve =
        per_page<Resolver>(c, "indexation page resolver", u, [&] { return Resolver(u); });
    known[i] = c.internal(resolve(hs[i])) ? 1 : 0;
  }
  return known[i] == 1;
}

const std::vector<Node>& Frame::bases(const std::string& u, const Doc& d) {
  return marks(u, d).bases;
}

// As the crawl context's base_of: the first non-blank <base href>
// resolved against the page, the page itself when none resolves.
const std::string& Frame::base_url(const std::string& u, const Doc& d) {
  return resolver(u, d).base();
}

const Resolver& Frame::resolver(const std::string& u, const Doc& d) {
  return per_page<Resolver>(c, "indexation base url", u, [&] {
    // The base may itself be relative, so it is first resolved against the page; a blank one, or
    // one that does not resolve, leaves the page URL as the base.
    const std::string& b = marks(u, d).base;
    std::string resolved = b.empty() ? "" : normalize(b, u);
    return Resolver(resolved.empty() ? u : resolved);
  });
}

const std::vector<Node>& Frame::canon_elements(const std::string& u, const Doc& d) {
  return marks(u, d).canonicals;
}

const std::string& Frame::shown(const std::string& u, const Doc& d) {
  return per_page<std::string>(c, "indexation shown text", u, [&] { return shown_text(d); });
}

// Swapping with an empty container gives the memory back, which clear() on a vector would not.
void Frame::release() {
  failed_states = UrlStates();
  NameMap<bool>().swap(noindex_);
  std::vector<signed char>().swap(noindex_html_);
}

Final Frame::not_imported(std::size_t pages) const {
  return Final{{}, 0, static_cast<std::int64_t>(pages), std::string(NO_ROBOTS)};
}

// res and fn are moved into the closure, so it does not depend on the caller's variables when it
// runs later. resolve turns res into a finished result first, even if res was itself deferred.
Outcome after(Crawl& c, Outcome res, std::function<Final(Final)> fn) {
  return c.later(
      [res = std::move(res), fn = std::move(fn)]() -> Outcome { return fn(resolve(res)); });
}

}  // namespace zelto::checks::indexation
