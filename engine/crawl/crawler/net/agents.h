// The user agents a crawl can identify as: the crawler's own, search
// engine crawlers, desktop and phone browsers, and a custom text.
#pragma once

#include <string>
#include <string_view>

namespace zelto::crawl {

struct Agent {
  std::string key;    // "zeltobot", "googlebot", "chrome", "custom"…
  std::string name;   // the name shown and told to robots-aware checks
  std::string ua;     // the User-Agent text
  std::string token;  // the robots.txt product token the crawl obeys
};

// The agent for a key; "custom" takes custom_ua (the crawler's own text when
// it is empty); an unknown key gives the crawler's own agent.
Agent agent_for(std::string_view key, std::string_view custom_ua = "");

}  // namespace zelto::crawl
