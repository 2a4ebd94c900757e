// Slack and Teams webhooks kept from Connections: an address is kept only
// when it has its service's webhook form and the webhook takes a
// connection message; the key test posts a test message. The posting is
// the chat module's, loaded by name.
#include <cstdlib>
#include <memory>

#include "core/endpoints.h"
#include "core/sibling_module.h"
#include "core/text.h"
#include "core/url_split.h"
#include "core/webhook_address.h"
#include "folders/secrets/secrets.h"
#include "service_key_tests.h"

namespace zelto::connect {

namespace {

constexpr const char* CONNECTED = "Connected. A test message was posted to the channel.";
constexpr const char* NOT_ACCEPTED = "The webhook did not accept the message.";
constexpr const char* HELLO_TITLE = "Zelto is connected to this channel";
constexpr const char* HELLO_LINE =
    R"(Alerts about your properties and how each crawl ends will be posted here. Choose which in Zelto, Settings › Connections.)";
constexpr const char* TEST_TITLE = "Zelto test message";
constexpr const char* TEST_LINE = "This channel receives Zelto's alerts and crawl ends.";

using PostFn = char* (*)(const char*);

std::string host_of_endpoint(const char* name) {
  return url_split(endpoint(name)).netloc;
}

std::string address_message(std::string_view service) {
  if (service == "slack") {
    return "Not a Slack incoming webhook address (https://" + host_of_endpoint("SLACK_HOOKS") +
           "/services/…).";
  }
  return "Not a Teams Workflows webhook address (https://…" + host_of_endpoint("TEAMS_LOGIC_APPS") +
         "/… or …" + host_of_endpoint("TEAMS_POWER_PLATFORM") + "/…).";
}

// The chat module's record of one post; a module that cannot be loaded is
// a post that did not happen, said so.
Json post(std::string_view service, const char* title, const char* line, const std::string& url) {
  auto fn = reinterpret_cast<PostFn>(sibling_symbol("zelto_chat", "zelto_chat_post_request"));
  if (!fn) {
    return Json{{"ok", false},
                {"error",
                 "The chat module of this installation could not be loaded, so nothing "
                 "was posted: reinstall Zelto."}};
  }
  const Json request = {{"service", service}, {"title", title}, {"lines", {line}}, {"url", url}};
  std::unique_ptr<char, decltype(&std::free)> answer(fn(dumps(request).c_str()), &std::free);
  return loads(answer ? answer.get() : "{}");
}

std::string refusal_of(const Json& record) {
  const std::string error = record.is_object() ? record.value("error", "") : "";
  return error.empty() ? NOT_ACCEPTED : error;
}

bool accepted(const Json& record) {
  return record.is_object() && record.value("ok", false) == true;
}

}  // namespace

Json webhook_set(const Service& s, const std::string& value) {
  if (!webhook_ok(s.word, value)) throw Refusal(address_message(s.word));
  const Json record = post(s.word, HELLO_TITLE, HELLO_LINE, value);
  if (!accepted(record)) throw Refusal(refusal_of(record));
  secrets::secret_set(s.item, value, s.label);
  const std::optional<std::string> kept = secrets::secret_get(s.item);
  return Json{{"ok", kept && !kept->empty()}, {"said", CONNECTED}};
}

Json webhook_test(const Service& s, const std::string& saved) {
  const Json record = post(s.word, TEST_TITLE, TEST_LINE, saved);
  if (accepted(record)) return Json{{"ok", true}, {"said", CONNECTED}};
  return Json{{"ok", false}, {"said", refusal_of(record)}};
}

}  // namespace zelto::connect
