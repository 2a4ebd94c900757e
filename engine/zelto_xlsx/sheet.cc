/*
 * Builds a workbook through libxlsxwriter. A Book owns the library's workbook, its Sheets and the
 * shared cell formats; a Sheet asks its Book for formats and keeps last_row_, which append and
 * header move on. Rows and columns counted from 1 are lowered by one for the library, which counts
 * from 0. The file is written in save(), which must come last: it frees the workbook, and with it
 * the worksheets and formats handed out before.
 */
#include "sheet.h"

#include <unistd.h>

#include <memory>

#include "core/errors.h"
#include "core/files.h"
#include "zelto_xlsx.h"

namespace zelto::xlsx {

namespace fs = std::filesystem;

namespace {

// The first `limit` characters of a UTF-8 text; a longer text is cut to
// limit - 1 characters and ends in "…".
std::string within_cell(std::string_view text) {
  // Characters are counted by their first bytes, since continuation bytes look like 10xxxxxx and
  // are skipped. With a limit of 5, "abcdef" sets cut_at to 4 and returns "abcd…" at the sixth
  // character, while "abcde" stays whole.
  std::size_t chars = 0, i = 0, cut_at = std::string_view::npos;
  for (; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (chars == MAX_CELL_CHARS - 1) cut_at = i;
    if (++chars > MAX_CELL_CHARS) return std::string(text.substr(0, cut_at)) + "\xe2\x80\xa6";
  }
  return std::string(text);
}

void check(lxw_error e, const std::string& what) {
  if (e != LXW_NO_ERROR) {
    throw Error("The workbook could not " + what + " (" + lxw_strerror(e) + ").");
  }
}

}  // namespace

// There is no zero digit, so 1 is taken off before each division: 28 gives 27 % 26 = 1, "B", then
// 27 / 26 = 1, "A", together "AB". Zero or less gives an empty text.
std::string column_letters(int col) {
  std::string out;
  for (; col > 0; col = (col - 1) / 26) out.insert(out.begin(), char('A' + (col - 1) % 26));
  return out;
}

void Sheet::write_text(std::int64_t row, int col, std::string_view text, lxw_format* format) {
  std::string cell = within_cell(text);
  check(worksheet_write_string(ws_, static_cast<lxw_row_t>(row - 1),
                               static_cast<lxw_col_t>(col - 1), cell.c_str(), format),
        "take a text cell");
}

std::int64_t Sheet::append(const std::vector<Json>& cells) {
  std::int64_t row = ++last_row_;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const Json& v = cells[i];
    auto r = static_cast<lxw_row_t>(row - 1);
    auto c = static_cast<lxw_col_t>(i);
    if (v.is_null()) continue;
    if (v.is_string()) {
      write_text(row, static_cast<int>(i + 1), v.get_ref<const std::string&>());
    } else if (v.is_number()) {
      // Numbers go in as doubles, so integers beyond 2^53 can lose their last digits.
      check(worksheet_write_number(ws_, r, c, v.get<double>(), nullptr), "take a number");
    } else if (v.is_boolean()) {
      check(worksheet_write_boolean(ws_, r, c, v.get<bool>(), nullptr), "take a flag");
    } else {
      write_text(row, static_cast<int>(i + 1), dumps(v));
    }
  }
  return row;
}

void Sheet::link(std::int64_t row, int col, const std::string& url) {
  auto r = static_cast<lxw_row_t>(row - 1);
  auto c = static_cast<lxw_col_t>(col - 1);
  // The length is in bytes, so a URL with non-ASCII characters reaches the limit sooner.
  // links_cut_ records only that the sheet is full, not that a URL was too long.
  if (links_ >= MAX_LINKS || url.size() > MAX_URL_CHARS) {
    links_cut_ = links_cut_ || links_ >= MAX_LINKS;
    write_text(row, col, url, book_->format_link());
    return;
  }
  lxw_error e =
      worksheet_write_url_opt(ws_, r, c, url.c_str(), book_->format_link(), url.c_str(), nullptr);
  if (e != LXW_NO_ERROR) {
    // A URL Excel will not take as a link stays readable as text.
    write_text(row, col, url, book_->format_link());
    return;
  }
  ++links_;
}

// Has to be the first write on a sheet: the titles go to the next free row, but the blank cells,
// height, repeat and freeze below are fixed to the top row.
void Sheet::header(const std::vector<std::string>& titles, const std::vector<double>& widths) {
  std::int64_t row = ++last_row_;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    write_text(row, static_cast<int>(i + 1), titles[i],
               i < widths.size() ? book_->format_head() : nullptr);
  }
  for (std::size_t i = titles.size(); i < widths.size(); ++i) {
    worksheet_write_blank(ws_, 0, static_cast<lxw_col_t>(i), book_->format_head());
  }
  for (std::size_t i = 0; i < widths.size(); ++i) {
    worksheet_set_column(ws_, static_cast<lxw_col_t>(i), static_cast<lxw_col_t>(i), widths[i],
                         nullptr);
  }
  worksheet_set_landscape(ws_);
  worksheet_fit_to_pages(ws_, 1, 0);
  worksheet_repeat_rows(ws_, 0, 0);
  worksheet_set_row(ws_, 0, 30, nullptr);
  bool first_fixed = !titles.empty() && (titles[0] == "URL" || titles[0] == "Category");
  worksheet_freeze_panes(ws_, 1, first_fixed ? 1 : 0);
}

void Sheet::tab_color(std::uint32_t rgb) {
  worksheet_set_tab_color(ws_, rgb);
}

void Sheet::note(std::int64_t row, const std::string& text) {
  // Moves last_row_ down but not up, so a later append lands below the note.
  last_row_ = std::max(last_row_, row);
  write_text(row, 1, text, book_->format_note());
}

void Sheet::autofilter(std::int64_t last_row, int last_col) {
  check(worksheet_autofilter(ws_, 0, 0, static_cast<lxw_row_t>(last_row - 1),
                             static_cast<lxw_col_t>(last_col - 1)),
        "set its filter");
}

// The range starts at index 1 to leave the header out. Excel reads relative references in the
// formula from the first cell of the range, so write it for row 2.
void Sheet::fill_when_formula(int col, std::int64_t last, const std::string& formula,
                              std::uint32_t rgb) {
  lxw_conditional_format cf{};
  cf.type = LXW_CONDITIONAL_TYPE_FORMULA;
  std::string f = formula;
  cf.value_string = f.data();
  cf.format = book_->format_fill(rgb);
  check(worksheet_conditional_format_range(ws_, 1, static_cast<lxw_col_t>(col - 1),
                                           static_cast<lxw_row_t>(last - 1),
                                           static_cast<lxw_col_t>(col - 1), &cf),
        "take a highlight rule");
}

void Sheet::fill_when_above(int col, std::int64_t last, double value, std::uint32_t rgb) {
  lxw_conditional_format cf{};
  cf.type = LXW_CONDITIONAL_TYPE_CELL;
  cf.criteria = LXW_CONDITIONAL_CRITERIA_GREATER_THAN;
  cf.value = value;
  cf.format = book_->format_fill(rgb);
  check(worksheet_conditional_format_range(ws_, 1, static_cast<lxw_col_t>(col - 1),
                                           static_cast<lxw_row_t>(last - 1),
                                           static_cast<lxw_col_t>(col - 1), &cf),
        "take a highlight rule");
}

Book::Book(fs::path path) : path_(std::move(path)) {
  // The temporary file lies in the target's folder so that the rename stays on one file system,
  // and the process id keeps two processes apart: "x.xlsx" in process 42 becomes ".~x.xlsx.42".
  temp_ =
      path_.parent_path() / (".~" + path_.filename().string() + "." + std::to_string(::getpid()));
  lxw_workbook_options o{};
  // Constant memory mode would demand rows in order and flush earlier ones; with it off, link can
  // go back to a cell already written.
  o.constant_memory = LXW_FALSE;
  wb_ = workbook_new_opt(temp_.c_str(), &o);
  if (!wb_) throw Error("A workbook could not be started in " + path_.parent_path().string() + ".");
}

// wb_ is still set only when save() has not closed it. Closing is how the library frees a
// workbook, but it also writes the file, so the leftover is removed.
Book::~Book() {
  if (wb_) {
    workbook_close(wb_);
    std::error_code ec;
    fs::remove(temp_, ec);
  }
}

Sheet& Book::add_sheet(const std::string& name) {
  lxw_worksheet* ws = workbook_add_worksheet(wb_, name.c_str());
  if (!ws) throw Error("The workbook could not take a tab named \"" + name + "\".");
  sheets_.push_back(std::unique_ptr<Sheet>(new Sheet(*this, ws)));
  return *sheets_.back();
}

void Book::save() {
  lxw_error e = workbook_close(wb_);
  // The close frees the workbook even when it fails, so the destructor must not see the pointer
  // again.
  wb_ = nullptr;
  if (e != LXW_NO_ERROR) {
    std::error_code ec;
    fs::remove(temp_, ec);
    throw Error("The workbook " + path_.string() + " could not be written (" + lxw_strerror(e) +
                "): check that the folder is writable and has space.");
  }
  std::error_code ec;
  fs::rename(temp_, path_, ec);
  if (ec) {
    fs::remove(temp_, ec);
    throw Error("The workbook could not be moved into place as " + path_.string() + " (" +
                ec.message() + "): close it if another program has it open, then try again.");
  }
}

lxw_format* Book::format_link() {
  if (!link_) {
    link_ = workbook_add_format(wb_);
    format_set_font_color(link_, LINK_FONT);
    format_set_underline(link_, LXW_UNDERLINE_SINGLE);
  }
  return link_;
}

lxw_format* Book::format_head() {
  if (!head_) {
    head_ = workbook_add_format(wb_);
    format_set_pattern(head_, LXW_PATTERN_SOLID);
    format_set_bg_color(head_, HEAD_FILL);
    format_set_bold(head_);
    format_set_font_color(head_, HEAD_FONT);
    format_set_align(head_, LXW_ALIGN_VERTICAL_CENTER);
    format_set_text_wrap(head_);
  }
  return head_;
}

lxw_format* Book::format_note() {
  if (!note_) {
    note_ = workbook_add_format(wb_);
    format_set_italic(note_);
    format_set_font_color(note_, 0x777777);
  }
  return note_;
}

// One format per colour: a second rule with the same rgb gets the pointer made for the first.
lxw_format* Book::format_fill(std::uint32_t rgb) {
  for (auto& [c, f] : fills_) {
    if (c == rgb) return f;
  }
  lxw_format* f = workbook_add_format(wb_);
  format_set_pattern(f, LXW_PATTERN_SOLID);
  format_set_bg_color(f, rgb);
  fills_.emplace_back(rgb, f);
  return f;
}

}  // namespace zelto::xlsx
