// "tracked get|put|pull HOST": a property's tracked searches (the archive
// module keeps them; see sources/archive/tracked.h).
//   get   HOST         -> {queries, days, suggest, max, read, path}
//   put   HOST + input -> the same, after keeping {"queries": [text…]}
//   pull  HOST         -> the same, after reading their last 90 days
#include "core/errors.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "frame/requests.h"
#include "sources/archive/tracked.h"

namespace zelto::bridge {

std::string answer_tracked(const Words& args, const std::string& input) {
  std::string action = action_of("tracked", args, {"get", "put", "pull"});
  if (args.size() < 2 || args[1].empty()) {
    throw UsageError("The tracked request needs the property's host after its action.",
                     "usage: bridge tracked get|put|pull HOST");
  }
  const std::string& host = args[1];
  if (action == "get") return dumps(archive::tracked_get(host));
  if (action == "pull") {
    sources::Calls calls;
    return dumps(archive::tracked_pull(host, calls));
  }
  Json in = try_parse_json(input);
  if (in.is_discarded()) {
    throw Error("The tracked searches are not JSON; send them as {\"queries\": [\"blue shoes\"]}.");
  }
  return dumps(archive::tracked_put(host, in));
}

}  // namespace zelto::bridge
