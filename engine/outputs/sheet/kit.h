// The look every tab of the audit workbook shares: one palette, the
// severity table, and the small set of style functions the tabs draw with
// (fonts, fills, notes, links, column heads, banding, frozen panes) plus the
// conditional formats that colour whole columns by their values.
//
// A cell's look is one interned style in the workbook model, so setting a
// font, a fill, a border or an alignment on a cell changes only that part
// of its style; the changes are cached, so a long tab pays one lookup a
// cell.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "outputs/workbook/workbook.h"

namespace zelto::sheet {

using workbook::Book;
using workbook::Rgb;
using workbook::Sheet;
using workbook::StyleId;
using workbook::Value;

inline constexpr std::string_view FACE = "Roboto";
inline constexpr Rgb INK = 0x1E1B3A, BODY = 0x2E2B45, MUTED = 0x6B6880, ACCENT = 0x5B4BD5,
                     LINKC = 0x4338CA, HEADFILL = 0xEFEDFA, BANDFILL = 0xFAF9FE,
                     CARDFILL = 0xF6F5FC, RED = 0xC0262D, AMBER = 0x9A5B00, GREEN = 0x1E7B45,
                     BLUE = 0x1D4ED8, GREY = 0x667085;

inline constexpr workbook::Side RULE{workbook::Side::Line::medium, ACCENT};
inline constexpr workbook::Side HAIR{workbook::Side::Line::thin, 0xE4E2F0};

// Severity word -> label, text colour, chip fill, rank; in this order.
// Every flag that is not Must Fix is "Review", as the window and the PDF
// report call it; the rank still orders them.
struct Sev {
  std::string_view key, label;
  Rgb text, fill;
  int rank;
};
inline constexpr Sev SEV[] = {{"fail", "Must Fix", RED, 0xFDE8E8, 0},
                              {"review", "Review", AMBER, 0xFEF3C7, 1},
                              {"advisory", "Review", AMBER, 0xFEF3C7, 2},
                              {"optional", "Review", AMBER, 0xFEF3C7, 3}};
// The entry of a severity word; any other word (or none) reads as "review".
const Sev& sev(std::string_view key);

// A font of the face FACE.
struct Font {
  double size = 10;
  bool bold = false;
  Rgb color = BODY;
  bool italic = false;
  bool underline = false;
};
inline Font F(double size = 10, bool bold = false, Rgb color = BODY, bool italic = false) {
  return Font{size, bold, color, italic, false};
}

// A column head: its label, width (0: leave it) and note ("" for none).
struct Col {
  std::string_view label;
  double width = 0;
  std::string_view note;
};
using Cols = std::vector<Col>;

// A chip: cells equal to text show bold in fg on a fill of bg.
struct Chip {
  std::string_view text;
  Rgb fg, bg;
};

// The alignment a cell takes; unset parts stay as they were.
struct Align {
  std::optional<workbook::HAlign> h;
  std::optional<workbook::VAlign> v;
  std::optional<bool> wrap;
  std::optional<std::uint8_t> indent;
};

class Kit {
 public:
  explicit Kit(Book& wb) : wb_(wb) {}

  // Parts of one cell's look.
  void font(Sheet& ws, std::int64_t r, int c, const Font& f);
  void fill(Sheet& ws, std::int64_t r, int c, Rgb color);
  void top(Sheet& ws, std::int64_t r, int c, workbook::Side side);
  void bottom(Sheet& ws, std::int64_t r, int c, workbook::Side side);
  void align(Sheet& ws, std::int64_t r, int c, const Align& a);
  void number_format(Sheet& ws, std::int64_t r, int c, std::string_view code);
  bool has_face(const Sheet& ws, std::int64_t r, int c) const;

  // A note made by "Zelto", 320 by 110 pixels.
  static workbook::Note note(std::string_view text);
  // Text (when given) as the value; a target beginning "http://",
  // "https://" or "#" as the cell's link, in the link font. Any other
  // target sets neither.
  void link(Sheet& ws, std::int64_t r, int c, std::string_view url,
            std::optional<std::string_view> text = std::nullopt);
  void head(Sheet& ws, std::int64_t row, const Cols& cols, int col0 = 1);
  void body(Sheet& ws, std::int64_t first, std::int64_t last, int ncols, int col0 = 1);
  void finish(Sheet& ws, std::int64_t head_row, std::int64_t last, int ncols, char freeze = 'B');
  void row_font(Sheet& ws, std::int64_t r, int n, int col0 = 1);

  void chips(Sheet& ws, char col, std::int64_t first, std::int64_t last,
             const std::vector<Chip>& values);
  void sev_chips(Sheet& ws, char col, std::int64_t first, std::int64_t last);
  void status_colors(Sheet& ws, char col, std::int64_t first, std::int64_t last);
  // A cellIs rule over one column with a bold font of a colour, no fill.
  void font_rule(Sheet& ws, char col, std::int64_t first, std::int64_t last, workbook::Rule::Op op,
                 std::string a, std::string b, Rgb color);
  // A two-colour scale from low (white) to high over a column range.
  void scale(Sheet& ws, char col, std::int64_t first, std::int64_t last, double low, double high,
             Rgb low_color, Rgb high_color);

  Book& book() { return wb_; }

 private:
  // The style id of base changed by one step, made once per pair.
  StyleId changed(StyleId base, const std::string& step,
                  const std::function<void(workbook::Style&)>& change);
  Book& wb_;
  std::map<std::pair<StyleId, std::string>, StyleId> cache_;
};

// A column range in A1 notation: column col, rows first to last.
workbook::Range column_range(char col, std::int64_t first, std::int64_t last);

}  // namespace zelto::sheet
