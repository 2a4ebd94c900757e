#include "workbook.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zip.h>

#include <cmath>
#include <map>
#include <memory>

#include "core/json.h"

namespace zelto::checks {

namespace fs = std::filesystem;

namespace {

constexpr zip_uint64_t kMaxPart = 256ull << 20;

class Zip {
 public:
  explicit Zip(const fs::path& file) : file_(file) {
    int err = 0;
    z_ = zip_open(file.c_str(), ZIP_RDONLY, &err);
    if (!z_) {
      throw Error("The checklist workbook " + file.string() +
                  " cannot be opened as an .xlsx file; check the path given with --list.");
    }
  }
  ~Zip() {
    if (z_) zip_discard(z_);
  }
  Zip(const Zip&) = delete;
  Zip& operator=(const Zip&) = delete;

  bool has(const std::string& name) { return zip_name_locate(z_, name.c_str(), 0) >= 0; }

  std::string read(const std::string& name) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(z_, name.c_str(), 0, &st) != 0) {
      throw Error("The checklist workbook " + file_.string() + " lacks its part " + name +
                  "; it is not a complete .xlsx file.");
    }
    if (!(st.valid & ZIP_STAT_SIZE) || st.size > kMaxPart) {
      throw Error("The part " + name + " of the checklist workbook " + file_.string() +
                  " is larger than 256 MiB; it is not read.");
    }
    zip_file_t* f = zip_fopen(z_, name.c_str(), 0);
    if (!f) throw Error("The part " + name + " of " + file_.string() + " cannot be read.");
    std::string out(static_cast<std::size_t>(st.size), '\0');
    zip_int64_t got = zip_fread(f, out.data(), st.size);
    zip_fclose(f);
    if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) {
      throw Error("The part " + name + " of " + file_.string() + " is damaged.");
    }
    return out;
  }

 private:
  fs::path file_;
  zip_t* z_ = nullptr;
};

struct XmlDoc {
  xmlDocPtr doc = nullptr;
  XmlDoc(const std::string& text, const std::string& what) {
    doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
    if (!doc) throw Error("The " + what + " of the checklist workbook is not well-formed XML.");
  }
  ~XmlDoc() { xmlFreeDoc(doc); }
  xmlNodePtr root() const { return xmlDocGetRootElement(doc); }
};

bool named(xmlNodePtr n, const char* local) {
  return n && n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST local) == 0;
}

std::string attr(xmlNodePtr n, const char* name) {
  for (xmlAttrPtr a = n->properties; a; a = a->next) {
    if (xmlStrcmp(a->name, BAD_CAST name) == 0) {
      xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
      std::string out = v ? reinterpret_cast<const char*>(v) : "";
      xmlFree(v);
      return out;
    }
  }
  return "";
}

std::string content(xmlNodePtr n) {
  xmlChar* v = xmlNodeGetContent(n);
  std::string out = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return out;
}

// The text of a shared string or inline string: its t runs, without the
// phonetic runs (rPh).
std::string string_item(xmlNodePtr si) {
  std::string out;
  for (xmlNodePtr c = si->children; c; c = c->next) {
    if (named(c, "t")) {
      out += content(c);
    } else if (named(c, "r")) {
      for (xmlNodePtr t = c->children; t; t = t->next) {
        if (named(t, "t")) out += content(t);
      }
    }
  }
  return out;
}

std::string number_text(const std::string& v) {
  try {
    std::size_t used = 0;
    double d = std::stod(v, &used);
    if (used != v.size()) return v;
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e16 &&
        v.find_first_of(".eE") == std::string::npos) {
      return std::to_string(static_cast<long long>(d));
    }
    return float_repr(d);
  } catch (const std::exception&) {
    return v;
  }
}

// "C12" -> 2 (zero-based column); -1 when the reference has no letters.
int column_of(const std::string& ref) {
  int col = 0;
  std::size_t i = 0;
  for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z'; ++i) col = col * 26 + (ref[i] - 'A' + 1);
  return i == 0 ? -1 : col - 1;
}

std::string sheet_part(Zip& zip, const std::string& sheet, const fs::path& file) {
  XmlDoc wb(zip.read("xl/workbook.xml"), "workbook part");
  std::string rid;
  for (xmlNodePtr n = wb.root()->children; n; n = n->next) {
    if (!named(n, "sheets")) continue;
    for (xmlNodePtr s = n->children; s; s = s->next) {
      if (named(s, "sheet") && attr(s, "name") == sheet) rid = attr(s, "id");
    }
  }
  if (rid.empty()) {
    throw Error("The checklist workbook " + file.string() + " has no sheet named \"" + sheet +
                "\"; use the checklist that has it.");
  }
  XmlDoc rels(zip.read("xl/_rels/workbook.xml.rels"), "workbook relations");
  for (xmlNodePtr r = rels.root()->children; r; r = r->next) {
    if (!named(r, "Relationship") || attr(r, "Id") != rid) continue;
    std::string target = attr(r, "Target");
    if (target.starts_with("/")) return target.substr(1);
    return "xl/" + target;
  }
  throw Error("The checklist workbook " + file.string() + " does not say where its sheet \"" +
              sheet + "\" is stored; it is damaged.");
}

}  // namespace

std::vector<SheetRow> read_sheet(const fs::path& file, const std::string& sheet) {
  Zip zip(file);
  std::string part = sheet_part(zip, sheet, file);
  std::vector<std::string> shared;
  if (zip.has("xl/sharedStrings.xml")) {
    XmlDoc ss(zip.read("xl/sharedStrings.xml"), "shared strings part");
    for (xmlNodePtr si = ss.root()->children; si; si = si->next) {
      if (named(si, "si")) shared.push_back(string_item(si));
    }
  }
  XmlDoc doc(zip.read(part), "sheet \"" + sheet + "\"");
  std::map<long, std::map<int, std::string>> cells;  // row number -> column -> value
  std::map<long, bool> present;
  int width = 0;
  for (xmlNodePtr data = doc.root()->children; data; data = data->next) {
    if (!named(data, "sheetData")) continue;
    long next_row = 1;
    for (xmlNodePtr row = data->children; row; row = row->next) {
      if (!named(row, "row")) continue;
      std::string r = attr(row, "r");
      long number = r.empty() ? next_row : std::stol(r);
      next_row = number + 1;
      present[number];
      int next_col = 0;
      for (xmlNodePtr c = row->children; c; c = c->next) {
        if (!named(c, "c")) continue;
        int col = column_of(attr(c, "r"));
        if (col < 0) col = next_col;
        next_col = col + 1;
        width = std::max(width, col + 1);
        std::string type = attr(c, "t");
        std::optional<std::string> value;
        for (xmlNodePtr v = c->children; v; v = v->next) {
          if (named(v, "v")) value = content(v);
          if (named(v, "is")) value = string_item(v);
        }
        if (!value) continue;
        std::string text;
        if (type == "s") {
          std::size_t i = static_cast<std::size_t>(std::stoul(*value));
          text = i < shared.size() ? shared[i] : "";
        } else if (type == "b") {
          text = *value == "1" ? "True" : "False";
        } else if (type == "inlineStr" || type == "str" || type == "e") {
          text = *value;
        } else {
          text = number_text(*value);
        }
        cells[number][col] = text;
        present[number] = true;
      }
    }
  }
  std::vector<SheetRow> rows;
  if (present.empty()) return rows;
  long last = present.rbegin()->first;
  for (long n = 2; n <= last; ++n) {
    SheetRow row;
    row.cells.assign(static_cast<std::size_t>(width), "");
    auto it = cells.find(n);
    if (it != cells.end()) {
      for (const auto& [col, text] : it->second) row.cells[static_cast<std::size_t>(col)] = text;
      row.empty = false;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace zelto::checks
