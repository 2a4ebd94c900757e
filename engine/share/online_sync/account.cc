// Linking this computer to the account, signing it out, the status the
// window shows, and the account's API keys and storage.
//
// The password travels once, in the link request's body, and is kept
// nowhere; the token the service hands out goes to the secret store only.
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>

#include "core/regex.h"
#include "core/text.h"
#include "folders/secrets/secrets.h"
#include "online_sync.h"
#include "settings_sync.h"

namespace zelto::online {

namespace {

// Links this computer to the account, signs it out, and reports the state that results. That state
// has two halves, the settings file behind conf() and the token in the secret store, and the
// computer counts as linked only when both are there. link() checks the address, trades the
// password for a token, stores the token, writes the settings, and only then syncs or stops at a
// first look that found differences. The calls that change the link answer with status(), so the
// window gets the state as it is afterwards.
constexpr std::size_t DEVICE_CHARS = 60;

double now_seconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

// A key that is absent, null or not a string reads as "", so callers need only one emptiness test.
std::string text_member(const Json& o, const char* key) {
  if (!o.is_object() || !o.contains(key) || !o[key].is_string()) return "";
  return o[key].get<std::string>();
}

// Null, false, 0, "" and empty containers count as false; the string "0" is not empty and counts
// as true.
bool truthy(const Json& v) {
  if (v.is_null()) return false;
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() != 0;
  if (v.is_string()) return !v.get<std::string>().empty();
  if (v.is_array() || v.is_object()) return !v.empty();
  return true;
}

// The folder is created first because statvfs needs a path that exists. The cast comes before the
// multiplication so the product is 64 bits wide: 2,000,000 blocks of 4096 bytes give
// 8,192,000,000, too much for 32 bits. Null stands for "not known".
Json free_bytes() {
  std::error_code ec;
  std::filesystem::create_directories(RUNS(), ec);
  if (ec) return nullptr;
  struct statvfs st {};
  if (::statvfs(RUNS().c_str(), &st) != 0) return nullptr;
  return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

// The zeroed buffer with one byte held back keeps the name terminated even when it is cut.
std::string host_name() {
  char name[256] = {0};
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return first_code_points(name, DEVICE_CHARS);
}

// The address to link: https with a plain host and an optional port, or
// plain http to this computer.
std::string checked_server(const Json& spec) {
  std::string server = text_member(spec, "server");
  if (server.empty()) server = DEFAULT_SERVER();
  server = strip(server);
  while (server.ends_with("/")) server.pop_back();
  // Both patterns are anchored at each end, so an address with a path, a query or a user name is
  // turned away, and so is a longer host that merely begins with "localhost".
  static const Regex https(R"(\Ahttps://[A-Za-z0-9.-]+(:\d+)?\z)");
  static const Regex loopback(R"(\Ahttp://(127\.0\.0\.1|localhost)(:\d+)?\z)");
  if (!https.test(server) && !loopback.test(server))
    throw Failure("The address of Zelto Online starts with https://");
  return server;
}

}  // namespace

Json status() {
  const Json c = conf();
  const std::string email = text_member(c, "email");
  const bool linked = !email.empty() && !secrets::secret_get(TOKEN).value_or("").empty();
  const std::string server = text_member(c, "server");
  Json s = Json::object();
  s["linked"] = linked;
  s["server"] = server.empty() ? DEFAULT_SERVER() : server;
  s["email"] = email;
  s["name"] = text_member(c, "name");
  s["last_sync"] = c.value("last_sync", Json());
  // A switch that was never set reads as on.
  s["auto_upload"] = c.contains("auto_upload") ? c["auto_upload"] : Json(true);
  s["auto_download"] = c.contains("auto_download") ? c["auto_download"] : Json(true);
  s["free"] = free_bytes();
  s["last_error"] = text_member(c, "last_error");
  // The saved first look is shown only while linked, so one left over after signing out stays
  // hidden.
  s["first"] = linked && c.contains("first") ? c["first"] : Json();
  s["keys_offered"] = truthy(c.value("keys_offered", Json()));
  return s;
}

Json link(const Json& spec) {
  const std::string server = checked_server(spec);
  Json body = Json::object();
  body["email"] = spec.contains("email") ? spec["email"] : Json("");
  body["password"] = spec.contains("password") ? spec["password"] : Json("");
  body["device"] =
      spec.contains("device") && truthy(spec["device"]) ? spec["device"] : Json(host_name());
  // The explicit empty token keeps the constructor from taking a stored one, so a key from an
  // earlier link is not sent along with the password.
  Json answer = Online(server, std::string()).json("POST", "/api/sync/link", &body);
  const std::string token = text_member(answer, "token");
  if (token.empty())
    throw Failure("Zelto Online signed this computer in without giving it a key: try again later.");
  // The token is stored before the settings are touched: if the keyring refuses, the settings file
  // still says what it said before.
  if (!secrets::secret_set(TOKEN, token, TOKEN_LABEL)) {
    throw Failure("The key could not be kept: " + (secrets::LAST_ERROR.empty()
                                                       ? std::string("the system keyring refused")
                                                       : secrets::LAST_ERROR));
  }
  conf_change([&](Json& c) {
    c["server"] = server;
    c["email"] = answer.contains("email") ? answer["email"] : Json();
    c["name"] = text_member(answer, "name");
    c["linked_at"] = now_seconds();
    c["last"] = Json::object();
    c["last_error"] = "";
    c.erase("first");
  });
  // This client reads the server and token back from where they were just saved, so it must come
  // after both writes.
  Online fresh;
  const Json first = first_look(fresh);
  bool differ = false;
  // One differing part is enough to save the look under "first" and return without calling sync().
  for (const auto& [part, look] : first.items()) differ = differ || look.value("differ", false);
  if (differ) {
    conf_change([&](Json& c) { c["first"] = first; });
    return status();
  }
  const Json moved = sync();
  Json out = status();
  out["synced"] = moved;
  return out;
}

Json unlink() {
  try {
    Json empty = Json::object();
    // The service is told before the token is deleted, because this client signs its request with
    // the stored token.
    Online().json("POST", "/api/sync/unlink", &empty);
  } catch (const Failure&) {
    // Signed out here even when the service cannot be told.
  }
  secrets::secret_delete(TOKEN);
  conf_change([](Json& c) {
    // The server address and the two automatic switches are left in place.
    for (const char* key : {"email", "name", "last", "linked_at", "last_sync"}) c.erase(key);
  });
  return status();
}

Json offered() {
  conf_change([](Json& c) { c["keys_offered"] = true; });
  return status();
}

Json apikeys() {
  return Online().json("GET", "/api/sync/apikeys");
}

Json storage() {
  return Online().json("GET", "/api/sync/storage");
}

Json apikey_create(const Json& spec) {
  const std::string password = text_member(spec, "password");
  if (password.empty()) throw Failure("Type the password of your Zelto Online account.");
  // Values that count as false go out as "", strings as they are, and the rest as JSON text: 42
  // becomes "42", while 0 becomes "".
  auto text_form = [&](const char* key) -> Json {
    if (!spec.contains(key) || !truthy(spec[key])) return "";
    return spec[key].is_string() ? spec[key] : Json(dumps(spec[key]));
  };
  Json body = Json::object();
  body["name"] = text_form("name");
  body["scope"] = text_form("scope");
  body["password"] = password;
  return Online().json("POST", "/api/sync/apikeys", &body);
}

Json apikey_revoke(const std::string& kid) {
  // An id is "k" and twelve lowercase hex digits, such as k0123456789ab. Anything else is refused
  // here without a request.
  static const Regex id(R"(\Ak[0-9a-f]{12}\z)");
  if (!id.test(kid)) throw Failure("This key is not in your account any more.");
  Json body = {{"id", kid}};
  return Online().json("POST", "/api/sync/apikeys/revoke", &body);
}

}  // namespace zelto::online
