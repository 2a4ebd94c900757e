// The style functions of the audit workbook.
#include "kit.h"

#include <algorithm>
#include <cstdio>

namespace zelto::sheet {

namespace {

using workbook::Rule;
using workbook::Style;

// Names every field that Kit::font writes, so two fonts that differ in one of them get separate
// cache entries. The default font F() gives "f10,0,2E2B45,0,0".
std::string font_key(const Font& f) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "f%g,%d,%06X,%d,%d", f.size, f.bold, f.color, f.italic,
                f.underline);
  return buf;
}

// Always pads to six digits, which with the closing null fits the eight bytes.
std::string hex(Rgb c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%06X", c);
  return buf;
}

}  // namespace

const Sev& sev(std::string_view key) {
  for (const Sev& s : SEV) {
    if (s.key == key) return s;
  }
  // The fallback is taken by position: "review" must stay second in SEV, or unknown words change
  // their look.
  return SEV[1];
}

workbook::Range column_range(char col, std::int64_t first, std::int64_t last) {
  // Takes one capital letter, so it reaches columns A to Z: 'C' gives 3.
  int c = col - 'A' + 1;
  return {first, c, last, c};
}

// On a cache hit the change is not run, so step must spell out everything the change does. The
// first letter of each step (f, p, t, b, a, n) keeps the kinds of change apart under the same
// base.
StyleId Kit::changed(StyleId base, const std::string& step,
                     const std::function<void(Style&)>& change) {
  auto key = std::make_pair(base, step);
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  // Works on a copy, since other cells may share the base style.
  Style s = wb_.style_of(base);
  change(s);
  StyleId id = wb_.style(s);
  cache_.emplace(key, id);
  return id;
}

void Kit::font(Sheet& ws, std::int64_t r, int c, const Font& f) {
  ws.style(r, c, changed(ws.style_at(r, c), font_key(f), [&](Style& s) {
             s.font = std::string(FACE);
             s.size = f.size;
             s.bold = f.bold;
             s.italic = f.italic;
             s.underline = f.underline;
             s.color = f.color;
           }));
}

// The key starts with "p" because "f" already marks a font.
void Kit::fill(Sheet& ws, std::int64_t r, int c, Rgb color) {
  ws.style(r, c, changed(ws.style_at(r, c), "p" + hex(color), [&](Style& s) { s.fill = color; }));
}

void Kit::top(Sheet& ws, std::int64_t r, int c, workbook::Side side) {
  ws.style(
      r, c,
      changed(ws.style_at(r, c),
              "t" + std::to_string(static_cast<int>(side.line)) + hex(side.color), [&](Style& s) {
                s.top = side;
                // A cell keeps one of the two borders: setting the top clears the bottom, and
                // Kit::bottom does the reverse, so the later call wins.
                s.bottom = {};
              }));
}

void Kit::bottom(Sheet& ws, std::int64_t r, int c, workbook::Side side) {
  ws.style(
      r, c,
      changed(ws.style_at(r, c),
              "b" + std::to_string(static_cast<int>(side.line)) + hex(side.color), [&](Style& s) {
                s.bottom = side;
                s.top = {};
              }));
}

void Kit::align(Sheet& ws, std::int64_t r, int c, const Align& a) {
  // -1 marks an unset part, so wrap left alone (-1) and wrap turned off (0) do not share a cached
  // style.
  std::string key = "a" + std::to_string(a.h ? static_cast<int>(*a.h) : -1) + "," +
                    std::to_string(a.v ? static_cast<int>(*a.v) : -1) + "," +
                    std::to_string(a.wrap ? static_cast<int>(*a.wrap) : -1) + "," +
                    std::to_string(a.indent ? static_cast<int>(*a.indent) : -1);
  ws.style(r, c, changed(ws.style_at(r, c), key, [&](Style& s) {
             if (a.h) s.halign = *a.h;
             if (a.v) s.valign = *a.v;
             if (a.wrap) s.wrap = *a.wrap ? workbook::Wrap::on : workbook::Wrap::off;
             if (a.indent) s.indent = *a.indent;
           }));
}

void Kit::number_format(Sheet& ws, std::int64_t r, int c, std::string_view code) {
  ws.style(r, c, changed(ws.style_at(r, c), "n" + std::string(code), [&](Style& s) {
             s.num_format = std::string(code);
           }));
}

bool Kit::has_face(const Sheet& ws, std::int64_t r, int c) const {
  return wb_.style_of(ws.style_at(r, c)).font == FACE;
}

workbook::Note Kit::note(std::string_view text) {
  return {std::string(text), "Zelto", 320, 110};
}

// The text is written whatever the target is, so a cell with an unsuitable target still shows its
// label as plain text.
void Kit::link(Sheet& ws, std::int64_t r, int c, std::string_view url,
               std::optional<std::string_view> text) {
  if (text) ws.set(r, c, Value(*text), ws.style_at(r, c));
  if (url.starts_with("http://") || url.starts_with("https://") || url.starts_with("#")) {
    font(ws, r, c, F(10, false, LINKC));
    // The style is read again here, after font has changed it, so that the link is set with the
    // link font.
    ws.link(r, c, url, ws.style_at(r, c));
  }
}

// Each step reads back the style the one before it left, so fill, font, border and alignment add
// up on the cell.
void Kit::head(Sheet& ws, std::int64_t row, const Cols& cols, int col0) {
  for (std::size_t i = 0; i < cols.size(); ++i) {
    int c = col0 + static_cast<int>(i);
    ws.set(row, c, Value(cols[i].label), ws.style_at(row, c));
    fill(ws, row, c, HEADFILL);
    font(ws, row, c, F(9, true, INK));
    bottom(ws, row, c, RULE);
    align(ws, row, c, {workbook::HAlign::left, workbook::VAlign::center, true, std::nullopt});
    if (!cols[i].note.empty()) ws.note(row, c, note(cols[i].note));
    if (cols[i].width != 0) ws.column_width(c, cols[i].width);
  }
  ws.row_height(row, 30);
}

void Kit::body(Sheet& ws, std::int64_t first, std::int64_t last, int ncols, int col0) {
  if (last < first) return;
  Rule rule;
  rule.kind = Rule::Kind::formula;
  // Banding is a conditional format on the sheet's own row number, so even rows are tinted
  // whatever first is, and the cells' own styles stay untouched.
  rule.value = "MOD(ROW(),2)=0";
  rule.style.fill = BANDFILL;
  ws.rule({first, col0, last, col0 + ncols - 1}, rule);
}

// The filter covers the head row and needs at least one row below it; with last equal to head_row,
// body returns early too. The freeze letter names the first column that scrolls: 'B' holds one
// column still.
void Kit::finish(Sheet& ws, std::int64_t head_row, std::int64_t last, int ncols, char freeze) {
  if (last > head_row) ws.autofilter({head_row, 1, last, ncols});
  body(ws, head_row + 1, last, ncols);
  ws.freeze(head_row, freeze - 'A');
  ws.zoom(100);
}

void Kit::row_font(Sheet& ws, std::int64_t r, int n, int col0) {
  for (int c = col0; c < col0 + n; ++c) {
    // Cells already in FACE are skipped, so bold or coloured fonts set earlier in the row survive.
    if (!has_face(ws, r, c)) font(ws, r, c, F());
  }
}

void Kit::chips(Sheet& ws, char col, std::int64_t first, std::int64_t last,
                const std::vector<Chip>& values) {
  if (last < first) return;
  for (const Chip& chip : values) {
    Rule rule;
    rule.kind = Rule::Kind::cell;
    rule.op = Rule::Op::equal;
    // The quotes make the operand a text literal in the rule, as in "Must Fix".
    rule.value = "\"" + std::string(chip.text) + "\"";
    rule.style.font = std::string(FACE);
    rule.style.color = chip.fg;
    rule.style.bold = true;
    rule.style.fill = chip.bg;
    ws.rule(column_range(col, first, last), rule);
  }
}

void Kit::sev_chips(Sheet& ws, char col, std::int64_t first, std::int64_t last) {
  std::vector<Chip> chips_of;
  for (const Sev& s : SEV) {
    // Several severities share the label "Review", and a rule matches on the label, so the four
    // entries give two chips. The first entry with a label supplies its colours.
    bool seen = std::any_of(chips_of.begin(), chips_of.end(),
                            [&](const Chip& c) { return c.text == s.label; });
    if (!seen) chips_of.push_back({s.label, s.text, s.fill});
  }
  chips(ws, col, first, last, chips_of);
}

void Kit::font_rule(Sheet& ws, char col, std::int64_t first, std::int64_t last, Rule::Op op,
                    std::string a, std::string b, Rgb color) {
  Rule rule;
  rule.kind = Rule::Kind::cell;
  rule.op = op;
  rule.value = std::move(a);
  rule.value2 = std::move(b);
  rule.style.font = std::string(FACE);
  rule.style.bold = true;
  rule.style.color = color;
  ws.rule(column_range(col, first, last), rule);
}

// The bands do not overlap for whole numbers: 301 turns amber, 404 red, and a value below 200
// keeps its own font. The last rule has one operand, so its second is empty.
void Kit::status_colors(Sheet& ws, char col, std::int64_t first, std::int64_t last) {
  if (last < first) return;
  font_rule(ws, col, first, last, Rule::Op::between, "200", "299", GREEN);
  font_rule(ws, col, first, last, Rule::Op::between, "300", "399", AMBER);
  font_rule(ws, col, first, last, Rule::Op::greater_equal, "400", "", RED);
}

void Kit::scale(Sheet& ws, char col, std::int64_t first, std::int64_t last, double low, double high,
                Rgb low_color, Rgb high_color) {
  Rule rule;
  rule.kind = Rule::Kind::color_scale;
  // The ends are fixed numbers from the caller, not the smallest and largest values in the column.
  rule.low = low;
  rule.high = high;
  rule.low_color = low_color;
  rule.high_color = high_color;
  ws.rule(column_range(col, first, last), rule);
}

}  // namespace zelto::sheet
