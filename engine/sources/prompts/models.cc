// The models each provider offers now, asked one provider after the other.
#include "core/http.h"
#include "core/text.h"
#include "folders/secrets/secrets.h"
#include "prompts.h"
#include "sources/ai_reader/ai_reader.h"

namespace zelto::prompts {

namespace {

// Builds one JSON object of model lists, asking the local provider first and then those in KEYS
// that have a key stored. Each request has its own try block, so a provider that fails leaves an
// error entry and the next one is still asked.
constexpr double LOCAL_WAIT = 4;
constexpr double HOSTED_WAIT = 20;
constexpr std::size_t FAILURE_CHARS = 80;

Json listed(const std::vector<std::string>& names) {
  return Json{{"ok", true}, {"models", names}};
}
Json failed(const std::string& why) {
  return Json{{"ok", false}, {"error", why}};
}

}  // namespace

Json models() {
  namespace chat = reader::chat;
  Json out = Json::object();
  try {
    out["ollama"] = listed(chat::model_names("ollama", std::nullopt, LOCAL_WAIT));
  } catch (const std::exception&) {
    out["ollama"] = failed("Ollama is not running on this computer");
  }
  for (const auto& [provider, item] : KEYS) {
    std::optional<std::string> key = secrets::secret_get(item);
    // A missing or blank key leaves the provider out of the answer, unlike a failed request, which
    // leaves an entry with ok false.
    if (!key || strip(*key).empty()) continue;
    const std::string name = display_name(provider);
    try {
      out[provider] = listed(chat::model_names(provider, strip(*key), HOSTED_WAIT));
    } catch (const chat::StatusError& e) {
      out[provider] = failed(name + " refused the key (" + std::to_string(e.code) + ")");
    } catch (const std::exception& e) {
      // The exception's text is cut by code points, so a long message stays short and no character
      // is split.
      out[provider] =
          failed("no answer from " + name + ": " + first_code_points(e.what(), FAILURE_CHARS));
    }
  }
  return out;
}

}  // namespace zelto::prompts
