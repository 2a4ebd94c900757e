// Requests the desktop shell sends by itself: "migrate" once per start and
// "follow tick" every 30 seconds while Share Progress may be live.
//
// Nothing stored needs migrating yet, so "migrate" answers that it moved
// nothing, and says so again however often it runs. Share Progress is not
// built yet: "follow get" and "follow tick" answer an empty shares record;
// its other actions answer the not-yet line from the word table. "follow
// route" says whether this computer may share now (requests_share_route.cc).
#include "core/errors.h"
#include "core/json.h"
#include "frame/requests.h"

namespace zelto::bridge {

namespace {
constexpr int SHARE_DAYS = 7;  // how long a link stays readable after the end
}

std::string answer_migrate(const Words&, const std::string&) {
  return dumps(Json{{"ok", true}, {"migrated", Json::array()}});
}

std::string answer_follow(const Words& args, const std::string&) {
  if (action_of("follow", args, {"get", "tick", "route"}) == "route") return answer_share_route();
  return dumps(Json{{"shares", Json::array()}, {"days", SHARE_DAYS}});
}

}  // namespace zelto::bridge
