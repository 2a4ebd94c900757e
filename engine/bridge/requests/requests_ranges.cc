// "ranges status|update": the window's view of the bots' address lists.
// status answers {"lists": [...]}, update the refresh's outcome itself
// ({"updated_on", "failed", "lists"}), so the window reads "lists" from both;
// either has "note" when a list is still missing, saying how to get it.
#include "frame/requests.h"
#include "sources/ranges/ranges.h"

namespace zelto::bridge {

std::string answer_ranges(const Words& args, const std::string&) {
  auto action = action_of("ranges", args, {"status", "update"});
  Json answer = action == "status" ? Json{{"lists", ranges::status()}} : ranges::update();
  if (std::string note = ranges::missing_note(answer["lists"]); !note.empty())
    answer["note"] = note;
  return dumps(answer);
}

}  // namespace zelto::bridge
