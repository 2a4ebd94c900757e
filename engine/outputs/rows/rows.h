// The rows of a crawl's tables as the terminal command, the exports and the
// client pack write them: the column lists of the row kinds, the severity
// words the tables show, and rows as CSV.
//
//   rows::csv(findings, rows::cols_of("findings"), out);
//
// Crawled text never becomes a spreadsheet formula in CSV: a cell that a
// spreadsheet would read as one gets the apostrophe the page's CSV export
// puts before it.
#pragma once

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.h"

namespace zelto::rows {

struct Column {
  std::string key;    // the row's field; also the CSV field name
  std::string title;  // the table heading
  int right = 0;      // non-zero: right-aligned in a table
};
using Cols = std::vector<Column>;

// Severity -> the word the tables show: "fail" is "Fix", "review" and
// "advisory" are "Review", "optional" is "Optional".
extern const std::map<std::string, std::string, std::less<>> SEV;

// Row kind -> columns: "pages", "findings", "tickets", "alerts", in order.
extern const std::vector<std::pair<std::string, Cols>> COLS;
// The columns of a row kind; those of "alerts" for any other word.
const Cols& cols_of(std::string_view kind);

// One value as a CSV cell: null empty, text as is, true and false as
// "True" and "False", other values as JSON.
std::string csv_text(const Json& v);

// Rows (a JSON array of objects) as CSV: the columns' keys, then the other
// members of the first row, as the header line, then one line per row.
void csv(const Json& rows, const Cols& cols, std::ostream& out);

// The same CSV written row by row as the rows are read, so a listing of any
// length holds one row at a time: the header line goes out with the first
// row (or at finish when there is none).
class CsvStream {
 public:
  CsvStream(const Cols& cols, std::ostream& out);
  void add(const Json& row);
  void finish();
  long long rows() const { return rows_; }

 private:
  void header(const Json* first);
  const Cols& cols_;
  std::ostream& out_;
  std::vector<std::string> names_;
  bool started_ = false;
  long long rows_ = 0;
};

// Rows as one JSON array, written row by row: the text of dumps of the
// whole array with the same options, one row held at a time.
class JsonStream {
 public:
  JsonStream(std::ostream& out, const DumpOptions& options);
  void add(const Json& row);
  void finish();  // the closing bracket
  long long rows() const { return rows_; }

 private:
  std::ostream& out_;
  DumpOptions options_;
  long long rows_ = 0;
};

}  // namespace zelto::rows
