// The Bing keys in the secret store and the sites each key may read.
#include "bing.h"
#include "core/base64.h"
#include "core/endpoints.h"
#include "core/json_parse.h"
#include "core/percent.h"
#include "sources/client/source_names.h"
#include "sources/client/source_store.h"

namespace zelto::bing {

namespace {

// The prefix tells a stored list from a plain key, so reading and writing must share it.
constexpr std::string_view LISTED = "zelto-keys:";
constexpr std::string_view FIRST_NAME = "Your first key";
constexpr double SITES_SECONDS = 20;

}  // namespace

// Reads strictly: text that does not decode, or a single entry that is not an object, empties the
// whole result, while an object without a set key is merely left out.
std::vector<Json> bing_keys() {
  auto value = sources::keychain(KEY_ITEM);
  if (!value || value->empty()) return {};
  if (!value->starts_with(LISTED)) return {Json{{"name", FIRST_NAME}, {"key", *value}}};
  auto bytes = base64_decode(std::string_view(*value).substr(LISTED.size()));
  if (!bytes) return {};
  Json list = try_parse_json(*bytes);
  if (!list.is_array()) return {};
  std::vector<Json> keys;
  for (const auto& entry : list) {
    if (!entry.is_object()) return {};
    auto k = entry.find("key");
    if (k != entry.end() && sources::is_set(*k)) keys.push_back(entry);
  }
  return keys;
}

void bing_keys_write(const std::vector<Json>& keys) {
  if (keys.empty()) {
    sources::keychain_delete(KEY_ITEM);
    return;
  }
  Json list = Json::array();
  for (const auto& k : keys) list.push_back(k);
  sources::keychain_write(KEY_ITEM, KEY_LABEL, std::string(LISTED) + base64_encode(dumps(list)));
}

// An empty list and nullopt differ: an answer whose "d" is absent or unset means the account has
// no sites, while a thrown Error or an answer of another shape means nothing is known.
std::optional<std::vector<Json>> bing_sites(const std::string& key) {
  http::Request q;
  q.url = endpoint("BING_WEBMASTER") +
          "/webmaster/api.svc/json/GetUserSites?apikey=" + percent_encode(key);
  try {
    http::Response a = sources::fetch(q, SITES_SECONDS);
    Json j = try_parse_json(a.body);
    if (!j.is_object()) return std::nullopt;
    std::vector<Json> sites;
    auto d = j.find("d");
    if (d == j.end() || !sources::is_set(*d)) return sites;
    if (!d->is_array()) return std::nullopt;
    for (const auto& s : *d) {
      if (!s.is_object()) return std::nullopt;
      auto url = s.find("Url");
      // The null keeps the entry's place in the list; bing_key_for passes over it.
      sites.push_back(url == s.end() ? Json(nullptr) : *url);
    }
    return sites;
  } catch (const Error&) {
    return std::nullopt;
  }
}

// Asks Bing once per key, in stored order, and stops at the first match, so earlier keys win when
// several accounts list the site.
std::optional<std::string> bing_key_for(const std::string& site) {
  auto keys = bing_keys();
  std::string host = sources::bare_host(site);
  for (const auto& entry : keys) {
    // A key stored as a JSON number is used as its text: 123 becomes "123".
    std::string key =
        entry["key"].is_string() ? entry["key"].get<std::string>() : dumps(entry["key"]);
    // A failed request counts as an account without sites, so the search goes on to the next key.
    for (const auto& listed : bing_sites(key).value_or(std::vector<Json>{})) {
      if (listed.is_string() && sources::bare_host(listed.get<std::string>()) == host) return key;
    }
  }
  // No account matched: the first key still serves, even if its own sites could not be read.
  if (keys.empty()) return std::nullopt;
  const Json& first = keys.front()["key"];
  return first.is_string() ? first.get<std::string>() : dumps(first);
}

}  // namespace zelto::bing
