// The import preview: how an export will be read, before it is imported.
#include "core/url_split.h"
#include "import.h"

namespace zelto::import {

namespace {

constexpr std::size_t kFirstCells = 12;

Json first_cells(const Row& row) {
  Json out = Json::array();
  for (std::size_t i = 0; i < row.size() && i < kFirstCells; ++i) out.push_back(row[i]);
  return out;
}

Json site_of(const std::string& address) {
  UrlSplit parts = url_split(address);
  return parts.scheme + "://" + parts.netloc + "/";
}

}  // namespace

// Three outcomes: a dedicated reader's file, a file whose header is still in question, or a full
// column match with counts. The first two return early with fewer members, so callers must not
// expect "match" or "urls" in each answer.
Json preview(const std::string& path, const Json& override_map, std::optional<std::string> tool) {
  std::optional<std::string> named = preset_of(override_map, tool);
  std::optional<bool> header = header_of(override_map);
  Rows raw = raw_rows(path);
  std::optional<std::string> preset = named;
  if (!preset) {
    // Titles or notes may precede the header, so the first rows are tried in turn until one is
    // recognised.
    for (std::size_t i = 0; i < raw.size() && i < kHeaderWindow && !preset; ++i) {
      preset = detect_preset(raw[i]);
    }
  }
  Json answer = Json::object();
  answer["file"] = base_name(path);
  // A preset named by the user takes precedence over a dedicated reader. Only the first row is
  // tested here, and being non-empty it makes size() - 1 below valid.
  if (!raw.empty() && !named) {
    if (auto reader = reader_of(raw.front())) {
      answer["header"] = true;
      answer["first"] = first_cells(raw.front());
      answer["rows"] = raw.size() - 1;
      answer["reader"] = *reader;
      for (const DedicatedReader& r : reader_table()) {
        if (r.key == *reader) answer["tool"] = std::string(r.name);
      }
      return answer;
    }
  }
  // Nothing tells whether the first row is a header, so null leaves that open and "rows" counts
  // all of them.
  if (!header && !preset) {
    answer["header"] = nullptr;
    answer["first"] = raw.empty() ? Json::array() : first_cells(raw.front());
    answer["rows"] = raw.size();
    return answer;
  }
  // A preset, named or recognised, implies a header row unless the map says otherwise.
  if (!header) header = true;
  // The rows are moved into the table; `raw` must not be read after this.
  Table table = table_of(std::move(raw), header, preset);
  std::vector<std::string> headers = table.headers();
  // The headers the table ended up with decide, replacing the guess from the scan, even with none.
  if (*header && !named) preset = detect_preset(headers);
  Match m = match_columns(headers, override_map, preset);
  if (!*header) by_values(table, headers, m);
  std::optional<std::string> dom = domain_column(headers, preset);
  std::size_t urls = 0;
  Json site = nullptr;
  if (m["url"]) {
    for (std::size_t r = 0; r < table.size(); ++r) {
      std::string address = absolute(trim(table.cell(r, *m["url"])), table, r, dom);
      if (!is_web_address(address)) continue;
      // Counts rows, so a repeated address counts again; the first one sets the site.
      if (urls++ == 0) site = site_of(address);
    }
  }
  const Preset* p = preset ? preset_entry(*preset) : nullptr;
  answer["header"] = *header;
  answer["first"] = table.size() ? first_cells(table.rows().front()) : Json::array();
  answer["rows"] = table.size();
  answer["urls"] = urls;
  answer["headers"] = headers;
  answer["match"] = m.to_json();
  Json missing = Json::array();
  if (!m["url"]) missing.push_back("url");
  if (!m["status"]) missing.push_back("status");
  answer["missing"] = missing;
  answer["preset"] = preset ? Json(*preset) : Json(nullptr);
  answer["tool"] = p ? Json(std::string(p->name)) : Json(nullptr);
  answer["note"] = nullptr;
  answer["site"] = site;
  return answer;
}

}  // namespace zelto::import
