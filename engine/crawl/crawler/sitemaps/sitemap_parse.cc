#include "sitemaps/sitemap_parse.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cctype>
#include <cstring>
#include <memory>

#include "core/regex.h"
#include "core/text.h"
#include "html/html.h"

namespace zelto::crawl {

namespace {

// No network, no entity expansion (entity references stay references and
// are never read), and a document is read as far as it is well-formed.
constexpr int kXmlOptions =
    XML_PARSE_NONET | XML_PARSE_RECOVER | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

using DocPtr = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

struct Parsed {
  DocPtr doc{nullptr, xmlFreeDoc};
  std::string error;  // the first error's message when the text is not well-formed
};

Parsed parse_xml(std::string_view text, std::string_view url) {
  Parsed p;
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) {
    p.error = "the XML parser could not start";
    return p;
  }
  std::string base(url);
  // Encoding failures bypass the parse options and would be printed.
  XmlErrorSink quiet;
  p.doc.reset(xmlCtxtReadMemory(ctxt, text.data(), static_cast<int>(text.size()),
                                base.empty() ? nullptr : base.c_str(), nullptr, kXmlOptions));
  if (!ctxt->wellFormed) {
    const char* m = ctxt->lastError.message;
    p.error = m ? strip(m) : "the document is not well-formed";
  }
  xmlFreeParserCtxt(ctxt);
  return p;
}

std::string local_name(const xmlNode* n) {
  return n && n->name ? reinterpret_cast<const char*>(n->name) : "";
}

// The text of an element from its text and CDATA children only: an entity
// reference is never expanded.
std::string text_of(const xmlNode* n) {
  std::string out;
  for (const xmlNode* c = n->children; c; c = c->next) {
    if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content)
      out += reinterpret_cast<const char*>(c->content);
  }
  return strip(out);
}

std::string attr(const xmlNode* n, const char* name) {
  for (const xmlAttr* a = n->properties; a; a = a->next) {
    if (local_name(reinterpret_cast<const xmlNode*>(a)) == name && a->children &&
        a->children->type == XML_TEXT_NODE && a->children->content)
      return strip(reinterpret_cast<const char*>(a->children->content));
  }
  return "";
}

std::vector<const xmlNode*> elements(const xmlNode* parent, std::string_view name) {
  std::vector<const xmlNode*> out;
  for (const xmlNode* c = parent ? parent->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && local_name(c) == name) out.push_back(c);
  return out;
}

const xmlNode* first(const xmlNode* parent, std::string_view name) {
  auto all = elements(parent, name);
  return all.empty() ? nullptr : all.front();
}

// urlset/url/loc or sitemapindex/sitemap/loc, with their lastmods.
void read_entries(const xmlNode* root, std::string_view entry, Sitemap& s) {
  for (const xmlNode* e : elements(root, entry)) {
    const xmlNode* loc = first(e, "loc");
    if (!loc) continue;
    std::string u = text_of(loc);
    if (u.empty()) continue;
    s.urls.push_back(u);
    if (const xmlNode* lm = first(e, "lastmod")) {
      std::string when = text_of(lm);
      if (!when.empty()) s.lastmods.emplace_back(u, when);
    }
  }
}

// RSS 2.0 (rss/channel/item/link), RSS 1.0 (rdf:RDF/item/link) and Atom
// (feed/entry/link href, the alternate link or the first).
void read_feed(const xmlNode* root, Sitemap& s) {
  std::string name = local_name(root);
  if (name == "feed") {
    for (const xmlNode* e : elements(root, "entry")) {
      std::string href;
      for (const xmlNode* l : elements(e, "link")) {
        std::string rel = attr(l, "rel");
        if (rel.empty() || rel == "alternate") {
          href = attr(l, "href");
          break;
        }
        if (href.empty()) href = attr(l, "href");
      }
      if (!href.empty()) s.urls.push_back(href);
      const xmlNode* updated = first(e, "updated");
      if (!href.empty() && updated) s.lastmods.emplace_back(href, text_of(updated));
    }
    return;
  }
  auto items = elements(root, "item");
  if (name == "rss")
    if (const xmlNode* channel = first(root, "channel")) items = elements(channel, "item");
  for (const xmlNode* item : items) {
    const xmlNode* link = first(item, "link");
    std::string u = link ? text_of(link) : "";
    if (!u.empty()) s.urls.push_back(u);
  }
}

std::string without_bom(std::string_view body) {
  if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
  return std::string(body);
}

// The entry elements of urlsets, indexes and feeds.
constexpr std::string_view kEntryNames[] = {"url", "sitemap", "item", "entry"};

bool name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' ||
         c == ':';
}

// Whether the tag starting at `at` ("<" or "</" then a name) is an entry
// element's, by its local name.
bool entry_tag(std::string_view body, std::size_t at, bool closing) {
  std::size_t from = at + (closing ? 2 : 1);
  std::size_t end = from;
  while (end < body.size() && name_char(body[end])) ++end;
  if (end >= body.size()) return false;  // the name itself was cut
  std::string_view name = body.substr(from, end - from);
  if (auto colon = name.rfind(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
  for (std::string_view e : kEntryNames)
    if (name == e) return true;
  return false;
}

Sitemap read_text(std::string_view body) {
  Sitemap s;
  for (const auto& line : splitlines(repair_utf8(body))) {
    std::string u = strip(line);
    if (u.rfind("http://", 0) == 0 || u.rfind("https://", 0) == 0) s.urls.push_back(u);
  }
  if (s.urls.empty()) {
    s.kind = "unknown";
    s.error = "not a sitemap (neither XML, a feed nor one URL per line)";
  } else {
    s.kind = "text";
  }
  return s;
}

}  // namespace

std::string without_cut_entry(std::string_view body) {
  std::string_view head = body.substr(0, 4096);
  std::size_t first = head.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
  if (first == std::string_view::npos || body[first] != '<') {
    auto end = body.find_last_of("\r\n");
    return std::string(body.substr(0, end == std::string_view::npos ? 0 : end + 1));
  }
  // From the end back to the last entry tag: a closing one means the last
  // entry is whole; an opening one starts the entry the cut went through.
  std::size_t at = body.size();
  while (at > 0) {
    at = body.rfind('<', at - 1);
    if (at == std::string_view::npos) break;
    bool closing = at + 1 < body.size() && body[at + 1] == '/';
    if (entry_tag(body, at, closing)) return std::string(closing ? body : body.substr(0, at));
    if (at == 0) break;
  }
  return std::string(body);
}

bool is_gzip(std::string_view b) {
  return b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0x1f &&
         static_cast<unsigned char>(b[1]) == 0x8b;
}

Gunzipped gunzip_sitemap(std::string_view b, std::size_t cap) {
  return gunzip(b, {.cap = cap, .every_member = false});
}

Sitemap parse_sitemap(std::string_view raw, std::string_view url) {
  std::string body = without_bom(raw);
  // The first character past any white space tells XML from a text list;
  // only a body with nothing in its head needs a look at all of it.
  std::string head = lstrip(std::string_view(body).substr(0, 4096));
  if (head.empty()) head = lstrip(body);
  if (head.empty()) return {"empty", {}, {}, ""};
  if (head.front() != '<') return read_text(body);

  Parsed p = parse_xml(body, url);
  xmlNode* root = p.doc ? xmlDocGetRootElement(p.doc.get()) : nullptr;
  Sitemap s;
  if (!root) {
    s.kind = "unknown";
    s.error = "not well-formed XML: " + p.error;
    return s;
  }
  std::string name = local_name(root);
  if (name == "urlset") {
    s.kind = "urlset";
    read_entries(root, "url", s);
  } else if (name == "sitemapindex") {
    s.kind = "index";
    read_entries(root, "sitemap", s);
  } else if (name == "rss" || name == "RDF" || name == "feed") {
    s.kind = "feed";
    read_feed(root, s);
  } else {
    s.kind = "unknown";
    s.error = "not a sitemap (an XML file whose root is <" + name + ">)";
    return s;
  }
  if (!p.error.empty()) s.error = "not well-formed XML: " + p.error;
  return s;
}

std::vector<std::string> locs_of(std::string_view xml) {
  Sitemap s = parse_sitemap(xml);
  if (s.kind != "urlset" && s.kind != "index") return {};
  return s.urls;
}

std::vector<std::pair<std::string, std::string>> lastmods_of(std::string_view xml) {
  Sitemap s = parse_sitemap(xml);
  if (s.kind != "urlset" && s.kind != "index") return {};
  return s.lastmods;
}

bool html_answer(std::string_view content_type, std::string_view body, std::string* title) {
  std::string type = ascii_lower(strip(content_type.substr(0, content_type.find(';'))));
  std::string head = ascii_lower(strip(body.substr(0, 2048)));
  bool html = type == "text/html" || type == "application/xhtml+xml" ||
              head.rfind("<!doctype html", 0) == 0 || head.rfind("<html", 0) == 0;
  if (html && title) {
    static const Regex kTitle(R"(<title[^>]*>(.*?)</title>)", Regex::IGNORECASE | Regex::DOTALL);
    std::string start = repair_utf8(body.substr(0, 65536));
    auto m = kTitle.search(start);
    std::string words;
    if (m)
      for (const auto& w : split_whitespace(m->group(1))) words += (words.empty() ? "" : " ") + w;
    *title = words;
  }
  return html;
}

}  // namespace zelto::crawl
