// Saving: every sheet laid out through libxlsxwriter into a temporary file
// beside the target, then renamed into place.
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>

#include "core/errors.h"
#include "normal_font.h"
#include "workbook.h"

namespace zelto::workbook {

namespace fs = std::filesystem;

namespace {

void check(lxw_error e, const std::string& what) {
  if (e != LXW_NO_ERROR) {
    throw Error("The workbook could not " + what + " (" + lxw_strerror(e) + ").");
  }
}

std::uint8_t line_of(const Side& side) {
  return side.line == Side::Line::medium ? LXW_BORDER_MEDIUM : LXW_BORDER_THIN;
}

// One lxw_format per style id, made when first used; cell formats and the
// formats of conditional rules are kept apart.
class Formats {
 public:
  Formats(lxw_workbook* wb, const std::vector<Style>& styles)
      : wb_(wb), styles_(styles), cells_(styles.size()) {}

  lxw_format* cell(StyleId id) {
    if (id == 0) return nullptr;
    if (!cells_[id]) cells_[id] = make(styles_[id]);
    return cells_[id];
  }
  lxw_format* rule(const Style& s) { return make(s); }

 private:
  lxw_format* make(const Style& s) {
    lxw_format* f = workbook_add_format(wb_);
    if (s.bold) format_set_bold(f);
    if (s.italic) format_set_italic(f);
    if (s.underline) format_set_underline(f, LXW_UNDERLINE_SINGLE);
    if (s.size > 0) format_set_font_size(f, s.size);
    if (s.color) format_set_font_color(f, *s.color);
    if (!s.font.empty()) format_set_font_name(f, s.font.c_str());
    if (s.fill) {
      format_set_pattern(f, LXW_PATTERN_SOLID);
      format_set_bg_color(f, *s.fill);
    }
    if (s.halign == HAlign::center) format_set_align(f, LXW_ALIGN_CENTER);
    if (s.halign == HAlign::left) format_set_align(f, LXW_ALIGN_LEFT);
    if (s.valign == VAlign::center) format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    if (s.valign == VAlign::top) format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
    if (s.valign == VAlign::bottom) format_set_align(f, LXW_ALIGN_VERTICAL_BOTTOM);
    if (s.wrap == Wrap::on) format_set_text_wrap(f);
    if (s.indent > 0) format_set_indent(f, s.indent);
    if (s.top.line != Side::Line::none) {
      format_set_top(f, line_of(s.top));
      format_set_top_color(f, s.top.color);
    }
    if (s.bottom.line != Side::Line::none) {
      format_set_bottom(f, line_of(s.bottom));
      format_set_bottom_color(f, s.bottom.color);
    }
    if (!s.num_format.empty()) format_set_num_format(f, s.num_format.c_str());
    return f;
  }

  lxw_workbook* wb_;
  const std::vector<Style>& styles_;
  std::vector<lxw_format*> cells_;
};

lxw_row_t r0(std::int64_t row) {
  return static_cast<lxw_row_t>(row - 1);
}
lxw_col_t c0(std::int64_t col) {
  return static_cast<lxw_col_t>(col - 1);
}

// libxlsxwriter spells links within the workbook "internal:Sheet!A1".
std::string lxw_target(const std::string& target) {
  if (!target.empty() && target[0] == '#') return "internal:" + target.substr(1);
  return target;
}

void add_rule(lxw_worksheet* ws, const Range& at, const Rule& rule, Formats& formats) {
  lxw_conditional_format cf{};
  std::string v1 = rule.value, v2 = rule.value2;
  switch (rule.kind) {
    case Rule::Kind::cell:
      cf.type = LXW_CONDITIONAL_TYPE_CELL;
      cf.format = formats.rule(rule.style);
      switch (rule.op) {
        case Rule::Op::between:
          cf.criteria = LXW_CONDITIONAL_CRITERIA_BETWEEN;
          cf.min_value_string = v1.data();
          cf.max_value_string = v2.data();
          break;
        case Rule::Op::greater:
          cf.criteria = LXW_CONDITIONAL_CRITERIA_GREATER_THAN;
          cf.value_string = v1.data();
          break;
        case Rule::Op::greater_equal:
          cf.criteria = LXW_CONDITIONAL_CRITERIA_GREATER_THAN_OR_EQUAL_TO;
          cf.value_string = v1.data();
          break;
        case Rule::Op::less:
          cf.criteria = LXW_CONDITIONAL_CRITERIA_LESS_THAN;
          cf.value_string = v1.data();
          break;
        case Rule::Op::equal:
          cf.criteria = LXW_CONDITIONAL_CRITERIA_EQUAL_TO;
          cf.value_string = v1.data();
          break;
        case Rule::Op::not_between:
          cf.criteria = LXW_CONDITIONAL_CRITERIA_NOT_BETWEEN;
          cf.min_value_string = v1.data();
          cf.max_value_string = v2.data();
          break;
      }
      break;
    case Rule::Kind::color_scale:
      cf.type = LXW_CONDITIONAL_2_COLOR_SCALE;
      cf.min_rule_type = LXW_CONDITIONAL_RULE_TYPE_NUMBER;
      cf.min_value = rule.low;
      cf.min_color = rule.low_color;
      cf.max_rule_type = LXW_CONDITIONAL_RULE_TYPE_NUMBER;
      cf.max_value = rule.high;
      cf.max_color = rule.high_color;
      break;
    case Rule::Kind::formula:
      cf.type = LXW_CONDITIONAL_TYPE_FORMULA;
      cf.value_string = v1.data();
      cf.format = formats.rule(rule.style);
      break;
    case Rule::Kind::data_bar:
      cf.type = LXW_CONDITIONAL_DATA_BAR;
      cf.bar_color = rule.bar_color;
      cf.bar_only = LXW_FALSE;
      if (rule.bar_min) {
        cf.min_rule_type = LXW_CONDITIONAL_RULE_TYPE_NUMBER;
        cf.min_value = *rule.bar_min;
      } else {
        cf.min_rule_type = LXW_CONDITIONAL_RULE_TYPE_MINIMUM;
      }
      if (rule.bar_max) {
        cf.max_rule_type = LXW_CONDITIONAL_RULE_TYPE_NUMBER;
        cf.max_value = *rule.bar_max;
      } else {
        cf.max_rule_type = LXW_CONDITIONAL_RULE_TYPE_MAXIMUM;
      }
      break;
  }
  check(worksheet_conditional_format_range(ws, r0(at.first_row), c0(at.first_col), r0(at.last_row),
                                           c0(at.last_col), &cf),
        "take a highlight rule on " + at.a1());
}

// One row's cells (the sheet's row record, its texts in arena).
void write_cells(lxw_worksheet* ws, const auto& cells, const std::string& arena, std::int64_t row,
                 Formats& formats) {
  auto rr = r0(row);
  if (cells.height > 0) worksheet_set_row(ws, rr, cells.height, nullptr);
  for (const auto& c : cells.cells) {
    lxw_format* f = formats.cell(c.style);
    lxw_col_t cc = c0(c.col);
    switch (c.kind) {
      case Value::Kind::text: {
        std::string t = arena.substr(c.payload >> 32, c.payload & 0xFFFFFFFFu);
        check(worksheet_write_string(ws, rr, cc, t.c_str(), f), "take a text cell");
        break;
      }
      case Value::Kind::number:
        check(worksheet_write_number(ws, rr, cc, std::bit_cast<double>(c.payload), f),
              "take a number");
        break;
      case Value::Kind::flag:
        check(worksheet_write_boolean(ws, rr, cc, std::bit_cast<double>(c.payload) != 0, f),
              "take a flag");
        break;
      case Value::Kind::blank:
        if (f) worksheet_write_blank(ws, rr, cc, f);
        break;
    }
  }
}

void write_link(lxw_worksheet* ws, const Sheet& s, std::int64_t row, int col,
                const std::string& target, Formats& formats) {
  Value v = s.value_at(row, col);
  std::string text = v.kind() == Value::Kind::text ? std::string(v.text()) : target;
  std::string url = lxw_target(target);
  lxw_format* f = formats.cell(s.style_at(row, col));
  lxw_error e =
      worksheet_write_url_opt(ws, r0(row), c0(col), url.c_str(), f, text.c_str(), nullptr);
  // A target Excel will not take as a link leaves the cell as written.
  if (e != LXW_NO_ERROR && v.kind() == Value::Kind::text) {
    check(worksheet_write_string(ws, r0(row), c0(col), text.c_str(), f), "take a text cell");
  } else if (e == LXW_NO_ERROR && v.kind() == Value::Kind::number) {
    worksheet_write_number(ws, r0(row), c0(col), v.number(), f);
  }
}

void write_merge(lxw_worksheet* ws, const Sheet& s, const Range& range, StyleId style,
                 Formats& formats) {
  Value v = s.value_at(range.first_row, static_cast<int>(range.first_col));
  std::string t(v.kind() == Value::Kind::text ? v.text() : "");
  check(worksheet_merge_range(ws, r0(range.first_row), c0(range.first_col), r0(range.last_row),
                              c0(range.last_col), t.c_str(), formats.cell(style)),
        "merge " + range.a1());
  if (v.kind() == Value::Kind::number) {
    worksheet_write_number(ws, r0(range.first_row), c0(range.first_col), v.number(),
                           formats.cell(style));
  }
}

void add_validation(lxw_worksheet* ws, const Range& at, const Validation& v) {
  std::vector<std::string> kept(v.items);
  std::vector<char*> list;
  for (auto& i : kept) list.push_back(i.data());
  list.push_back(nullptr);
  std::string formula = v.formula;
  lxw_data_validation dv{};
  if (v.kind == Validation::Kind::list) {
    dv.validate = LXW_VALIDATION_TYPE_LIST;
    dv.value_list = list.data();
  } else {
    dv.validate = LXW_VALIDATION_TYPE_DATE_FORMULA;
    dv.criteria = LXW_VALIDATION_CRITERIA_GREATER_THAN;
    dv.value_formula = formula.data();
  }
  dv.ignore_blank = v.allow_blank ? LXW_VALIDATION_ON : LXW_VALIDATION_OFF;
  dv.show_error = v.show_error ? LXW_VALIDATION_ON : LXW_VALIDATION_OFF;
  check(worksheet_data_validation_range(ws, r0(at.first_row), c0(at.first_col), r0(at.last_row),
                                        c0(at.last_col), &dv),
        "take a check of values on " + at.a1());
}

void write_note(lxw_worksheet* ws, std::int64_t row, int col, const Note& n) {
  lxw_comment_options o{};
  std::string author = n.author;
  if (!author.empty()) o.author = author.data();
  o.width = static_cast<std::uint16_t>(n.width);
  o.height = static_cast<std::uint16_t>(n.height);
  check(worksheet_write_comment_opt(ws, r0(row), c0(col), n.text.c_str(), &o), "take a note");
}

// libxlsxwriter's charts are 480 by 288 pixels of 9,525 EMU each.
constexpr double CHART_W_EMU = 480.0 * 9525, CHART_H_EMU = 288.0 * 9525;

void add_chart(lxw_workbook* wb, lxw_worksheet* ws, const std::string& sheet, const Chart& c) {
  lxw_chart* chart =
      workbook_add_chart(wb, c.kind == Chart::Kind::pie ? LXW_CHART_PIE : LXW_CHART_BAR_STACKED);
  if (!chart) throw Error("The workbook could not make the chart \"" + c.title + "\".");
  if (!c.title.empty()) chart_title_set_name(chart, c.title.c_str());
  const char* name = sheet.c_str();
  for (const auto& s : c.series) {
    lxw_chart_series* series = chart_add_series(chart, nullptr, nullptr);
    chart_series_set_categories(series, name, r0(s.categories.first_row),
                                c0(s.categories.first_col), r0(s.categories.last_row),
                                c0(s.categories.last_col));
    chart_series_set_values(series, name, r0(s.values.first_row), c0(s.values.first_col),
                            r0(s.values.last_row), c0(s.values.last_col));
    if (s.name_cell) {
      chart_series_set_name_range(series, name, r0(s.name_cell->first), c0(s.name_cell->second));
    }
    if (s.color) {
      lxw_chart_fill fill{};
      fill.color = *s.color;
      lxw_chart_line line{};
      line.color = *s.color;
      chart_series_set_fill(series, &fill);
      chart_series_set_line(series, &line);
    }
    if (!s.points.empty()) {
      std::vector<lxw_chart_fill> fills(s.points.size());
      std::vector<lxw_chart_line> lines(s.points.size());
      std::vector<lxw_chart_point> points(s.points.size());
      std::vector<lxw_chart_point*> list;
      for (std::size_t i = 0; i < s.points.size(); ++i) {
        fills[i].color = s.points[i];
        lines[i].color = s.point_line;
        points[i].fill = &fills[i];
        points[i].line = &lines[i];
        list.push_back(&points[i]);
      }
      list.push_back(nullptr);
      check(chart_series_set_points(series, list.data()), "colour the chart's slices");
    }
  }
  if (c.overlap) chart_set_series_overlap(chart, static_cast<std::int8_t>(*c.overlap));
  if (c.gap) chart_set_series_gap(chart, static_cast<std::uint16_t>(*c.gap));
  if (c.legend == Chart::Legend::bottom) chart_legend_set_position(chart, LXW_CHART_LEGEND_BOTTOM);
  lxw_chart_options o{};
  if (c.width_emu > 0) o.x_scale = static_cast<double>(c.width_emu) / CHART_W_EMU;
  if (c.height_emu > 0) o.y_scale = static_cast<double>(c.height_emu) / CHART_H_EMU;
  check(worksheet_insert_chart_opt(ws, r0(c.row), c0(c.col), chart, &o),
        "place the chart \"" + c.title + "\"");
}

}  // namespace

void Book::save(const fs::path& path) const {
  write(path, false);
}

void Book::save_and_empty(const fs::path& path) {
  write(path, true);
}

void Book::write(const fs::path& path, bool empty) const {
  fs::path temp =
      path.parent_path() / (".~" + path.filename().string() + "." + std::to_string(::getpid()));
  lxw_workbook_options o{};
  o.constant_memory = LXW_TRUE;
  lxw_workbook* wb = workbook_new_opt(temp.c_str(), &o);
  if (!wb) {
    throw Error("A workbook could not be started in " + path.parent_path().string() +
                ": check that the folder exists and is writable.");
  }
  auto drop = [&] {
    std::error_code ec;
    fs::remove(temp, ec);
  };
  try {
    Formats formats(wb, styles_);
    for (const auto& s : sheets_) {
      lxw_worksheet* ws = workbook_add_worksheet(wb, s->name_.c_str());
      if (!ws) throw Error("The workbook could not take a tab named \"" + s->name_ + "\".");
      if (s->tab_color_) worksheet_set_tab_color(ws, *s->tab_color_);
      for (const auto& [col, width] : s->widths_) {
        worksheet_set_column(ws, c0(col), c0(col), width, nullptr);
      }
      // Ranges before rows: the library refuses a range over rows it has
      // written out already.
      for (const auto& [range, items] : s->choices_) {
        std::vector<std::string> kept(items);
        std::vector<char*> list;
        for (auto& i : kept) list.push_back(i.data());
        list.push_back(nullptr);
        lxw_data_validation dv{};
        dv.validate = LXW_VALIDATION_TYPE_LIST;
        dv.value_list = list.data();
        check(worksheet_data_validation_range(ws, r0(range.first_row), c0(range.first_col),
                                              r0(range.last_row), c0(range.last_col), &dv),
              "take a list of choices on " + range.a1());
      }
      for (const auto& [range, v] : s->validations_) add_validation(ws, range, v);
      for (const auto& [range, rule] : s->rules_) add_rule(ws, range, rule, formats);
      if (!s->gridlines_) worksheet_gridlines(ws, LXW_HIDE_ALL_GRIDLINES);
      if (s->zoom_) worksheet_set_zoom(ws, static_cast<std::uint16_t>(*s->zoom_));
      for (const auto& c : s->charts_) add_chart(wb, ws, s->name_, c);
      if (s->filter_) {
        const Range& a = *s->filter_;
        check(worksheet_autofilter(ws, r0(a.first_row), c0(a.first_col), r0(a.last_row),
                                   c0(a.last_col)),
              "set its filter");
      }
      if (s->print_fit_) {
        worksheet_set_landscape(ws);
        worksheet_fit_to_pages(ws, 1, 0);
      }
      if (s->repeat_) worksheet_repeat_rows(ws, r0(s->repeat_->first), r0(s->repeat_->second));
      if (s->freeze_) {
        worksheet_freeze_panes(ws, static_cast<lxw_row_t>(s->freeze_->first),
                               static_cast<lxw_col_t>(s->freeze_->second));
      }
      // The library writes each row out as the next begins (constant
      // memory), so a row's cells, its links and the merges it starts are
      // all written before the next row is.
      std::map<std::int64_t, std::vector<std::pair<int, const std::string*>>> links;
      for (const auto& [key, target] : s->links_) {
        links[static_cast<std::int64_t>(key >> 16)].emplace_back(static_cast<int>(key & 0xFFFF),
                                                                 &target);
      }
      for (auto& [row, cells] : links) std::sort(cells.begin(), cells.end());
      std::map<std::int64_t, std::vector<const std::pair<Range, StyleId>*>> merges;
      for (const auto& m : s->merges_) merges[m.first.first_row].push_back(&m);
      auto row_count = static_cast<std::int64_t>(s->rows_.size());
      if (!links.empty()) row_count = std::max(row_count, links.rbegin()->first);
      if (!merges.empty()) row_count = std::max(row_count, merges.rbegin()->first);
      if (!s->notes_.empty()) {
        row_count = std::max(row_count, static_cast<std::int64_t>(s->notes_.rbegin()->first >> 16));
      }
      for (std::int64_t row = 1; row <= row_count; ++row) {
        if (row <= static_cast<std::int64_t>(s->rows_.size())) {
          write_cells(ws, s->rows_[static_cast<std::size_t>(row - 1)], s->arena_, row, formats);
        }
        if (auto it = links.find(row); it != links.end()) {
          for (const auto& [col, target] : it->second)
            write_link(ws, *s, row, col, *target, formats);
        }
        if (auto it = merges.find(row); it != merges.end()) {
          for (const auto* m : it->second) write_merge(ws, *s, m->first, m->second, formats);
        }
        auto note = s->notes_.lower_bound(Sheet::key(row, 0));
        for (; note != s->notes_.end() && static_cast<std::int64_t>(note->first >> 16) == row;
             ++note) {
          write_note(ws, row, static_cast<int>(note->first & 0xFFFF), note->second);
        }
      }
      // The library holds what it was given from here on. Each store is
      // swapped for a new one: clearing keeps a store's room.
      if (empty) {
        links.clear();
        decltype(s->rows_)().swap(s->rows_);
        std::string().swap(s->arena_);
        decltype(s->links_)().swap(s->links_);
        decltype(s->notes_)().swap(s->notes_);
      }
    }
  } catch (...) {
    workbook_close(wb);
    drop();
    throw;
  }
  lxw_error e = workbook_close(wb);
  if (e != LXW_NO_ERROR) {
    drop();
    throw Error("The workbook " + path.string() + " could not be written (" + lxw_strerror(e) +
                "): check that the folder is writable and has space.");
  }
  // libxlsxwriter writes no face into a rule's font: when every rule that
  // names one names the same, the saved styles get it.
  std::string rule_face;
  bool one_face = true;
  for (const auto& sh : sheets_) {
    for (const auto& [range, rule] : sh->rules_) {
      if (rule.style.font.empty()) continue;
      if (!rule_face.empty() && rule.style.font != rule_face) one_face = false;
      rule_face = rule.style.font;
    }
  }
  if (!one_face) rule_face.clear();
  if (default_font_ || !rule_face.empty()) set_normal_font(temp, default_font_, rule_face);
  std::error_code ec;
  fs::rename(temp, path, ec);
  if (ec) {
    drop();
    throw Error("The workbook could not be moved into place as " + path.string() + " (" +
                ec.message() + "): close it if another program has it open, then try again.");
  }
}

}  // namespace zelto::workbook
