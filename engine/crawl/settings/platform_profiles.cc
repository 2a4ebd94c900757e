// Platform profiles on a property: apply one with a receipt of exactly what
// it added or changed, take exactly that away again, and tell what a newer
// version of the profile would add.
#include "core/clock.h"
#include "core/errors.h"
#include "crawl/platforms/platforms.h"
#include "json_values.h"
#include "settings.h"

namespace zelto::settings {

namespace {

// The two list settings a profile adds to, in this order.
constexpr std::string_view kListSettings[] = {"exclude", "sitemap_fallbacks"};

// Gives both lists even when nothing changed, as [], so callers can read the members without
// testing for them.
Json summary(const Json& lists, Json rps) {
  Json out = Json::object();
  for (std::string_view setting : kListSettings) {
    const Json& entries = member(lists, setting);
    out[std::string(setting)] = entries.is_array() ? entries : Json::array();
  }
  out["rps"] = std::move(rps);
  return out;
}

// The entries of wanted that current does not hold, in wanted's order.
Json missing_entries(const Json& wanted, const Json& current) {
  Json out = Json::array();
  for (const Json& entry : wanted) {
    // When the property has no such list, current is null and every wanted entry counts as
    // missing.
    if (!holds(current, entry)) out.push_back(entry);
  }
  return out;
}

// Creates the object when it is absent or null, so the returned reference points into d and writes
// through it change the document.
Json& properties_of(Json& d) {
  if (!d.contains("properties") || d["properties"].is_null()) d["properties"] = Json::object();
  Json& properties = d["properties"];
  if (!properties.is_object()) {
    throw Error(
        "The properties in the crawl settings are not an object of hosts; correct the "
        "settings file.");
  }
  return properties;
}

Json& property_of(Json& properties, std::string_view host) {
  Json& property = properties[std::string(host)];
  if (property.is_null()) property = Json::object();
  if (!property.is_object()) {
    throw Error("The settings of \"" + std::string(host) +
                "\" are not an object; correct them in the crawl settings.");
  }
  return property;
}

std::string today_text(std::string_view today) {
  if (!today.empty()) return std::string(today);
  return format_local(now(), "%Y-%m-%d");
}

// Applies to d itself (the caller has chosen d or a copy).
Json apply_in_place(Json& d, std::string_view host, std::string_view key, const Json& profile,
                    bool strict, std::string_view today) {
  Json& properties = properties_of(d);
  // The stored name is used from here on, so that another spelling of the same site finds the
  // existing entry instead of adding a second one.
  const std::string name = property_name(host);
  host = name;
  const bool is_new = !properties.contains(name);
  // The earlier profile has to go before the lists are compared. Otherwise its entries would pass
  // for the property's own, the new receipt would not record them, and a later removal would leave
  // them behind.
  if (!is_new && truthy(member(properties[name], "platform"))) remove_profile(d, host);

  // Fetched only after the removal above, which may have erased the whole entry; this call then
  // creates it again.
  Json& property = property_of(properties, host);
  Json added = Json::object();
  for (std::string_view setting_view : kListSettings) {
    const std::string setting(setting_view);
    Json current = truthy(member(property, setting)) ? property[setting] : Json::array();
    // Only entries the property lacks go into the receipt. With [a] in place and a profile of [a,
    // b], the list becomes [a, b] and the receipt records [b], so removal gives back [a].
    Json fresh = missing_entries(profile[setting], current);
    if (fresh.empty()) continue;
    for (const Json& entry : fresh) current.push_back(entry);
    property[setting] = current;
    added[setting] = fresh;
  }

  Json rate_change = nullptr;
  Json rate_record = nullptr;
  const Json& profile_rps = profile["rps"];
  // A profile rate of null or 0 leaves the property's rate alone.
  if (truthy(profile_rps)) {
    // The comparison uses the rate a crawl would really run at, with the defaults and the ceiling
    // applied, and MAX_RPS when none is set. A profile can thus lower the rate but not raise it.
    Json effective = for_property(d, host);
    double rate = effective.contains("rps") ? effective["rps"].get<double>() : MAX_RPS;
    if (rate > profile_rps.get<double>()) {
      // Null here means the property had no rate of its own. With no rps anywhere and a profile
      // rate of 1, the summary reports [3.0, 1] while the receipt keeps before null, which tells
      // remove_profile to erase the key rather than write 3.0.
      Json before = member(property, "rps");
      rate_change = Json::array({before.is_null() ? Json(rate) : before, profile_rps});
      rate_record = Json{{"before", before}, {"set", profile_rps}};
      property["rps"] = profile_rps;
    }
  }

  Json receipt = Json{{"name", std::string(key)},
                      {"version", profile["version"]},
                      {"strict", strict},
                      {"applied", today_text(today)},
                      {"added", added}};
  if (!rate_record.is_null()) receipt["rps"] = rate_record;
  if (is_new) receipt["new_property"] = true;
  property.erase("platform");
  property["platform"] = receipt;
  return summary(added, rate_change);
}

}  // namespace

Json apply_profile(Json& d, std::string_view host, std::string_view key, bool strict,
                   std::string_view today, bool dry_run) {
  Json profile = platforms::profile(key, strict);
  if (profile.is_null()) {
    throw Error(quoted(Json(std::string(key))) + " is not a platform profile (" +
                join(platforms::profile_keys(), ", ") + ")");
  }
  if (!dry_run) return apply_in_place(d, host, key, profile, strict, today);
  // A dry run goes through the same steps on a copy, so its summary matches what a real run would
  // report.
  Json copy = d;
  return apply_in_place(copy, host, key, profile, strict, today);
}

Json remove_profile(Json& d, std::string_view host) {
  const std::string name = property_name(host);
  // Looks with member first, because operator[] on a mutable object inserts a null for a missing
  // key. A property without settings leaves d as it was.
  if (!truthy(member(d, "properties")) || !truthy(member(d["properties"], name))) {
    return summary(Json::object(), nullptr);
  }
  Json& properties = d["properties"];
  Json& property = properties[name];
  if (!property.is_object() || !property.contains("platform")) {
    return summary(Json::object(), nullptr);
  }
  // A copy, since the receipt is erased from the property next while added and rate below still
  // refer into it.
  Json receipt = property["platform"];
  property.erase("platform");
  if (!truthy(receipt)) return summary(Json::object(), nullptr);

  Json removed = Json::object();
  const Json& added = member(receipt, "added");
  if (added.is_object()) {
    for (const auto& [setting, entries] : added.items()) {
      const Json& current = member(property, setting);
      Json taken = Json::array();
      Json kept = Json::array();
      if (current.is_array()) {
        for (const Json& entry : entries) {
          // Entries someone has since deleted from the list are not reported as removed.
          if (holds(current, entry)) taken.push_back(entry);
        }
        for (const Json& entry : current) {
          if (!holds(entries, entry)) kept.push_back(entry);
        }
      }
      removed[setting] = taken;
      // Both lists are complete before this point because current refers into the property, which
      // is changed here. A list left without entries loses its key instead of staying as [].
      if (kept.empty()) {
        property.erase(setting);
      } else {
        property[setting] = kept;
      }
    }
  }

  Json restored = nullptr;
  const Json& rate = member(receipt, "rps");
  // The old rate returns only while the rate is still the one the profile set. With before 2 and
  // set 1, a current 1 goes back to 2, but a 1.5 entered since stays and the summary's rps is
  // null.
  if (truthy(rate) && property.contains("rps") && property["rps"] == member(rate, "set")) {
    restored = member(rate, "before");
    if (restored.is_null()) {
      property.erase("rps");
    } else {
      property["rps"] = restored;
    }
  }

  // The entry goes only if the receipt marks it as created by the apply and no setting is left in
  // it. This comes last because property refers into that entry and is invalid afterwards.
  if (member(receipt, "new_property") == true && property.empty()) properties.erase(name);
  return summary(removed, restored);
}

Json profile_update(const Json& d, std::string_view host) {
  // A missing level yields null, and member of null is null again, so an unknown host ends at the
  // receipt test below.
  const Json& property = member(member(d, "properties"), property_name(host));
  const Json& receipt = member(property, "platform");
  if (!truthy(receipt)) return nullptr;
  const Json& name = member(receipt, "name");
  if (!name.is_string() || !platforms::has_profile(name.get<std::string>())) return nullptr;
  Json profile = platforms::profile(name.get<std::string>(), truthy(member(receipt, "strict")));
  const Json& stored = member(receipt, "version");
  // A receipt without a numeric version counts as 0, older than any profile with a positive
  // version.
  double stored_version = stored.is_number() ? stored.get<double>() : 0;
  if (profile["version"].get<double>() <= stored_version) return nullptr;
  Json out = Json::object();
  for (std::string_view setting : kListSettings) {
    const Json& current = member(property, setting);
    // Compared with the property's present list, not with the receipt: holding [a, b] against a
    // newer [a, b, c] gives [c]. Both lists can come out empty, which is still not the null that
    // means no newer version.
    out[std::string(setting)] = missing_entries(profile[std::string(setting)], current);
  }
  return out;
}

}  // namespace zelto::settings
