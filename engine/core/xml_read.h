// What every XML reader of outside documents (sitemaps, feeds, the news,
// storage listings) hands libxml2, and how it has libxml2 read it.
//
// The encoding: a byte order mark, then the XML declaration's label read as
// browsers read labels (core/encoding_labels.h); a label they do not know,
// such as "UTF-7", or none, is UTF-8. A document in UTF-16 or ISO-2022-JP
// is decoded to UTF-8 here; the others keep their bytes and are decoded by
// libxml2 from the codec named, never from their own declaration.
//
// Crowded tags: every start tag of more attributes than the bound is cut
// down first (core/tag_attributes.h) in what the parser reads, whatever
// the encoding.
//
// The document type: no reader has a use for it. Its default attributes,
// which libxml2 adds to every element named (comparing each with every
// attribute before it: a DTD of 40,000 defaults for <url> made each entry
// cost minutes), are dropped once it has been read; nothing is loaded from
// outside, entities are never expanded and the DTD is never validated
// against, whatever options a reader asks for.
#pragma once

#include <libxml/parser.h>

#include <string>
#include <string_view>

namespace zelto {

// The text the parser reads and the encoding it reads it in.
struct XmlText {
  std::string held;  // the text when it was decoded or cut here
  std::string_view text;
  std::string encoding;  // a codec name libxml2 knows; "UTF-8" when decoded here
};

XmlText xml_text(std::string_view body);

// The encoding to hand libxml2 with `in`'s text: none for UTF-8, which it
// reads as it stands; a converter would copy the text through a buffer of
// its own, past which a document over 10 MB is refused ("Huge input
// lookup").
const char* xml_encoding(const XmlText& in);

// The options a reader's are read with: its own, less every one that would
// load, apply or expand what a document type declares, and with the
// declared encoding ignored (xml_text chose it).
int xml_options(int options);

// Has the parser drop the document type's default attributes once it has
// been read. With halt_on_fatal, the parse also ends at the first fatal
// error: a reader that does not recover keeps nothing of such a document,
// and libxml2 would go on without telling the parser's hooks.
void keep_dtd_defaults_out(xmlParserCtxtPtr ctxt, bool halt_on_fatal);

// The tree of body as read above, or nullptr when it is not well-formed
// (or, with XML_PARSE_RECOVER among options, when nothing could be read).
xmlDocPtr read_xml_tree(std::string_view body, const char* url, int options);

}  // namespace zelto
