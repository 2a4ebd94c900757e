// Which lists and which DNS domains prove an operator's addresses, and the
// rule the result states.
#include "core/text.h"
#include "logs.h"

namespace zelto::logs {

// Holds the proof tables, keyed by operator name, and the sentences that explain them to the user.
// in_domains tests a host name against an operator's domains, and by_dns accepts it only when the
// DNS answer was also confirmed. An operator without an entry in DOMAINS can't be proven by name.
const std::map<std::string, std::vector<std::string>, std::less<>> LISTS = {
    {"Google", {"google-googlebot", "google-special", "google-userfetch", "google-userfetch2"}},
    {"Microsoft", {"bing"}},
    {"OpenAI", {"openai-gptbot", "openai-searchbot", "openai-chatgptuser"}},
    {"Anthropic", {"anthropic"}},
    {"Perplexity", {"perplexity-bot", "perplexity-user"}},
    {"Meta", {"meta-as32934"}},
};

// As the operators document their crawlers' reverse names.
const std::map<std::string, std::vector<std::string>, std::less<>> DOMAINS = {
    {"Google", {"googlebot.com", "google.com", "googleusercontent.com"}},
    {"Microsoft", {"search.msn.com"}},
};

const std::string_view HOW =
    "A request counts for a bot only when its address is on the list its company publishes "
    "(dated copies in the app; Meta's list is the prefixes of its network AS32934); a name used "
    "from any other address never counts as the bot. No address was looked up anywhere.";

// This text names the operators that have an entry in DOMAINS, so a change to that table needs a
// change here.
const std::string_view HOW_RDNS =
    "A request counts for a bot only when its address is on the list its company publishes "
    "(dated copies in the app; Meta's list is the prefixes of its network AS32934), or, for "
    "Google and Microsoft, when the address has a DNS name of the company that points back to "
    "it (reverse DNS, asked of this computer's DNS resolver); a name used from any other "
    "address never counts as the bot.";

bool in_domains(std::string_view name, std::string_view operator_name) {
  auto it = DOMAINS.find(operator_name);
  if (it == DOMAINS.end() || name.empty()) return false;
  auto lower = ascii_lower(name);
  for (const auto& domain : it->second) {
    if (lower == domain) return true;
    // The character before the domain must be a dot, with at least one more before it:
    // "a.googlebot.com" matches "googlebot.com", while "notgooglebot.com" and ".googlebot.com" do
    // not.
    if (lower.size() > domain.size() + 1 && lower.ends_with(domain) &&
        lower[lower.size() - domain.size() - 1] == '.')
      return true;
  }
  return false;
}

// Whoever runs an address chooses its reverse name, so a matching name proves nothing until the
// answer is confirmed.
bool by_dns(const DnsAnswer& answer, std::string_view operator_name) {
  return answer.confirmed && in_domains(answer.name, operator_name);
}

}  // namespace zelto::logs
