// What every export reader returns (pages, links and what is known of the
// export), the target fields with their header names, the tools whose
// exports the generic reader knows, and the header comparison key.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace zelto::import {

// One page of an export. 0 and the empty text stand for what the export
// does not give.
struct ImportRow {
  std::optional<std::string> url;  // absent only for a Sitebulb row cut short
  long long status = 0;
  std::string ctype;
  long long size = 0;
  std::string redirect_to;
  std::string title;
  std::string description;
  std::string canonical;
  std::string robots;
  std::string h1;
  long long depth = 0;
  // The page's internal inlinks as the export counts them; none when the
  // export gives no count (a count of 0 is an orphan, not a gap).
  std::optional<long long> inlinks;
};

struct Link {
  std::string src;
  std::string dst;
  std::string anchor;
  std::string rel;  // "" or "nofollow"
};

struct ImportMeta {
  std::string tool;
  std::string export_name;
  Json export_date;  // null when the export carries no date
  std::vector<std::string> fields;
  Json options = Json::object();
  // Sentences on what reading the file had to mend, each naming the file.
  std::vector<std::string> notes;
};

struct ImportResult {
  std::vector<ImportRow> rows;
  std::vector<Link> links;
  ImportMeta meta;
};

// The target fields, in matching order, with their header synonyms.
struct Field {
  std::string_view name;
  std::vector<std::string_view> synonyms;
};
const std::vector<Field>& field_table();
// The index of a field name in field_table(), or -1.
int field_index(std::string_view name);

// A tool whose export the generic reader knows.
struct Preset {
  std::string_view key;
  std::string_view name;
  std::string_view export_name;
  std::vector<std::string_view> detect;
  std::vector<std::vector<std::string_view>> alt;
  std::vector<std::string_view> domain;
  std::vector<std::pair<std::string_view, std::vector<std::string_view>>> fields;
};
const std::vector<Preset>& preset_table();
const Preset* preset_entry(std::string_view key);

// A crawler with a reader of its own, recognised by its header row.
struct DedicatedReader {
  std::string_view key;
  std::string_view name;
  std::vector<std::string_view> signature;
};
const std::vector<DedicatedReader>& reader_table();

// The tool names of the import job, in the order they are offered.
std::vector<std::string> tool_names();

// The header comparison key: trimmed, a leading "crawl.YYYYMMDD." dropped,
// lower-cased, runs of what is neither letter nor number (and underscores)
// made one space, trimmed again.
std::string key(std::string_view header);

// The preset whose longest signature that the headers hold is longest (the
// earlier preset on a tie); `only` limits the search to one preset.
std::optional<std::string> detect_preset(const std::vector<std::string>& headers,
                                         std::optional<std::string_view> only = std::nullopt);

// The preset that the tool name, else the map's "_preset", names.
std::optional<std::string> preset_of(const Json& override_map,
                                     std::optional<std::string_view> tool = std::nullopt);

// The dedicated reader whose signature the row carries, first in reader_table().
std::optional<std::string> reader_of(const std::vector<std::string>& headers);

}  // namespace zelto::import
