// The receiving side of the credential carry: each carried value is checked
// as Connections would take it and written under its service's item, never
// over a different value this installation holds unless the user asked for
// that service to be replaced. Every service lands in one list of the
// answer; nothing is printed.
#include <algorithm>

#include "connect.h"
#include "core/base64.h"
#include "core/json_parse.h"
#include "core/regex.h"
#include "core/text.h"
#include "core/webhook_address.h"
#include "folders/secrets/secrets.h"

namespace zelto::connect {

namespace {

constexpr const char* NOT_TAKEN = "not a value Connections would take";
constexpr const char* NOT_KEPT = "the system keychain did not keep it";
constexpr std::string_view LIST_PREFIX = "zelto-keys:";
const char* const TRACKER_FILLED[] = {"site", "email", "token", "project"};

// The white space a carried value may not hold, then the three quoting
// characters that would break it in a shell or a JSON text.
constexpr char32_t WHITE[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x1C,   0x1D,   0x1E,
                              0x1F,   0x20,   0x85,   0xA0,   0x1680, 0x2000, 0x2001, 0x2002,
                              0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A,
                              0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
constexpr char32_t QUOTING[] = {0x22, 0x27, 0x5C};

bool white(char32_t c) {
  return std::find(std::begin(WHITE), std::end(WHITE), c) != std::end(WHITE);
}

bool forbidden(char32_t c) {
  return white(c) || std::find(std::begin(QUOTING), std::end(QUOTING), c) != std::end(QUOTING);
}

bool general_ok(const Json& v) {
  if (!v.is_string()) return false;
  std::u32string u = to_u32(v.get<std::string>());
  return !u.empty() && u.size() <= MAX_VALUE && std::none_of(u.begin(), u.end(), forbidden);
}

bool blank(const std::string& s) {
  std::u32string u = to_u32(s);
  return std::all_of(u.begin(), u.end(), white);
}

// Strict standard base64: whole groups of four, "=" only as the padding of
// the last group.
bool strict_base64(const std::string& s) {
  static const Regex form("(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{3}=|[A-Za-z0-9+/]{2}==)?");
  return form.fullmatch(s).has_value();
}

bool tracker_ok(const std::string& v) {
  if (!strict_base64(v)) return false;
  std::optional<std::string> bytes = base64_decode(v);
  if (!bytes) return false;
  std::string_view text = *bytes;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  Json record = try_parse_json(text);
  if (record.is_discarded() || !record.is_object()) return false;
  for (const char* member : TRACKER_FILLED) {
    if (!record.contains(member) || falsy(record[member])) return false;
    const Json& m = record[member];
    if (m.is_string() && blank(m.get<std::string>())) return false;
  }
  return true;
}

bool list_ok(std::string_view service, const std::string& v) {
  for (const std::string& part : carry_parts(service, v)) {
    if (part.empty()) return false;
  }
  return true;
}

}  // namespace

std::string carry_ok(std::string_view service, const Json& v) {
  if (!general_ok(v)) return NOT_TAKEN;
  const std::string text = v.get<std::string>();
  if (service == "jira" && !tracker_ok(text)) return NOT_TAKEN;
  if ((service == "bing" || service == "clarity") && text.starts_with(LIST_PREFIX) &&
      !list_ok(service, text)) {
    return NOT_TAKEN;
  }
  if ((service == "slack" || service == "teams") && !webhook_ok(service, text)) {
    return std::string("not a webhook address of ") +
           (service == "slack" ? "Slack" : "Microsoft Teams");
  }
  return "";
}

Json carry_put(const Json& values, const std::set<std::string>& replace) {
  Json out{{"written", Json::array()},
           {"kept", Json::array()},
           {"same", Json::array()},
           {"refused", Json::array()},
           {"failed", Json::object()}};
  if (values.is_null() || values.empty()) return out;
  if (!values.is_object()) throw Error("The carried values are not a map of service to value.");
  for (const auto& [name, value] : values.items()) {
    const CarryEntry* e = carry_item(name);
    if (!e) {
      out["refused"].push_back(name);
      continue;
    }
    if (std::string why = carry_ok(name, value); !why.empty()) {
      out["failed"][name] = why;
      continue;
    }
    const std::string v = value.get<std::string>();
    std::optional<std::string> have = secrets::secret_get(e->item);
    if (have && *have == v) {
      out["same"].push_back(name);
      continue;
    }
    if (have && !have->empty() && !replace.count(name)) {
      out["kept"].push_back(name);
      continue;
    }
    bool stored = secrets::secret_set(e->item, v, e->label);
    if (!stored || secrets::secret_get(e->item) != v) {
      out["failed"][name] =
          !stored && !secrets::LAST_ERROR.empty() ? secrets::LAST_ERROR : NOT_KEPT;
      continue;
    }
    out["written"].push_back(name);
  }
  return out;
}

}  // namespace zelto::connect
