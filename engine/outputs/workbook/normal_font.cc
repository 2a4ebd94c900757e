// The Normal font and the conditional formats' face: xl/styles.xml read
// from the saved archive (libzip), changed by libxml2 without network
// access, and put back in place of the old member.
#include "normal_font.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zip.h>

#include <cstdio>
#include <memory>

namespace zelto::workbook {

namespace {

constexpr const char* STYLES = "xl/styles.xml";
constexpr zip_uint64_t MAX_STYLES = 64 << 20;

std::string read_member(zip_t* z, const char* name) {
  zip_stat_t st;
  if (zip_stat(z, name, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size > MAX_STYLES) {
    return "";
  }
  zip_file_t* f = zip_fopen(z, name, 0);
  if (!f) return "";
  std::string out(st.size, '\0');
  zip_int64_t n = zip_fread(f, out.data(), st.size);
  zip_fclose(f);
  return n == static_cast<zip_int64_t>(st.size) ? out : "";
}

xmlNodePtr first_child(xmlNodePtr parent, const char* local) {
  for (xmlNodePtr n = parent ? parent->children : nullptr; n; n = n->next) {
    if (n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST local) == 0) return n;
  }
  return nullptr;
}

void add_empty(xmlNodePtr font, const char* name, const char* attr, const std::string& value) {
  xmlNodePtr n = xmlNewChild(font, font->ns, BAD_CAST name, nullptr);
  xmlNewProp(n, BAD_CAST attr, BAD_CAST value.c_str());
}

std::string number_text(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// The first font of the styles becomes f.
bool set_font(xmlNodePtr root, const Book::Font& f) {
  xmlNodePtr font = first_child(first_child(root, "fonts"), "font");
  if (!font) return false;
  while (font->children) {
    xmlNodePtr c = font->children;
    xmlUnlinkNode(c);
    xmlFreeNode(c);
  }
  char rgb[9];
  std::snprintf(rgb, sizeof rgb, "FF%06X", f.color & 0xFFFFFFu);
  add_empty(font, "sz", "val", number_text(f.size));
  add_empty(font, "color", "rgb", rgb);
  add_empty(font, "name", "val", f.face);
  add_empty(font, "family", "val", "2");
  return true;
}

// Every font of the conditional formats' looks takes the face.
void name_rule_fonts(xmlNodePtr root, const std::string& face) {
  xmlNodePtr dxfs = first_child(root, "dxfs");
  for (xmlNodePtr dxf = dxfs ? dxfs->children : nullptr; dxf; dxf = dxf->next) {
    xmlNodePtr font = first_child(dxf, "font");
    if (font && !first_child(font, "name")) add_empty(font, "name", "val", face);
  }
}

// The changed styles; "" when they cannot be read or have no first font.
std::string rewritten(const std::string& xml, const std::optional<Book::Font>& normal,
                      const std::string& rule_face) {
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
      xmlReadMemory(xml.data(), static_cast<int>(xml.size()), STYLES, nullptr,
                    XML_PARSE_NONET | XML_PARSE_NOBLANKS),
      xmlFreeDoc);
  if (!doc) return "";
  xmlNodePtr root = xmlDocGetRootElement(doc.get());
  if (normal && !set_font(root, *normal)) return "";
  if (!rule_face.empty()) name_rule_fonts(root, rule_face);
  xmlChar* out = nullptr;
  int size = 0;
  xmlDocDumpMemoryEnc(doc.get(), &out, &size, "UTF-8");
  if (!out) return "";
  std::string text(reinterpret_cast<const char*>(out), static_cast<std::size_t>(size));
  xmlFree(out);
  return text;
}

}  // namespace

bool set_normal_font(const std::filesystem::path& xlsx, const std::optional<Book::Font>& f,
                     const std::string& rule_face) {
  int err = 0;
  zip_t* z = zip_open(xlsx.c_str(), 0, &err);
  if (!z) return false;
  std::string styles = rewritten(read_member(z, STYLES), f, rule_face);
  if (styles.empty()) {
    zip_discard(z);
    return false;
  }
  // libzip reads the buffer at zip_close, so it lives until then.
  zip_source_t* src = zip_source_buffer(z, styles.data(), styles.size(), 0);
  zip_int64_t at = zip_name_locate(z, STYLES, 0);
  if (!src || at < 0 || zip_file_replace(z, static_cast<zip_uint64_t>(at), src, 0) != 0) {
    if (src) zip_source_free(src);
    zip_discard(z);
    return false;
  }
  if (zip_close(z) != 0) {
    zip_discard(z);
    return false;
  }
  return true;
}

}  // namespace zelto::workbook
