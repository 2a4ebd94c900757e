/*
 * Builds each shared value on first use and returns the same object afterwards, so later changes
 * to the environment go unseen.
 */
#include "constants.h"

#include <cstdlib>

namespace zelto::crawl {

const std::string& user_agent_text() {
  static const std::string ua = [] {
    const char* info = std::getenv("ZELTO_BOT_INFO_URL");
    // A setting that is present but empty counts as unset.
    std::string page = info && *info ? info : "https://zelto.app/bot";
    return "ZeltoBot/" + std::string(VERSION) + " (+" + page + ")";
  }();
  return ua;
}

const Regex& resource_ext_pattern() {
  // "/a.JS?v=1" matches, "/a.js#top" does not.
  static const Regex re(
      R"(\.(png|jpe?g|gif|webp|svg|ico|css|js|mjs|pdf|woff2?|ttf|otf|mp4|webm|mp3|zip|xml|json|txt)(\?|$))",
      Regex::IGNORECASE);
  return re;
}

}  // namespace zelto::crawl
