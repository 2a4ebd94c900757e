// links plan|get|off ID: the window's share links, answered by the link
// module (plan reads the spec on standard input).
#include "frame/requests.h"
#include "share/share_links/share_links.h"

namespace zelto::bridge {

std::string answer_links(const Words& args, const std::string& input) {
  const std::string action = args.empty() ? "" : args[0];
  if (action == "plan") {
    Json spec = loads(input.empty() ? std::string("{}") : input);
    if (!spec.is_object()) throw Error("The link spec is not a JSON object.");
    return dumps(link::plan(spec));
  }
  if (action == "get") return dumps(link::listing());
  if (action == "off") {
    if (args.size() < 2 || args[1].empty()) throw Error("Turning a link off needs its id.");
    return dumps(link::off(args[1]));
  }
  throw Error("The links request takes plan, get or off.");
}

}  // namespace zelto::bridge
