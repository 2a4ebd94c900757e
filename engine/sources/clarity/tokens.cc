// The project tokens: one list in one secret item, each record naming the
// site its project records.
#include <map>

#include "clarity.h"
#include "core/base64.h"
#include "core/json_parse.h"
#include "folders/secrets/secrets.h"
#include "sources/client/source_store.h"

namespace zelto::clarity {

namespace {

constexpr std::string_view LISTED = "zelto-keys:";

std::string host_member(const Json& record) {
  auto it = record.find("host");
  return it != record.end() && it->is_string() ? it->get<std::string>() : "";
}

}  // namespace

// The item has two forms: a bare token, returned as one record with an empty host, or the LISTED
// prefix followed by a base64 JSON array.
std::vector<Json> tokens() {
  auto value = secrets::secret_get(ITEM);
  if (!value || value->empty()) return {};
  if (!value->starts_with(LISTED)) {
    return {Json{{"name", "Clarity project"}, {"key", *value}, {"host", ""}}};
  }
  auto bytes = base64_decode(std::string_view(*value).substr(LISTED.size()));
  if (!bytes) return {};
  Json list = try_parse_json(*bytes);
  if (!list.is_array()) return {};
  std::vector<Json> out;
  for (const Json& entry : list) {
    // An entry that is no object voids the whole list, while an object without a set key is merely
    // left out.
    if (!entry.is_object()) return {};
    auto k = entry.find("key");
    if (k != entry.end() && sources::is_set(*k)) out.push_back(entry);
  }
  return out;
}

// Replaces the whole item, so a caller changing one token must pass all the others too. An empty
// list deletes the item instead of storing an empty array.
bool tokens_write(const std::vector<Json>& list) {
  if (list.empty()) {
    secrets::secret_delete(ITEM);
    return true;
  }
  Json array = Json::array();
  for (const Json& r : list) array.push_back(r);
  return secrets::secret_set(ITEM, std::string(LISTED) + base64_encode(dumps(array)), LABEL);
}

// Gives the path and makes its folder, but takes no lock; that is up to the caller.
std::filesystem::path tokens_lock() {
  std::filesystem::path dir = data_dir();
  std::filesystem::create_directories(dir);
  return dir / "zelto-clarity-token.lock";
}

// Two full passes, so a match on the present bare form anywhere in the list beats a record stored
// under the earlier form.
std::optional<Json> token_for(std::string_view host) {
  const std::string site = bare(host);
  const std::vector<Json> list = tokens();
  for (const Json& r : list) {
    if (bare(host_member(r)) == site) return r;
  }
  const std::string earlier = earlier_bare(host);
  for (const Json& r : list) {
    if (host_member(r) == earlier) return r;
  }
  return std::nullopt;
}

std::string main_host(const std::vector<std::string>& pages) {
  std::vector<std::pair<std::string, long>> counts;
  // Maps a host to its index in `counts`, which keeps first-met order; an index stays valid as the
  // vector grows.
  std::map<std::string, std::size_t> at;
  for (const auto& p : pages) {
    std::string h = bare_host(p);
    auto [it, fresh] = at.try_emplace(h, counts.size());
    if (fresh) counts.emplace_back(h, 0);
    ++counts[it->second].second;
  }
  std::string best;
  long most = 0;
  for (const auto& [h, n] : counts) {
    // Strictly greater, so a tie goes to the host met first: a, b, b, a gives a. No pages give an
    // empty string.
    if (n > most) {
      best = h;
      most = n;
    }
  }
  return best;
}

// Takes the object's keys as the pages and ignores their values.
std::string main_host(const Json& pages) {
  std::vector<std::string> keys;
  for (const auto& [k, v] : pages.items()) keys.push_back(k);
  return main_host(keys);
}

}  // namespace zelto::clarity
