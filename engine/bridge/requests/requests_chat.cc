// "chat get|put|add|remove|targets": the chat channels of the page's
// service connections and of each portfolio and property.
//   get                      -> the chat record
//   put      {change}        -> the record after the change
//   add      {service, name, url} -> the record with the new channel (after a test message)
//   remove   ID              -> the record without that channel
//   targets  HOST            -> the channels a message about HOST goes to
// The address of a new channel comes only in the input, reaches the secret
// store and never an answer, a file or a log.
#include "core/errors.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "frame/engine_folders.h"
#include "frame/requests.h"
#include "outputs/chat/chat.h"

namespace zelto::bridge {

namespace {

Json input_object(const std::string& input) {
  if (input.empty()) return Json::object();
  Json in = try_parse_json(input);
  if (in.is_discarded()) {
    throw Error("The chat request's input is not JSON; send one JSON object.");
  }
  return in;
}

std::string text_member(const Json& in, const char* key) {
  return in.is_object() && in.contains(key) && in[key].is_string() ? in[key].get<std::string>()
                                                                   : std::string();
}

}  // namespace

std::string answer_chat(const Words& args, const std::string& input) {
  std::string action = action_of("chat", args, {"get", "put", "add", "remove", "targets"});
  EngineFolders f = engine_folders();
  Json in = input_object(input);
  if (action == "get") return dumps(chat::prefs(f.data));
  if (action == "put") return dumps(chat::prefs_put(f.data, in));
  if (action == "add") {
    std::string service = text_member(in, "service");
    if (service.empty()) {
      throw Error(
          "The new channel needs its service: send {\"service\": \"slack\" or "
          "\"teams\", \"name\", \"url\"}.");
    }
    return dumps(
        chat::add_channel(f.data, service, text_member(in, "name"), text_member(in, "url")));
  }
  if (action == "remove") {
    std::string cid = args.size() > 1 ? args[1] : text_member(in, "id");
    if (cid.empty()) {
      throw UsageError("The chat remove request needs the channel id.",
                       "usage: bridge chat remove ID");
    }
    return dumps(chat::remove_channel(f.data, cid));
  }
  std::string host = args.size() > 1 ? args[1] : text_member(in, "host");
  return dumps(chat::targets(f.data, host, f.runs));
}

}  // namespace zelto::bridge
