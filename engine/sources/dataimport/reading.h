// A report read as it streams: each table handed over a row at a time as
// the file is read, and the rows made records under the table's headers
// one at a time, so a report of a million rows is never held whole.
#pragma once

#include <string>
#include <vector>

#include "dataimport.h"
#include "records.h"

namespace zelto::dataimport {

// What a file's tables are handed to, in the file's order.
class TableSink {
 public:
  virtual ~TableSink() = default;
  virtual void begin(const std::string& name) = 0;
  virtual void row(Cells&& row) = 0;
  virtual void end() = 0;
  // A file of an archive passed over unread, and why.
  virtual void passed_over(const std::string& name, const std::string& why) = 0;
};

// Every report table of a file, as `tables` gives them, into `sink`: a
// plain text report a row at a time as it is read.
void each_table(const std::string& path, const Limits& limits, TableSink& sink);

// The rows the header row and the table's shape are told from: the
// header window and the shape window below its last line.
extern const std::size_t kDecideRows;

// One data row as a record under the headers (a later column of a header
// repeated wins), its cells taken out of `row`.
Record record_of(const std::vector<std::string>& headers, Cells&& row);

// A read kept compact, for detect, add and apply: what `read` gives, its
// rows as records.
struct Reading {
  Imported rows;
  Json tables = Json::array(), needs = Json::array(), dates = Json::array();
  std::optional<long> days;
};
Reading read_records(const std::string& path, const ReadOptions& options);

// One entry per (source, kind), sorted: source, kind, rows, what.
Json summary_of(const Imported& rows);
// The sources with rows, sorted.
Json sources_of(const Imported& rows);

}  // namespace zelto::dataimport
