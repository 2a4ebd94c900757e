// The robots.txt checks' readers, shared with their tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "crawl/stored_crawl/stored_crawl.h"

namespace zelto::checks::indexation {

// RO-001 over the stored status (nullopt: not kept) and text; findings name
// where. cut: the stored size of a file the crawl read only the head of
// ("0" when unknown), "" for a file read whole.
Final unreachable(const std::optional<std::string>& status, const std::string& txt,
                  const std::string& where, const std::string& cut = "");
// The problems of robots.txt text, in line order.
std::vector<std::string> robots_lines(const std::string& txt);
// The last Crawl-delay value of a group that names "*", or "".
std::string crawl_delay_for_all(const std::string& txt);

}  // namespace zelto::checks::indexation
