// The check switches a crawl applies, in the form its audit reads them.
#include "json_values.h"
#include "settings.h"

namespace zelto::settings {

Json check_switches(const Json& s) {
  Json out = Json::object();
  const Json& checks = member(s, "checks");
  Json off = Json::array();
  const Json& ids = member(checks, "off");
  if (ids.is_array()) {
    for (const Json& id : ids) {
      if (id.is_string() && !id.get<std::string>().empty() && !holds(off, id)) off.push_back(id);
    }
  }
  Json level = Json::object();
  const Json& levels = member(checks, "level");
  if (levels.is_object()) {
    for (const auto& [id, word] : levels.items()) {
      if (word.is_string() && !holds(off, Json(id))) level[id] = word;
    }
  }
  if (!off.empty()) out["off"] = std::move(off);
  if (!level.empty()) out["level"] = std::move(level);
  return out;
}

}  // namespace zelto::settings
