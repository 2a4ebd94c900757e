// The rendering block of the AI visibility summary tallied page by page:
// the same counts and page groups, and of the pages whose content is not
// all in the HTML only the rows the report prints, with their number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/json.h"
#include "page_pass.h"

namespace zelto::report {

// How many of the pages not all in the HTML the report lists.
inline constexpr std::size_t PAGE_ROWS = 10;

class RenderTally {
 public:
  void add(const PageRow& page);
  // {"html", "judged", "server", "partial", "javascript", "groups", "pages"
  // (the first PAGE_ROWS rows), "listed" (how many rows there are)}.
  Json take() const;

 private:
  struct Group {
    std::string name;
    std::int64_t server = 0, partial = 0, javascript = 0, all = 0;
  };
  struct Row {
    std::string url_text;
    Json row;
  };
  std::int64_t html_ = 0, judged_ = 0, listed_ = 0;
  std::map<std::string, std::int64_t> by_need_;
  std::vector<Group> groups_;
  std::map<std::string, std::size_t> group_at_;
  std::vector<Row> javascript_, partial_;  // the first rows by address, each kind
};

}  // namespace zelto::report
