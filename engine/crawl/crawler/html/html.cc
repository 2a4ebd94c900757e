// HTML parsing on libxml2.
//
// libxml2's htmlCtxtReadMemory quietly ignores an encoding name it does not
// know and then guesses from the page, so every name is first checked with
// xmlFindCharEncodingHandler; a name that passes is remembered for the life
// of the thread. A parser context is made fresh for each page: a reused one
// keeps every element name it ever met in its dictionary, which a long crawl
// of hostile pages would grow without end.
//
// Deep nesting: libxml2 stops a whole page at 256 open elements unless told
// XML_PARSE_HUGE, and then looks up namespaces through every ancestor of
// each new element, which is quadratic in the depth. Like a browser's tree
// builder, elements opened deeper than kMaxDepth are attached beside their
// parent instead of inside it, so every link is kept and the tree stays
// shallow.
//
// Many attributes on one tag: libxml2 compares each new attribute with every
// earlier one of its tag, which is quadratic in their number; the bytes are
// handed over with every crowded tag cut down first (core/tag_attributes.h).
//
// NUL bytes: libxml2 takes a NUL for the end of the page. A page that holds
// one is decoded first and each NUL is dropped from text and read as U+FFFD
// inside a tag, as a browser's tokenizer does. A page in UTF-16 or
// ISO-2022-JP is decoded first too, so that the bound reads the tags the
// parser reads; a page in any other encoding holds its "<", ">", quotes and
// white space as the ASCII bytes the bound looks for.
//
// <noscript>: a browser with scripts on (and a search engine's renderer)
// reads what a noscript element holds as text, not elements, so a heading,
// title, link or meta written there is not part of the page. libxml2 builds
// elements from it; once the tree is built, each noscript element's content
// is put back as the one text node a browser holds there.
#include "html/html.h"

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/SAX2.h>
#include <libxml/encoding.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/encoding_labels.h"
#include "core/regex.h"
#include "core/tag_attributes.h"
#include "core/text.h"
#include "html/libxml_tree.h"

namespace zelto::crawl {
namespace {

// Recover from broken markup, never touch the network, and keep the parser's
// complaints about markup to itself: pages are repaired, not reported.
constexpr int kParseOptions = HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_COMPACT |
                              HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | XML_PARSE_HUGE;

// The deepest an element is placed in the tree (a browser's limit).
constexpr int kMaxDepth = 512;

// How many elements are opened between two looks at the stop request.
constexpr unsigned kStopEvery = 1024;

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// libxml2 reads at most INT_MAX bytes from memory.
constexpr std::size_t kMaxBody = INT_MAX;

struct ParserCache {
  std::vector<std::string> names;  // in the order they were accepted
  std::size_t created = 0;

  bool has(std::string_view name) const {
    return std::find(names.begin(), names.end(), name) != names.end();
  }
  void forget(std::string_view name) {
    names.erase(std::remove(names.begin(), names.end(), name), names.end());
  }
};

ParserCache& parsers() {
  thread_local ParserCache cache;
  return cache;
}

std::string trimmed_message(std::string message) {
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
    message.pop_back();
  }
  return message.empty() ? "no document was built" : message;
}

// True when libxml2 can read name, which makes a parser for it.
bool make_parser(const std::string& name) {
  xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(name.c_str());
  if (handler == nullptr) return false;
  xmlCharEncCloseFunc(handler);
  ++parsers().created;
  return true;
}

struct ContextFree {
  void operator()(htmlParserCtxtPtr ctxt) const { htmlFreeParserCtxt(ctxt); }
};

// What the element hook needs, kept in the parser context's _private.
struct Watch {
  const StopRequest* stop = nullptr;
  unsigned opened = 0;
  bool stopped = false;
  // The text node the text hook made or grew last, and libxml2's running
  // length of it (nodelen, nodemem) as that hook left it.
  xmlNodePtr text = nullptr;
  int text_len = 0;
  int text_mem = 0;
};

void on_start_element(void* context, const xmlChar* name, const xmlChar** attributes) {
  auto* ctxt = static_cast<htmlParserCtxtPtr>(context);
  xmlSAX2StartElement(context, name, attributes);
  xmlNodePtr node = ctxt->node;
  if (ctxt->nodeNr > kMaxDepth && node != nullptr && node->parent != nullptr &&
      node->parent->type == XML_ELEMENT_NODE && node->parent->parent != nullptr &&
      node->parent->parent->type == XML_ELEMENT_NODE) {
    xmlNodePtr grandparent = node->parent->parent;
    xmlUnlinkNode(node);
    xmlAddChild(grandparent, node);
  }
  auto* watch = static_cast<Watch*>(ctxt->_private);
  if (watch != nullptr && watch->stop != nullptr && *watch->stop &&
      ++watch->opened % kStopEvery == 0 && (*watch->stop)()) {
    watch->stopped = true;
    xmlStopParser(ctxt);
  }
}

// libxml2 grows the current element's last text node in place, by a
// running length (nodelen, nodemem) it keeps of the text node it made or
// grew last, and marks that length unusable (nodemem -1) whenever an element
// opens or closes: in its own tree the element then ends in that element,
// never in text. An element moved up past kMaxDepth (on_start_element)
// leaves its parent still ending in the text before it, and libxml2 then
// grew that text node by the mark, reallocating it smaller than the text it
// holds and writing past its end (a heap overflow a page of deeply nested
// blocks reached). So the length is kept here with the node it describes and
// handed back whenever text is added to that node again; any other text node
// is grown by libxml2's own reallocating concatenation (length 0).
template <void (*Text)(void*, const xmlChar*, int)>
void on_text(void* context, const xmlChar* chars, int len) {
  auto* ctxt = static_cast<htmlParserCtxtPtr>(context);
  auto* watch = static_cast<Watch*>(ctxt->_private);
  const xmlNodePtr last = ctxt->node != nullptr ? ctxt->node->last : nullptr;
  const bool kept = watch != nullptr && last != nullptr && last == watch->text;
  ctxt->nodelen = kept ? watch->text_len : 0;
  ctxt->nodemem = kept ? watch->text_mem : 0;
  Text(context, chars, len);
  if (watch == nullptr) return;
  watch->text = ctxt->node != nullptr ? ctxt->node->last : nullptr;
  watch->text_len = ctxt->nodelen;
  watch->text_mem = ctxt->nodemem;
}

// The end of the run from i that holds none of the stop characters.
template <typename Stops>
std::size_t run_end(std::string_view text, std::size_t i, Stops stops) {
  while (i < text.size() && !stops(text[i])) ++i;
  return i;
}

// Appends a run of tag text and notes its last character that is not white
// space in last.
void append_tag_run(std::string& out, std::string_view run, char& last) {
  out.append(run);
  for (auto c = run.rbegin(); c != run.rend(); ++c) {
    if (!std::isspace(static_cast<unsigned char>(*c))) {
      last = *c;
      return;
    }
  }
}

// The markup below element, serialised as libxml2's HTML writer gives it.
std::string inner_markup(xmlDocPtr doc, xmlNodePtr element) {
  std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer(xmlBufferCreate(), xmlBufferFree);
  if (!buffer) throw std::bad_alloc();
  for (xmlNodePtr child = element->children; child != nullptr; child = child->next) {
    htmlNodeDump(buffer.get(), doc, child);
  }
  return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                     static_cast<std::size_t>(xmlBufferLength(buffer.get())));
}

// Every noscript element of doc left holding its content as one text node.
void noscript_as_text(xmlDocPtr doc) {
  xmlNodePtr top = xmlDocGetRootElement(doc);
  if (top == nullptr) return;
  std::vector<xmlNodePtr> found;
  if (named(top, "noscript")) found.push_back(top);
  walk_nodes(
      top,
      [&](xmlNode* n) {
        if (n->type != XML_ELEMENT_NODE || !named(n, "noscript")) return true;
        found.push_back(n);
        return false;
      },
      [](const xmlNode*) {});
  for (xmlNodePtr noscript : found) {
    bool only_text = true;
    for (xmlNodePtr c = noscript->children; c != nullptr; c = c->next) {
      only_text = only_text && is_text_node(c);
    }
    if (only_text) continue;
    const std::string text = inner_markup(doc, noscript);
    while (xmlNodePtr child = noscript->children) {
      xmlUnlinkNode(child);
      xmlFreeNode(child);
    }
    xmlNodePtr node = xmlNewDocTextLen(doc, reinterpret_cast<const xmlChar*>(text.data()),
                                       static_cast<int>(text.size()));
    if (node == nullptr) throw std::bad_alloc();
    xmlAddChild(noscript, node);
  }
}

enum class Outcome { parsed, unknown_encoding };

struct Attempt {
  Outcome outcome;
  Doc doc;
};

// Parses bytes already known to be in encoding (nullptr: UTF-8 text).
Attempt read_memory(std::string_view bytes, const char* encoding, const StopRequest& stop) {
  // libxml2 sets up its shared state (the dictionaries' lock among it) on
  // first use, and two threads doing so at once can leave each waiting on
  // the other's lock: it is set up once, before any parse.
  static std::once_flag ready;
  std::call_once(ready, xmlInitParser);
  std::unique_ptr<htmlParserCtxt, ContextFree> ctxt(htmlNewParserCtxt());
  if (!ctxt) throw std::bad_alloc();
  Watch watch{&stop};
  ctxt->_private = &watch;
  ctxt->sax->startElement = on_start_element;
  ctxt->sax->characters = on_text<xmlSAX2Characters>;
  ctxt->sax->ignorableWhitespace = on_text<xmlSAX2IgnorableWhitespace>;
  ctxt->sax->cdataBlock = on_text<xmlSAX2CDataBlock>;
  XmlErrorSink sink;
  const std::optional<std::string> bounded = bounded_attributes(bytes, Markup::html);
  if (bounded) bytes = *bounded;
  std::size_t size = std::min(bytes.size(), kMaxBody);
  Doc doc(htmlCtxtReadMemory(ctxt.get(), bytes.data(), static_cast<int>(size), nullptr, encoding,
                             kParseOptions));
  if (watch.stopped) throw PageStopped();
  std::string message = sink.last();
  if (message.empty()) {
    if (xmlErrorPtr error = xmlCtxtGetLastError(ctxt.get()); error && error->message) {
      message = error->message;
    }
  }
  if (message.find("unknown encoding") != std::string::npos ||
      ctxt->errNo == XML_ERR_UNSUPPORTED_ENCODING) {
    if (!doc.root()) return {Outcome::unknown_encoding, Doc(nullptr)};
  }
  if (!doc.root()) {
    throw HtmlParseError("The page could not be read as HTML: " + trimmed_message(message) + ".");
  }
  noscript_as_text(doc.raw());
  return {Outcome::parsed, std::move(doc)};
}

const zelto::Regex& xml_declaration() {
  static const zelto::Regex re(R"(^\s*<\?xml[^>]*\?>)");
  return re;
}

}  // namespace

XmlErrorSink::XmlErrorSink()
    : old_structured_(xmlStructuredError),
      old_structured_context_(xmlStructuredErrorContext),
      old_generic_(xmlGenericError),
      old_generic_context_(xmlGenericErrorContext) {
  xmlSetStructuredErrorFunc(this, &XmlErrorSink::on_error);
  xmlSetGenericErrorFunc(nullptr, &XmlErrorSink::on_generic);
}

XmlErrorSink::~XmlErrorSink() {
  xmlSetStructuredErrorFunc(old_structured_context_, old_structured_);
  xmlSetGenericErrorFunc(old_generic_context_, old_generic_);
}

void XmlErrorSink::on_error(void* self, _xmlError* error) {
  if (error != nullptr && error->message != nullptr) {
    static_cast<XmlErrorSink*>(self)->last_ = error->message;
  }
}

void XmlErrorSink::on_generic(void*, const char*, ...) {}

PageStopped::PageStopped()
    : Error("The page was left unread because the crawl was asked to stop.") {}

Doc parse_html(std::string_view body, std::string_view encoding, const StopRequest& stop) {
  std::string given(encoding);
  std::string hyphenated = given;
  std::replace(hyphenated.begin(), hyphenated.end(), '_', '-');
  // A NUL ends the page for libxml2; and in an encoding whose bytes below
  // 0x80 are not all ASCII (UTF-16, ISO-2022-JP), the attribute bound would
  // not find the tags the parser reads in the raw bytes. Such a page is
  // decoded here first.
  if (body.find('\0') != std::string_view::npos || !zelto::ascii_compatible(given) ||
      !zelto::ascii_compatible(hyphenated)) {
    for (const std::string& candidate : {given, hyphenated}) {
      try {
        return parse_decoded_html(decode_bytes(body, candidate), stop);
      } catch (const UnknownEncodingError&) {
      }
    }
  }
  for (const std::string& candidate : {given, hyphenated}) {
    ParserCache& cache = parsers();
    if (candidate.empty()) continue;  // libxml2 would read "" as "guess"
    if (!cache.has(candidate)) {
      if (!make_parser(candidate)) continue;
      cache.names.push_back(candidate);
    }
    Attempt attempt = read_memory(body, candidate.c_str(), stop);
    if (attempt.outcome == Outcome::parsed) return std::move(attempt.doc);
    cache.forget(candidate);
  }
  // Neither form is known to the parser: decode here and parse the text.
  return parse_decoded_html(decode_bytes(body, given), stop);
}

// text with every NUL dropped outside tags and turned into U+FFFD inside
// one. A tag runs from "<" and a letter, "/", "!" or "?" to the next ">"
// that is not inside a quoted attribute value; a "<" right before a NUL
// opens none, so it stays text. Runs without a character of note are copied
// whole, so a page of megabytes is not built one character at a time.
std::string without_nul(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  bool in_tag = false;
  char quote = 0;
  char last = 0;  // the last character in the tag that is not white space
  std::size_t i = 0;
  while (i < text.size()) {
    if (!in_tag) {
      const std::size_t end = run_end(text, i, [](char c) { return c == '\0' || c == '<'; });
      out.append(text.substr(i, end - i));
      i = end;
      if (i == text.size()) break;
      if (text[i] == '\0') {
        ++i;
        continue;
      }
      if (i + 1 < text.size() && text[i + 1] == '\0') {
        out.append("&lt;");  // no tag opens at "<" and a NUL: both are text
        ++i;
        continue;
      }
      out.push_back('<');
      if (i + 1 < text.size()) {
        const char next = text[i + 1];
        in_tag = std::isalpha(static_cast<unsigned char>(next)) || next == '/' || next == '!' ||
                 next == '?';
        quote = 0;
        last = '<';
      }
      ++i;
      continue;
    }
    const std::size_t end = run_end(text, i, [quote](char c) {
      return c == '\0' || (quote != 0 ? c == quote : c == '"' || c == '\'' || c == '>');
    });
    append_tag_run(out, text.substr(i, end - i), last);
    i = end;
    if (i == text.size()) break;
    const char c = text[i++];
    if (c == '\0') {
      out.append(kReplacement);
      continue;
    }
    out.push_back(c);
    if (quote != 0) {
      quote = 0;
    } else if (c == '>') {
      in_tag = false;
    } else if (last == '=') {
      quote = c;
    }
    last = c;
  }
  return out;
}

Doc parse_decoded_html(std::string_view text, const StopRequest& stop) {
  std::string cleaned;
  if (text.find('\0') != std::string_view::npos) {
    cleaned = without_nul(text);
    text = cleaned;
  }
  std::string_view rest = text;
  if (auto m = xml_declaration().search(text)) rest.remove_prefix(m->end(0));
  Attempt attempt = read_memory(rest, "UTF-8", stop);
  if (attempt.outcome != Outcome::parsed) {
    throw HtmlParseError("The decoded page could not be read as HTML.");
  }
  return std::move(attempt.doc);
}

std::vector<std::string> parser_cache_names() {
  return parsers().names;
}

std::size_t parsers_created() {
  return parsers().created;
}

}  // namespace zelto::crawl
