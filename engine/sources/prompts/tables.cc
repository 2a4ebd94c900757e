// The providers and the texts every model call shares.
#include "prompts.h"

namespace zelto::prompts {

// Each pair starts with a provider id as used in NAMES; "ollama" has no row here.
const std::vector<std::pair<std::string, std::string>> KEYS = {{"anthropic", "zelto-reader-key"},
                                                               {"openai", "zelto-openai-key"},
                                                               {"gemini", "zelto-gemini-key"}};

// The first text is the id that saved prompt records hold and is_provider accepts, so changing an
// id makes existing records fail their check. The second text is only for display.
const std::vector<std::pair<std::string, std::string>> NAMES = {
    {"ollama", "Ollama on this computer"},
    {"anthropic", "Anthropic"},
    {"openai", "OpenAI"},
    {"gemini", "Google Gemini"}};

const std::string SYSTEM =
    "You read one web page for an SEO audit. Follow the instruction about this page only. Answer "
    "in plain text, without a preamble, in at most 80 words unless the instruction asks for more. "
    "If the page does not hold what the instruction needs, say so in a few words.";

// An id without a row comes back unchanged, so the caller gets a text to show in either case.
std::string display_name(const std::string& provider) {
  for (const auto& [p, name] : NAMES) {
    if (p == provider) return name;
  }
  return provider;
}

}  // namespace zelto::prompts
