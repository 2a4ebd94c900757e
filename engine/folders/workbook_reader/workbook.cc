// The workbook's structure (its worksheets and where they are stored), its
// shared strings and number formats, and the streamed rows of a worksheet.
#include <cmath>
#include <map>

#include "core/json.h"
#include "core/numbers.h"
#include "dates.h"
#include "parts.h"

namespace zelto::sheets {

namespace {

constexpr const char* kRelNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kChartsheet = "/chartsheet";
// The last row and column a worksheet may have (XFD1048576): a cell placed
// past them takes the next place instead.
constexpr std::int64_t kLastRow = 1 << 20;
constexpr int kLastColumn = 1 << 14;

// The part is an archive member name, already resolved from the relationship target.
struct Sheet {
  std::string name;
  std::string part;
};

// A relationship target as an archive member name, from the folder of the
// part that holds the relationship.
std::string member_of(const std::string& folder, const std::string& target) {
  // A leading slash means the archive root, and member names carry no such slash.
  if (target.starts_with("/")) return target.substr(1);
  std::string out = folder;
  std::string rest = target;
  while (rest.starts_with("../")) {
    rest.erase(0, 3);
    // The search starts before the folder's own closing slash, so "xl/worksheets/" with
    // "../media/a.xml" becomes "xl/" and then "xl/media/a.xml". Going up from the root stays at
    // the root.
    auto slash = out.find_last_of('/', out.size() >= 2 ? out.size() - 2 : 0);
    out = slash == std::string::npos ? "" : out.substr(0, slash + 1);
  }
  return out + rest;
}

std::string folder_of(const std::string& member) {
  auto slash = member.rfind('/');
  return slash == std::string::npos ? "" : member.substr(0, slash + 1);
}

std::string rels_of(const std::string& member) {
  // For "xl/workbook.xml" this is "xl/_rels/workbook.xml.rels"; for the empty name, which stands
  // for the package itself, it is "_rels/.rels".
  return folder_of(member) + "_rels/" + member.substr(folder_of(member).size()) + ".rels";
}

// Relationship id -> (target member, type).
std::map<std::string, std::pair<std::string, std::string>> relationships(Archive& archive,
                                                                         const std::string& of) {
  std::map<std::string, std::pair<std::string, std::string>> out;
  std::string rels = rels_of(of);
  // A part without a relationships member simply has no relationships, so the empty map is no
  // error.
  if (!archive.has(rels)) return out;
  Part part(archive, rels);
  while (part.next()) {
    if (!part.is_start("Relationship")) continue;
    out[part.attribute("Id").value_or("")] = {
        member_of(folder_of(of), part.attribute("Target").value_or("")),
        part.attribute("Type").value_or("")};
  }
  return out;
}

std::string workbook_part(Archive& archive) {
  if (archive.has("_rels/.rels")) {
    for (const auto& [id, rel] : relationships(archive, "")) {
      // Types are matched by their ending, and a target that the archive lacks is passed over so
      // that the usual name below can still be tried.
      if (rel.second.ends_with("/officeDocument") && archive.has(rel.first)) return rel.first;
    }
  }
  if (archive.has("xl/workbook.xml")) return "xl/workbook.xml";
  throw WorkbookError(archive.shown() +
                      " is a zip archive but not an Excel workbook (it has no workbook part); "
                      "save it again from the spreadsheet program as .xlsx, or as CSV.");
}

// The string item of sharedStrings or of an inline string: its text runs
// without the phonetic runs.
std::string string_item(Part& part) {
  std::string out;
  if (part.empty_element()) return out;
  int start = part.depth();
  bool phonetic = false;
  while (part.next()) {
    if (part.type() == XML_READER_TYPE_END_ELEMENT && part.depth() == start) break;
    // An empty phonetic element has no end node, so setting the flag for it would silence all the
    // text after it in this item.
    if (part.is_start("rPh"))
      phonetic = !part.empty_element();
    else if (part.is_end("rPh"))
      phonetic = false;
    else if (!phonetic && part.is_start("t"))
      out += part.text_inside();
  }
  return out;
}

int column_of(std::string_view ref) {
  int col = 0;
  std::size_t i = 0;
  for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z'; ++i) {
    // Base 26 with A as 1: "AB12" gives 1 * 26 + 2 = 28, returned as the zero-based 27. "XFD"
    // gives 16384 and still fits, while "XFE" returns -1, as does a reference without leading
    // capitals. Testing inside the loop also keeps a long run of letters from overflowing.
    col = col * 26 + (ref[i] - 'A' + 1);
    if (col > kLastColumn) return -1;
  }
  return i == 0 ? -1 : col - 1;
}

bool is_integer_text(std::string_view v) {
  // Accepts digits with an optional leading minus; "", "-", "+5" and "1.0" are not integers here.
  std::size_t i = v.starts_with('-') ? 1 : 0;
  return i < v.size() && v.find_first_not_of("0123456789", i) == std::string_view::npos;
}

}  // namespace

// Holds what cells need from outside their worksheet: the shared strings, the cell styles and the
// date system are loaded once on construction. Worksheets are not kept; rows() and links() each
// stream the sheet's part anew. An index is a position in `sheets`, which leaves out the entries
// read_book skips.
struct Workbook::Impl {
  Archive archive;
  std::vector<Sheet> sheets;
  // The shared strings end to end, and where each ends: millions of short
  // strings cost their bytes and eight more each, not a string apiece.
  std::string shared_text;
  std::vector<std::uint64_t> shared_ends;
  std::vector<Format> styles;  // cell format index -> what its number format makes
  bool date1904 = false;
  std::string shown;  // the workbook's name in sentences

  // A workbook whose parts contradict each other, told by what is wrong.
  [[noreturn]] void damaged(const std::string& what) const {
    throw WorkbookError(shown + ": " + what +
                        "; the workbook is damaged: save it again from the spreadsheet program.");
  }

  Impl(const std::string& path, std::optional<std::string> bytes, const std::string& shown,
       const ReadLimits& limits)
      : archive(path, std::move(bytes), shown, limits), shown(shown) {
    std::string book = workbook_part(archive);
    auto rels = relationships(archive, book);
    read_book(book, rels);
    for (const auto& [id, rel] : rels) {
      // Both parts are optional. Without shared strings a cell that names one is damage, and
      // without styles numbers are read as plain.
      if (rel.second.ends_with("/sharedStrings") && archive.has(rel.first)) read_shared(rel.first);
      if (rel.second.ends_with("/styles") && archive.has(rel.first)) read_styles(rel.first);
    }
  }

  void read_book(const std::string& book,
                 const std::map<std::string, std::pair<std::string, std::string>>& rels) {
    Part part(archive, book);
    while (part.next()) {
      if (part.is_start("workbookPr")) {
        std::string v = part.attribute("date1904").value_or("");
        date1904 = v == "1" || v == "true";
      }
      if (!part.is_start("sheet")) continue;
      std::string id = part.attribute_ns("id", kRelNs).value_or("");
      auto rel = rels.find(id);
      // Entries whose relationship is missing and chart sheets, which have no cell rows, are left
      // out, so the positions of later sheets move up.
      if (rel == rels.end() || rel->second.second.ends_with(kChartsheet)) continue;
      sheets.push_back({part.attribute("name").value_or(""), rel->second.first});
    }
  }

  void read_shared(const std::string& member) {
    Part part(archive, member);
    while (part.next()) {
      if (part.is_start("si")) {
        shared_text += string_item(part);
        // An end is stored for an empty string too, which keeps the positions in step with the
        // indexes that cells use. "ab", "" and "cde" give the ends 2, 2 and 5.
        shared_ends.push_back(shared_text.size());
      }
    }
  }

  void read_styles(const std::string& member) {
    Part part(archive, member);
    std::map<int, std::string> codes;
    bool in_xfs = false;
    while (part.next()) {
      if (part.is_start("numFmt")) {
        // Custom codes have to be known before the cell formats that name them, because each xf is
        // resolved at once below; the stylesheet schema puts numFmts ahead of cellXfs.
        codes[std::atoi(part.attribute("numFmtId").value_or("0").c_str())] =
            part.attribute("formatCode").value_or("");
      } else if (part.is_start("cellXfs")) {
        // xf elements also occur under cellStyleXfs. Counting those would shift every index in
        // `styles`, which a cell's s attribute refers to.
        in_xfs = !part.empty_element();
      } else if (part.is_end("cellXfs")) {
        in_xfs = false;
      } else if (in_xfs && part.is_start("xf")) {
        int id = std::atoi(part.attribute("numFmtId").value_or("0").c_str());
        auto code = codes.find(id);
        styles.push_back(format_kind(id, code == codes.end() ? "" : code->second));
      }
    }
  }

  // The text of the shared string a cell names by its index, v; an index
  // that is no number or past the strings the workbook holds (999999, -1,
  // 10^23) is damage, never an empty cell.
  Cell shared_cell(const std::string& v, const std::string& cell) const {
    // At most 18 digits always fit into 64 bits, so stoull cannot throw for a value that passes
    // this test.
    const bool digits = !v.empty() && v.size() <= 18 && is_integer_text(v) && !v.starts_with('-');
    const std::uint64_t index = digits ? std::stoull(v) : 0;
    if (!digits || index >= shared_ends.size()) {
      damaged(cell + " names the shared string " + v + ", but the workbook holds " +
              (shared_ends.empty()
                   ? std::string("no shared strings")
                   : "only " + format_thousands(static_cast<std::int64_t>(shared_ends.size())) +
                         " (numbered from 0)"));
    }
    // A string starts where the one before it ends. With the ends 2, 2 and 5, index 2 runs from 2
    // for 3 bytes and index 1 is empty.
    const std::uint64_t from = index == 0 ? 0 : shared_ends[index - 1];
    return {Cell::Kind::Text, shared_text.substr(from, shared_ends[index] - from), 0};
  }

  Cell cell_value(const std::string& type, const std::optional<std::string>& v,
                  const std::optional<std::string>& inline_text, int style,
                  const std::string& cell) const {
    if (type == "inlineStr") {
      return inline_text ? Cell{Cell::Kind::Text, *inline_text, 0} : Cell{};
    }
    // A cell without a value element, such as one that carries only formatting, is an empty cell
    // whatever its type says.
    if (!v) return {};
    if (type == "s") return shared_cell(*v, cell);
    if (type == "str") return {Cell::Kind::Text, *v, 0};
    if (type == "e") return {Cell::Kind::Error, *v, 0};
    if (type == "b") return {Cell::Kind::Boolean, *v == "1" || *v == "true" ? "True" : "False", 0};
    if (type == "d") return iso_cell(*v);
    // A style index outside the table falls back to Plain instead of failing.
    Format format = style >= 0 && static_cast<std::size_t>(style) < styles.size()
                        ? styles[static_cast<std::size_t>(style)]
                        : Format::Plain;
    // A plain integer keeps its digits as written, so a long number such as 12345678901234567890
    // is not rounded through a double. With a date format the same digits go on to serial_cell.
    if (format == Format::Plain && is_integer_text(*v)) return {Cell::Kind::Integer, *v, 0};
    char* end = nullptr;
    double number = std::strtod(v->c_str(), &end);
    // Text that is not a number from start to end is kept as text, so nothing the cell holds is
    // lost.
    if (end == v->c_str() || *end != '\0') return {Cell::Kind::Text, *v, 0};
    if (format != Format::Plain) return serial_cell(number, format, date1904);
    return {Cell::Kind::Number, "", number};
  }

  void rows(std::size_t index, const std::function<void(std::int64_t, CellRow&&)>& each) {
    Part part(archive, sheets.at(index).part);
    std::int64_t next_row = 1;
    while (part.next()) {
      if (!part.is_start("row")) continue;
      auto r = part.attribute("r");
      std::int64_t number = r ? std::atoll(r->c_str()) : next_row;
      // A row past the last a sheet has (row 4,000,000,000) is damage: read
      // as the next row, a sheet of such rows made an empty import.
      if (number > kLastRow)
        damaged("the worksheet " + sheets.at(index).name + " numbers a row " +
                (r ? *r : format_thousands(number)) + ", past the last row a sheet has (" +
                format_thousands(kLastRow) + ")");
      // Row numbers handed out always rise. After row 5, a row without a number becomes 6, and one
      // that then claims 3 becomes 7. A number that cannot be read counts as 0 and is moved up in
      // the same way.
      if (number < next_row) number = next_row;
      // read_row takes the parser to the end of this row, so the loop goes on with the next one.
      // Only one row is held at a time, and it is handed over for the callback to keep.
      each(number, read_row(part, number));
      next_row = number + 1;
    }
  }

  // Relationship id -> its Target as written, for outside addresses.
  std::map<std::string, std::string> raw_targets(const std::string& of) {
    // Unlike relationships(), this does not pass targets through member_of, which would put the
    // sheet's folder in front of an outside address.
    std::map<std::string, std::string> out;
    std::string rels = rels_of(of);
    if (!archive.has(rels)) return out;
    Part part(archive, rels);
    while (part.next()) {
      if (part.is_start("Relationship")) {
        out[part.attribute("Id").value_or("")] = part.attribute("Target").value_or("");
      }
    }
    return out;
  }

  std::vector<Link> links(std::size_t index) {
    const std::string& member = sheets.at(index).part;
    std::optional<std::map<std::string, std::string>> targets;
    std::vector<Link> out;
    Part part(archive, member);
    while (part.next()) {
      if (!part.is_start("hyperlink")) continue;
      Link l{part.attribute("ref").value_or(""), part.attribute("location").value_or(""), ""};
      if (auto id = part.attribute_ns("id", kRelNs); id && !id->empty()) {
        // The relationships are read at the first link that has an id and then reused; a sheet
        // with only internal links never opens them.
        if (!targets) targets = raw_targets(member);
        auto it = targets->find(*id);
        // A link whose id is unknown is still returned, with an empty target.
        if (it != targets->end()) l.target = it->second;
      }
      out.push_back(std::move(l));
    }
    return out;
  }

  // Expects the parser on a row's start tag and leaves it on the matching end tag. A cell's
  // position in the result is its zero-based column.
  CellRow read_row(Part& part, std::int64_t row_number) {
    CellRow row;
    if (part.empty_element()) return row;
    int start = part.depth();
    std::size_t next_col = 0;
    while (part.next()) {
      if (part.type() == XML_READER_TYPE_END_ELEMENT && part.depth() == start) break;
      if (!part.is_start("c")) continue;
      auto ref = part.attribute("r");
      int col = ref ? column_of(*ref) : -1;
      std::size_t at = col < 0 ? next_col : static_cast<std::size_t>(col);
      // Columns only move forward: a cell that repeats or goes back behind an earlier one takes
      // the next free place, so it overwrites nothing. A cell without a usable reference does the
      // same.
      if (at < next_col) at = next_col;
      next_col = at + 1;
      std::string type = part.attribute("t").value_or("n");
      int style = std::atoi(part.attribute("s").value_or("0").c_str());
      std::optional<std::string> v, inline_text;
      // An empty cell element has no end node; looking for one would swallow the cells that
      // follow.
      if (!part.empty_element()) {
        int cell_depth = part.depth();
        while (part.next()) {
          if (part.type() == XML_READER_TYPE_END_ELEMENT && part.depth() == cell_depth) break;
          if (part.is_start("v"))
            v = part.text_inside();
          else if (part.is_start("is"))
            inline_text = string_item(part);
        }
      }
      Cell cell =
          cell_value(type, v, inline_text, style,
                     ref ? "the cell " + *ref : "a cell of row " + format_thousands(row_number));
      // Fills the columns the sheet leaves out with empty cells. With only A1 and D1, the row has
      // size 1 when D1 arrives, grows to 3 and ends at 4.
      if (row.size() < at) row.resize(at);
      row.push_back(std::move(cell));
    }
    return row;
  }
};

Workbook::Workbook(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, below Impl, because unique_ptr needs the complete type to delete it; the move
// assignment needs it for the same reason.
Workbook::~Workbook() = default;
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;

Workbook Workbook::open_file(const std::string& path, const std::string& shown,
                             const ReadLimits& limits) {
  // The missing bytes make Archive open the path; open_bytes passes an empty path, which is then
  // not used.
  return Workbook(std::make_unique<Impl>(path, std::nullopt, shown, limits));
}

Workbook Workbook::open_bytes(std::string bytes, const std::string& shown,
                              const ReadLimits& limits) {
  return Workbook(std::make_unique<Impl>("", std::move(bytes), shown, limits));
}

std::vector<std::string> Workbook::worksheets() const {
  std::vector<std::string> names;
  // The order is that of `sheets`, so a name's position here is the index that rows() and links()
  // take.
  for (const Sheet& sheet : impl_->sheets) names.push_back(sheet.name);
  return names;
}

void Workbook::rows(std::size_t index, const std::function<void(std::int64_t, CellRow&&)>& each) {
  impl_->rows(index, each);
}

std::vector<Link> Workbook::links(std::size_t index) {
  return impl_->links(index);
}

}  // namespace zelto::sheets
