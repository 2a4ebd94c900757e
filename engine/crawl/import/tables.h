// An export opened as a table of named columns, the match of fields to
// columns, and the address and status values of its cells.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/json.h"
#include "core/name_hash.h"
#include "vocabulary.h"

namespace zelto::import {

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

// The data rows of an export, each with one cell per column name (names
// unique, in column order).
class Table {
 public:
  Table() = default;
  Table(std::vector<std::string> columns, Rows rows);
  // The column names, as the keys of the first row: none without rows.
  std::vector<std::string> headers() const;
  const Rows& rows() const { return rows_; }
  std::size_t size() const { return rows_.size(); }
  // The cell of a row under a column name; "" when there is no such column.
  const std::string& cell(std::size_t row, const std::string& column) const;
  // Frees a row's cells once its reader is done with it (the row stays,
  // empty), so a large table and what is read from it are not held at once.
  void release(std::size_t row) { Row().swap(rows_.at(row)); }

 private:
  std::vector<std::string> columns_;
  NameMap<std::size_t> index_;
  Rows rows_;
};

// The rows searched for a header row.
inline constexpr std::size_t kHeaderWindow = 15;

std::optional<bool> header_of(const Json& override_map);
std::size_t header_at(const Rows& rows, std::optional<std::string_view> preset = std::nullopt);
bool first_row_is_header(const std::string& path);
// `notes`, when given, gains the sentences raw_rows gives.
Table open_table(const std::string& path, std::optional<bool> header = std::nullopt,
                 std::optional<std::string_view> preset = std::nullopt,
                 std::vector<std::string>* notes = nullptr);
Table table_of(Rows rows, std::optional<bool> header,
               std::optional<std::string_view> preset = std::nullopt);

// Every field of field_table(), in order, to a column name or to nothing.
class Match {
 public:
  Match() : columns_(field_table().size()) {}
  const std::optional<std::string>& operator[](std::string_view field) const;
  std::optional<std::string>& operator[](std::string_view field);
  Json to_json() const;

 private:
  std::vector<std::optional<std::string>> columns_;
};

Match match_columns(const std::vector<std::string>& headers, const Json& override_map = nullptr,
                    std::optional<std::string_view> preset = std::nullopt);
Match& by_values(const Table& table, const std::vector<std::string>& headers, Match& m);
std::optional<std::string> domain_column(const std::vector<std::string>& headers,
                                         std::optional<std::string_view> preset);

// A root-relative address joined to the row's domain cell; anything else
// unchanged.
std::string absolute(const std::string& u, const Table& table, std::size_t row,
                     const std::optional<std::string>& dom);

// True when the text begins "http://" or "https://", in lower case.
bool is_web_address(std::string_view text);

}  // namespace zelto::import
