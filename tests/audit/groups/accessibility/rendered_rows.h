// Rows of the crawl database's `rendered` table as the render step writes
// them (its full column list, the browser audit in `audit`), added to a
// saved StoredCrawl so the group reads rendered pages and axe-core audits.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"

namespace zelto::testing {

struct RenderedRow {
  std::string url;
  std::string state = "rendered";
  std::optional<std::string> body;  // the rendered HTML
  std::string final_url;            // "" = the page itself
  std::optional<Json> audit;        // stored as JSON text; none = NULL
};

void add_rendered(const std::filesystem::path& run, const std::vector<RenderedRow>& rows);

// An audit record whose axe-core run ran rules and found the violations
// given (rule id -> number of elements).
Json axe_audit(const std::vector<std::string>& ran,
               const std::vector<std::pair<std::string, int>>& violations);

}  // namespace zelto::testing
