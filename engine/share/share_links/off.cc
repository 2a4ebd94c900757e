// Turning a link off: every blob it stored deleted, then the link forgotten.
#include "folders/secrets/secrets.h"
#include "share/mirror/mirror.h"
#include "share_links.h"

namespace zelto::link {

// Finds the record by its id, asks the mirror to delete each of its parts, and only when every
// answer is acceptable drops the record and then the key. A failure before that point leaves both
// in place, so the same call can be repeated.
Json off(const std::string& lid) {
  Json rs = records();
  if (!rs.is_array())
    throw Error("links.json does not hold a list of links, so it was left as it is.");
  const Json* found = nullptr;
  for (const Json& r : rs) {
    if (r.is_object() && r.contains("id") && r["id"] == lid) {
      found = &r;
      break;
    }
  }
  if (!found) throw Failure("There is no such link on this computer.");
  if (!token()) throw Failure(std::string(mirror::NO_WAY));
  std::vector<int> statuses;
  if (found->contains("parts") && (*found)["parts"].is_array()) {
    for (const Json& b : (*found)["parts"])
      statuses.push_back(delete_blob(b.is_string() ? b.get<std::string>() : dumps(b)));
  }
  // 404 counts as done, so a second try passes over parts the first one deleted. The 0 that
  // delete_blob() gives for a failed request stops here.
  for (int s : statuses) {
    if (s != 200 && s != 404)
      throw Failure(
          R"(The share service could not be reached: the link still works. Try again in a moment.)");
  }
  change_records([&](Json& now) {
    Json next = Json::array();
    for (const Json& r : now)
      if (!(r.is_object() && r.contains("id") && r["id"] == lid)) next.push_back(r);
    now = std::move(next);
  });
  secrets::secret_delete(key_item(lid));
  return {{"id", lid}, {"off", true}, {"parts", statuses.size()}};
}

}  // namespace zelto::link
