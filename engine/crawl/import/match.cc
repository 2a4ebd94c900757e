// Matching fields to columns: by the user's map, the preset's own names and
// the general synonyms; without a header row, by the cells' values.
#include <unicode/uchar.h>

#include <unordered_map>

#include "core/name_hash.h"
#include "core/text.h"
#include "import.h"

namespace zelto::import {

namespace {

// The most leading rows that by_values examines when it judges columns by their cells.
constexpr std::size_t kSample = 50;

// Each name's key to the name; the last of names sharing a key wins.
NameMap<std::string> name_index(const std::vector<std::string>& headers) {
  NameMap<std::string> index;
  for (const std::string& h : headers) index[key(h)] = h;
  return index;
}

// The order of `names` decides, not the order of the columns: the first name whose key is in the
// index wins, and the header is returned as the file spells it.
std::optional<std::string> first_found(const NameMap<std::string>& index,
                                       const std::vector<std::string_view>& names) {
  for (std::string_view name : names) {
    auto it = index.find(key(name));
    if (it != index.end()) return it->second;
  }
  return std::nullopt;
}

// Stricter than status_of: the cell must be exactly three characters, the first from 1 to 5, so
// "404" passes while "200.0", "600" and "301 Moved" do not.
bool is_status_code(std::string_view cell) {
  std::u32string cps = to_u32(cell);
  if (cps.size() != 3 || cps[0] < U'1' || cps[0] > U'5') return false;
  return u_charType(static_cast<UChar32>(cps[1])) == U_DECIMAL_DIGIT_NUMBER &&
         u_charType(static_cast<UChar32>(cps[2])) == U_DECIMAL_DIGIT_NUMBER;
}

// An override can pick a column whose header is the empty string, so an empty name counts as
// unmatched just like an absent one.
bool empty_entry(const std::optional<std::string>& v) {
  return !v || v->empty();
}

}  // namespace

// An unknown field name gives index -1, which the cast turns into a huge value that at() rejects
// by throwing. Check names from outside with field_index first.
const std::optional<std::string>& Match::operator[](std::string_view field) const {
  return columns_.at(static_cast<std::size_t>(field_index(field)));
}

std::optional<std::string>& Match::operator[](std::string_view field) {
  return columns_.at(static_cast<std::size_t>(field_index(field)));
}

// Columns are stored by position in field_table(), so index i here names the same field as the
// index used by operator[]. Unmatched fields are written as null.
Json Match::to_json() const {
  Json out = Json::object();
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    out[std::string(field_table()[i].name)] = columns_[i] ? Json(*columns_[i]) : Json(nullptr);
  }
  return out;
}

bool is_web_address(std::string_view text) {
  return text.starts_with("http://") || text.starts_with("https://");
}

// The automatic match is made for every field first, then the user's map replaces single entries,
// so the map has the last word.
Match match_columns(const std::vector<std::string>& headers, const Json& override_map,
                    std::optional<std::string_view> preset) {
  auto index = name_index(headers);
  const Preset* entry = preset ? preset_entry(*preset) : nullptr;
  Match m;
  for (const Field& field : field_table()) {
    std::vector<std::string_view> candidates;
    if (entry) {
      for (const auto& [name, names] : entry->fields) {
        if (name == field.name) candidates = names;
      }
    }
    // The preset's names go ahead of the general synonyms, which remain as a fallback when the
    // file has none of the preset's columns.
    candidates.insert(candidates.end(), field.synonyms.begin(), field.synonyms.end());
    m[field.name] = first_found(index, candidates);
  }
  if (override_map.is_object()) {
    for (const auto& [name, value] : override_map.items()) {
      // The map also carries keys that are not fields, such as "_preset" read by preset_of;
      // indexing the match with one would throw.
      if (field_index(name) < 0) continue;
      // A value that is not a string, or that equals no header exactly, leaves this empty and so
      // clears the automatic match. Unlike synonyms, the wanted header is not compared through
      // key().
      std::optional<std::string> column;
      if (value.is_string()) {
        std::string wanted = value.get<std::string>();
        for (const std::string& h : headers) {
          if (h == wanted) column = h;
        }
      }
      m[name] = column;
    }
  }
  return m;
}

// Fills only the address and status entries that are still empty, so columns chosen by the user
// stay. The address comes first because the status search skips that column.
Match& by_values(const Table& table, const std::vector<std::string>& headers, Match& m) {
  std::size_t sample = std::min(table.size(), kSample);
  if (empty_entry(m["url"])) {
    m["url"] = std::nullopt;
    for (const std::string& h : headers) {
      std::size_t addresses = 0;
      for (std::size_t r = 0; r < sample; ++r) addresses += is_web_address(trim(table.cell(r, h)));
      // More than half of the sampled rows must hold a web address: 26 of 50, or 2 of 3. With no
      // rows the test is 0 > 0 and no column is taken.
      if (addresses * 2 > sample) {
        m["url"] = h;
        break;
      }
    }
  }
  if (empty_entry(m["status"])) {
    m["status"] = std::nullopt;
    for (const std::string& h : headers) {
      if (m["url"] && *m["url"] == h) continue;
      if (sample == 0) break;
      // Blank cells are passed over, but one non-blank cell that is no status code rules the
      // column out, and a wholly blank column does not qualify.
      bool all_codes = true, any = false;
      for (std::size_t r = 0; r < sample && all_codes; ++r) {
        std::string cell = trim(table.cell(r, h));
        if (cell.empty()) continue;
        any = true;
        all_codes = is_status_code(cell);
      }
      if (all_codes && any) {
        m["status"] = h;
        break;
      }
    }
  }
  return m;
}

std::optional<std::string> domain_column(const std::vector<std::string>& headers,
                                         std::optional<std::string_view> preset) {
  const Preset* entry = preset ? preset_entry(*preset) : nullptr;
  if (!entry || entry->domain.empty()) return std::nullopt;
  return first_found(name_index(headers), entry->domain);
}

std::string absolute(const std::string& u, const Table& table, std::size_t row,
                     const std::optional<std::string>& dom) {
  if (!u.starts_with("/") || !dom || dom->empty()) return u;
  std::string root = trim(table.cell(row, *dom));
  if (root.empty()) return u;
  while (root.ends_with('/')) root.pop_back();
  return is_web_address(root) ? root + u : "https://" + root + u;
}

}  // namespace zelto::import
