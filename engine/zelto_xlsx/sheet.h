// A thin layer over libxlsxwriter for the module's sheets: rows appended
// below the last one, text always as string cells within Excel's limits,
// links while Excel takes them, the shared header row, and saving under a
// temporary name that is renamed into place.
#pragma once

#include <xlsxwriter.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace zelto::xlsx {

class Book;

class Sheet {
 public:
  // Appends a row of cells from column A: texts as strings, integers and
  // reals as numbers, null as an empty cell. Gives the row number (from 1).
  std::int64_t append(const std::vector<Json>& cells);
  // A link to url on a written cell, in the link font; plain text once the
  // sheet holds MAX_LINKS links or when url is longer than MAX_URL_CHARS.
  void link(std::int64_t row, int col, const std::string& url);
  // Row 1: the titles on the head fill and font, the widths, landscape
  // printing one page wide with row 1 repeated, and the frozen pane.
  void header(const std::vector<std::string>& titles, const std::vector<double>& widths);
  void tab_color(std::uint32_t rgb);
  void note(std::int64_t row, const std::string& text);  // italic grey, column A
  void autofilter(std::int64_t last_row, int last_col);
  // Conditional fills over column col, rows 2 to last: a formula rule, and
  // a "greater than" cell rule.
  void fill_when_formula(int col, std::int64_t last, const std::string& formula, std::uint32_t rgb);
  void fill_when_above(int col, std::int64_t last, double value, std::uint32_t rgb);

  std::int64_t last_row() const { return last_row_; }
  bool links_cut() const { return links_cut_; }

 private:
  friend class Book;
  Sheet(Book& book, lxw_worksheet* ws) : book_(&book), ws_(ws) {}
  void write_text(std::int64_t row, int col, std::string_view text, lxw_format* format = nullptr);

  Book* book_;
  lxw_worksheet* ws_;
  std::int64_t last_row_ = 0;
  std::size_t links_ = 0;
  bool links_cut_ = false;
};

class Book {
 public:
  // A workbook that will be saved to path (written beside it first).
  explicit Book(std::filesystem::path path);
  ~Book();
  Book(const Book&) = delete;
  Book& operator=(const Book&) = delete;

  Sheet& add_sheet(const std::string& name);
  // Writes the file and renames it into place. Throws zelto::Error.
  void save();

  lxw_format* format_link();
  lxw_format* format_head();
  lxw_format* format_note();
  lxw_format* format_fill(std::uint32_t rgb);

 private:
  std::filesystem::path path_, temp_;
  lxw_workbook* wb_ = nullptr;
  std::vector<std::unique_ptr<Sheet>> sheets_;
  lxw_format *link_ = nullptr, *head_ = nullptr, *note_ = nullptr;
  std::vector<std::pair<std::uint32_t, lxw_format*>> fills_;
};

// Column letters of a column number from 1: A, Z, AA.
std::string column_letters(int col);

}  // namespace zelto::xlsx
