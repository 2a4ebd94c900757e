// The explainer's vocabulary: the crawlers it names, the directives the
// main engines ignore, the misspellings it recognises and where Google
// documents its reading of robots.txt.
#include "robots_explain.h"

namespace zelto::robots_explain {

const std::vector<Crawler> AI = {
    {"Claude-SearchBot", "Claude search"},
    {"Claude-User", "Claude fetching a page for a person"},
    {"Perplexity-User", "Perplexity fetching a page for a person"},
    {"Applebot", "Apple search: Siri, Spotlight, Safari"},
    {"Amazonbot", "Amazon, Alexa"},
    {"Meta-ExternalAgent", "Meta's AI training"},
    {"DuckAssistBot", "DuckDuckGo AI answers"},
    {"GPTBot", "OpenAI's training crawler"},
    {"OAI-SearchBot", "ChatGPT search"},
    {"ChatGPT-User", "ChatGPT fetching a page for a person"},
    {"ClaudeBot", "Anthropic's crawler"},
    {"PerplexityBot", "Perplexity search"},
    {"Google-Extended", "Gemini training and grounding (not Google Search)"},
    {"CCBot", "Common Crawl, used by many AI models"},
    {"Applebot-Extended", "Apple's AI training"},
};

const std::vector<Crawler> MAIN = {
    {"Googlebot", "Google Search"},
    {"bingbot", "Bing, and Copilot answers"},
};

const std::vector<std::pair<std::string_view, std::string_view>> OTHER = {
    {"crawl-delay",
     "Crawl-delay is ignored by Google; Bing reads it as seconds to wait between requests."},
    {"host",
     // clang-format off
     "Host is ignored by Google and Bing (Yandex, the one engine that read it, dropped it in 2018 for redirects)."},
    // clang-format on
    {"clean-param", "Clean-param is read by Yandex only."},
    {"noindex",
     // clang-format off
     "Not supported: Google stopped reading noindex in robots.txt on September 1, 2019. Use a meta robots tag or an X-Robots-Tag header."},
    // clang-format on
    {"nofollow",
     "Not supported by Google in robots.txt. Use rel=nofollow on links or a meta robots tag."},
    {"request-rate", "Not read by Google or Bing."},
    {"visit-time", "Not read by Google or Bing."},
};

const std::vector<std::pair<std::string_view, std::string_view>> TYPOS = {
    {"dissallow", "Disallow"},
    {"disalow", "Disallow"},
    {"dissalow", "Disallow"},
    {"disallowed", "Disallow"},
    {"alow", "Allow"},
    {"allowed", "Allow"},
    {"useragent", "User-agent"},
    {"user agent", "User-agent"},
    {"user_agent", "User-agent"},
    {"site-map", "Sitemap"},
    {"sitemaps", "Sitemap"},
    {"site map", "Sitemap"},
};

const std::string_view GOOGLE =
    "https://developers.google.com/search/docs/crawling-indexing/robots/robots_txt";

}  // namespace zelto::robots_explain
