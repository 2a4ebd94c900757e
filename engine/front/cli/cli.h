// The terminal command `zelto` (run as `bridge -m zelto_cli …`): crawls a
// site, lists the sites and crawls, reads pages, findings, tickets and
// alerts as tables, CSV or JSON, exports them, runs the SEO gate, and hands
// `mcp` to the MCP server.
//
// Its rows are written as JSON, CSV (outputs/rows) or a terminal table.
#pragma once

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.h"
#include "outputs/rows/rows.h"

namespace zelto::cli {

// The row kinds, their columns and the severity words are the rows
// module's; the terminal command writes its rows with them.
using rows::Cols;
using rows::COLS;
using rows::cols_of;
using rows::Column;
using rows::SEV;

// Rows (a JSON array of objects) as "json", "csv" or, for any other word, a
// terminal table fitted to the terminal. Crawled text never becomes a
// spreadsheet formula in CSV, nor moves the cursor in a table.
void emit(const Json& rows, const Cols& cols, std::string_view fmt, std::ostream& out);
// The terminal table alone.
void table(const Cols& cols, const Json& rows, std::ostream& out);

}  // namespace zelto::cli

// The command line: argv[0] is the module name, then the user's words.
extern "C" int zelto_main(int argc, char** argv);
