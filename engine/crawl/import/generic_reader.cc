// The generic export reader: any tool's table, columns matched by their
// names, the tool's own names first when its preset is known.
#include <unicode/uchar.h>

#include <cmath>

#include "core/text.h"
#include "import.h"

namespace zelto::import {

namespace {

// Keeps the error messages that list a file's columns to a readable length.
constexpr std::size_t kListedColumns = 40;
// Compared with the lowered cell of a noindex column, so "Yes" and "TRUE" match too.
constexpr std::string_view kYes[] = {"true", "yes", "1", "y", "x", "noindex", "\u2713"};
constexpr std::string_view kPageKinds[] = {"html",    "page",     "text",    "html page",
                                           "webpage", "web page", "document"};
// The label of each field the export supplies, in the order labels are listed.
constexpr std::pair<std::string_view, std::string_view> kLabels[] = {
    {"status", "status"},
    {"ctype", "content type"},
    {"title", "title"},
    {"description", "meta description"},
    {"h1", "H1"},
    {"canonical", "canonical"},
    {"robots", "meta robots"},
    {"inlinks", "inlinks count"},
    {"depth", "crawl depth"},
    {"size", "size"},
    {"redirect_to", "redirect target"},
    {"indexability", "indexability"},
};

const char* kHeaderQuestion =
    "say whether the first row of the file holds the column names: --map '{\"_header\": true}' "
    "or false";

std::string column_list(const std::vector<std::string>& headers) {
  std::string out;
  for (std::size_t i = 0; i < headers.size() && i < kListedColumns; ++i) {
    if (i) out += ", ";
    out += headers[i];
  }
  return out;
}

// Accepts the decimal digits of every script, which num() then turns into ASCII.
bool is_digit(char32_t c) {
  return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Plain words for a page, such as "Page" or "HTML", become "text/html"; any other type is kept in
// lower case. With no type at all, a title or H1 is taken as proof of a page, and without either
// the result stays empty.
std::string page_kind(const std::string& cell, const std::string& title, const std::string& h1) {
  std::string ct = lower(trim(cell.substr(0, cell.find(';'))));
  for (std::string_view kind : kPageKinds) {
    if (ct == kind) ct = "text/html";
  }
  if (!ct.empty()) return ct;
  return title.empty() && h1.empty() ? "" : "text/html";
}

// Folds a separate noindex column into the robots text: "index, follow" with "yes" gives "index,
// follow, noindex". Text that already says noindex is left alone, so the word is not added twice.
std::string with_noindex(std::string robots, const std::string& noindex) {
  std::string flag = lower(noindex);
  bool yes = false;
  for (std::string_view word : kYes) yes = yes || flag == word;
  if (!yes || lower(robots).find("noindex") != std::string::npos) return robots;
  return robots.empty() ? "noindex" : robots + ", noindex";
}

}  // namespace

std::string base_name(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads a whole number and drops the fraction: "1,234.9" loses its comma, collects 1234 and gives
// 1234. The part after the point is still checked, so "12.x", "5." and "12px" give 0, as do a sign
// and an empty cell.
long long num(std::string_view cell) {
  std::u32string cps;
  for (char32_t c : to_u32(cell)) {
    if (c != U',') cps.push_back(c);
  }
  std::size_t i = 0, end = cps.size();
  while (i < end && is_space(cps[i])) ++i;
  while (end > i && is_space(cps[end - 1])) --end;
  std::string ascii;
  std::size_t digits = 0;
  for (; i < end && is_digit(cps[i]); ++i, ++digits) {
    ascii.push_back(static_cast<char>('0' + u_charDigitValue(static_cast<UChar32>(cps[i]))));
  }
  if (digits == 0) return 0;
  if (i < end) {
    if (cps[i] != U'.' || i + 1 >= end) return 0;
    for (++i; i < end; ++i) {
      if (!is_digit(cps[i])) return 0;
    }
  }
  double value = std::strtod(ascii.c_str(), nullptr);
  // The bound lies just under the largest long long, about 9.22e18; casting a larger double would
  // be undefined.
  if (!std::isfinite(value) || value >= 9.2e18) return 0;
  return static_cast<long long>(value);
}

// Separates no answer from zero: a blank cell gives nullopt, while text that is not a number gives
// 0.
std::optional<long long> count_of(std::string_view cell) {
  if (trim(std::string(cell)).empty()) return std::nullopt;
  return num(cell);
}

ImportResult read_csv(const std::string& path, const Json& override_map, const std::string& tool,
                      std::optional<std::string> preset) {
  if (preset && preset->empty()) preset.reset();
  std::optional<bool> hdr = header_of(override_map);
  std::vector<std::string> notes;
  Rows raw = raw_rows(path, &notes);
  if (!hdr && preset) hdr = true;
  // The header question is settled in order: the override map, then a given preset, which implies
  // a header row, then a known tool's names among the first rows. If none answers, the user is
  // asked, since a wrong guess would lose a record or read names as data.
  if (!hdr) {
    for (std::size_t i = 0; i < raw.size() && i < kHeaderWindow && !hdr; ++i) {
      if (detect_preset(raw[i])) hdr = true;
    }
  }
  if (!hdr) throw ExportError(kHeaderQuestion);
  Table table = table_of(std::move(raw), hdr, preset);
  if (table.size() == 0) throw ExportError(base_name(path) + " has no rows");
  std::vector<std::string> headers = table.headers();
  // The search above only proved that a header exists; the preset itself is taken from the table's
  // final headers.
  if (!preset && *hdr) preset = detect_preset(headers);
  Match m = match_columns(headers, override_map, preset);
  // Without a header row there are no real names to match, so the values get their turn before the
  // required columns are checked.
  if (!*hdr) by_values(table, headers, m);
  const Preset* p = preset ? preset_entry(*preset) : nullptr;
  if (!m["url"]) {
    throw ExportError("no URL column found; the columns are: " + column_list(headers));
  }
  if (!m["status"]) {
    throw ExportError(
        "no status code column found: without each URL's status the checks would read every "
        "page as failed; the columns are: " +
        column_list(headers));
  }
  std::optional<std::string> dom = domain_column(headers, preset);
  // An unmatched column reads as an empty string, so optional fields need no test below.
  auto get = [&](std::size_t r, std::string_view field) -> std::string {
    const auto& column = m[field];
    return column ? trim(table.cell(r, *column)) : "";
  };
  ImportResult result;
  for (std::size_t r = 0; r < table.size(); ++r) {
    std::string address = absolute(get(r, "url"), table, r, dom);
    // Rows without a usable web address are skipped. Both ways out of the loop body release the
    // row, and only after its last read.
    if (!is_web_address(address)) {
      table.release(r);
      continue;
    }
    ImportRow row;
    row.url = address;
    row.status = status_of(get(r, "status"));
    row.title = get(r, "title");
    row.h1 = get(r, "h1");
    // Needs the title and H1 set just above, as they decide the type when its cell is empty.
    row.ctype = page_kind(get(r, "ctype"), row.title, row.h1);
    row.size = num(get(r, "size"));
    row.redirect_to = get(r, "redirect_to");
    row.description = get(r, "description");
    row.canonical = get(r, "canonical");
    row.robots = with_noindex(get(r, "robots"), get(r, "noindex"));
    row.depth = num(get(r, "depth"));
    row.inlinks = count_of(get(r, "inlinks"));
    result.rows.push_back(std::move(row));
    table.release(r);
  }
  ImportMeta& meta = result.meta;
  meta.notes = std::move(notes);
  meta.tool = !tool.empty() ? tool : p && !p->name.empty() ? std::string(p->name) : "CSV file";
  meta.export_name =
      (p && !p->export_name.empty() ? std::string(p->export_name) + ", " : "") + base_name(path);
  meta.export_date = nullptr;
  for (const auto& [field, label] : kLabels) {
    if (m[field]) meta.fields.emplace_back(label);
  }
  // A noindex column alone also fills the robots text, so the field counts as held. If a robots
  // column matched, the loop above has already listed it.
  if (m["noindex"] && !m["robots"]) meta.fields.emplace_back("meta robots");
  return result;
}

}  // namespace zelto::import
