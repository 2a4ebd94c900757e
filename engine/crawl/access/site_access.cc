// Site access: extra headers, cookies and an HTTP login the user saves for
// one site. The values live only in the secret store; the window gets the
// header names and flags back, never a saved value, and nothing here prints
// or logs one.
#include <openssl/evp.h>

#include <algorithm>
#include <regex>

#include "access.h"
#include "core/errors.h"
#include "core/json_parse.h"
#include "core/site.h"
#include "core/text.h"
#include "folders/secrets/secrets.h"

namespace zelto::access {

namespace {

// Part of the name of each stored item; changing it would leave access saved before under names
// that are no longer looked up.
constexpr std::string_view ITEM_PREFIX = "site_access:";
// Headers the crawler sets itself, or that would change how it talks to
// the site rather than who it says it is.
constexpr std::string_view RESERVED[] = {"host",       "content-length", "transfer-encoding",
                                         "connection", "cookie",         "authorization",
                                         "user-agent", "accept-encoding"};

// The site as every module names it ("127.0.0.1:40523", "example.com").
std::string bare_host(std::string_view host) {
  return address_of(host);
}

// The name an earlier version kept the site's access under: the text in
// lower case without one leading "www." ("example.com:443").
std::string earlier_item(std::string_view host) {
  std::string h = ascii_lower(strip(host));
  return std::string(ITEM_PREFIX) + (h.starts_with("www.") ? h.substr(4) : h);
}

// Expects the result of bare_host(), since the pattern has no upper-case letters. The whole text
// must match: "localhost:8080" and "[::1]:8080" pass, "example.com/path" throws.
void check_host(const std::string& host) {
  static const std::regex rx(
      R"([a-z0-9]([a-z0-9.-]*[a-z0-9])?(:[0-9]{1,5})?|\[[0-9a-f:.]+\](:[0-9]{1,5})?)");
  if (host.empty() || !std::regex_match(host, rx)) {
    throw Error("\"" + host +
                "\" is not a site's host name; name the site as example.com or localhost:8080.");
  }
}

// The characters HTTP allows in a token. Header names and cookie names both go through this test.
bool token_ok(std::string_view name) {
  static const std::regex rx("[!#$%&'*+.^_`|~0-9A-Za-z-]+");
  return !name.empty() && std::regex_match(name.begin(), name.end(), rx);
}

// A CR or LF would end the header line early and turn the rest of the value into a line of its
// own. An empty value passes.
bool value_ok(std::string_view value) {
  for (unsigned char c : value) {
    if (c == '\r' || c == '\n' || c == 0) return false;
  }
  return true;
}

bool reserved(std::string_view name) {
  std::string l = ascii_lower(name);
  // The entries of RESERVED must stay in lower case, because only the given name is lowered here.
  for (std::string_view r : RESERVED) {
    if (l == r) return true;
  }
  return false;
}

// The access kept for a site, named as it was given; what an earlier
// version kept under another spelling is found too.
Json stored(std::string_view given) {
  // The result has all four keys with the right outer types, even when nothing is stored or the
  // stored text isn't a JSON object, so callers index it without tests. The entries inside headers
  // and cookies are not checked here.
  Json a = Json::object();
  auto kept = secrets::secret_get(site_access_item(given));
  if (!kept && earlier_item(given) != site_access_item(given))
    kept = secrets::secret_get(earlier_item(given));
  if (kept) {
    Json parsed = try_parse_json(*kept);
    if (parsed.is_object()) a = parsed;
  }
  for (const char* key : {"headers", "cookies"}) {
    if (!a.contains(key) || !a[key].is_object()) a[key] = Json::object();
  }
  for (const char* key : {"user", "password"}) {
    if (!a.contains(key) || !a[key].is_string()) a[key] = "";
  }
  return a;
}

// Needs an object with all four keys of the right type, such as one from stored().
bool is_empty(const Json& a) {
  return a["headers"].empty() && a["cookies"].empty() && a["user"].get<std::string>().empty() &&
         a["password"].get<std::string>().empty();
}

// The stored value of a header, its name compared without case.
const Json* stored_header(const Json& headers, std::string_view name) {
  // JSON keys are case-sensitive, so a direct lookup would miss "X-Preview" when asked for
  // "x-preview". The pointer returned points into headers and is valid only as long as that object
  // is unchanged.
  std::string l = ascii_lower(name);
  for (auto it = headers.begin(); it != headers.end(); ++it) {
    if (ascii_lower(it.key()) == l) return &it.value();
  }
  return nullptr;
}

// Builds the set from nothing: a saved header whose line is gone from the text is dropped, and one
// whose value is the mark takes its value from before.
Json read_headers(const std::string& text, const Json& before) {
  Json out = Json::object();
  int number = 0;
  for (const std::string& raw : splitlines(text)) {
    // Blank lines are counted too, so the number in an error matches the line in the text field.
    ++number;
    std::string line = strip(raw);
    if (line.empty()) continue;
    auto colon = line.find(':');
    // Without a colon the name becomes empty.
    std::string name = strip(line.substr(0, colon == std::string::npos ? 0 : colon));
    if (colon == std::string::npos || !token_ok(name)) {
      // The line is not echoed: it may be a pasted secret.
      throw Error("Header line " + std::to_string(number) +
                  " is not \"Name: value\"; write one header per line, for example "
                  "\"X-Preview: on\".");
    }
    if (reserved(name)) {
      throw Error("The header " + name +
                  " is set by the crawler itself; use the Cookies and Username fields for cookies "
                  "and a login.");
    }
    // Only the first colon separates, so "X-Ref: a:b" keeps the value "a:b".
    std::string value = strip(line.substr(colon + 1));
    // The mark is what site_access_view() shows in place of a value. It must be resolved here, or
    // the mark itself would be saved as the value. The header is kept under the spelling typed
    // now.
    if (value == SAVED_MARK) {
      const Json* kept = stored_header(before, name);
      if (!kept) {
        throw Error("The header " + name + " has no saved value to keep; type its value.");
      }
      out[name] = *kept;
      continue;
    }
    if (!value_ok(value)) {
      throw Error("The value of the header " + name + " holds a line break; type it on one line.");
    }
    out[name] = value;
  }
  return out;
}

// Pieces end at ";" or a line break and empty ones are skipped, so "a=1; b=2" and the same pair on
// two lines give the same result. A repeated name keeps its last value.
Json read_cookies(const std::string& text) {
  Json out = Json::object();
  std::string rest = text;
  std::size_t start = 0;
  // After a trailing separator start equals the size: "a=1;" leaves start at 4, where substr gives
  // an empty piece and the loop ends.
  while (start <= rest.size()) {
    std::size_t end = rest.find_first_of(";\n", start);
    std::string part =
        strip(rest.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (!part.empty()) {
      auto eq = part.find('=');
      std::string name = strip(part.substr(0, eq == std::string::npos ? 0 : eq));
      if (eq == std::string::npos || !token_ok(name)) {
        throw Error("A cookie is not name=value; write cookies as name=value, separated by \";\".");
      }
      // Split at the first "=", so "t=a=b" is the cookie t with the value "a=b".
      std::string value = strip(part.substr(eq + 1));
      if (!value_ok(value)) throw Error("The cookie " + name + " holds a line break.");
      out[name] = value;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

// A missing field and a null one both read as "", so a caller that must tell them from an emptied
// field has to look at the form itself.
std::string text_of(const Json& form, const char* key) {
  if (!form.contains(key) || form[key].is_null()) return "";
  if (!form[key].is_string()) {
    throw Error(std::string("The site access field \"") + key + "\" must be text.");
  }
  return form[key].get<std::string>();
}

std::string base64(std::string_view in) {
  // Four characters for every three bytes begun, plus one for the NUL that EVP_EncodeBlock writes
  // at the end. Five bytes need 4 * 2 + 1 = 9; the call returns 8 and the resize drops the NUL.
  std::string out(4 * ((in.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(in.data()),
                          static_cast<int>(in.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

}  // namespace

std::string site_access_item(std::string_view host) {
  return std::string(ITEM_PREFIX) + bare_host(host);
}

Json site_access_view(std::string_view host_in) {
  std::string host = bare_host(host_in);
  check_host(host);
  // Takes the host as given, because the earlier item name can't always be rebuilt from the bare
  // host.
  Json a = stored(host_in);
  Json names = Json::array();
  std::string lines;
  for (auto it = a["headers"].begin(); it != a["headers"].end(); ++it) {
    names.push_back(it.key());
    // These lines can be sent back unchanged as the form's headers: read_headers() swaps each mark
    // for the saved value.
    lines += it.key() + ": " + std::string(SAVED_MARK) + "\n";
  }
  return {{"host", host},          {"headers", names},
          {"header_lines", lines}, {"cookies", !a["cookies"].empty()},
          {"user", a["user"]},     {"password", !a["password"].get<std::string>().empty()},
          {"mark", SAVED_MARK}};
}

// Checks the whole form before it touches the store, so a form that throws leaves the saved access
// as it was.
Json site_access_put(std::string_view host_in, const Json& form) {
  std::string host = bare_host(host_in);
  check_host(host);
  if (!form.is_object()) {
    throw Error(
        "The site access form must be a JSON object with headers, cookies, user and "
        "password.");
  }
  Json before = stored(host_in);
  Json next = Json::object();
  next["headers"] = read_headers(text_of(form, "headers"), before["headers"]);
  std::string cookies = text_of(form, "cookies");
  // The view tells only whether cookies exist, so a form without the field, or with null, keeps
  // them; an empty text clears them.
  bool cookies_given = form.contains("cookies") && !form["cookies"].is_null();
  next["cookies"] = cookies_given ? read_cookies(cookies) : before["cookies"];
  std::string user = strip(text_of(form, "user"));
  std::string password = text_of(form, "password");
  // Basic authentication ends the user name at the first colon, so a colon inside it would move
  // the rest into the password.
  if (!value_ok(user) || user.find(':') != std::string::npos) {
    throw Error("The username cannot hold a colon or a line break.");
  }
  // An empty password means "unchanged" only for the same user name. With "ann" saved, sending
  // "ann" and no password keeps the old one, while "bob" and no password is saved with an empty
  // one.
  if (password.empty() && !user.empty() && user == before["user"].get<std::string>()) {
    password = before["password"].get<std::string>();
  }
  next["user"] = user;
  next["password"] = user.empty() ? "" : password;
  // A form that leaves nothing to keep removes the item instead of saving an empty one.
  if (is_empty(next)) return site_access_delete(host);
  if (!secrets::secret_set(site_access_item(host), dumps(next), "Zelto site access for " + host)) {
    throw Error("The site access of " + host + " was not saved: " + secrets::LAST_ERROR);
  }
  // Runs only after the new item was saved, so a failed save doesn't lose the old one. When both
  // names are equal, deleting would remove what was just written.
  if (earlier_item(host_in) != site_access_item(host))
    secrets::secret_delete(earlier_item(host_in));
  return site_access_view(host);
}

Json site_access_delete(std::string_view host_in) {
  std::string host = bare_host(host_in);
  check_host(host);
  secrets::secret_delete(site_access_item(host));
  if (earlier_item(host_in) != site_access_item(host))
    secrets::secret_delete(earlier_item(host_in));
  // Reads the store again, so the answer shows what is kept there now.
  return site_access_view(host);
}

// Unlike the view, this doesn't throw for a host that fails check_host(); an empty one simply
// gives no headers.
std::vector<std::pair<std::string, std::string>> site_access_headers(std::string_view host) {
  std::vector<std::pair<std::string, std::string>> out;
  if (bare_host(host).empty()) return out;
  Json a = stored(host);
  for (auto it = a["headers"].begin(); it != a["headers"].end(); ++it) {
    // The stored text may hold entries that read_headers() never saw, so each is tested again and
    // skipped if it doesn't fit.
    if (it.value().is_string() && token_ok(it.key()) && value_ok(it.value().get<std::string>()))
      out.emplace_back(it.key(), it.value().get<std::string>());
  }
  std::string jar;
  for (auto it = a["cookies"].begin(); it != a["cookies"].end(); ++it) {
    if (!it.value().is_string()) continue;
    // All cookies share one header: a=1 and b=2 become "a=1; b=2".
    jar += (jar.empty() ? "" : "; ") + it.key() + "=" + it.value().get<std::string>();
  }
  if (!jar.empty()) out.emplace_back("Cookie", jar);
  std::string user = a["user"].get<std::string>();
  // The user name alone decides whether a login is sent; an empty password still gives "user:"
  // before encoding. "user" with "pass" becomes "Basic dXNlcjpwYXNz".
  if (!user.empty()) {
    out.emplace_back("Authorization",
                     "Basic " + base64(user + ":" + a["password"].get<std::string>()));
  }
  return out;
}

}  // namespace zelto::access
