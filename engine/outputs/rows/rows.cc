#include "rows.h"

#include <algorithm>

#include "core/csv.h"

namespace zelto::rows {

const std::map<std::string, std::string, std::less<>> SEV = {
    {"fail", "Fix"}, {"review", "Review"}, {"advisory", "Review"}, {"optional", "Optional"}};

const std::vector<std::pair<std::string, Cols>> COLS = {
    {"pages",
     {{"url", "Address", 0},
      {"status", "Status", 1},
      {"content_type", "Content type", 0},
      {"size", "Bytes", 1},
      {"inlinks", "Inlinks", 1},
      {"title", "Title", 0}}},
    {"findings",
     {{"check_id", "Check", 0},
      {"type", "Type", 0},
      {"url", "Address", 0},
      {"evidence", "Evidence", 0}}},
    {"tickets",
     {{"state", "State", 0},
      {"severity", "Severity", 0},
      {"check_id", "Check", 0},
      {"template", "Template", 0},
      {"urls", "URLs", 1},
      {"summary", "Summary", 0}}},
    {"alerts",
     {{"severity", "Severity", 0},
      {"rule", "Rule", 0},
      {"url", "Address", 0},
      {"before", "Before", 0},
      {"after", "After", 0}}},
};

const Cols& cols_of(std::string_view kind) {
  for (const auto& [name, cols] : COLS) {
    if (name == kind) return cols;
  }
  return COLS.back().second;
}

std::string csv_text(const Json& v) {
  if (v.is_null()) return "";
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "True" : "False";
  if (v.is_number_float()) return float_repr(v.get<double>());
  return dumps(v, {.ensure_ascii = false});
}

void csv(const Json& rows, const Cols& cols, std::ostream& out) {
  std::vector<std::string> names;
  for (const Column& c : cols) names.push_back(c.key);
  if (!rows.empty() && rows[0].is_object()) {
    for (const auto& [key, value] : rows[0].items()) {
      if (std::find(names.begin(), names.end(), key) == names.end()) names.push_back(key);
    }
  }
  out << csv_row(names, false);
  std::vector<std::string> cells(names.size());
  for (const Json& row : rows) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      auto it = row.find(names[i]);
      cells[i] = it == row.end() ? std::string() : csv_text(*it);
    }
    out << csv_row(cells, true);
  }
}

}  // namespace zelto::rows
