// Names other modules read from the crawler: its version, its user agent and
// the pattern that tells a file from a page.
#pragma once

#include <string>
#include <string_view>

#include "core/regex.h"

namespace zelto::crawl {

inline constexpr std::string_view VERSION = "0.1.0";
// "ZeltoBot/0.1.0 (+<information page>)"; the page's address is the
// ZELTO_BOT_INFO_URL setting, https://zelto.app/bot by default.
const std::string& user_agent_text();
// One of the listed file extensions followed by "?" or the end of the address.
const Regex& resource_ext_pattern();

}  // namespace zelto::crawl
