// The branches of the table conversion, each for one family of tables.
#pragma once

#include "dataimport.h"

namespace zelto::dataimport {

// The cell of a record under the column the map gives a field; "" when none.
Cell cell(const Record& r, const ColumnMap& f, std::string_view field);

// Search Console and Bing search tables: stores the records of one table
// and gives the number of keys stored.
long search_rows(const std::vector<Record>& rows, const std::string& src, const std::string& kind,
                 const ColumnMap& f, const Absu& absu, Imported& out);

// Google Analytics 4 tables: gives the number of records taken, or nothing
// when the table was refused for want of its traffic (its table and need
// records appended then).
std::optional<long> analytics_rows(const std::string& name, const std::vector<Record>& rows,
                                   const std::string& kind, const ColumnMap& f,
                                   const std::optional<std::string>& traffic, const Absu& absu,
                                   Imported& out, Json& said, Json& needs, const Json& cols);

// Microsoft Clarity tables ("page" or "cited"): gives the number of pages
// stored.
long clarity_rows(const std::vector<Record>& rows, const std::string& kind, Imported& out);

// Bing AI Performance tables: the kind the table's headers give and the
// number of records stored (every record counts, also one whose key
// repeats or is empty).
struct BingAi {
  std::string kind;  // "ai_query", "ai_topic", "ai_page" or "ai_day"
  long rows = 0;
};
BingAi bing_ai_rows(const std::vector<Record>& rows, Imported& out);

}  // namespace zelto::dataimport
