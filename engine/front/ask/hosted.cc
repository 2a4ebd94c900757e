// The question box with the user's own key: the same prompt and schema
// sent to Anthropic's Messages API, the first text block read back.
#include <cstdlib>

#include "ask.h"
#include "core/http.h"
#include "sources/ai_reader/ai_reader.h"

namespace zelto::ask {

// Sends the question to the Messages API in one request and parses the first text block of the
// reply as the answer. The list is used twice, as text in the system prompt and as the ids the
// output schema allows, so both must come from the same items. ZELTO_ASK_KEY_MODEL replaces the
// default model only when it is set and not empty.
std::string key_model() {
  const char* m = std::getenv("ZELTO_ASK_KEY_MODEL");
  return m && *m ? std::string(m) : std::string(KEY_MODEL);
}

std::string key_host() {
  return http::host_of(reader::address_setting("ZELTO_READER_API_URL", reader::API_DEFAULT));
}

Json ask_key(const std::string& key, const std::string& question, const Json& items) {
  std::vector<std::string> ids;
  for (const auto& it : items) ids.push_back(it.value("id", std::string()));
  Json body = {
      {"model", key_model()},
      {"max_tokens", 16000},
      {"system", menu_text(items)},
      {"messages", Json::array({Json{{"role", "user"}, {"content", question}}})},
      {"output_config",
       {{"effort", "low"}, {"format", {{"type", "json_schema"}, {"schema", schema(ids)}}}}}};
  Json reply = reader::chat::req(
      {.url = reader::address_setting("ZELTO_READER_API_URL", reader::API_DEFAULT) + "/v1/messages",
       .body = body,
       .headers = {{"x-api-key", key}, {"anthropic-version", std::string(reader::API_VERSION)}},
       .secret_headers = {"x-api-key"},
       .timeout = WAIT});
  auto content = reply.find("content");
  if (content != reply.end() && content->is_array()) {
    for (const auto& block : *content) {
      // Blocks of other types are passed over, and the first text block ends the search: of
      // thinking, text, text only the second block is parsed.
      if (block.is_object() && block.value("type", std::string()) == "text") {
        return loads(block.value("text", std::string()));
      }
    }
  }
  throw Error("");
}

}  // namespace zelto::ask
