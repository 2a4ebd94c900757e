// The bot table: which bot a user-agent text names. Rows are searched in
// order and the first found wins, so the specific names come before the
// general ones they contain (Applebot-Extended before Applebot, the Google
// fetchers before Googlebot).
#include <algorithm>

#include "core/regex.h"
#include "crawl/botview/botview.h"
#include "logs.h"

namespace zelto::logs {
namespace {

struct BotRow {
  const char* pattern;
  const char* name;
  const char* operator_name;
};

constexpr BotRow BOTS[] = {
    {"OAI-SearchBot", "OAI-SearchBot", "OpenAI"},
    {"ChatGPT-User", "ChatGPT-User", "OpenAI"},
    {"GPTBot", "GPTBot", "OpenAI"},
    {"Claude-User", "Claude-User", "Anthropic"},
    {"Claude-SearchBot", "Claude-SearchBot", "Anthropic"},
    {"ClaudeBot", "ClaudeBot", "Anthropic"},
    {"Perplexity-User", "Perplexity-User", "Perplexity"},
    {"PerplexityBot", "PerplexityBot", "Perplexity"},
    {"MistralAI-User", "MistralAI-User", "Mistral"},
    {"ExaSearchBot", "ExaSearchBot", "Exa"},
    {"ExaUser", "ExaUser", "Exa"},
    {"meta-webindexer", "Meta-WebIndexer", "Meta"},
    {"Reflectionbot", "Reflectionbot", "Reflection AI"},
    {"Sogou", "Sogou spider", "Sogou"},
    {"360Spider", "360Spider", "Qihoo 360"},
    {"YisouSpider", "YisouSpider", "Alibaba"},
    {"HubSpot", "HubSpot Crawler", "HubSpot"},
    {"SEOJuice", "SEOJuice", "SEOJuice"},
    {"DuckAssistBot", "DuckAssistBot", "DuckDuckGo"},
    {"meta-externalagent", "Meta-ExternalAgent", "Meta"},
    {"meta-externalfetcher", "Meta-ExternalFetcher", "Meta"},
    {"Applebot-Extended", "Applebot-Extended", "Apple"},
    {"Applebot", "Applebot", "Apple"},
    {"Amazonbot", "Amazonbot", "Amazon"},
    {"Bytespider", "Bytespider", "ByteDance"},
    {"CCBot", "CCBot", "Common Crawl"},
    {"cohere-ai|cohere-training", "Cohere", "Cohere"},
    {"YouBot", "YouBot", "you.com"},
    {"Google-CloudVertexBot", "Google-CloudVertexBot", "Google"},
    {"GoogleOther", "GoogleOther", "Google"},
    {"Google-InspectionTool", "Google-InspectionTool", "Google"},
    {"Storebot-Google", "Storebot-Google", "Google"},
    {"AdsBot-Google", "AdsBot-Google", "Google"},
    {"Googlebot", "Googlebot", "Google"},
    {"Google-Read-Aloud|Google-Site-Verification|FeedFetcher-Google|Google-Safety|APIs-Google",
     "Google (other fetchers)", "Google"},
    {"bingbot|BingPreview|msnbot", "Bingbot", "Microsoft"},
    {"DuckDuckBot", "DuckDuckBot", "DuckDuckGo"},
    {"YandexBot|YandexImages|YandexRenderResources", "YandexBot", "Yandex"},
    {"Baiduspider", "Baiduspider", "Baidu"},
    {"PetalBot", "PetalBot", "Huawei"},
    {"SeznamBot", "SeznamBot", "Seznam"},
    {"Qwantbot|Qwant", "Qwantbot", "Qwant"},
    {"facebookexternalhit|facebookcatalog", "facebookexternalhit", "Meta"},
    {"Twitterbot", "Twitterbot", "X"},
    {"LinkedInBot", "LinkedInBot", "LinkedIn"},
    {"Slackbot", "Slackbot", "Slack"},
    {"Discordbot", "Discordbot", "Discord"},
    {"TelegramBot", "TelegramBot", "Telegram"},
    {"WhatsApp", "WhatsApp", "Meta"},
    {"AhrefsBot|AhrefsSiteAudit", "AhrefsBot", "Ahrefs"},
    {"SemrushBot|SiteAuditBot|SemrushBot-BA", "SemrushBot", "Semrush"},
    {"MJ12bot", "MJ12bot", "Majestic"},
    {"DotBot", "DotBot", "Moz"},
    {"rogerbot", "rogerbot", "Moz"},
    {"Screaming Frog", "Screaming Frog", "Screaming Frog"},
    {"serpstatbot", "serpstatbot", "Serpstat"},
    {"DataForSeoBot", "DataForSeoBot", "DataForSEO"},
    {"BLEXBot", "BLEXBot", "WebMeUp"},
    {"barkrowler", "Barkrowler", "Babbar"},
    {"Sitebulb", "Sitebulb", "Sitebulb"},
};

constexpr const char* OTHER_BOT = "bot|crawl|spider|slurp";

struct Compiled {
  Regex pattern;
  Bot bot;
};

const std::vector<Compiled>& compiled() {
  static const std::vector<Compiled> rows = [] {
    std::vector<Compiled> out;
    out.reserve(std::size(BOTS));
    for (const BotRow& r : BOTS)
      out.push_back({Regex(r.pattern, Regex::IGNORECASE), Bot{r.name, r.operator_name}});
    return out;
  }();
  return rows;
}

}  // namespace

// The AI bot view's agents, token and assistant, in its order: a row added
// to the bot view's table is reported here too.
const std::vector<AiAgent> AI_AGENTS = [] {
  std::vector<AiAgent> out;
  for (const auto& a : botview::AGENTS) out.push_back({a.token, a.assistant});
  return out;
}();

std::optional<Bot> classify(std::string_view ua) {
  for (const Compiled& row : compiled())
    if (row.pattern.test(ua)) return row.bot;
  static const Regex other(OTHER_BOT, Regex::IGNORECASE);
  if (other.test(ua)) return Bot{"Other bot", "Other"};
  return std::nullopt;
}

const std::vector<std::string>& keep() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out = {"Googlebot", "Bingbot"};
    for (const AiAgent& a : AI_AGENTS) out.emplace_back(a.token);
    return out;
  }();
  return names;
}

bool kept(std::string_view name) {
  const auto& k = keep();
  return std::find(k.begin(), k.end(), name) != k.end();
}

const std::string& who(std::string_view name) {
  static const std::map<std::string, std::string, std::less<>> labels = [] {
    std::map<std::string, std::string, std::less<>> out = {{"Googlebot", "Google Search"},
                                                           {"Bingbot", "Bing and Copilot"}};
    for (const AiAgent& a : AI_AGENTS) out[std::string(a.token)] = a.label;
    return out;
  }();
  static const std::string none;
  auto it = labels.find(name);
  return it == labels.end() ? none : it->second;
}

const std::optional<Bot>& Classifier::operator()(const std::string& ua) {
  auto it = seen_.find(ua);
  if (it == seen_.end()) it = seen_.emplace(ua, classify(ua)).first;
  return it->second;
}

}  // namespace zelto::logs
