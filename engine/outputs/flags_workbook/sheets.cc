#include "sheets.h"

#include "flags_workbook.h"

namespace zelto::xlsx {

using workbook::Rule;
using workbook::Style;

Value cell_of(const Json& v) {
  if (v.is_null()) return {};
  if (v.is_string()) return Value(v.get_ref<const std::string&>());
  if (v.is_number_integer()) return Value(v.get<std::int64_t>());
  if (v.is_number()) return Value(v.get<double>());
  if (v.is_boolean()) return Value::flag(v.get<bool>());
  return Value(dumps(v));
}

workbook::Rgb hex_rgb(std::string_view hex) {
  return static_cast<workbook::Rgb>(std::stoul(std::string(hex), nullptr, 16));
}

StyleId type_look(Book& book, std::string_view fill, std::string_view font, bool bold,
                  bool centred) {
  Style t;
  t.fill = hex_rgb(fill);
  t.color = hex_rgb(font);
  t.bold = bold;
  if (centred) t.halign = workbook::HAlign::center;
  return book.style(t);
}

Looks::Looks(Book& book) {
  Style h;
  h.fill = HEAD_FILL;
  h.bold = true;
  h.color = HEAD_FONT;
  h.valign = workbook::VAlign::center;
  h.wrap = workbook::Wrap::on;
  head = book.style(h);
  Style l;
  l.color = LINK_FONT;
  l.underline = true;
  link = book.style(l);
  Style n;
  n.italic = true;
  n.color = 0x777777;
  note = book.style(n);
}

void header(Book& book, Sheet& ws, const std::vector<std::string>& titles,
            const std::vector<double>& widths) {
  StyleId head = Looks(book).head;
  std::int64_t row = ws.append({});
  for (std::size_t i = 0; i < titles.size(); ++i) {
    ws.set(row, static_cast<int>(i + 1), titles[i], i < widths.size() ? head : StyleId{0});
  }
  for (std::size_t i = titles.size(); i < widths.size(); ++i) {
    ws.style(row, static_cast<int>(i + 1), head);
  }
  for (std::size_t i = 0; i < widths.size(); ++i) {
    ws.column_width(static_cast<int>(i + 1), widths[i]);
  }
  ws.landscape_fit_width();
  ws.repeat_rows(row, row);
  ws.row_height(row, 30);
  bool first_fixed = !titles.empty() && (titles[0] == "URL" || titles[0] == "Category");
  ws.freeze(row, first_fixed ? 1 : 0);
}

void status_colors(Sheet& ws, int col, std::int64_t last) {
  Range r{2, col, last, col};
  Rule ok{.kind = Rule::Kind::cell, .op = Rule::Op::between, .value = "200", .value2 = "299"};
  ok.style.color = 0x1E7B45;
  Rule moved{.kind = Rule::Kind::cell, .op = Rule::Op::between, .value = "300", .value2 = "399"};
  moved.style.color = 0x8A5A00;
  Rule bad{.kind = Rule::Kind::cell, .op = Rule::Op::greater_equal, .value = "400"};
  bad.style.color = 0xB42318;
  bad.style.bold = true;
  for (Rule* rule : {&ok, &moved, &bad}) ws.rule(r, *rule);
}

void note(Book& book, Sheet& ws, std::int64_t row, const std::string& text, workbook::Rgb rgb) {
  Style n;
  n.italic = true;
  n.color = rgb;
  ws.set(row, 1, text, book.style(n));
}

}  // namespace zelto::xlsx
