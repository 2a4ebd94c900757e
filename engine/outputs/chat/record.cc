// chat.json: the channel list and the routes, read leniently into the
// normalised chat record and written whole (a per-process temporary name,
// then a rename).
#include "chat.h"
#include "core/files.h"
#include "core/text.h"

namespace zelto::chat {

namespace {

// Turns chat.json into a record of channels and routes, applies changes to that record and writes
// it back. prefs builds the channels first, because known_ids then drops routed ids that match no
// channel. prefs_put starts from that same record, merges the change and saves the whole, so
// entries that prefs left out also vanish from the file. Unreadable JSON counts as an empty file,
// while a readable member of the wrong kind can throw an Error that tells the user what to do.
constexpr std::size_t kIdChars = 40, kNameChars = 80, kKeyChars = 300;
constexpr std::string_view kSwitches[] = {"alerts", "crawls", "default"};

std::string as_text(const Json& v) {
  return v.is_string() ? v.get<std::string>() : v.dump();
}

// The service's own key serves as the channel id. A switch is off only if the old entry holds it
// with an unset value: {"alerts": false} gives alerts off and crawls on, and a null entry gives
// both on.
Json first_channel(const Service& s, const Json& legacy) {
  Json e = {{"id", s.key}, {"service", s.key}, {"name", s.name}};
  for (auto sw : {"alerts", "crawls"}) {
    e[sw] = !legacy.is_object() || !legacy.contains(sw) || is_set(legacy[sw]);
  }
  e["default"] = true;
  return e;
}

Json read_file_json(const fs::path& file) {
  std::string text;
  if (!try_read_file(file, text) || !is_valid_utf8(text)) return Json::object();
  try {
    Json j = loads(text);
    return j.is_object() ? j : Json::object();
  } catch (const std::exception&) {
    return Json::object();
  }
}

[[noreturn]] void type_failure(const std::string& what) {
  throw Error("The chat settings file holds " + what +
              " of the wrong kind; remove chat.json from the data folder to start afresh.");
}

Json legacy_channels(const Json& doc) {
  Json list = Json::array();
  for (const auto& s : ITEMS) {
    Json member = doc.contains(s.key) ? doc[std::string(s.key)] : Json();
    if (is_set(member) && !member.is_object()) type_failure("a service entry");
    list.push_back(first_channel(s, member));
  }
  return list;
}

bool known_service(const Json& v) {
  if (!v.is_string()) return false;
  for (const auto& s : ITEMS)
    if (v.get<std::string>() == s.key) return true;
  return false;
}

// Needs an entry whose service is known and whose id is set, which stored_channels checks first. A
// missing switch counts as on, and members not named here are dropped.
Json normal_entry(const Json& e) {
  std::string service = e["service"];
  Json out = {{"id", first_code_points(as_text(e["id"]), kIdChars)}, {"service", service}};
  out["name"] = first_code_points(
      e.contains("name") && is_set(e["name"]) ? as_text(e["name"]) : display_name(service),
      kNameChars);
  for (auto sw : kSwitches) out[std::string(sw)] = !e.contains(sw) || is_set(e[std::string(sw)]);
  return out;
}

Json stored_channels(const Json& raw) {
  Json list = Json::array();
  // Unset values, texts and objects count as an empty list; what remains and is no array, such as
  // 5 or true, is refused.
  if (!is_set(raw) || raw.is_string() || raw.is_object()) return list;
  if (!raw.is_array()) type_failure("a channel list");
  for (const auto& e : raw) {
    if (e.is_object() && e.contains("service") && known_service(e["service"]) && e.contains("id") &&
        is_set(e["id"])) {
      list.push_back(normal_entry(e));
    }
  }
  return list;
}

bool route_key(const std::string& key) {
  return key.starts_with("portfolio:") || key.starts_with("property:");
}

// Keeps the order of the given list. The result may be empty, and an empty route still counts as a
// route: targets then picks no channel rather than the default ones.
Json known_ids(const Json& list, const Json& channels) {
  Json out = Json::array();
  for (const auto& id : list) {
    for (const auto& c : channels) {
      if (c["id"] == id) {
        out.push_back(id);
        break;
      }
    }
  }
  return out;
}

}  // namespace

// Whether a value counts as filled in: null, false, 0, "" and empty arrays or objects do not,
// while the text "0" does.
bool is_set(const Json& v) {
  if (v.is_null()) return false;
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() != 0;
  if (v.is_string()) return !v.get_ref<const std::string&>().empty();
  if (v.is_array() || v.is_object()) return !v.empty();
  return true;
}

std::string display_name(std::string_view service) {
  for (const auto& s : ITEMS)
    if (s.key == service) return std::string(s.name);
  throw Error("Slack or Microsoft Teams only");
}

Json prefs(const fs::path& data) {
  Json doc = read_file_json(data / "chat.json");
  // A file without "channels" is read as the older form, with one member for each service; any
  // "routes" it holds are not taken over.
  if (!doc.contains("channels"))
    doc = {{"channels", legacy_channels(doc)}, {"routes", Json::object()}};
  Json channels = stored_channels(doc["channels"]);
  // Each service ends up with a channel whose id is its key, even if the stored list is empty.
  // Missing ones go to the front, so of two missing services the later in ITEMS comes first.
  for (const auto& s : ITEMS) {
    bool present = false;
    for (const auto& c : channels) present |= c["id"] == s.key;
    if (!present) channels.insert(channels.begin(), first_channel(s, Json()));
  }
  Json routes = Json::object();
  Json raw = doc.contains("routes") ? doc["routes"] : Json();
  if (is_set(raw)) {
    if (!raw.is_object()) type_failure("a route table");
    for (const auto& [key, value] : raw.items()) {
      if (!value.is_array() || !route_key(key)) continue;
      routes[first_code_points(key, kKeyChars)] = known_ids(value, channels);
    }
  }
  return {{"channels", channels}, {"routes", routes}};
}

Json prefs_put(const fs::path& data, const Json& p) {
  if (!p.is_object()) {
    throw Error("The chat change must be a JSON object, such as {\"channels\": [...]}.");
  }
  Json rec = prefs(data);
  Json changes = p.contains("channels") && p["channels"].is_array() ? p["channels"] : Json::array();
  // A member named after a service is shorthand for a change to that service's first channel:
  // {"slack": {"alerts": false}} becomes {"id": "slack", "alerts": false}. These go after the
  // listed changes, so they win where both set the same switch.
  for (const auto& s : ITEMS) {
    std::string key(s.key);
    if (p.contains(key) && p[key].is_object()) {
      Json e = {{"id", key}};
      for (const auto& [k, v] : p[key].items()) e[k] = v;
      changes.push_back(e);
    }
  }
  for (const auto& ch : changes) {
    if (!ch.is_object() || !ch.contains("id") || !ch["id"].is_string()) continue;
    // Changes reach existing channels only; an id that matches none is passed over and adds no
    // channel.
    for (auto& c : rec["channels"]) {
      if (c["id"] != ch["id"]) continue;
      for (auto sw : kSwitches) {
        std::string k(sw);
        // Stricter than reading the file: only true or false changes a switch, and 1 or "true"
        // leaves it as it was.
        if (ch.contains(k) && ch[k].is_boolean()) c[k] = ch[k];
      }
      if (ch.contains("name") && ch["name"].is_string()) {
        std::string name = strip(ch["name"].get<std::string>());
        if (!name.empty()) c["name"] = first_code_points(name, kNameChars);
      }
    }
  }
  if (p.contains("routes") && p["routes"].is_object()) {
    // Routes are merged by key: null removes one, a list replaces one, and anything else, like a
    // key not mentioned, leaves the stored route alone.
    for (const auto& [key, value] : p["routes"].items()) {
      if (!route_key(key)) continue;
      if (value.is_null()) {
        rec["routes"].erase(key);
      } else if (value.is_array()) {
        rec["routes"][key] = known_ids(value, rec["channels"]);
      }
    }
  }
  save(data, rec);
  return rec;
}

// Writes cur as it is given, without normalising it, and creates the data folder if needed.
void save(const fs::path& data, const Json& cur) {
  fs::create_directories(data);
  write_atomic(data / "chat.json", dumps(cur, {.indent = 1}));
}

}  // namespace zelto::chat
