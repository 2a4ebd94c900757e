// The header row of a report table among its first 15 rows, the shape of a
// Search Console pages table told by its data alone, and the data records
// below the header row keyed by header text.
#include "clarity.h"
#include "core/regex.h"
#include "core/text.h"
#include "dataimport.h"
#include "reading.h"

namespace zelto::dataimport {

namespace {

constexpr std::size_t kShapeWindow = 29;
constexpr std::size_t kShapeCells = 5;
constexpr int kHeaderScore = 2;
constexpr const char* kHeaderFields[] = {"url",        "query",  "clicks", "impressions",
                                         "sessions",   "views",  "date",   "device",
                                         "appearance", "filter", "value"};

// A row is tried as the header row by the start of its first cells only:
// header names are short and come first, so a cell of 900 MiB or a line of
// ten million cells is never copied to be looked at.
constexpr std::size_t kHeaderLook = 1024;
constexpr std::size_t kHeaderCells = 16384;  // as many columns as a spreadsheet has

const Regex kWebAddress("https?://");

std::string_view head_of(const Cell& c) {
  return std::string_view(c.text).substr(0, kHeaderLook);
}

bool address_cell(const Cell& c) {
  return kWebAddress.match(strip(head_of(c))).has_value();
}

std::vector<std::string> texts_of(const Cells& row) {
  std::vector<std::string> out;
  const std::size_t n = std::min(row.size(), kHeaderCells);
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.emplace_back(head_of(row[i]));
  return out;
}

int known_names(const std::vector<std::string>& headers) {
  int score = 0;
  for (const char* field : kHeaderFields) score += find(headers, field).has_value();
  for (const std::string& h : headers) {
    if (nh(h).find("citation") != std::string::npos) {
      ++score;
      break;
    }
  }
  return score;
}

}  // namespace

const std::size_t kDecideRows = kHeaderWindow + kShapeWindow;

const Cell* cell_of(const Record& r, std::string_view header) {
  for (const auto& [h, c] : r) {
    if (h == header) return &c;
  }
  return nullptr;
}

bool gsc_shape(const std::vector<Cells>& rows, std::size_t hi) {
  if (rows.at(hi).size() != kShapeCells) return false;
  bool any = false;
  for (std::size_t i = hi + 1; i < rows.size() && i <= hi + kShapeWindow; ++i) {
    const Cells& row = rows[i];
    if (row.size() <= 4) continue;
    any = true;
    if (!address_cell(row[0])) return false;
    for (std::size_t k = 1; k < kShapeCells; ++k) {
      if (!num(row[k])) return false;
    }
    if (!strip(head_of(row[3])).ends_with('%')) return false;
  }
  return any;
}

std::optional<std::size_t> header_row(const std::vector<Cells>& rows) {
  for (std::size_t i = 0; i < rows.size() && i < kHeaderWindow; ++i) {
    const Cells& row = rows[i];
    if (gsc_shape(rows, i) && std::none_of(row.begin(), row.end(), address_cell)) return i;
    std::vector<std::string> texts = texts_of(row);
    if (known_names(texts) >= kHeaderScore) return i;
    if (clarity::is_flat(texts)) return i;
  }
  return std::nullopt;
}

void keep_row(Table& t, Cells&& row) {
  if (t.headless) return;
  if (t.rows.size() == kHeaderWindow && !header_row(t.rows)) {
    t.headless = true;
    return;
  }
  t.rows.push_back(std::move(row));
}

Record record_of(const std::vector<std::string>& headers, Cells&& row) {
  Record r;
  r.reserve(headers.size());
  for (std::size_t k = 0; k < headers.size(); ++k) {
    Cell c = k < row.size() ? std::move(row[k]) : Cell();
    auto same =
        std::find_if(r.begin(), r.end(), [&](const auto& e) { return e.first == headers[k]; });
    if (same != r.end()) {
      same->second = std::move(c);
    } else {
      r.emplace_back(headers[k], std::move(c));
    }
  }
  return r;
}

std::pair<std::vector<std::string>, std::vector<Record>> rows_of(std::vector<Cells>& rows,
                                                                 std::size_t hi) {
  std::vector<std::string> headers;
  for (const Cell& c : rows.at(hi)) headers.push_back(strip(c.text));
  std::vector<Record> records;
  records.reserve(rows.size() - hi - 1);
  for (std::size_t i = hi + 1; i < rows.size(); ++i) {
    records.push_back(record_of(headers, std::move(rows[i])));
    Cells().swap(rows[i]);  // each cell is held once: in its record now
  }
  return {std::move(headers), std::move(records)};
}

}  // namespace zelto::dataimport
