// The settings one crawl of a property uses.
#include "core/errors.h"
#include "json_values.h"
#include "settings.h"

namespace zelto::settings {

namespace {

// Copies the keys of a level over the result; an empty level adds nothing.
void copy_level(Json& out, const Json& level, std::string_view what) {
  if (!truthy(level)) return;
  if (!level.is_object()) {
    throw Error("The " + std::string(what) +
                " in the crawl settings are not an object of settings; correct the settings "
                "file.");
  }
  // A key is replaced whole, never merged: defaults {"rps": 2, "render": "all"} under a property's
  // {"rps": 1} give rps 1 and render "all", but a list or object in the later level drops the
  // earlier one.
  for (const auto& [key, value] : level.items()) out[key] = value;
}

}  // namespace

Json for_property(const Json& d, std::string_view host) {
  Json out = Json{{"lighthouse", true}};
  copy_level(out, member(d, "defaults"), "defaults");
  const Json& properties = member(d, "properties");
  if (truthy(properties)) {
    if (!properties.is_object()) {
      throw Error(
          "The properties in the crawl settings are not an object of hosts; correct the "
          "settings file.");
    }
    copy_level(out, member(properties, property_name(host)),
               "settings of \"" + std::string(host) + "\"");
  }

  Json exclude = Json::array();
  // By now out holds the property's exclude list, or the defaults' when the property has none.
  // Top-level [a, b], defaults [c] and property [b, d] therefore give [a, b, d]. The second
  // pointer refers into out, so out["exclude"] is overwritten only after the loop.
  for (const Json* list : {&member(d, "exclude"), &member(out, "exclude")}) {
    if (!truthy(*list)) continue;
    for (const Json& pattern : *list) {
      if (!holds(exclude, pattern)) exclude.push_back(pattern);
    }
  }
  out["exclude"] = exclude;

  // Only the JSON value true lifts the ceiling; 1 or "true" does not. Without it an rps of 10
  // becomes 3.0, while 2 stays as written.
  if (member(out, "own_site") != true && out.contains("rps")) {
    const Json& rps = out["rps"];
    if (!rps.is_number()) {
      throw Error("The request rate rps of \"" + std::string(host) +
                  "\" is not a number; correct it in the crawl settings.");
    }
    if (rps.get<double>() > MAX_RPS) out["rps"] = MAX_RPS;
  }
  return out;
}

}  // namespace zelto::settings
