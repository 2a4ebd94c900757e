/*
 * Looks up the browser or crawler identity for a key, with its User-Agent string and robots.txt
 * token. A custom string is tried first, then the fixed table, and what neither settles falls back
 * to ZeltoBot, so an unknown key is not an error. The token comes from the table where the row has
 * one and is otherwise derived from the User-Agent string.
 */
#include "net/agents.h"

#include <array>

#include "constants.h"
#include "core/text.h"
#include "zelto_robots.h"

namespace zelto::crawl {

namespace {

struct AgentRow {
  std::string_view key, name, ua, token;
};

// Browsers name no robots.txt group of their own: the crawl obeys the
// groups that apply to their product token (usually only "*").
constexpr std::array<AgentRow, 6> kAgents{{
    {"googlebot", "Googlebot",
     "Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)", "googlebot"},
    {"bingbot", "Bingbot",
     "Mozilla/5.0 (compatible; bingbot/2.0; +http://www.bing.com/bingbot.htm)", "bingbot"},
    {"chrome", "Chrome",
     "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Chrome/131.0.0.0 Safari/537.36",
     ""},
    {"safari", "Safari",
     "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_6) AppleWebKit/605.1.15 (KHTML, like Gecko) "
     "Version/18.1 Safari/605.1.15",
     ""},
    {"chrome-phone", "Chrome on a phone",
     "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Chrome/131.0.0.0 Mobile Safari/537.36",
     ""},
    {"zeltobot", "ZeltoBot", "", "ZeltoBot"},
}};

}  // namespace

Agent agent_for(std::string_view key, std::string_view custom_ua) {
  // A blank custom string fails this test and, as no row has the key "custom", ends at the
  // fallback.
  if (key == "custom" && !strip(custom_ua).empty()) {
    std::string ua = strip(custom_ua);
    return {"custom", "custom", ua, robots::product_token(ua)};
  }
  for (const auto& row : kAgents) {
    // The zeltobot row is passed over because its ua is empty; UA() below supplies the string.
    if (row.key != key || row.key == "zeltobot") continue;
    std::string token = row.token.empty() ? robots::product_token(row.ua) : std::string(row.token);
    return {std::string(row.key), std::string(row.name), std::string(row.ua), token};
  }
  return {"zeltobot", "ZeltoBot", UA(), "ZeltoBot"};
}

}  // namespace zelto::crawl
