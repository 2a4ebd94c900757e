// "clarity get|pull HOST": the behaviour summary of a site for the
// dashboard, and the day's pull of its Clarity project. A refusal of
// Clarity's answers {"ok": false, "error"}.
#include "frame/requests.h"
#include "sources/clarity/clarity.h"

namespace zelto::bridge {

std::string answer_clarity(const Words& args, const std::string&) {
  std::string action = action_of("clarity", args, {"get", "pull"});
  std::string host = args.size() > 1 ? args[1] : "";
  try {
    return dumps(action == "get" ? clarity::get(host) : clarity::pull(host));
  } catch (const clarity::ClarityError& e) {
    return dumps(Json{{"ok", false}, {"error", e.what()}});
  }
}

}  // namespace zelto::bridge
