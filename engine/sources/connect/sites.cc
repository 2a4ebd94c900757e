// The per-site choices (_connections.json of the runs folder): which Search
// Console property, Analytics property and Google account each site uses.
// Every change reads, changes and writes the file under one lock, so two
// windows setting two sites at once both keep their site.
#include "connect.h"
#include "core/files.h"
#include "core/json_parse.h"
#include "core/site.h"
#include "core/text.h"
#include "folders/paths/paths.h"

namespace zelto::connect {

namespace {

constexpr const char* CHOICES[] = {"gsc", "ga4", "account"};
constexpr size_t LONGEST = 200;

// A choice as text: nothing, null, false, zero or an empty value is "";
// a number is its decimal digits; cut to 200 characters.
std::string choice(const Json& in, const char* key) {
  if (!in.contains(key)) return "";
  const Json& v = in[key];
  if (v.is_null() || (v.is_boolean() && !v.get<bool>()) || (v.is_number() && v == 0) ||
      (v.is_string() && v.get<std::string>().empty()) || (v.is_array() && v.empty()) ||
      (v.is_object() && v.empty())) {
    return "";
  }
  std::string text = v.is_string() ? v.get<std::string>() : dumps(v);
  return first_code_points(text, LONGEST);
}

}  // namespace

std::string site_key(const std::string& given) {
  std::string host = lower(given);
  if (host.rfind("www.", 0) == 0) host.erase(0, 4);
  return host;
}

std::filesystem::path sites_path() {
  return std::filesystem::path(paths::default_folders().runs) / "_connections.json";
}

Json sites_record() {
  std::string text;
  try {
    if (!try_read_file(sites_path(), text)) return Json{{"sites", Json::object()}};
  } catch (const FileError&) {
    return Json{{"sites", Json::object()}};
  }
  Json record = try_parse_json(text);
  if (record.is_discarded()) return Json{{"sites", Json::object()}};
  return record;
}

std::string sites_trouble() {
  const std::filesystem::path path = sites_path();
  std::string text;
  try {
    if (!try_read_file(path, text)) return "";
  } catch (const FileError& e) {
    return std::string("The sites' Google choices cannot be read (") + e.what() +
           "), so no site has a Search Console or Analytics property chosen.";
  }
  const Json record = try_parse_json(text);
  if (record.is_object() && (!record.contains("sites") || record["sites"].is_object())) return "";
  return "The sites' Google choices in " + path.string() +
         " are damaged (the file is not the JSON object Zelto writes), so no site has a Search "
         "Console or Analytics property chosen; move the file away and choose them again.";
}

Json site_choices(const std::string& site) {
  Json record = sites_record();
  if (!record.is_object() || !record.contains("sites") || !record["sites"].is_object())
    return Json::object();
  const Json& sites = record["sites"];
  auto at = sites.find(site_key(site));
  if (at != sites.end() && at->is_object()) return *at;
  for (const auto& [name, value] : sites.items())
    if (value.is_object() && same_site(name, site)) return value;
  return Json::object();
}

Json site_set(const std::string& host, const std::string& input) {
  Json in = try_parse_json(input);
  if (in.is_discarded() || !in.is_object()) {
    throw Refusal(
        "The site's choices are not a JSON object; send a map such as {\"gsc\": \"\", \"ga4\": "
        "\"\", \"account\": \"\"}.");
  }
  Json chosen = Json::object();
  for (const char* key : CHOICES) chosen[key] = choice(in, key);
  std::filesystem::path path = sites_path();
  // A first choice may come before the first crawl made the runs folder.
  std::error_code made;
  std::filesystem::create_directories(path.parent_path(), made);
  if (made) {
    throw Error("The runs folder " + path.parent_path().string() + " cannot be made (" +
                made.message() +
                "), so the site's choices cannot be kept; check that its parent folder is "
                "writable.");
  }
  FileLock lock(path.string() + ".lock");
  // A damaged file is refused below, never written over.
  if (const std::string trouble = sites_trouble(); !trouble.empty()) throw Refusal(trouble);
  Json record = sites_record();
  if (!record.is_object()) {
    throw Refusal("The file " + path.string() +
                  " does not hold a JSON object, so the site's choices cannot be added; move it "
                  "away and choose again.");
  }
  if (!record.contains("sites")) record["sites"] = Json::object();
  if (!record["sites"].is_object()) {
    throw Refusal("The \"sites\" member of " + path.string() +
                  " is not a JSON object, so the site's choices cannot be added; move the file "
                  "away and choose again.");
  }
  record["sites"][site_key(host)] = chosen;
  write_atomic(path, dumps(record, {.indent = 1}));
  return Json{{"ok", true}};
}

}  // namespace zelto::connect
