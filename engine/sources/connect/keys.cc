// Saving and forgetting service keys. A key arrives on standard input only
// and is never part of an answer or an error text.
#include <cwctype>

#include "connect.h"
#include "core/files.h"
#include "core/json_parse.h"
#include "core/text.h"
#include "folders/paths/paths.h"
#include "folders/secrets/secrets.h"
#include "service_key_tests.h"
#include "sources/bing/bing.h"
#include "sources/clarity/clarity.h"

namespace zelto::connect {

namespace {

constexpr size_t LONGEST_KEY = 400;
constexpr size_t LONGEST_NAME = 60;
constexpr const char* NOT_A_KEY = "Not a valid API key.";
constexpr const char* BING_REFUSED =
    "API key not valid. Check it in Bing Webmaster Tools, Settings, API access.";

const Service& known(const std::string& word) {
  const Service* s = service_named(word);
  if (!s) throw Refusal("unknown service " + word);
  return *s;
}

bool has_space(const std::string& text) {
  for (char32_t c : to_u32(text)) {
    if (std::iswspace(static_cast<wint_t>(c)) || c == 0x85 || c == 0xA0 || c == 0x2007 ||
        c == 0x202F || c == 0xFEFF) {
      return true;
    }
  }
  return false;
}

bool key_shaped(const std::string& key) {
  return !key.empty() && code_points(key) <= LONGEST_KEY && !has_space(key);
}

// A member as trimmed text: missing, null, false, zero or empty is "".
std::string member_text(const Json& in, const char* key) {
  if (!in.contains(key)) return "";
  const Json& v = in[key];
  if (v.is_null() || (v.is_boolean() && !v.get<bool>()) || (v.is_number() && v == 0)) return "";
  return strip(v.is_string() ? v.get<std::string>() : dumps(v));
}

// The Bing list changes under one lock beside the secrets, so two windows
// adding keys at once both keep theirs.
std::filesystem::path bing_lock() {
  std::filesystem::path dir = paths::data_dir();
  std::filesystem::create_directories(dir);
  return dir / "zelto-bing-key.lock";
}

Json names_of(const std::vector<Json>& keys) {
  Json names = Json::array();
  for (const Json& k : keys) names.push_back(k.value("name", ""));
  return names;
}

// A named Bing key sent as {"name", "key"}: proved by listing its sites,
// then put last, replacing a record with the same key or the same name.
Json bing_named(const std::string& value) {
  Json in = try_parse_json(value);
  if (in.is_discarded() || !in.is_object()) throw Refusal(NOT_A_KEY);
  std::string name = first_code_points(member_text(in, "name"), LONGEST_NAME);
  std::string key = member_text(in, "key");
  if (!key_shaped(key)) throw Refusal(NOT_A_KEY);
  if (!bing::bing_sites(key)) throw Refusal(BING_REFUSED);
  std::vector<Json> kept;
  {
    FileLock lock(bing_lock());
    for (const Json& k : bing::bing_keys()) {
      if (k.value("key", "") != key) kept.push_back(k);
    }
    if (name.empty()) name = "Bing account " + std::to_string(kept.size() + 1);
    std::erase_if(kept, [&](const Json& k) { return k.value("name", "") == name; });
    kept.push_back(Json{{"name", name}, {"key", key}});
    bing::bing_keys_write(kept);
  }
  return Json{{"ok", true}, {"names", names_of(kept)}};
}

// Whether a record's member is this text; a member missing or not a text
// is none, so it matches nothing.
bool text_is(const Json& r, const char* member, const std::string& text) {
  auto it = r.find(member);
  return it != r.end() && it->is_string() && it->get<std::string>() == text;
}

}  // namespace

Json key_set(const std::string& service, const std::string& input) {
  const Service& s = known(service);
  std::string value = strip(input);
  if (s.word == "bing" && value.starts_with("{")) return bing_named(value);
  if (s.word == "clarity") {
    try {
      return clarity::token_set(value);
    } catch (const clarity::ClarityError& e) {
      throw Refusal(e.what());
    }
  }
  if (s.word == "slack" || s.word == "teams") return webhook_set(s, value);
  if (!key_shaped(value)) throw Refusal(NOT_A_KEY);
  if (s.word == "bing") {
    FileLock lock(bing_lock());
    secrets::secret_set(s.item, value, s.label);
  } else {
    secrets::secret_set(s.item, value, s.label);
  }
  return Json{{"ok", secrets::secret_get(s.item).has_value()}};
}

Json key_delete(const std::string& service, const std::string& name) {
  const Service& s = known(service);
  if (s.word == "bing" && !name.empty()) {
    FileLock lock(bing_lock());
    std::vector<Json> kept = bing::bing_keys();
    std::erase_if(kept, [&](const Json& k) { return k.value("name", "") == name; });
    bing::bing_keys_write(kept);
    return Json{{"ok", true}, {"names", names_of(kept)}};
  }
  if (s.word == "clarity" && !name.empty()) {
    Json names = Json::array();
    clarity::tokens_change([&](std::vector<Json> list) {
      // A token goes by its own name or by its site's host: removing a
      // host removes every token kept for that site.
      std::erase_if(list, [&](const Json& r) {
        return text_is(r, "name", name) || text_is(r, "host", name);
      });
      for (const Json& r : list) names.push_back(r.value("name", ""));
      return list;
    });
    return Json{{"ok", true}, {"names", names}};
  }
  secrets::secret_delete(s.item);
  return Json{{"ok", true}};
}

}  // namespace zelto::connect
