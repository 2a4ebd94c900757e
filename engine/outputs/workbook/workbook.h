// An in-memory workbook that the workbook builders fill in any order and
// that is laid out once, when it is saved, through libxlsxwriter.
//
// Sheets can be added at the end or inserted at an index, removed again,
// and their cells styled, linked or unlinked after they were written, which
// a write-once writer does not allow. Cells are compact: a value (text,
// number, flag or nothing), a style id and the column; the texts of a sheet
// live in one arena. Styles are interned per book.
//
// Excel's limits are kept as the cells are written: a text holds at most
// 32,767 characters (a longer one ends in "…"); a sheet takes at most
// 65,530 links, and a URL over 2,079 characters stays plain text. Texts are
// always string cells, never formulas, whatever they begin with. The file
// is written under a temporary name beside its place and renamed into it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zelto::workbook {

using Rgb = std::uint32_t;
using StyleId = std::uint16_t;

inline constexpr std::size_t MAX_CELL_CHARS = 32767;
inline constexpr std::size_t MAX_URL_CHARS = 2079;
inline constexpr std::size_t MAX_LINKS = 65530;

enum class HAlign : std::uint8_t { none, center, left };
enum class VAlign : std::uint8_t { none, center, top, bottom };
enum class Wrap : std::uint8_t { none, on, off };

// One side of a cell's border: no line, or a thin or medium one in a colour.
struct Side {
  enum class Line : std::uint8_t { none, thin, medium };
  Line line = Line::none;
  Rgb color = 0;
  bool operator==(const Side&) const = default;
};

// A cell's look. Zero values mean "the workbook's default".
struct Style {
  // Font.
  bool bold = false, italic = false, underline = false;
  double size = 0;
  std::optional<Rgb> color;
  std::string font;  // the face; empty: the workbook's
  // Everything else.
  std::optional<Rgb> fill;  // solid pattern
  HAlign halign = HAlign::none;
  VAlign valign = VAlign::none;
  Wrap wrap = Wrap::none;
  std::uint8_t indent = 0;
  Side top, bottom;
  std::string num_format;

  // The same look without any font attribute.
  Style without_font() const;
  bool operator==(const Style&) const = default;
};

// A cell value: nothing, a text, a number or a flag. Texts are copied into
// the sheet when written.
class Value {
 public:
  enum class Kind : std::uint8_t { blank, text, number, flag };
  Value() = default;
  Value(std::nullptr_t) {}
  Value(std::string_view t) : kind_(Kind::text), text_(t) {}
  Value(const std::string& t) : kind_(Kind::text), text_(t) {}
  Value(const char* t) : kind_(Kind::text), text_(t) {}
  Value(double n) : kind_(Kind::number), number_(n) {}
  Value(std::int64_t n) : kind_(Kind::number), number_(static_cast<double>(n)) {}
  Value(int n) : kind_(Kind::number), number_(n) {}
  Value(std::size_t n) : kind_(Kind::number), number_(static_cast<double>(n)) {}
  static Value flag(bool b) {
    Value v;
    v.kind_ = Kind::flag;
    v.number_ = b ? 1 : 0;
    return v;
  }
  Kind kind() const { return kind_; }
  std::string_view text() const { return text_; }
  double number() const { return number_; }

 private:
  Kind kind_ = Kind::blank;
  std::string_view text_;
  double number_ = 0;
};

// A rectangle of cells, rows and columns from 1.
struct Range {
  std::int64_t first_row, first_col, last_row, last_col;
  std::string a1() const;  // "A1:L57"; a single cell "B2"
};

// A conditional format over a range.
struct Rule {
  enum class Kind : std::uint8_t { cell, formula, data_bar, color_scale };
  enum class Op : std::uint8_t { between, greater, greater_equal, less, equal, not_between };
  Kind kind = Kind::cell;
  Op op = Op::greater;
  std::string value, value2;  // formula texts: "200", "0.005", "$K2=\"Yes\""
  // Font and fill of a matching cell. A face reaches the saved file when
  // every rule of the book that names one names the same.
  Style style;
  // Data bars: between two numbers, or the lowest and highest value.
  std::optional<double> bar_min, bar_max;
  Rgb bar_color = 0;
  // Two-colour scales: from the number low in low_color to high in high_color.
  double low = 0, high = 0;
  Rgb low_color = 0, high_color = 0;
};

// A cell's note (a comment), its box in pixels.
struct Note {
  std::string text, author;
  int width = 0, height = 0;  // 0: the writer's default box
};

// A check on what a range takes: a list of choices written inline, or a
// date after a formula's day ("DATE(2020,1,1)"). With show_error off a
// value outside it stays in the cell.
struct Validation {
  enum class Kind : std::uint8_t { list, date_after };
  Kind kind = Kind::list;
  std::vector<std::string> items;
  std::string formula;
  bool allow_blank = true;
  bool show_error = false;
};

// A chart drawn from ranges of its own sheet, anchored at a cell.
struct Chart {
  enum class Kind : std::uint8_t { pie, bar_stacked };
  enum class Legend : std::uint8_t { right, bottom };
  struct Series {
    Range values{0, 0, 0, 0}, categories{0, 0, 0, 0};
    std::optional<std::pair<std::int64_t, int>> name_cell;  // the series title's cell
    std::optional<Rgb> color;                               // fill and outline
    // Pie slices: one fill each, in order, with an outline of point_line.
    std::vector<Rgb> points;
    Rgb point_line = 0xFFFFFF;
  };
  Kind kind = Kind::pie;
  std::string title;
  std::vector<Series> series;
  Legend legend = Legend::right;
  std::optional<int> overlap, gap;
  std::int64_t width_emu = 0, height_emu = 0;  // 0: the writer's default size
  std::int64_t row = 1;                        // the anchor cell
  int col = 1;
};

class Book;

class Sheet {
 public:
  const std::string& name() const { return name_; }

  // Appends a row of cells from column A below the last written row and
  // gives its number (from 1). An empty list only moves the position down.
  std::int64_t append(const std::vector<Value>& cells, StyleId style = 0);
  // The same at a given row (which then counts as written), for rows that
  // come in another order than the sheet lists them; the row's cells must
  // not have been written yet.
  void put_row(std::int64_t row, const std::vector<Value>& cells, StyleId style = 0);
  // Writes one cell, replacing what it held (a blank value keeps the style).
  void set(std::int64_t row, int col, const Value& v, StyleId style = 0);
  // The style of a cell, written or not.
  void style(std::int64_t row, int col, StyleId style);
  StyleId style_at(std::int64_t row, int col) const;
  // A link on a written cell: an address, or "#'Sheet'!A1" within the
  // workbook. Past Excel's link limits the cell keeps its text and style
  // and gets no link; gives whether the link was set.
  bool link(std::int64_t row, int col, std::string_view target, StyleId style);
  std::optional<std::string> link_at(std::int64_t row, int col) const;
  void unlink(std::int64_t row, int col);

  // A cell's value as written: nothing for a cell never written.
  Value value_at(std::int64_t row, int col) const;

  // Every written cell, row by row, columns ascending.
  void each_cell(const std::function<void(std::int64_t row, int col)>& fn) const;

  // Room for rows more rows and text_bytes more bytes of text, for a sheet
  // whose size is known before it is written (a sheet's text otherwise
  // doubles its room as it grows, and holds both while it moves).
  void reserve(std::int64_t rows, std::size_t text_bytes);

  std::int64_t last_row() const { return last_row_; }
  // The highest row that holds a cell (1 for an empty sheet).
  std::int64_t max_row() const;
  bool links_cut() const { return links_cut_; }

  void tab_color(Rgb rgb) { tab_color_ = rgb; }
  void column_width(int col, double width);
  void row_height(std::int64_t row, double height);
  void freeze(std::int64_t row, int col) { freeze_ = {row, col}; }  // "B2" is (1, 1)
  void landscape_fit_width() { print_fit_ = true; }
  void repeat_rows(std::int64_t first, std::int64_t last) { repeat_ = {first, last}; }
  void autofilter(const Range& r) { filter_ = r; }
  void rule(const Range& r, Rule rule) { rules_.push_back({r, std::move(rule)}); }
  void merge(const Range& r, const Value& v, StyleId style);
  // A drop-down list of the given choices on a range.
  void choices(const Range& r, std::vector<std::string> items) {
    choices_.push_back({r, std::move(items)});
  }
  // Any check on a range's values, in the order they are added.
  void validate(const Range& r, Validation v) { validations_.push_back({r, std::move(v)}); }
  void note(std::int64_t row, int col, Note n);
  std::optional<Note> note_at(std::int64_t row, int col) const;
  void chart(Chart c) { charts_.push_back(std::move(c)); }
  void hide_gridlines() { gridlines_ = false; }
  void zoom(int percent) { zoom_ = percent; }

 private:
  friend class Book;
  // 16 bytes: a text's place in the arena (offset << 32 | length), or a
  // number's bits.
  struct Cell {
    std::uint64_t payload = 0;
    std::uint16_t col = 0;
    StyleId style = 0;
    Value::Kind kind = Value::Kind::blank;
  };
  struct Row {
    std::vector<Cell> cells;  // ascending columns
    double height = 0;
  };
  static std::uint64_t key(std::int64_t row, int col) {
    return (static_cast<std::uint64_t>(row) << 16) | static_cast<std::uint64_t>(col);
  }

  explicit Sheet(std::string name) : name_(std::move(name)) {}
  Cell& cell(std::int64_t row, int col);
  const Cell* find(std::int64_t row, int col) const;
  void put(Cell& c, const Value& v);

  std::string name_;
  std::vector<Row> rows_;
  std::string arena_;
  std::unordered_map<std::uint64_t, std::string> links_;  // key(row, col) -> target
  std::int64_t last_row_ = 0;
  bool links_cut_ = false;
  std::optional<Rgb> tab_color_;
  std::vector<std::pair<int, double>> widths_;
  std::optional<std::pair<std::int64_t, int>> freeze_;
  bool print_fit_ = false;
  std::optional<std::pair<std::int64_t, std::int64_t>> repeat_;
  std::optional<Range> filter_;
  std::vector<std::pair<Range, Rule>> rules_;
  std::vector<std::pair<Range, StyleId>> merges_;
  std::vector<std::pair<Range, std::vector<std::string>>> choices_;
  std::vector<std::pair<Range, Validation>> validations_;
  std::map<std::uint64_t, Note> notes_;  // key(row, col) -> note, in cell order
  std::vector<Chart> charts_;
  bool gridlines_ = true;
  std::optional<int> zoom_;
};

class Book {
 public:
  Book();
  ~Book();
  Book(const Book&) = delete;
  Book& operator=(const Book&) = delete;

  // Adds a sheet at the end, or at index (from 0). Names must be new.
  Sheet& add_sheet(const std::string& name);
  Sheet& insert_sheet(std::size_t index, const std::string& name);
  void remove_sheet(const std::string& name);
  // Gives a sheet a new name, which must be new.
  void rename_sheet(const std::string& from, const std::string& to);
  Sheet* find(const std::string& name);
  std::vector<std::string> names() const;

  // The font of the workbook's Normal style, which every cell without a
  // font of its own shows. libxlsxwriter always writes Calibri 11 there,
  // so save rewrites the first font of the saved styles; a rewrite that
  // fails leaves the file as the library wrote it.
  struct Font {
    std::string face;
    double size = 11;
    Rgb color = 0;
  };
  void default_font(Font f) { default_font_ = std::move(f); }

  // The id of a look; the same look always gives the same id. 0 is the default.
  StyleId style(const Style& s);
  const Style& style_of(StyleId id) const { return styles_.at(id); }

  // Lays every sheet out and writes the file to path through a temporary
  // file beside it. Throws zelto::Error with a sentence when it cannot.
  void save(const std::filesystem::path& path) const;
  // The same, letting go of each sheet's cells, links and notes as soon as
  // they are written, so the book and the writer never both hold them all;
  // the sheets are empty afterwards.
  void save_and_empty(const std::filesystem::path& path);

 private:
  void write(const std::filesystem::path& path, bool empty) const;

  std::vector<std::unique_ptr<Sheet>> sheets_;
  std::vector<Style> styles_;
  std::optional<Font> default_font_;
};

// Column letters of a column number from 1: A, Z, AA.
std::string column_letters(int col);
// The first MAX_CELL_CHARS characters of a UTF-8 text; a longer text is
// cut one character earlier and ends in "…".
std::string within_cell(std::string_view text);

}  // namespace zelto::workbook
