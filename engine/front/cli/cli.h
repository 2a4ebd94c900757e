// The terminal command `zelto` (run as `bridge -m zelto_cli …`): crawls a
// site, lists the sites and crawls, reads pages, findings, tickets and
// alerts as tables, CSV or JSON, exports them, runs the SEO gate, and hands
// `mcp` to the MCP server.
//
// Other modules use the row output: COLS, the column lists of the row
// kinds, and emit, which writes rows as JSON, CSV or a terminal table.
#pragma once

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.h"

namespace zelto::cli {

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
const Cols& cols_of(std::string_view kind);

// Rows (a JSON array of objects) as "json", "csv" or, for any other word, a
// terminal table fitted to the terminal. Crawled text never becomes a
// spreadsheet formula in CSV, nor moves the cursor in a table.
void emit(const Json& rows, const Cols& cols, std::string_view fmt, std::ostream& out);
// The terminal table alone.
void table(const Cols& cols, const Json& rows, std::ostream& out);

}  // namespace zelto::cli

// The command line: argv[0] is the module name, then the user's words.
extern "C" int zelto_main(int argc, char** argv);
