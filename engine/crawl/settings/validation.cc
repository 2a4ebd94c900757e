// Validation of a crawl settings document: one problem text per fault,
// naming the place in the document and the rule the value breaks.
#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "core/regex.h"
#include "core/text.h"
#include "crawl/platforms/platforms.h"
#include "json_values.h"
#include "settings.h"

namespace zelto::settings {

namespace {

// The end of the problem text of a key no crawl setting names.
constexpr std::string_view UNKNOWN_KEY = " is not a crawl setting (get_settings lists them)";

using Problems = std::vector<std::string>;
using OwnTest = Problems (*)(std::string_view k, const Json& v, const std::string& where);

const std::string kPlainText = " is not a pattern";

// The patterns of the own tests. The render and code patterns must match
// the whole text; the other two are matched from the start.
const Regex& render_pattern() {
  // "g3" and a bare "3" pass; "g" and "g3x" do not.
  static const Regex r(R"(off|all|g\d+|\d+)");
  return r;
}
const Regex& code_pattern() {
  static const Regex r(R"([A-Z0-9]{2,6})");
  return r;
}
const Regex& sitemap_pattern() {
  // White space after the scheme fails, as does an address with nothing after the slashes.
  static const Regex r(R"(^https?://\S+$)");
  return r;
}
const Regex& fallback_pattern() {
  static const Regex r(R"(^/\S*$)");
  return r;
}

// True for an empty list, so an empty setting passes the tests built on it.
bool all_items(const Json& list, bool (*ok)(const Json&)) {
  return std::all_of(list.begin(), list.end(), ok);
}

template <std::size_t N>
std::string joined(const std::array<std::string_view, N>& words) {
  return join(std::vector<std::string>(words.begin(), words.end()), ", ");
}

// False for anything but a string, so lists of mixed types can be passed through it item by item.
template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& words, const Json& v) {
  return v.is_string() &&
         std::find(words.begin(), words.end(), v.get_ref<const std::string&>()) != words.end();
}

// The part of the regex engine's sentence that says what is wrong, such as
// "missing closing parenthesis at position 2".
std::string regex_reason(const std::string& message) {
  // Both texts must match the wording of the regex engine's error. If the lead is not found, the
  // whole message is shown instead.
  static const std::string kLead = " could not be compiled: ";
  static const std::string kTail = "; correct the pattern.";
  std::size_t from = message.find(kLead);
  if (from == std::string::npos) return message;
  std::string reason = message.substr(from + kLead.size());
  if (reason.ends_with(kTail)) reason.resize(reason.size() - kTail.size());
  return reason;
}

// Both ends are allowed. The value is a float by now, since check_one has turned a whole number
// into one.
Problems rate_range(std::string_view, const Json& v, const std::string& where) {
  double rate = v.get<double>();
  if (rate >= 0.1 && rate <= OWN_SITE_RPS) return {};
  return {where + ": rps is between 0.1 and " + general_number(OWN_SITE_RPS)};
}

// Serves include and exclude alike, so the key joins the place: "defaults" and "include" give
// "defaults.include".
Problems patterns(std::string_view k, const Json& v, const std::string& where) {
  return regex_problems(v, where + "." + std::string(k));
}

Problems folders(std::string_view, const Json& v, const std::string& where) {
  auto folder = [](const Json& item) {
    return item.is_string() && item.get_ref<const std::string&>().starts_with("/");
  };
  if (all_items(v, folder)) return {};
  return {where + ": sections are folders that begin with /"};
}

Problems rendering(std::string_view, const Json& v, const std::string& where) {
  if (render_pattern().fullmatch(v.get<std::string>())) return {};
  return {where + ": render is off, all or gN"};
}

// Case does not matter here, because the value is upper-cased for the comparison. The document
// keeps the spelling it was given.
Problems palette(std::string_view, const Json& v, const std::string& where) {
  if (one_of(COLORS, Json(upper(v.get<std::string>())))) return {};
  return {where + ": color is one of " + joined(COLORS)};
}

Problems property_code(std::string_view, const Json& v, const std::string& where) {
  if (code_pattern().fullmatch(v.get<std::string>())) return {};
  return {where + ": code is 2 to 6 capital letters or digits"};
}

// Only the upper end is tested, as check_one has already refused negative numbers. Unsigned values
// are read as such: 18446744073709551615 read as signed would be -1 and pass as at most 3.
Problems vitals_pages(std::string_view, const Json& v, const std::string& where) {
  bool in_range = v.is_number_unsigned() ? v.get<std::uint64_t>() <= 3 : v.get<std::int64_t>() <= 3;
  if (in_range) return {};
  return {where + ": cwv_per_group is 0 to 3"};
}

Problems robots_mode(std::string_view, const Json& v, const std::string& where) {
  if (one_of(ROBOTS, v)) return {};
  return {where + ": robots is respect, ignore or draft"};
}

Problems sitemap_addresses(std::string_view, const Json& v, const std::string& where) {
  auto address = [](const Json& item) {
    // The type is tested first, since reading a number or null as a string would throw instead of
    // giving a problem text.
    return item.is_string() && sitemap_pattern().match(item.get<std::string>()).has_value();
  };
  if (all_items(v, address)) return {};
  return {where + ": sitemaps are full URLs, http:// or https://"};
}

Problems fallback_paths(std::string_view, const Json& v, const std::string& where) {
  auto path = [](const Json& item) {
    return item.is_string() && fallback_pattern().match(item.get<std::string>()).has_value();
  };
  if (all_items(v, path)) return {};
  return {where + ": sitemap_fallbacks are paths that begin with /"};
}

// A nested list or object throws, which ends the whole validation and drops the problems found so
// far. Other wrong items, such as a number or an unknown word, give one problem text.
Problems link_positions(std::string_view, const Json& v, const std::string& where) {
  for (const Json& item : v) {
    if (item.is_array() || item.is_object()) {
      throw Error("The setting " + where +
                  ".skip_link_positions holds a list or an object where a link position was "
                  "expected; write it as a list of menu, footer or filters.");
    }
  }
  if (all_items(v, [](const Json& item) { return one_of(POSITIONS, item); })) return {};
  return {where + ": skip_link_positions takes menu, footer, filters"};
}

// A receipt without a name is reported like one with an unknown name. Only a list or an object as
// the name throws.
Problems profile_receipt(std::string_view, const Json& v, const std::string& where) {
  const Json& name = member(v, "name");
  if (name.is_array() || name.is_object()) {
    throw Error("The platform receipt at " + where +
                ".platform names its profile with a list or an object; remove the platform "
                "profile and apply it again.");
  }
  if (!name.is_string() || !platforms::has_profile(name.get<std::string>())) {
    return {where + ".platform: " + quoted(name) + " is not a platform profile (" +
            join(platforms::profile_keys(), ", ") + ")"};
  }
  // A missing "added" counts as empty. {"exclude": ["/x"]} passes, {"exclude": "/x"} does not,
  // because each setting must map to a list.
  const Json added = v.contains("added") ? v["added"] : Json::object();
  bool lists = added.is_object() &&
               std::all_of(added.begin(), added.end(), [](const Json& e) { return e.is_array(); });
  if (lists) return {};
  return {where + ".platform.added maps a setting to the entries the profile added"};
}

// Any other member ends the test at once; otherwise off and level are both judged, so one call can
// report two problems. Check IDs are not looked up, so an ID that no check has passes.
Problems check_switches(std::string_view, const Json& v, const std::string& where) {
  std::vector<std::string> strange;
  for (const auto& [key, value] : v.items()) {
    if (key != "off" && key != "level") strange.push_back(key);
  }
  if (!strange.empty()) return {where + ".checks: " + join(strange, ", ") + " is not off or level"};
  Problems problems;
  // Only an absent member gets the default. An explicit null is kept and reported as the wrong
  // type.
  const Json off = v.contains("off") ? v["off"] : Json::array();
  if (!off.is_array() || !all_items(off, [](const Json& e) { return e.is_string(); })) {
    problems.push_back(where + ".checks.off is a list of check IDs or categories");
  }
  const Json level = v.contains("level") ? v["level"] : Json::object();
  if (!level.is_object() || !all_items(level, [](const Json& e) { return one_of(LEVELS, e); })) {
    problems.push_back(where + ".checks.level maps a check ID to Must Fix or Review");
  }
  return problems;
}

// Ties a setting to the rule it has beyond its JSON kind.
struct KeyTest {
  std::string_view key;
  OwnTest test;
};

// A setting without a row is judged by kind and sign alone. Each test reads its value without
// checking the type, so its row must fit the kind the setting has in KEYS.
const KeyTest kOwnTests[] = {
    {"rps", rate_range},
    {"include", patterns},
    {"exclude", patterns},
    {"sections", folders},
    {"render", rendering},
    {"color", palette},
    {"code", property_code},
    {"cwv_per_group", vitals_pages},
    {"robots", robots_mode},
    {"sitemaps", sitemap_addresses},
    {"sitemap_fallbacks", fallback_paths},
    {"skip_link_positions", link_positions},
    {"platform", profile_receipt},
    {"checks", check_switches},
};

// Null means the setting has no test of its own, which check_one takes as no further problem.
OwnTest own_test(std::string_view key) {
  for (const KeyTest& t : kOwnTests) {
    if (t.key == key) return t.test;
  }
  return nullptr;
}

// "float" does not take whole numbers, so check_one converts them first; "int" refuses 3.0. A kind
// not named here is treated as an object.
bool of_kind(const Json& v, std::string_view kind) {
  if (kind == "float") return v.is_number_float();
  if (kind == "int") return v.is_number_integer();
  if (kind == "bool") return v.is_boolean();
  if (kind == "str") return v.is_string();
  if (kind == "list") return v.is_array();
  return v.is_object();
}

// Expects a number. Unsigned values are answered first, because a large one read as signed could
// come out below zero.
bool negative(const Json& v) {
  if (v.is_number_unsigned()) return false;
  if (v.is_number_integer()) return v.get<std::int64_t>() < 0;
  return v.get<double>() < 0;
}

// The settings of one level ("defaults" or one property), key by key.
void check_level(const Json& level, const std::string& where, Problems& out) {
  for (const auto& [key, value] : level.items()) {
    Problems found = check_one(key, value, where);
    out.insert(out.end(), found.begin(), found.end());
  }
}

// A "defaults" or "properties" member: empty counts as absent; any other
// value must be an object.
bool present_object(const Json& d, std::string_view name) {
  const Json& v = member(d, name);
  if (!truthy(v)) return false;
  if (!v.is_object()) {
    throw Error("The crawl settings member \"" + std::string(name) +
                "\" must be an object of settings; correct it or remove it.");
  }
  return true;
}

}  // namespace

// Each faulty item gets its own text, so one bad pattern does not hide the next. An item of only
// white space is refused before it reaches the regex engine.
std::vector<std::string> regex_problems(const Json& v, std::string_view where) {
  Problems problems;
  const std::string place(where);
  for (const Json& item : v) {
    if (!item.is_string() || strip(item.get<std::string>()).empty()) {
      problems.push_back(place + ": " + quoted(item) + kPlainText);
      continue;
    }
    try {
      // Built only to see whether it throws; the compiled pattern is dropped.
      Regex compiled(item.get<std::string>());
    } catch (const PatternError& e) {
      problems.push_back(place + ": " + quoted(item) + " is not a valid regex (" +
                         regex_reason(e.what()) + ")");
    }
  }
  return problems;
}

// The steps run from general to particular: known key, kind, sign, own test. Each returns on
// failure, so a value gets the first fault that applies, and an own test sees only values of the
// right kind.
std::vector<std::string> check_one(std::string_view k, const Json& v, std::string_view where) {
  const std::string place(where);
  const std::string key(k);
  const SettingKey* spec = find_key(k);
  if (!spec) return {place + ": " + key + std::string(UNKNOWN_KEY)};
  // A copy, so that 5 can be tested as 5.0 for a float setting while the document still holds 5.
  Json value = v;
  if (spec->kind == "float" && value.is_number_integer()) {
    double as_float = value.is_number_unsigned() ? static_cast<double>(value.get<std::uint64_t>())
                                                 : static_cast<double>(value.get<std::int64_t>());
    value = as_float;
  }
  if (!of_kind(value, spec->kind))
    return {place + ": " + key + " must be " + std::string(spec->kind)};
  // Comes before the own test, so -1 for rps is reported as negative and not as out of range.
  if ((spec->kind == "int" || spec->kind == "float") && negative(value)) {
    return {place + ": " + key + " cannot be negative"};
  }
  OwnTest test = own_test(k);
  return test ? test(k, value, place) : Problems{};
}

// Faults in single settings are gathered and returned. A document, "defaults" or "properties" of
// the wrong shape throws instead, so callers must expect both.
std::vector<std::string> validate(const Json& d) {
  if (!d.is_object()) {
    throw Error(
        "The crawl settings document must be a JSON object with exclude, defaults and "
        "properties.");
  }
  Problems problems;
  const Json& exclude = member(d, "exclude");
  // A missing exclude is fine, but an explicit null falls through to the last branch and is
  // reported.
  if (exclude.is_null() && !d.contains("exclude")) {
    // absent: nothing to check
  } else if (exclude.is_array()) {
    problems = regex_problems(exclude, "exclude");
  } else {
    problems.push_back("exclude is a list of regex patterns");
  }
  if (present_object(d, "defaults")) check_level(d["defaults"], "defaults", problems);
  if (present_object(d, "properties")) {
    for (const auto& [host, settings] : d["properties"].items()) {
      // The host becomes part of the place, as in "properties.example.com: code must be ...".
      const std::string where = "properties." + host;
      if (!settings.is_object()) {
        problems.push_back(where + " is an object");
        continue;
      }
      check_level(settings, where, problems);
    }
  }
  return problems;
}

// What saving tests: unknown keys are dropped from the list, so a file that holds some can still
// be saved. They are told apart by the end of the text alone, so check_one must keep UNKNOWN_KEY
// last and no other problem may end with it.
std::vector<std::string> known_key_problems(const Json& d) {
  Problems problems = validate(d);
  std::erase_if(problems, [](const std::string& t) { return t.ends_with(UNKNOWN_KEY); });
  return problems;
}

// The other half of the same list: with known_key_problems it covers every problem validate()
// returns. It throws on the same misshapen documents.
std::vector<std::string> unknown_keys(const Json& d) {
  Problems problems = validate(d);
  std::erase_if(problems, [](const std::string& t) { return !t.ends_with(UNKNOWN_KEY); });
  return problems;
}

}  // namespace zelto::settings
