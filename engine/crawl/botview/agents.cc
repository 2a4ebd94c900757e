// The AI agents the bot view asks as, the tokens judged from robots.txt
// alone, the visitor, the simulation header and the elements that are no
// visible text.
#include "botview.h"

namespace zelto::botview {

// These tables are the fixed data the rest of the bot view works from. The run loops over AGENTS,
// sends each user agent through the paced fetcher, and finds an agent's results by its position in
// the table. The two role texts and the contact strings are copied into AGENTS during static
// initialization, which follows the order of definition, so they must stay above it.
const std::string LIVE = "Opens the page when a person asks the assistant";
const std::string COLLECT = "Collects pages ahead of time, for training or an AI search index";

namespace {

const std::string OPENAI = "https://openai.com/bot";
const std::string ANTHROPIC = "claudebot@anthropic.com";
const std::string PERPLEXITY = "https://perplexity.ai/perplexitybot";
const std::string META = "https://developers.facebook.com/docs/sharing/webmasters/crawler";

// The caller passes name, version and contact in one piece, so "GPTBot/1.2; +" and its contact
// land inside the closing parenthesis.
std::string ua(const std::string& product) {
  return "Mozilla/5.0 AppleWebKit/537.36 (KHTML, like Gecko; compatible; " + product + ")";
}

}  // namespace

// The token is matched against robots.txt in lower case and is also the JSON key of the agent's
// results, so it must be unique.
const std::vector<Agent> AGENTS = {
    {"ChatGPT-User", "ChatGPT", LIVE, ua("ChatGPT-User/1.0; +" + OPENAI)},
    {"Claude-User", "Claude", LIVE, ua("Claude-User/1.0; +" + ANTHROPIC)},
    {"Perplexity-User", "Perplexity", LIVE, ua("Perplexity-User/1.0; +" + PERPLEXITY)},
    {"OAI-SearchBot", "ChatGPT search", COLLECT, ua("OAI-SearchBot/1.0; +" + OPENAI)},
    {"GPTBot", "ChatGPT training", COLLECT, ua("GPTBot/1.2; +" + OPENAI)},
    {"ClaudeBot", "Claude training", COLLECT, ua("ClaudeBot/1.0; +" + ANTHROPIC)},
    {"PerplexityBot", "Perplexity index", COLLECT, ua("PerplexityBot/1.0; +" + PERPLEXITY)},
    {"Meta-ExternalAgent", "Meta AI", COLLECT, "meta-externalagent/1.1 (+" + META + ")"},
};

const std::vector<RobotsOnly> ROBOTS_ONLY = {
    {"Google-Extended",
     "Gemini training and grounding; no effect on Google Search or AI Overviews"},
    {"CCBot", "Common Crawl, which feeds many models"},
};

// HOW spells this header name out again, so a rename has to touch both.
const std::vector<std::pair<std::string, std::string>> SIMULATION = {
    {"X-Zelto-Simulation",
     "AI bot view by Zelto, borrowed user agent (+https://zelto.app/bot-view)"}};

const std::string VISITOR_UA =
    // clang-format off
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/140.0.0.0 Safari/537.36";
// clang-format on

const std::vector<std::string> SKIP = {"script", "style",  "noscript", "template",
                                       "svg",    "iframe", "canvas",   "head"};

const std::string HOW =
    "A simulation: Zelto asked from this computer with each assistant's published user agent, "
    "not from the assistants' own networks, so a host can treat the real bots differently, and "
    "only its server logs settle that. Every request also carried the header X-Zelto-Simulation, "
    "so the site's logs can tell this test from the real bots.";

}  // namespace zelto::botview
