#include "sitemaps/sitemap_sax.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text.h"
#include "core/xml_read.h"
#include "html/html.h"

namespace zelto::crawl {

namespace {

// No network, no entity expansion, and a document is read as far as it
// is well-formed.
constexpr int kXmlOptions =
    XML_PARSE_NONET | XML_PARSE_RECOVER | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

enum class Root { None, Urlset, Index, Rss, Rdf, Atom, Other };

// What the events build: the entry being read and the addresses so far.
struct Walk {
  Sitemap& s;
  std::size_t keep;
  xmlParserCtxtPtr main = nullptr;  // events of entity bodies come on parsers of their own
  Root root = Root::None;
  std::string root_name;
  int depth = 0;
  int channel_depth = 0;  // RSS: depth of the first channel, 0 before it
  bool channel_seen = false;
  bool in_entry = false;
  // The entry: its address and lastmod as read so far.
  std::string loc, lastmod, href, fallback_href;
  bool loc_done = false, lastmod_done = false, href_done = false;
  // The element whose text is being gathered, and its depth.
  std::string* text = nullptr;
  int text_depth = 0;
};

// libxml2's messages that end in advice to its own callers, worded for the
// site's owner instead; any other "use XML_PARSE_HUGE option" is cut.
constexpr std::pair<std::string_view, std::string_view> kOwnWords[] = {
    {"Excessive depth in document", "its elements nest deeper than 256 levels"},
    {"Name too long", "an element or attribute name in it is longer than 50,000 characters"},
};

std::string reason_of(std::string message) {
  for (const auto& [theirs, ours] : kOwnWords) {
    if (message.starts_with(theirs)) return std::string(ours);
  }
  if (auto at = message.find("use XML_PARSE_HUGE option"); at != std::string::npos) {
    message = strip(message.substr(0, at));
    while (!message.empty() && (message.back() == ',' || message.back() == ':')) message.pop_back();
  }
  return message;
}

std::string name_of(const xmlChar* n) {
  return n ? reinterpret_cast<const char*>(n) : "";
}

Root root_of(const std::string& name) {
  if (name == "urlset") return Root::Urlset;
  if (name == "sitemapindex") return Root::Index;
  if (name == "rss") return Root::Rss;
  if (name == "RDF") return Root::Rdf;
  if (name == "feed") return Root::Atom;
  return Root::Other;
}

// The entry elements' depth and name for the root.
bool entry_start(Walk& w, const std::string& name) {
  switch (w.root) {
    case Root::Urlset:
      return w.depth == 2 && name == "url";
    case Root::Index:
      return w.depth == 2 && name == "sitemap";
    case Root::Rdf:
      return w.depth == 2 && name == "item";
    case Root::Atom:
      return w.depth == 2 && name == "entry";
    case Root::Rss:
      if (w.channel_depth) return w.depth == 3 && name == "item";
      return !w.channel_seen && w.depth == 2 && name == "item";
    default:
      return false;
  }
}

std::string attribute(const xmlChar** attrs, int n, const char* wanted) {
  for (int i = 0; i < n; ++i) {
    const xmlChar** a = attrs + i * 5;
    if (name_of(a[0]) != wanted) continue;
    return strip(
        std::string(reinterpret_cast<const char*>(a[3]), reinterpret_cast<const char*>(a[4])));
  }
  return "";
}

void add(Walk& w, const std::string& u, const std::string& when, bool with_when) {
  if (w.s.urls.size() < w.keep) {
    w.s.urls.push_back(u);
    if (with_when) w.s.lastmods.emplace_back(u, when);
  }
  ++w.s.count;
}

void entry_end(Walk& w) {
  w.in_entry = false;
  switch (w.root) {
    case Root::Urlset:
    case Root::Index: {
      std::string u = strip(w.loc);
      std::string when = strip(w.lastmod);
      if (!u.empty()) add(w, u, when, !when.empty());
      break;
    }
    case Root::Atom: {
      std::string href = w.href_done ? w.href : w.fallback_href;
      if (!href.empty()) add(w, href, strip(w.lastmod), w.lastmod_done);
      break;
    }
    default: {
      std::string u = strip(w.loc);
      if (!u.empty()) add(w, u, "", false);
    }
  }
  w.loc.clear();
  w.lastmod.clear();
  w.href.clear();
  w.fallback_href.clear();
  w.loc_done = w.lastmod_done = w.href_done = false;
}

void on_start(void* ctx, const xmlChar* local, const xmlChar*, const xmlChar*, int, const xmlChar**,
              int n_attrs, int, const xmlChar** attrs) {
  auto& w = *static_cast<Walk*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
  if (ctx != w.main) return;
  ++w.depth;
  const std::string name = name_of(local);
  if (w.depth == 1) {
    w.root_name = name;
    w.root = root_of(name);
    return;
  }
  if (w.root == Root::Rss && w.depth == 2 && name == "channel" && !w.channel_seen) {
    w.channel_seen = true;
    w.channel_depth = 2;
    // Items read straight under the root give way to the channel's.
    w.s.urls.clear();
    w.s.lastmods.clear();
    w.s.count = 0;
    return;
  }
  if (!w.in_entry) {
    if (entry_start(w, name)) w.in_entry = true;
    return;
  }
  const int entry_depth = w.root == Root::Rss && w.channel_depth ? 3 : 2;
  if (w.depth != entry_depth + 1) return;
  const bool map = w.root == Root::Urlset || w.root == Root::Index;
  if (map && name == "loc" && !w.loc_done) {
    w.text = &w.loc;
  } else if (map && name == "lastmod" && !w.lastmod_done) {
    w.text = &w.lastmod;
  } else if ((w.root == Root::Rss || w.root == Root::Rdf) && name == "link" && !w.loc_done) {
    w.text = &w.loc;
  } else if (w.root == Root::Atom && name == "updated" && !w.lastmod_done) {
    w.text = &w.lastmod;
  } else if (w.root == Root::Atom && name == "link" && !w.href_done) {
    std::string rel = attribute(attrs, n_attrs, "rel");
    std::string href = attribute(attrs, n_attrs, "href");
    if (rel.empty() || rel == "alternate") {
      w.href = href;
      w.href_done = true;
    } else if (w.fallback_href.empty()) {
      w.fallback_href = href;
    }
    return;
  }
  if (w.text) w.text_depth = w.depth;
}

void on_end(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto& w = *static_cast<Walk*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
  if (ctx != w.main) return;
  if (w.text && w.depth == w.text_depth) {
    if (w.text == &w.loc) w.loc_done = true;
    if (w.text == &w.lastmod) w.lastmod_done = true;
    w.text = nullptr;
  }
  const int entry_depth = w.root == Root::Rss && w.channel_depth ? 3 : 2;
  if (w.in_entry && w.depth == entry_depth) entry_end(w);
  if (w.root == Root::Rss && w.channel_depth && w.depth == w.channel_depth) w.channel_depth = -1;
  --w.depth;
}

void on_text(void* ctx, const xmlChar* text, int len) {
  auto& w = *static_cast<Walk*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
  if (ctx != w.main) return;
  // Only text right inside the element: not that of an element within it.
  if (w.text && w.depth == w.text_depth && w.text->size() < (1u << 20))
    w.text->append(reinterpret_cast<const char*>(text), static_cast<std::size_t>(len));
}

}  // namespace

void read_xml_sitemap(std::string_view body, std::string_view url, std::size_t keep, Sitemap& s) {
  Walk w{s, keep};
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) {
    s.kind = "unknown";
    s.error = "not well-formed XML: the XML parser could not start";
    return;
  }
  // The tree builder's handlers keep the document's declarations; the
  // elements and their text come here and build no tree.
  ctxt->sax->startElementNs = on_start;
  ctxt->sax->endElementNs = on_end;
  ctxt->sax->characters = on_text;
  ctxt->sax->ignorableWhitespace = on_text;
  ctxt->sax->cdataBlock = on_text;
  ctxt->sax->reference = nullptr;
  ctxt->_private = &w;
  w.main = ctxt;
  std::string base(url);
  // Encoding failures bypass the parse options and would be printed.
  XmlErrorSink quiet;
  // Read in the encoding a browser would read it in, with crowded tags cut
  // down and no defaults from a document type (core/xml_read.h).
  const XmlText in = xml_text(body);
  keep_dtd_defaults_out(ctxt, false);
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt, in.text.data(), static_cast<int>(in.text.size()),
                                    base.empty() ? nullptr : base.c_str(), xml_encoding(in),
                                    xml_options(kXmlOptions));
  if (doc) xmlFreeDoc(doc);
  std::string error;
  if (!ctxt->wellFormed) {
    const char* m = ctxt->lastError.message;
    error = m ? reason_of(strip(m)) : "the document is not well-formed";
  }
  xmlFreeParserCtxt(ctxt);
  if (w.root == Root::None) {
    s.kind = "unknown";
    s.error = "not well-formed XML: " + error;
    return;
  }
  // A document cut inside an entry: the entry read so far counts, as the
  // tree's recovery keeps it.
  if (w.in_entry) entry_end(w);
  switch (w.root) {
    case Root::Urlset:
      s.kind = "urlset";
      break;
    case Root::Index:
      s.kind = "index";
      break;
    case Root::Rss:
    case Root::Rdf:
    case Root::Atom:
      s.kind = "feed";
      break;
    default:
      s.kind = "unknown";
      s.urls.clear();
      s.lastmods.clear();
      s.count = 0;
      s.error = "not a sitemap (an XML file whose root is <" + w.root_name + ">)";
      return;
  }
  if (!error.empty()) s.error = "not well-formed XML: " + error;
}

}  // namespace zelto::crawl
