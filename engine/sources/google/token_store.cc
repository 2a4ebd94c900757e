// The token store in the secret store, and access tokens from it.
#include <filesystem>

#include "core/base64.h"
#include "core/endpoints.h"
#include "core/files.h"
#include "core/json_parse.h"
#include "core/text.h"
#include "folders/paths/paths.h"
#include "form.h"
#include "google.h"
#include "sources/client/client.h"
#include "sources/client/source_store.h"

namespace zelto::google {

namespace {

// Reads and rewrites one secret-store item, base64 text of a JSON object of accounts, and trades
// an account's refresh token for an access token. Edits made through google_store_change read,
// change and write under one file lock, while google_token reads without it and asks the token
// endpoint on every call that finds an account. pull_token turns thrown errors into fields of its
// result, from which sign_in_failed makes a sentence.
constexpr double TOKEN_SECONDS = 30;

Json empty_store() {
  return Json{{"accounts", Json::object()}, {"default", ""}};
}

constexpr std::size_t SIGN_IN_CHARS = 120;

// Google's own words for a refused refresh ("invalid_grant: Token has been
// expired or revoked."), else the status.
std::string refusal_of(const sources::HttpStatusError& e) {
  // A body without a string "error" falls back to the exception's own text. Status 400 with only
  // invalid_grant reads "Google answered 400, invalid_grant".
  Json j = try_parse_json(e.body);
  if (!j.is_object() || !j.contains("error") || !j["error"].is_string()) return e.what();
  std::string said = j["error"].get<std::string>();
  if (j.contains("error_description") && j["error_description"].is_string())
    said += ": " + j["error_description"].get<std::string>();
  return "Google answered " + std::to_string(e.status) + ", " + said;
}

std::string text_of(const Json& record, const char* field) {
  auto v = record.find(field);
  if (v == record.end()) {
    throw Error("The stored Google account has no " + std::string(field) +
                "; sign in with Google again in Settings, Connections.");
  }
  return v->is_string() ? v->get<std::string>() : dumps(*v);
}

}  // namespace

// A missing, undecodable or non-object item reads as an empty store, not as an error. The type of
// "accounts" is not checked here, so callers test it themselves.
Json google_store() {
  auto value = sources::keychain(TOKEN_ITEM);
  if (!value || value->empty()) return empty_store();
  auto bytes = base64_decode(*value);
  if (!bytes) return empty_store();
  Json d = try_parse_json(*bytes);
  if (!d.is_object()) return empty_store();
  if (d.contains("accounts")) return d;
  // Without "accounts" the object is taken as one bare account record and wrapped under its
  // address, or NO_EMAIL. The wrapped form is saved only by a later write.
  auto email = d.find("email");
  std::string who = email != d.end() && email->is_string() && !email->get<std::string>().empty()
                        ? email->get<std::string>()
                        : std::string(NO_EMAIL);
  Json st = empty_store();
  st["accounts"][who] = d;
  st["default"] = who;
  return st;
}

void google_store_write(Json st) {
  if (!st.contains("accounts")) {
    throw Error("A Google token store without accounts cannot be saved.");
  }
  const Json& accounts = st["accounts"];
  // Removing the last account deletes the item, which google_store then reads as an empty store.
  if (!accounts.is_object() || accounts.empty()) {
    sources::keychain_delete(TOKEN_ITEM);
    return;
  }
  // The default must name a stored account. When it does not, for example after that account was
  // removed, the first one in the object takes its place.
  auto d = st.find("default");
  if (d == st.end() || !d->is_string() || !accounts.contains(d->get<std::string>())) {
    st["default"] = accounts.begin().key();
  }
  sources::keychain_write(TOKEN_ITEM, TOKEN_LABEL, base64_encode(dumps(st)));
}

Json google_store_change(const std::function<void(Json& st)>& change) {
  std::filesystem::path dir = paths::data_dir();
  std::filesystem::create_directories(dir);
  // The lock must span both the read and the write: two sign-ins at once could otherwise each save
  // a store lacking the other's account. It is held until the return, and an exception from the
  // change leaves the item unwritten.
  FileLock lock(dir / "zelto-google-token.lock");
  Json st = google_store();
  change(st);
  google_store_write(st);
  return google_store();
}

// The argument wins over the variable, and the variable over the stored default. No account gives
// nullopt; a failed request throws.
std::optional<std::string> google_token(const std::string& account) {
  Json st = google_store();
  const Json& accounts = st["accounts"];
  if (!accounts.is_object() || accounts.empty()) return std::nullopt;
  std::string who = account;
  const char* env = std::getenv("ZELTO_GOOGLE_ACCOUNT");
  if (who.empty() && env && *env) who = env;
  if (who.empty() && st["default"].is_string()) who = st["default"].get<std::string>();
  auto at = accounts.find(who);
  // A name without a record, or with an empty one, falls back to the first account.
  const Json& record = at != accounts.end() && !at->empty() ? *at : accounts.begin().value();
  http::Request q;
  q.method = "POST";
  q.url = endpoint("GOOGLE_OAUTH") + "/token";
  q.headers.set("Content-Type", "application/x-www-form-urlencoded");
  q.body = form_encode({{"client_id", text_of(record, "client_id")},
                        {"client_secret", text_of(record, "client_secret")},
                        {"refresh_token", text_of(record, "refresh_token")},
                        {"grant_type", "refresh_token"}});
  http::Response a = sources::fetch(q, TOKEN_SECONDS);
  Json j = loads(a.body);
  if (!j.is_object() || !j.contains("access_token") || !j["access_token"].is_string()) {
    throw Error(
        "Google's token endpoint gave no access token; sign in with Google again in Settings, "
        "Connections.");
  }
  return j["access_token"].get<std::string>();
}

PullToken pull_token(bool live) {
  PullToken t;
  if (!live) return t;
  try {
    t.token = google_token();
  } catch (const sources::HttpStatusError& e) {
    // Only 400 and 401 count as a refusal that needs a new sign-in. A 503 leaves this false, so
    // sign_in_failed says the next crawl asks again.
    t.refused = e.status == 400 || e.status == 401;
    t.failure = t.refused ? refusal_of(e) : e.what();
  } catch (const std::exception& e) {
    t.failure = e.what();
    if (t.failure.empty()) t.failure = "no answer";
  }
  return t;
}

std::string sign_in_failed(const PullToken& t, const std::string& account) {
  std::string of = account.empty() ? "" : " of " + account;
  // Cut by code points, not bytes, so a multibyte character is not split.
  std::string why = first_code_points(t.failure, SIGN_IN_CHARS);
  if (t.refused) {
    return "Google refused the sign-in" + of + " (" + why +
           "): it was revoked or has expired, so no later crawl can read it; sign in with Google "
           "again in Settings, Connections, where the account is marked revoked";
  }
  return "Google did not answer the sign-in" + of + " (" + why + "); the next crawl asks again";
}

std::string failure_reason(const Json& code) {
  if (code == "no answer" || code == "time limit") return "did not answer in time";
  return "answered " + (code.is_string() ? code.get<std::string>() : dumps(code));
}

}  // namespace zelto::google
