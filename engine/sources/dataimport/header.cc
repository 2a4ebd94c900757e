// The header row of a report table among its first 15 rows, the shape of a
// Search Console pages table told by its data alone, and the data records
// below the header row keyed by header text.
#include "clarity.h"
#include "core/regex.h"
#include "core/text.h"
#include "dataimport.h"

namespace zelto::dataimport {

namespace {

constexpr std::size_t kShapeWindow = 29;
constexpr std::size_t kShapeCells = 5;
constexpr int kHeaderScore = 2;
constexpr const char* kHeaderFields[] = {"url",        "query",  "clicks", "impressions",
                                         "sessions",   "views",  "date",   "device",
                                         "appearance", "filter", "value"};

const Regex kWebAddress("https?://");

bool address_cell(const Cell& c) {
  return kWebAddress.match(strip(c.text)).has_value();
}

std::vector<std::string> texts_of(const Cells& row) {
  std::vector<std::string> out;
  out.reserve(row.size());
  for (const Cell& c : row) out.push_back(c.text);
  return out;
}

int known_names(const Cells& row) {
  std::vector<std::string> headers = texts_of(row);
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
    if (!strip(row[3].text).ends_with('%')) return false;
  }
  return any;
}

std::optional<std::size_t> header_row(const std::vector<Cells>& rows) {
  for (std::size_t i = 0; i < rows.size() && i < kHeaderWindow; ++i) {
    const Cells& row = rows[i];
    bool no_address = std::none_of(row.begin(), row.end(), address_cell);
    if (gsc_shape(rows, i) && no_address) return i;
    if (known_names(row) >= kHeaderScore) return i;
    if (clarity::is_flat(texts_of(row))) return i;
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

std::pair<std::vector<std::string>, std::vector<Record>> rows_of(std::vector<Cells>& rows,
                                                                 std::size_t hi) {
  std::vector<std::string> headers;
  for (const Cell& c : rows.at(hi)) headers.push_back(strip(c.text));
  std::vector<Record> records;
  records.reserve(rows.size() - hi - 1);
  for (std::size_t i = hi + 1; i < rows.size(); ++i) {
    Record r;
    r.reserve(headers.size());
    for (std::size_t k = 0; k < headers.size(); ++k) {
      Cell c = k < rows[i].size() ? std::move(rows[i][k]) : Cell();
      auto same =
          std::find_if(r.begin(), r.end(), [&](const auto& e) { return e.first == headers[k]; });
      if (same != r.end()) {
        same->second = std::move(c);
      } else {
        r.emplace_back(headers[k], std::move(c));
      }
    }
    records.push_back(std::move(r));
    Cells().swap(rows[i]);  // each cell is held once: in its record now
  }
  return {std::move(headers), std::move(records)};
}

}  // namespace zelto::dataimport
