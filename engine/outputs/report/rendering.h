// The rendering block of the AI visibility summary tallied page by page:
// the same counts and page groups, and of the pages whose content is not
// all in the HTML only the rows the report prints, with their number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/json.h"
#include "outputs/aivis/aivis.h"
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
  struct Row {
    std::string url_text;
    Json row;
  };
  aivis::RenderCounts counts_;
  std::int64_t listed_ = 0;
  std::vector<Row> javascript_, partial_;  // the first rows by address, each kind
};

}  // namespace zelto::report
