// The branches of the table conversion, each for one family of tables,
// handed a table's records one at a time as they are read.
#pragma once

#include "dataimport.h"
#include "records.h"

namespace zelto::dataimport {

// The cell of a record under the column the map gives a field; "" when none.
const Cell& cell(const Record& r, const ColumnMap& f, std::string_view field);

// Search Console and Bing search tables: folds the records of one table by
// key (a later table's record of a key replaces an earlier one's) and
// gives the number of keys the table held.
class SearchRows {
 public:
  SearchRows(std::string src, std::string kind, const ColumnMap& f, const Absu& absu,
             Imported& out);
  void take(const Record& r);
  long finish();

 private:
  std::string src_, kind_;
  const ColumnMap& f_;
  const Absu& absu_;
  Imported& out_;
  Records* records_ = nullptr;  // made with the first key
  long keys_ = 0;
};

// Search Console's searches by page and pages by device give page totals
// besides, once the whole file is read: the kinds of `out` that do, in
// order, fold into a kind of their own each.
void derive_pages(const std::string& kind, Imported& out);

// Google Analytics 4 tables: the records taken, or nothing when the table
// is refused for want of its traffic (its table and need records appended
// then, by `finish`).
class AnalyticsRows {
 public:
  AnalyticsRows(std::string kind, const ColumnMap& f, const std::optional<std::string>& traffic,
                const Absu& absu, Imported& out);
  void take(const Record& r);
  std::optional<long> finish(const std::string& name, Json& said, Json& needs, const Json& cols);

 private:
  std::string kind_;
  const ColumnMap& f_;
  std::optional<std::string> option_;
  const Absu& absu_;
  Imported& out_;
  bool refused_ = false;
  long got_ = 0;
};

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

// The conversion of one table description, its records handed to it as
// the table is read. `finish` appends its one table record to `said` and
// gives {"days", "dates"} as far as the table tells them.
class Conversion {
 public:
  Conversion(std::string name, Description d, const std::optional<std::string>& traffic,
             const Absu& absu, Imported& out);
  Conversion(const Conversion&) = delete;  // its branches point into it
  void take(const Record& r);
  Json finish(Json& said, Json& needs);

 private:
  enum class Branch { unused, filters, held, search, analytics };
  std::string name_;
  Description d_;
  Branch branch_ = Branch::unused;
  Imported& out_;
  std::optional<Date> first_, last_;  // of the date column
  std::vector<Record> held_;          // Clarity and Bing AI read their tables whole
  std::optional<long> filter_days_;
  Json filter_dates_ = Json::array();
  std::unique_ptr<SearchRows> search_;
  std::unique_ptr<AnalyticsRows> analytics_;
};

}  // namespace zelto::dataimport
