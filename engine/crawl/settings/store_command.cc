// The engine host's "crawlsettings" store command: "get" answers the
// document, "put" applies one change from the window and saves it.
#include <algorithm>

#include "core/errors.h"
#include "crawl/platforms/platforms.h"
#include "json_values.h"
#include "settings.h"

namespace zelto::settings {

namespace {

// The members a "put" input may hold, with the JSON types each accepts
// and the words that name those types in a refusal.
struct PutMember {
  // The member's name, compared exactly, so "Property" is refused as unknown.
  std::string_view name;
  // A plain function pointer, so a test captures nothing and sees only the member's own value.
  // Rules that join two members stand in parse_put.
  bool (*accepts)(const Json&);
  // Completes the sentence "must be ..., not ..." in a refusal.
  std::string_view expected;
};

// A member without a row here is refused, so a new one needs a row and a place in the list that
// parse_put's message spells out.
const PutMember kPutMembers[] = {
    {"property", [](const Json& v) { return v.is_string() && !v.get<std::string>().empty(); },
     "a host name"},
    {"set", [](const Json& v) { return v.is_object(); }, "an object of settings"},
    {"defaults", [](const Json& v) { return v.is_object(); }, "an object of settings"},
    {"profile", [](const Json& v) { return v.is_string() || v.is_null(); },
     "a platform profile key or null"},
    {"strict", [](const Json& v) { return v.is_boolean(); }, "true or false"},
    {"preview", [](const Json& v) { return v.is_boolean(); }, "true or false"},
    {"exclude", [](const Json& v) { return v.is_array(); }, "a list of regex patterns"},
};

std::string setting_names() {
  std::vector<std::string> names;
  for (const SettingKey& k : KEYS) names.emplace_back(k.key);
  return join(names, ", ");
}

// Holds only while nothing has been written. set_keys may call it inside update(), because the
// throw leaves before write_checked.
[[noreturn]] void refuse(const std::string& sentence) {
  throw Error(sentence + " Nothing was saved.");
}

// Returns a request whose members have the types of kPutMembers, so change() and store_put read
// them without testing again. The values of the settings are not judged here; write_checked does
// that on the changed document.
Json parse_put(std::string_view input) {
  Json request;
  try {
    request = loads(input);
  } catch (const ParseError& e) {
    refuse(std::string("The crawl settings change is not valid JSON: ") + e.what());
  }
  if (!request.is_object()) refuse("The crawl settings change must be a JSON object.");
  for (const auto& item : request.items()) {
    // Named, not a structured binding: clang 14 lets no lambda capture one.
    const std::string& name = item.key();
    const Json& value = item.value();
    auto row = std::find_if(std::begin(kPutMembers), std::end(kPutMembers),
                            [&](const PutMember& m) { return m.name == name; });
    if (row == std::end(kPutMembers)) {
      refuse("The crawl settings change has an unknown member \"" + name +
             "\"; it may hold property, set, defaults, profile, strict, preview and exclude.");
    }
    if (!row->accepts(value)) {
      refuse("The member \"" + name + "\" of the crawl settings change must be " +
             std::string(row->expected) + ", not " + quoted(value) + ".");
    }
  }
  // Presence counts, not value: "profile": null removes a profile and needs a property just as a
  // named one does.
  bool for_property = request.contains("set") || request.contains("profile");
  if (for_property && !request.contains("property")) {
    refuse("The crawl settings change names no property; add \"property\" with the site's host.");
  }
  // Refused for a null profile as well, so a preview always has a profile name to read.
  if ((request.contains("strict") || request.contains("preview")) &&
      !member(request, "profile").is_string()) {
    refuse("\"strict\" and \"preview\" go with \"profile\" naming a platform profile.");
  }
  // A request such as {"property": "example.com"} passes the checks above but would change
  // nothing.
  if (!for_property && !request.contains("exclude") && !request.contains("defaults")) {
    refuse(
        "The crawl settings change names nothing to change; send exclude, set, defaults or "
        "profile.");
  }
  const Json& profile = member(request, "profile");
  if (profile.is_string() && !platforms::has_profile(profile.get<std::string>())) {
    refuse(quoted(profile) + " is not a platform profile; the profiles are " +
           join(platforms::profile_keys(), ", ") + ".");
  }
  // Saving lets unknown keys already in the file pass, so a misspelt one must be stopped here.
  // That goes for null values too: put cannot remove a key that no setting names.
  for (const char* level : {"set", "defaults"}) {
    for (const auto& [key, value] : member(request, level).items()) {
      if (!find_key(key)) {
        refuse("\"" + key + "\" is not a crawl setting; the settings are " + setting_names() + ".");
      }
    }
  }
  return request;
}

// Sets or (for null) removes the keys of one property. A property that
// does not exist is not created just to remove keys from it.
void set_keys(Json& d, const std::string& host, const Json& changes) {
  if (!d["properties"].is_object()) d["properties"] = Json::object();
  Json& properties = d["properties"];
  // For a host with no entry, {"rps": null} returns below and leaves the document alone, while
  // {"rps": 1, "code": null} creates the entry.
  bool adds =
      std::any_of(changes.begin(), changes.end(), [](const Json& v) { return !v.is_null(); });
  if (!properties.contains(host) && !adds) return;
  // Indexing creates a missing entry as null, so this must follow the early return.
  Json& property = properties[host];
  if (property.is_null()) property = Json::object();
  // load() keeps an entry that is not an object as it found it, so one can arrive here.
  if (!property.is_object()) {
    refuse("The settings of \"" + host + "\" in the crawl settings file are not an object.");
  }
  for (const auto& [key, value] : changes.items()) {
    // Removing the last key leaves an empty object; the property itself stays.
    if (value.is_null()) {
      property.erase(key);
    } else {
      property[key] = value;
    }
  }
}

// Sets or (for null) removes keys of the defaults of every property.
void set_defaults(Json& d, const Json& changes) {
  // Defaults of any other type are replaced by an empty object, even when the change only removes
  // keys.
  if (!d["defaults"].is_object()) d["defaults"] = Json::object();
  for (const auto& [key, value] : changes.items()) {
    if (value.is_null()) {
      d["defaults"].erase(key);
    } else {
      d["defaults"][key] = value;
    }
  }
}

// Runs inside update(), on the document just loaded under the lock. The profile comes last, so it
// is applied to settings that already hold this request's other changes.
void change(Json& d, const Json& request) {
  // The new list replaces the old one whole; entries are not merged.
  if (request.contains("exclude")) d["exclude"] = request["exclude"];
  if (request.contains("defaults")) set_defaults(d, request["defaults"]);
  // load() files properties under property_name, so the host must be brought to the same form to
  // find its entry. It stays empty only when neither set nor profile is present.
  const std::string host = member(request, "property").is_string()
                               ? property_name(request["property"].get<std::string>())
                               : "";
  if (request.contains("set")) set_keys(d, host, request["set"]);
  if (!request.contains("profile")) return;
  const Json& profile = request["profile"];
  if (profile.is_null()) {
    remove_profile(d, host);
  } else {
    apply_profile(d, host, profile.get<std::string>(), member(request, "strict") == true);
  }
}

}  // namespace

std::string store_get(const fs::path& data) {
  return dumps(load(data));
}

// A preview changes a loaded copy that is dropped afterwards, and takes no lock. It returns before
// change(), so other members of the same request have no part in its summary.
std::string store_put(const fs::path& data, std::string_view input) {
  Json request = parse_put(input);
  const std::string host =
      member(request, "property").is_string() ? request["property"].get<std::string>() : "";
  if (member(request, "preview") == true) {
    Json d = load(data);
    Json summary = apply_profile(d, host, request["profile"].get<std::string>(),
                                 member(request, "strict") == true, "", true);
    return dumps(Json{{"profile", summary}});
  }
  try {
    // Loading, changing and writing share one lock, so a change saved by another writer is not
    // lost. The answer is the document as written.
    return dumps(update(data, [&](Json& d) { change(d, request); }));
  } catch (const ProblemsError& e) {
    throw Error("The crawl settings were not saved, because they would have these problems: " +
                std::string(e.what()) + ".");
  }
}

}  // namespace zelto::settings
