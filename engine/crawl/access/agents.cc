#include <algorithm>

#include "access.h"

namespace zelto::access {

namespace {

constexpr std::string_view kChromeDesktop =
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/131.0.0.0 Safari/537.36";
constexpr std::string_view kChromePhone =
    "Mozilla/5.0 (Linux; Android 10; K) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/131.0.0.0 Mobile Safari/537.36";

// Each crawler's User-Agent as its operator publishes it; the browsers'
// as their current releases send it.
const std::vector<AgentRow> kAgents = {
    {"#", "Zelto", "", ""},
    {"zeltobot", "ZeltoBot", "", "ZeltoBot"},
    {"#", "Search Engines", "", ""},
    {"googlebot", "Googlebot Smartphone",
     "Mozilla/5.0 (Linux; Android 6.0.1; Nexus 5X Build/MMB29P) AppleWebKit/537.36 (KHTML, like "
     "Gecko) Chrome/131.0.6778.69 Mobile Safari/537.36 (compatible; Googlebot/2.1; "
     "+http://www.google.com/bot.html)",
     "Googlebot"},
    {"googlebot-desktop", "Googlebot Desktop",
     "Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)", "Googlebot"},
    {"bingbot", "Bingbot Desktop",
     "Mozilla/5.0 AppleWebKit/537.36 (KHTML, like Gecko; compatible; bingbot/2.0; "
     "+http://www.bing.com/bingbot.htm) Chrome/131.0.0.0 Safari/537.36",
     "bingbot"},
    {"bingbot-mobile", "Bingbot Smartphone",
     "Mozilla/5.0 (Linux; Android 6.0.1; Nexus 5X Build/MMB29P) AppleWebKit/537.36 (KHTML, like "
     "Gecko) Chrome/131.0.0.0 Mobile Safari/537.36 (compatible; bingbot/2.0; "
     "+http://www.bing.com/bingbot.htm)",
     "bingbot"},
    {"applebot", "Applebot",
     "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_5) AppleWebKit/605.1.15 (KHTML, like Gecko) "
     "Version/13.1.1 Safari/605.1.15 (Applebot/0.1; +http://www.apple.com/go/applebot)",
     "Applebot"},
    {"duckduckbot", "DuckDuckBot", "DuckDuckBot/1.1; (+http://duckduckgo.com/duckduckbot.html)",
     "DuckDuckBot"},
    {"yandexbot", "YandexBot", "Mozilla/5.0 (compatible; YandexBot/3.0; +http://yandex.com/bots)",
     "Yandex"},
    {"baiduspider", "Baiduspider",
     "Mozilla/5.0 (compatible; Baiduspider/2.0; +http://www.baidu.com/search/spider.html)",
     "Baiduspider"},
    {"#", "AI crawlers", "", ""},
    {"gptbot", "GPTBot",
     "Mozilla/5.0 AppleWebKit/537.36 (KHTML, like Gecko; compatible; GPTBot/1.2; "
     "+https://openai.com/gptbot)",
     "GPTBot"},
    {"oai-searchbot", "OAI-SearchBot",
     "Mozilla/5.0 AppleWebKit/537.36 (KHTML, like Gecko); compatible; OAI-SearchBot/1.0; "
     "+https://openai.com/searchbot",
     "OAI-SearchBot"},
    {"chatgpt-user", "ChatGPT-User",
     "Mozilla/5.0 AppleWebKit/537.36 (KHTML, like Gecko); compatible; ChatGPT-User/1.0; "
     "+https://openai.com/bot",
     "ChatGPT-User"},
    {"claudebot", "ClaudeBot",
     "Mozilla/5.0 AppleWebKit/537.36 (KHTML, like Gecko; compatible; ClaudeBot/1.0; "
     "+claudebot@anthropic.com)",
     "ClaudeBot"},
    {"claude-user", "Claude-User",
     "Mozilla/5.0 AppleWebKit/537.36 (KHTML, like Gecko; compatible; Claude-User/1.0; "
     "+Claude-User@anthropic.com)",
     "Claude-User"},
    {"perplexitybot", "PerplexityBot",
     "Mozilla/5.0 AppleWebKit/537.36 (KHTML, like Gecko; compatible; PerplexityBot/1.0; "
     "+https://perplexity.ai/perplexitybot)",
     "PerplexityBot"},
    {"perplexity-user", "Perplexity-User",
     "Mozilla/5.0 AppleWebKit/537.36 (KHTML, like Gecko; compatible; Perplexity-User/1.0; "
     "+https://perplexity.ai/perplexity-user)",
     "Perplexity-User"},
    {"meta-externalagent", "Meta-ExternalAgent",
     "meta-externalagent/1.1 (+https://developers.facebook.com/docs/sharing/webmasters/crawler)",
     "meta-externalagent"},
    {"ccbot", "CCBot", "CCBot/2.0 (https://commoncrawl.org/faq/)", "CCBot"},
    {"#", "SEO tools", "", ""},
    {"ahrefsbot", "AhrefsBot", "Mozilla/5.0 (compatible; AhrefsBot/7.0; +http://ahrefs.com/robot/)",
     "AhrefsBot"},
    {"semrushbot", "SemrushBot",
     "Mozilla/5.0 (compatible; SemrushBot/7~bl; +http://www.semrush.com/bot.html)", "SemrushBot"},
    {"screamingfrog", "Screaming Frog SEO Spider", "Screaming Frog SEO Spider/21.0",
     "Screaming Frog SEO Spider"},
    {"#", "Browsers", "", ""},
    {"chrome", "Chrome Desktop", kChromeDesktop, ""},
    {"chrome-phone", "Chrome Mobile", kChromePhone, ""},
    {"safari", "Safari Desktop",
     "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
     "Version/18.1 Safari/605.1.15",
     ""},
    {"safari-iphone", "Safari iPhone",
     "Mozilla/5.0 (iPhone; CPU iPhone OS 18_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like "
     "Gecko) Version/18.1 Mobile/15E148 Safari/604.1",
     ""},
    {"firefox", "Firefox Desktop",
     "Mozilla/5.0 (X11; Linux x86_64; rv:133.0) Gecko/20100101 Firefox/133.0", ""},
    {"edge", "Edge Desktop",
     "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Chrome/131.0.0.0 Safari/537.36 Edg/131.0.0.0",
     ""},
    {"#", "Other", "", ""},
    {"custom", "Custom User Agent…", "", ""},
};

}  // namespace

const std::vector<AgentRow>& agent_table() {
  return kAgents;
}

std::optional<AgentRow> agent_row(std::string_view key) {
  if (key == "#") return std::nullopt;
  auto it =
      std::find_if(kAgents.begin(), kAgents.end(), [&](const AgentRow& r) { return r.key == key; });
  if (it == kAgents.end()) return std::nullopt;
  return *it;
}

}  // namespace zelto::access
