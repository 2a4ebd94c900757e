#include "net/agents.h"

#include "common/constants.h"
#include "core/text.h"
#include "crawl/access/access.h"
#include "crawl/robots/robots.h"

namespace zelto::crawl {

// The table lives in the access module. Browsers name no robots.txt group
// of their own: the crawl obeys the groups of their product token (usually
// only "*").
Agent agent_for(std::string_view key, std::string_view custom_ua) {
  if (key == "custom" && !strip(custom_ua).empty()) {
    std::string ua = strip(custom_ua);
    return {"custom", "custom", ua, robots::product_token(ua)};
  }
  auto row = access::agent_row(key);
  if (!row || row->ua.empty()) return {"zeltobot", "ZeltoBot", user_agent_text(), "ZeltoBot"};
  std::string token = row->token.empty() ? robots::product_token(row->ua) : std::string(row->token);
  return {std::string(row->key), std::string(row->label), std::string(row->ua), token};
}

}  // namespace zelto::crawl
