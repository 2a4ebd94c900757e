// HTML parsing: the bytes of a fetched page into a document tree, with
// libxml2's HTML parser in recover mode, reading the bytes in the encoding
// that html_encoding chose (a meta tag in the page cannot override it).
//
// An encoding name the parser does not know is tried once more with
// underscores turned into hyphens (euc_jp -> euc-jp); when it knows neither,
// the body is decoded by the codec registry and the text is parsed.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "codecs.h"
#include "core/errors.h"
#include "document.h"

struct _xmlError;

namespace zelto::crawl {

// While it lives, libxml2's error output on this thread goes nowhere and the
// last message is kept: what a site sends never reaches standard error.
class XmlErrorSink {
 public:
  XmlErrorSink();
  ~XmlErrorSink();
  XmlErrorSink(const XmlErrorSink&) = delete;
  XmlErrorSink& operator=(const XmlErrorSink&) = delete;

  const std::string& last() const { return last_; }

 private:
  static void on_error(void* self, _xmlError* error);
  static void on_generic(void*, const char*, ...);

  void (*old_structured_)(void*, _xmlError*);
  void* old_structured_context_;
  void (*old_generic_)(void*, const char*, ...);
  void* old_generic_context_;
  std::string last_;
};

// A body from which the parser builds no document (an empty page, say).
class HtmlParseError : public zelto::ParseError {
 public:
  using ParseError::ParseError;
};

// Asked now and then while a page is read: true when the crawl is stopping.
using StopRequest = std::function<bool()>;

// Reading a page was given up because the stop request said so.
class PageStopped : public zelto::Error {
 public:
  PageStopped();
};

// The document tree of body read as encoding (a codec name as html_encoding
// gives it). Throws HtmlParseError when no document comes out and
// UnknownEncodingError when no one knows the encoding; never returns a tree
// without a top element, and PageStopped when stop said yes while the page
// was read. The network is never used. Elements nested deeper than a
// browser nests them sit beside their parent; NUL bytes are read as a
// browser reads them (see html.cc).
Doc parse_html(std::string_view body, std::string_view encoding = "utf-8",
               const StopRequest& stop = {});

// The document tree of text that is already decoded (UTF-8). A leading XML
// declaration (with the white space before it) is removed first: its
// encoding attribute no longer says anything about the text.
Doc parse_decoded_html(std::string_view text, const StopRequest& stop = {});

// Decoded text with every NUL dropped outside tags and read as U+FFFD
// inside one, as a browser's tokenizer reads it; what parse_decoded_html
// hands libxml2 when the text holds a NUL.
std::string without_nul(std::string_view text);

// The encoding names with a parser ready in this thread, in the order they
// were first accepted, and how many parsers this thread has made. For tests
// and diagnostics.
std::vector<std::string> parser_cache_names();
std::size_t parsers_created();

}  // namespace zelto::crawl
