// A report file cut into report tables by its bytes, not its name: a gzip
// stream is unpacked (every member), a zip archive is read as one workbook
// when it holds a workbook's parts and else as a folder of report files, a
// Clarity JSON export goes to the behaviour analytics reader, an Excel 97
// workbook is refused, and anything else is delimited text.
#include <zip.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>
#include <memory>

#include "budget.h"
#include "core/files.h"
#include "core/gzip.h"
#include "core/inflate_limits.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/zip_member.h"
#include "crawl/import/import.h"
#include "folders/workbook_reader/workbook_reader.h"
#include "mapped_file.h"
#include "reading.h"
#include "sources/clarity/clarity.h"

namespace zelto::dataimport {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kGzip = "\x1F\x8B";
constexpr std::string_view kZip = "PK\x03\x04";
constexpr std::string_view kExcel97 = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr std::string_view kWorkbookEndings[] = {".xlsx", ".xlsm"};
constexpr std::string_view kTextEndings[] = {".csv", ".tsv", ".txt"};
constexpr std::string_view kSkipped = "__MACOSX";
constexpr std::string_view kSheetJoin = " \xE2\x80\xBA ";  // " › "
constexpr std::size_t kChunk = 1 << 16;
// The report files read from one zip archive at most: each becomes a table
// of its own, and a report answers for every table.
constexpr std::size_t kMaxMembers = 1000;
// The cells of one line at most: as many columns as a spreadsheet has, so
// a line past it is no report.
constexpr std::size_t kMaxColumns = 16384;
// The sheets read from one workbook at most, for the same reason.
constexpr std::size_t kMaxSheets = 1000;
// Archives inside an archive are not opened: each is named, with why.
constexpr std::string_view kArchiveEndings[] = {".zip", ".gz"};
constexpr std::string_view kInnerArchive =
    "an archive inside the archive, which Zelto does not open: unpack it and choose the "
    "reports it holds";

std::string base_name(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Refuses a file holding more than `most` things (`what`) in `where`,
// with what to do instead.
void hold_to(std::size_t most, std::size_t held, const std::string& name, const char* what,
             const char* where, const char* instead) {
  if (held <= most) return;
  throw ReportError(name + " holds " + format_thousands(static_cast<std::int64_t>(held)) + " " +
                    what + ", more than the " + format_thousands(static_cast<std::int64_t>(most)) +
                    " Zelto reads from " + where + ": " + instead + ".");
}

bool ends_with_any(const std::string& lower, std::span<const std::string_view> endings) {
  return std::any_of(endings.begin(), endings.end(),
                     [&](std::string_view e) { return lower.ends_with(e); });
}

// The rows of decoded text as one table into `sink`, each cell made once as
// its row is read.
void text_rows_of(const std::string& name, std::string_view text, const Limits& limits,
                  TableSink& sink, const std::function<void(std::size_t)>& release = {}) {
  sink.begin(name);
  csv_each_within(
      text, name, limits.max_cells,
      [&](std::vector<std::string>&& row) {
        Cells cells;
        cells.reserve(row.size());
        for (auto& cell : row) cells.emplace_back(std::move(cell));
        sink.row(std::move(cells));
      },
      release, kMaxColumns);
  sink.end();
}

// The tables handed to a sink, kept as `tables` gives them.
class Collected : public TableSink {
 public:
  void begin(const std::string& name) override { tables.push_back(Table{name, {}}); }
  void row(Cells&& row) override { keep_row(tables.back(), std::move(row)); }
  void end() override {}
  void passed_over(const std::string& name, const std::string& why) override {
    tables.push_back(Table{.name = name, .passed_over = why});
  }
  std::vector<Table> tables;
};

void replay(Table& t, TableSink& sink) {
  if (!t.passed_over.empty()) {
    sink.passed_over(t.name, t.passed_over);
    return;
  }
  sink.begin(t.name);
  for (Cells& row : t.rows) sink.row(std::move(row));
  std::vector<Cells>().swap(t.rows);
  sink.end();
}

Table text_table(std::string name, std::string bytes, const Limits& limits) {
  std::string text = import::table_text("", std::move(bytes));
  Collected collected;
  text_rows_of(name, text, limits, collected);
  return std::move(collected.tables.front());
}

// True when the mapped bytes are strict UTF-8, checked a step at a time so
// the pages checked can go again.
bool utf8_in_place(const MappedFile& file) {
  constexpr std::size_t kStep = 1 << 20;
  std::string_view bytes = file.bytes();
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t end = std::min(bytes.size(), at + kStep);
    // End the step before a character's first byte, never inside one.
    while (end < bytes.size() && end > at &&
           (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
      --end;
    if (end == at) return false;
    if (!is_valid_utf8(bytes.substr(at, end - at))) return false;
    at = end;
    file.release(at);
  }
  return true;
}

// A plain text report read from its file in place into `sink`, a row at a
// time: nothing is held but the row being read. False, before anything is
// handed over, when the file is not text Zelto reads this way (packed, a
// workbook, JSON, or not UTF-8), for the whole-file reading.
bool text_in_place(const std::string& path, const std::string& name, const Limits& limits,
                   TableSink& sink) {
  MappedFile file(path, name);
  std::string_view bytes = file.bytes();
  std::size_t first = bytes.substr(0, 4096).find_first_not_of(" \t\n\v\f\r");
  if (bytes.starts_with(kGzip) || bytes.starts_with(kZip) || bytes.starts_with(kExcel97) ||
      bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF") ||
      (first != std::string_view::npos && (bytes[first] == '[' || bytes[first] == '{'))) {
    return false;
  }
  if (!utf8_in_place(file)) return false;
  constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
  std::size_t skip = bytes.starts_with(kUtf8Mark) ? kUtf8Mark.size() : 0;
  text_rows_of(name, bytes.substr(skip), limits, sink,
               [&](std::size_t offset) { file.release(offset + skip); });
  return true;
}

std::string gunzip_report(const std::string& packed, const std::string& name, Budget& budget) {
  try {
    std::string out =
        gunzip(packed, {.check = [&](std::uint64_t inflated,
                                     std::uint64_t read) { budget.check("", inflated, read); }})
            .data;
    budget.spend(out.size());
    return out;
  } catch (const GzipError& e) {
    if (e.truncated()) {
      throw ReportError(name +
                        " ends in the middle of its gzip stream; download the report again.");
    }
    throw ReportError(name + " is not a whole gzip file (" + e.what() +
                      "); download the report again.");
  }
}

using ZipPtr = std::unique_ptr<zip_t, void (*)(zip_t*)>;

ZipPtr open_zip(const std::string& bytes, const std::string& name) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  if (!archive) {
    std::string why = zip_error_strerror(&error);
    zip_error_fini(&error);
    if (source) zip_source_free(source);
    throw ReportError(name + " begins like a zip archive but cannot be read as one (" + why +
                      "); download the report again.");
  }
  zip_error_fini(&error);
  return ZipPtr(archive, zip_discard);
}

bool skipped_member(const std::string& path) {
  return path.ends_with('/') || path.find(kSkipped) != std::string::npos ||
         base_name(path).starts_with('.');
}

std::string read_member(zip_t* archive, zip_int64_t index, const std::string& member,
                        const std::string& name, Budget& budget) {
  try {
    ZipMember file(archive, static_cast<zip_uint64_t>(index));
    zip_stat_t st;
    zip_stat_init(&st);
    zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &st);
    std::uint64_t packed = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
    budget.check(member, file.declared(), packed);  // what it declares
    std::string out;
    std::array<char, kChunk> chunk{};
    while (std::size_t got = file.read(chunk.data(), chunk.size())) {
      // The ratio of what has been inflated to what has been read so far.
      budget.check(member, file.inflated(), file.packed());
      out.append(chunk.data(), got);
    }
    budget.spend(out.size());
    return out;
  } catch (const ZipMemberError& e) {
    if (e.why() == ZipMemberError::Why::password) {
      throw ReportError(member + " in " + name +
                        " is protected by a password, which Zelto does not read: unpack it "
                        "yourself and choose the file inside.");
    }
    throw ReportError(member + " in " + name + " " + e.what() + "; download the report again.");
  }
}

std::vector<Table> zip_tables(std::string bytes, const std::string& name, Budget& budget,
                              const Limits& limits) {
  ZipPtr archive = open_zip(bytes, name);
  std::vector<std::pair<std::string, zip_int64_t>> members;
  for (zip_int64_t i = 0, n = zip_get_num_entries(archive.get(), 0); i < n; ++i) {
    const char* member = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), 0);
    if (member) members.emplace_back(member, i);
  }
  bool workbook = std::any_of(members.begin(), members.end(),
                              [](const auto& m) { return m.first.starts_with("xl/"); });
  if (workbook) {
    archive.reset();
    return xlsx_tables(std::move(bytes), name, limits);
  }
  std::sort(members.begin(), members.end());  // UTF-8 bytes sort as code points
  std::vector<std::string> inner;
  std::erase_if(members, [&](const auto& m) {
    std::string lower = ascii_lower(m.first);
    if (skipped_member(m.first)) return true;
    if (ends_with_any(lower, kArchiveEndings)) inner.push_back(base_name(m.first));
    return !(ends_with_any(lower, kWorkbookEndings) || ends_with_any(lower, kTextEndings));
  });
  hold_to(kMaxMembers, members.size(), name, "report files", "one zip archive",
          "put fewer reports in each archive, or unpack it and choose the reports you need");
  std::vector<Table> out;
  for (const auto& [member, index] : members) {
    std::string data = read_member(archive.get(), index, member, name, budget);
    std::string lower = ascii_lower(member);
    if (ends_with_any(lower, kWorkbookEndings)) {
      for (Table& t : xlsx_tables(std::move(data), member, limits)) out.push_back(std::move(t));
    } else if (ends_with_any(lower, kTextEndings)) {
      out.push_back(text_table(base_name(member), std::move(data), limits));
    }
  }
  for (std::string& name_inside : inner)
    out.push_back(Table{.name = std::move(name_inside), .passed_over = std::string(kInnerArchive)});
  return out;
}

// A JSON export that Clarity's reader would take: an object holding, or an
// array of, objects only.
bool clarity_shaped(const Json& value) {
  const Json* v = &value;
  if (v->is_object()) {
    auto truthy = [](const Json& j) {
      return !(j.is_null() || (j.is_boolean() && !j.get<bool>()) ||
               (j.is_number() && j.get<double>() == 0) || (j.is_string() && j.empty()) ||
               (j.is_array() && j.empty()) || (j.is_object() && j.empty()));
    };
    const Json* next = nullptr;
    if (v->contains("data") && truthy((*v)["data"])) {
      next = &(*v)["data"];
    } else if (v->contains("value") && truthy((*v)["value"])) {
      next = &(*v)["value"];
    } else {
      for (const auto& [key, member] : v->items()) {
        if (member.is_array()) {
          next = &member;
          break;
        }
      }
    }
    if (!next) return false;
    v = next;
  }
  return v->is_array() && !v->empty() &&
         std::all_of(v->begin(), v->end(), [](const Json& e) { return e.is_object(); });
}

// Step of a JSON export: true when the bytes are a Clarity export.
bool is_clarity_export(std::string_view bytes) {
  std::size_t at = bytes.find_first_not_of(" \t\n\v\f\r");
  if (at == std::string_view::npos || (bytes[at] != '[' && bytes[at] != '{')) return false;
  try {
    return clarity_shaped(loads(text_of(bytes)));
  } catch (const ParseError&) {
    return false;  // not decodable or not JSON: read as text
  }
}

}  // namespace

void refuse_cells(const std::string& name, std::uint64_t max_cells) {
  throw ReportError(name + " holds more than " +
                    format_thousands(static_cast<std::int64_t>(max_cells)) +
                    " cells, more than Zelto reads in one report: export a shorter period or "
                    "fewer columns.");
}

void Budget::check_file(std::uint64_t size) const {
  if (size > limits_.max_bytes) {
    throw ReportError(file_ + " is larger than " + size_words(limits_.max_bytes) +
                      ", more than Zelto reads in one report: export a shorter period or fewer "
                      "rows.");
  }
}

void Budget::check(const std::string& member, std::uint64_t inflated, std::uint64_t packed) const {
  // The ratio is this stream's own; the size counts every stream of the file.
  bool too_big = spent_ + inflated > limits_.max_bytes;
  bool too_dense = !inflate_within({.max_bytes = std::numeric_limits<std::uint64_t>::max(),
                                    .ratio_floor = limits_.ratio_floor,
                                    .max_ratio = limits_.max_ratio},
                                   inflated, packed);
  if (!too_big && !too_dense) return;
  std::string what = member.empty() ? file_ : member + " in " + file_;
  throw ReportError(what + " unpacks to more than " + size_words(limits_.max_bytes) +
                    " in all, or to more than " + std::to_string(limits_.max_ratio) +
                    " times its packed size, which is over Zelto's limit for a report (it may be "
                    "a zip bomb): export a smaller report, or unpack it yourself and check what "
                    "it holds.");
}

namespace {

// Text that the usual trimming would leave as it is: it neither starts nor
// ends with an ASCII space or a byte that may begin a Unicode space.
bool trimmed_already(const std::string& text) {
  auto plain = [](unsigned char c) { return c > 0x20 && c < 0x80; };
  return !text.empty() && plain(text.front()) && plain(text.back());
}

// A workbook cell as a report cell: its text as the export's other forms
// write it, and its number when it is one.
Cell report_cell(sheets::Cell& c) {
  using Kind = sheets::Cell::Kind;
  if (c.kind == Kind::Integer) {
    double number = std::strtod(c.text.c_str(), nullptr);
    return {std::move(c.text), number};
  }
  if (c.kind == Kind::Number) return {import::cell_text(c), c.number};
  if (c.kind != Kind::Empty && trimmed_already(c.text)) return {std::move(c.text), std::nullopt};
  return {import::cell_text(c), std::nullopt};
}

}  // namespace

std::vector<Table> xlsx_tables(std::string data, const std::string& name, const Limits& limits) {
  std::string shown = base_name(name);
  sheets::Workbook book = sheets::Workbook::open_bytes(std::move(data), shown,
                                                       {.max_bytes = limits.max_bytes,
                                                        .ratio_floor = limits.ratio_floor,
                                                        .max_ratio = limits.max_ratio});
  std::vector<Table> out;
  std::uint64_t cells_kept = 0;
  std::vector<std::string> titles = book.worksheets();
  hold_to(kMaxSheets, titles.size(), shown, "sheets", "one workbook",
          "save the sheets you need as a workbook of their own, or export each report as CSV");
  for (std::size_t i = 0; i < titles.size(); ++i) {
    Table t{shown + std::string(kSheetJoin) + titles[i], {}};
    book.rows(i, [&](std::int64_t number, sheets::CellRow&& row) {
      Cells cells;
      cells.reserve(row.size());
      bool any = false;
      for (sheets::Cell& c : row) {
        cells.push_back(report_cell(c));
        if (import::past_cell_bound(cells.back().text)) {
          throw ReportError(import::LongField(static_cast<std::size_t>(number), cells.size(),
                                              import::kMaxCellChars)
                                .sentence(shown));
        }
        any = any || !cells.back().text.empty();
      }
      if (!any) return;
      cells_kept += cells.size();
      if (cells_kept > limits.max_cells) refuse_cells(shown, limits.max_cells);
      keep_row(t, std::move(cells));
    });
    if (!t.rows.empty()) out.push_back(std::move(t));
  }
  return out;
}

void each_table(const std::string& path, const Limits& limits, TableSink& sink) {
  std::string name = base_name(path);
  Budget budget(name, limits);
  std::error_code ec;
  if (std::uint64_t size = fs::file_size(path, ec); !ec) budget.check_file(size);
  if (text_in_place(path, name, limits, sink)) return;
  std::string bytes = read_file(path);
  for (Table& t : tables_of(std::move(bytes), name, limits)) replay(t, sink);
}

std::vector<Table> tables(const std::string& path, const Limits& limits) {
  Collected collected;
  each_table(path, limits, collected);
  return std::move(collected.tables);
}

std::vector<Table> tables_of(std::string bytes, std::string name, const Limits& limits) {
  Budget budget(name, limits);
  budget.check_file(bytes.size());
  if (bytes.starts_with(kGzip)) {
    bytes = gunzip_report(bytes, name, budget);
    if (ascii_lower(name).ends_with(".gz")) name.resize(name.size() - 3);
  }
  if (bytes.starts_with(kZip)) return zip_tables(std::move(bytes), name, budget, limits);
  if (is_clarity_export(bytes)) {
    if (auto t = clarity::table_of(loads(text_of(bytes)))) {
      Table table{name, {}};
      for (auto& row : *t) table.rows.emplace_back(row.begin(), row.end());
      return {table};
    }
  }
  if (bytes.starts_with(kExcel97)) {
    throw ReportError(name +
                      " is an Excel 97 workbook (.xls), which Zelto does not read: save it as "
                      ".xlsx or CSV, or export CSV.");
  }
  std::vector<Table> out;
  out.push_back(text_table(name, std::move(bytes), limits));
  return out;
}

}  // namespace zelto::dataimport
