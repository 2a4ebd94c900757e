// Requests the desktop shell sends by itself: "migrate" once per start and
// "follow tick" every 30 seconds while Share Progress may be live.
//
// Nothing stored needs migrating yet, so "migrate" answers that it moved
// nothing, and says so again however often it runs. "follow get|start
// RUN|stop ID|tick" is Share Progress, answered by the follow module. "follow
// route" says whether this computer may share now (requests_share_route.cc).
#include "core/errors.h"
#include "core/json.h"
#include "frame/requests.h"
#include "share/share_progress/share_progress.h"

namespace zelto::bridge {

std::string answer_migrate(const Words&, const std::string&) {
  return dumps(Json{{"ok", true}, {"migrated", Json::array()}});
}

std::string answer_follow(const Words& args, const std::string&) {
  const std::string action = action_of("follow", args, {"get", "route", "start", "stop", "tick"});
  if (action == "route") return answer_share_route();
  if (action == "get") return dumps(follow::get());
  if (action == "tick") return dumps(follow::tick());
  if (args.size() < 2 || args[1].empty()) {
    throw Error(action == "start" ? "Share Progress needs the crawl to share."
                                  : "Stopping a share needs its id.");
  }
  return dumps(action == "start" ? follow::start(args[1]) : follow::stop(args[1]));
}

}  // namespace zelto::bridge
