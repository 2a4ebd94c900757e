// "notify send", input {title, text, sound}: a system notification through
// the notification module (libzelto_notify.so); a sound alone, without a
// title, is played without a notification.
#include "core/errors.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "frame/module_entry.h"
#include "frame/requests.h"
#include "outputs/notify/notify.h"

namespace zelto::bridge {

using NotifyFn = char* (*)(const char*, const char*, const char*, int*);

std::string answer_notify(const Words& args, const std::string& input) {
  action_of("notify", args, {"send"});
  Json in = try_parse_json(input.empty() ? "{}" : input);
  if (!in.is_object()) throw Error("A notification is sent as {\"title\", \"text\", \"sound\"}.");
  auto text_of = [&](const char* key) {
    return in.contains(key) && in[key].is_string() ? in[key].get<std::string>() : std::string();
  };
  auto entry = module_entry_as<NotifyFn>("libzelto_notify.so", "zelto_notify_send",
                                         "notification module", "notification entry");
  int status = 1;
  char* answer =
      entry(text_of("title").c_str(), text_of("text").c_str(), text_of("sound").c_str(), &status);
  return take_entry_answer(answer, status, "notification module");
}

}  // namespace zelto::bridge
