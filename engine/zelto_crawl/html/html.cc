// HTML parsing on libxml2.
//
// libxml2's htmlCtxtReadMemory quietly ignores an encoding name it does not
// know and then guesses from the page, so every name is first checked with
// xmlFindCharEncodingHandler; a name that passes is remembered for the life
// of the thread. A parser context is made fresh for each page: a reused one
// keeps every element name it ever met in its dictionary, which a long crawl
// of hostile pages would grow without end.
#include "html/html.h"

#include <libxml/HTMLparser.h>
#include <libxml/encoding.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "core/regex.h"
#include "core/text.h"

namespace zelto::crawl {
namespace {

// Recover from broken markup, never touch the network, and keep the parser's
// complaints about markup to itself: pages are repaired, not reported.
constexpr int kParseOptions = HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_COMPACT |
                              HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING;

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

enum class Outcome { parsed, unknown_encoding };

struct Attempt {
  Outcome outcome;
  Doc doc;
};

// Parses bytes already known to be in encoding (nullptr: UTF-8 text).
Attempt read_memory(std::string_view bytes, const char* encoding) {
  std::unique_ptr<htmlParserCtxt, ContextFree> ctxt(htmlNewParserCtxt());
  if (!ctxt) throw std::bad_alloc();
  XmlErrorSink sink;
  std::size_t size = std::min(bytes.size(), kMaxBody);
  Doc doc(htmlCtxtReadMemory(ctxt.get(), bytes.data(), static_cast<int>(size), nullptr, encoding,
                             kParseOptions));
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

Doc parse_html(std::string_view body, std::string_view encoding) {
  std::string given(encoding);
  std::string hyphenated = given;
  std::replace(hyphenated.begin(), hyphenated.end(), '_', '-');
  for (const std::string& candidate : {given, hyphenated}) {
    ParserCache& cache = parsers();
    if (candidate.empty()) continue;  // libxml2 would read "" as "guess"
    if (!cache.has(candidate)) {
      if (!make_parser(candidate)) continue;
      cache.names.push_back(candidate);
    }
    Attempt attempt = read_memory(body, candidate.c_str());
    if (attempt.outcome == Outcome::parsed) return std::move(attempt.doc);
    cache.forget(candidate);
  }
  // Neither form is known to the parser: decode here and parse the text.
  return parse_decoded_html(decode_bytes(body, given));
}

Doc parse_decoded_html(std::string_view text) {
  std::string_view rest = text;
  if (auto m = xml_declaration().search(text)) rest.remove_prefix(m->end(0));
  Attempt attempt = read_memory(rest, "UTF-8");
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
