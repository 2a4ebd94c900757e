// The reading side of the credential carry: which saved credentials may
// move to another installation, the secrets a saved value holds, a short
// ending of each to show in place of the secret, and the values to send.
// Nothing here writes; the secret store is read afresh on every call.
#include <set>

#include "connect.h"
#include "core/base64.h"
#include "core/json_parse.h"
#include "core/regex.h"
#include "core/text.h"
#include "folders/secrets/secrets.h"
#include "sources/google/google.h"

namespace zelto::connect {

namespace {

// Decides which saved credentials may be carried to another installation and reads them out. One
// table lists the candidates, and a single lookup drops the barred ones; the listing and the
// fetching both go through it. The listing gives endings and counts, while the fetching gives
// whole values. Google accounts take a separate path, from their own store and tied to one client
// id. Values that pack several secrets are split into parts first, so that an ending comes from a
// secret and not from its encoding.
constexpr std::string_view LIST_PREFIX = "zelto-keys:";
constexpr std::size_t SHOWN_END = 4;        // characters of a part shown
constexpr std::size_t SHORTEST_SHOWN = 12;  // a shorter part shows nothing

std::vector<CarryEntry> build_carry() {
  std::vector<CarryEntry> out;
  for (const Service& s : services()) out.push_back({s.word, s.item, s.label});
  out.push_back({"jira", "zelto-jira", "Zelto Jira"});
  return out;
}

// A member as a part: missing, null, false, zero or an empty text, array
// or object give "".
std::string part_of(const Json& record, const char* member) {
  if (!record.contains(member) || falsy(record[member])) return "";
  const Json& v = record[member];
  if (v.is_string()) return v.get<std::string>();
  return dumps(v);
}

// The caller must have checked the prefix, which is cut off by length. One entry that is not an
// object rejects the whole list, while an object without a key stays as an empty part and still
// counts.
std::optional<std::vector<std::string>> list_parts(std::string_view v) {
  std::optional<Json> list = base64_json(v.substr(LIST_PREFIX.size()));
  if (!list || !list->is_array()) return std::nullopt;
  std::vector<std::string> parts;
  for (const Json& entry : *list) {
    if (!entry.is_object()) return std::nullopt;
    parts.push_back(part_of(entry, "key"));
  }
  return parts;
}

std::optional<std::string> tracker_part(std::string_view v) {
  std::optional<Json> record = base64_json(v);
  if (!record || !record->is_object()) return std::nullopt;
  return part_of(*record, "token");
}

// Counts code points, not bytes, so no character is split. A part of 12 characters shows its last
// 4; one of 11 shows nothing.
std::string last_chars(const std::string& part) {
  std::u32string u = to_u32(part);
  if (u.size() < SHORTEST_SHOWN) return "";
  return from_u32(u.substr(u.size() - SHOWN_END));
}

// An empty saved value is treated as not saved.
std::optional<std::string> saved(std::string_view item) {
  std::optional<std::string> v = secrets::secret_get(item);
  if (!v || v->empty()) return std::nullopt;
  return v;
}

std::string field(const Json& record, const char* member) {
  return record.is_object() && record.contains(member) && record[member].is_string()
             ? record[member].get<std::string>()
             : "";
}

}  // namespace

// Nothing comes back for bad base64 or bad JSON. An encoded JSON null is still a value, so callers
// check the type as well.
std::optional<Json> base64_json(std::string_view text) {
  std::optional<std::string> bytes = base64_decode(text);
  if (!bytes) return std::nullopt;
  Json j = try_parse_json(*bytes);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

bool falsy(const Json& v) {
  return v.is_null() || (v.is_boolean() && !v.get<bool>()) || (v.is_number() && v == 0) ||
         (v.is_string() && v.get<std::string>().empty()) || (v.is_array() && v.empty()) ||
         (v.is_object() && v.empty());
}

// Built once and never changed, so the pointers carry_item returns into it stay valid.
const std::vector<CarryEntry>& carry_table() {
  static const std::vector<CarryEntry> table = build_carry();
  return table;
}

// The pattern covers the whole item name: "zelto-follow-x" is barred, "zelto-google-token-2" is
// not.
bool never_moves(std::string_view item) {
  static const Regex never(
      "^zelto-(online-token|google-token|mirror-token|companion-key|follow-.*)$");
  return never.match(item).has_value();
}

// Null means either an unknown service or a barred item; carry_get reports both as refused.
const CarryEntry* carry_item(std::string_view service) {
  for (const CarryEntry& e : carry_table()) {
    if (e.service == service) return never_moves(e.item) ? nullptr : &e;
  }
  return nullptr;
}

// A list or tracker value that cannot be read falls through to the last line and counts as one
// part, the whole text. A readable but empty list gives no parts.
std::vector<std::string> carry_parts(std::string_view service, const std::string& v) {
  if ((service == "bing" || service == "clarity") && v.starts_with(LIST_PREFIX)) {
    if (auto parts = list_parts(v)) return *parts;
  } else if (service == "jira") {
    if (auto part = tracker_part(v)) return {*part};
  }
  return {v};
}

std::string carry_end(std::string_view service, const std::string& v) {
  std::string joined;
  bool first = true;
  for (const std::string& part : carry_parts(service, v)) {
    if (!first) joined += ", ";
    first = false;
    joined += last_chars(part);
  }
  // Parts too short to show leave their separators behind: an empty ending and "wxyz" join as ",
  // wxyz", which is stripped to "wxyz". Between two shown endings the extra separator stays.
  return strip_chars(joined, ", ");
}

Json carry_have() {
  Json out = Json::object();
  for (const CarryEntry& e : carry_table()) {
    if (!carry_item(e.service)) continue;
    std::optional<std::string> v = saved(e.item);
    if (!v) continue;
    out[std::string(e.service)] =
        Json{{"end", carry_end(e.service, *v)}, {"count", carry_parts(e.service, *v).size()}};
  }
  return out;
}

Json carry_get(const Json& names) {
  Json values = Json::object();
  Json missing = Json::array();
  Json refused = Json::array();
  std::set<std::string> seen;
  for (const Json& n : names) {
    // Entries that are not text are skipped and a repeated name is handled once, so each distinct
    // name lands in exactly one of the three results.
    if (!n.is_string() || !seen.insert(n.get<std::string>()).second) continue;
    const std::string name = n.get<std::string>();
    const CarryEntry* e = carry_item(name);
    if (!e) {
      refused.push_back(name);
    } else if (std::optional<std::string> v = saved(e->item)) {
      values[name] = *v;
    } else {
      missing.push_back(name);
    }
  }
  return Json{{"values", values}, {"missing", missing}, {"refused", refused}};
}

Json carry_google(const std::string& client_id,
                  const std::optional<std::vector<std::string>>& emails) {
  Json store = google::google_store();
  Json accounts = store.is_object() && store.contains("accounts") && store["accounts"].is_object()
                      ? store["accounts"]
                      : Json::object();
  auto usable = [&](const Json& record) {
    // A refresh token works only with the client it was issued to. The empty check matters because
    // a record without a client id reads as "" and would otherwise match an empty argument.
    return !client_id.empty() && field(record, "client_id") == client_id;
  };
  // Without a list of emails the answer is an array of rows holding no secrets. An empty list is
  // not the same: it gives an empty object.
  if (!emails) {
    Json rows = Json::array();
    for (const auto& [email, record] : accounts.items()) {
      rows.push_back(Json{{"email", email}, {"usable", usable(record)}});
    }
    return rows;
  }
  Json out = Json::object();
  for (const std::string& email : *emails) {
    if (out.contains(email) || !accounts.contains(email)) continue;
    const Json& record = accounts[email];
    // Accounts that are unknown, belong to another client or lack a refresh token are left out
    // without a word, so the caller must compare the answer with what it asked for.
    if (!usable(record) || field(record, "refresh_token").empty()) continue;
    out[email] = Json{{"client_id", field(record, "client_id")},
                      {"client_secret", field(record, "client_secret")},
                      {"refresh_token", field(record, "refresh_token")},
                      {"email", field(record, "email")}};
  }
  return out;
}

}  // namespace zelto::connect
