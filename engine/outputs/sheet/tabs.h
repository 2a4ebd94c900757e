// The tabs of the audit workbook, each written once by the build in a fixed
// order onto one workbook, and what the build carries from one to the next.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>
#include "core/name_hash.h"

#include "data.h"
#include "kit.h"
#include "sheet.h"

namespace zelto::sheet {

// One build: the prepared run, the workbook, its style kit, the version
// text, the caps and the running count of cells the long tabs wrote.
struct Build {
  Build(Data& data, const Caps& caps, std::string version)
      : x(data), kit(wb), version(std::move(version)), caps(caps) {}
  Data& x;
  Book wb;
  Kit kit;
  std::string version;
  Caps caps;
  std::int64_t used = 0;
  NameMap<std::int64_t> rows_of;     // ticket key -> Action Plan row
  std::int64_t shown = 0, room = 0;  // URLs rows, Flags allowance
};

// The values of one row, texts kept alive until the row is appended.
class Row {
 public:
  Row& text(std::string t);
  Row& num(double n);
  Row& blank();
  // A pack value as it is: text, integer, fraction, flag or nothing.
  Row& json(const Json& v);
  const std::vector<Value>& values() const { return values_; }

 private:
  std::deque<std::string> keep_;
  std::vector<Value> values_;
};

// Numbers with a comma between groups of three digits: 1,234.
std::string thousands(std::int64_t n);

// The column heads of the table tabs, which the About tab repeats.
extern const Cols PLAN_COLS, ISSUE_COLS, URL_COLS, FLAG_COLS, GROUP_COLS, REDIRECT_COLS;

// The Flags tab's row allowance: FLAG_CAP, or what is left of the budget
// after `used` and 20,000 held back, six cells a row, at least 1,000.
std::int64_t flag_room(const Caps& caps, std::int64_t used);

// A page's place in a long tab's order: smaller first.
using PageKey = std::tuple<std::int64_t, std::int64_t, std::int64_t, std::string_view>;
// The places of the pages `keep` takes (none: every page), in the order of
// their keys, equal ones in address order; at most cap of them (cap < 0:
// all).
std::vector<std::uint32_t> shown_pages(const Data& x,
                                       const std::function<bool(std::uint32_t)>& keep,
                                       const std::function<PageKey(std::uint32_t)>& key,
                                       std::int64_t cap);
// The row of each shown page under a header row, by page place; 0 for a
// page not shown.
std::vector<std::uint32_t> rows_of(const Data& x, const std::vector<std::uint32_t>& shown);
// Links each cell of column col, rows first to last, to the address it holds.
void link_column(Kit& k, Sheet& ws, std::int64_t first, std::int64_t last, int col);

void action_plan(Build& b);
void overview(Build& b);
void issues(Build& b);
void urls(Build& b);
void flags(Build& b);
void page_groups(Build& b);
void redirects(Build& b);
void rendering(Build& b);
void about(Build& b);

}  // namespace zelto::sheet
