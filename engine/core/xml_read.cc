// Outside XML documents read without their document type's defaults.
#include "core/xml_read.h"

#include <libxml/hash.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>

#include "core/encoding_labels.h"
#include "core/tag_attributes.h"

namespace zelto {
namespace {

constexpr int kNeverOptions = XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR | XML_PARSE_DTDVALID |
                              XML_PARSE_NOENT | XML_PARSE_XINCLUDE;

// The converters' names of the codecs decoded here.
constexpr std::pair<std::string_view, const char*> kDecodedHere[] = {
    {"utf-16-le", "UTF-16LE"},
    {"utf-16-be", "UTF-16BE"},
    {"iso-2022-jp", "ISO-2022-JP"},
};

// The codec of a body that starts with a byte order mark, and its length.
std::pair<std::string_view, std::size_t> marked(std::string_view body) {
  if (body.starts_with("\xEF\xBB\xBF")) return {"utf-8", 3};
  if (body.starts_with("\xFE\xFF")) return {"utf-16-be", 2};
  if (body.starts_with("\xFF\xFE")) return {"utf-16-le", 2};
  // "<?" in 16-bit units, as a declaration without a mark begins.
  if (body.starts_with(std::string_view("<\0?\0", 4))) return {"utf-16-le", 0};
  if (body.starts_with(std::string_view("\0<\0?", 4))) return {"utf-16-be", 0};
  return {"", 0};
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The label of the XML declaration's encoding, or "" when it names none.
std::string_view declared_label(std::string_view body) {
  if (!body.starts_with("<?xml") || body.size() < 6 || !is_space(body[5])) return "";
  const std::string_view decl = body.substr(0, body.find("?>"));
  std::size_t at = decl.find("encoding");
  if (at == std::string_view::npos) return "";
  at += 8;
  while (at < decl.size() && is_space(decl[at])) ++at;
  if (at >= decl.size() || decl[at] != '=') return "";
  ++at;
  while (at < decl.size() && is_space(decl[at])) ++at;
  if (at >= decl.size() || (decl[at] != '"' && decl[at] != '\'')) return "";
  const std::size_t close = decl.find(decl[at], at + 1);
  if (close == std::string_view::npos) return "";
  return decl.substr(at + 1, close - at - 1);
}

std::string_view codec_of(std::string_view body) {
  std::optional<std::string_view> codec = encoding_codec(declared_label(body.substr(0, 512)));
  // A declaration read as ASCII is not in UTF-16, whatever it says.
  if (!codec || codec->starts_with("utf-16")) return "utf-8";
  return *codec;
}

// bytes decoded from the converter named into UTF-8; what cannot be
// decoded becomes U+FFFD.
std::string decoded(std::string_view bytes, const char* converter) {
  if (bytes.size() > INT_MAX / 4) bytes = bytes.substr(0, INT_MAX / 4);
  std::string out(bytes.size() * 3 + 16, '\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t n = ucnv_convert("UTF-8", converter, out.data(), static_cast<int32_t>(out.size()),
                                 bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<std::size_t>(n));
  if (out.starts_with("\xEF\xBB\xBF")) out.erase(0, 3);
  return out;
}

void drop_defaults(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
  if (ctxt->attsDefault != nullptr) {
    xmlHashFree(ctxt->attsDefault, xmlHashDefaultDeallocator);
    ctxt->attsDefault = nullptr;
  }
  if (ctxt->attsSpecial != nullptr) {
    xmlHashFree(ctxt->attsSpecial, nullptr);
    ctxt->attsSpecial = nullptr;
  }
}

void halt_at_fatal(void*, xmlErrorPtr error) {
  if (error != nullptr && error->level == XML_ERR_FATAL && error->ctxt != nullptr) {
    xmlStopParser(static_cast<xmlParserCtxtPtr>(error->ctxt));
  }
}

void quiet(void*, xmlErrorPtr) {}

struct ContextFree {
  void operator()(xmlParserCtxtPtr ctxt) const { xmlFreeParserCtxt(ctxt); }
};

}  // namespace

XmlText xml_text(std::string_view body) {
  XmlText out;
  auto [codec, mark] = marked(body);
  body.remove_prefix(mark);
  if (codec.empty()) codec = codec_of(body);
  out.text = body;
  out.encoding = "UTF-8";
  if (codec == "replacement") {
    out.text = {};
  } else if (!ascii_compatible(codec)) {
    for (const auto& [name, converter] : kDecodedHere) {
      if (name == codec) out.held = decoded(body, converter);
    }
    out.text = out.held;
  } else if (codec != "utf-8") {
    out.encoding = std::string(codec);
  }
  if (std::optional<std::string> bounded = bounded_attributes(out.text, Markup::xml)) {
    out.held = std::move(*bounded);
    out.text = out.held;
  }
  return out;
}

const char* xml_encoding(const XmlText& in) {
  if (in.encoding.empty() || in.encoding == "UTF-8") return nullptr;
  return in.encoding.c_str();
}

int xml_options(int options) {
  return (options & ~kNeverOptions) | XML_PARSE_IGNORE_ENC;
}

void keep_dtd_defaults_out(xmlParserCtxtPtr ctxt, bool halt_on_fatal) {
  ctxt->sax->externalSubset = drop_defaults;
  ctxt->sax->serror = halt_on_fatal ? halt_at_fatal : quiet;
}

xmlDocPtr read_xml_tree(std::string_view body, const char* url, int options) {
  const XmlText in = xml_text(body);
  std::unique_ptr<xmlParserCtxt, ContextFree> ctxt(xmlNewParserCtxt());
  if (!ctxt) return nullptr;
  keep_dtd_defaults_out(ctxt.get(), (options & XML_PARSE_RECOVER) == 0);
  const std::size_t size = std::min<std::size_t>(in.text.size(), INT_MAX);
  return xmlCtxtReadMemory(ctxt.get(), in.text.data(), static_cast<int>(size), url,
                           xml_encoding(in), xml_options(options));
}

}  // namespace zelto
