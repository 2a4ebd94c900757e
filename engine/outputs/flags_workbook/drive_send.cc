// Sending the All flags workbook to Google Drive: the account and its
// token, the folder "Zelto exports" found or made, the workbook built into
// _exports beside the run folders, uploaded, and the local copy removed.
#include <openssl/evp.h>

#include <cstdlib>
#include <filesystem>

#include "core/endpoints.h"
#include "core/http.h"
#include "drive.h"
#include "folders/secrets/zelto_secrets.h"
#include "zelto_xlsx.h"

namespace zelto::xlsx {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view TOKEN_ITEM = "zelto-google-token";
constexpr std::string_view FOLDER = "Zelto exports";
constexpr std::string_view FOLDER_MIME = "application/vnd.google-apps.folder";
constexpr std::string_view PLACEHOLDER = "x";
constexpr double TOKEN_SECONDS = 30;

std::string unbase64(const std::string& text) {
  std::string out((text.size() / 4 + 1) * 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()),
                          static_cast<int>(text.size()));
  if (n < 0) return "";
  std::size_t pad = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
  out.resize(static_cast<std::size_t>(n) - pad);
  return out;
}

std::string form_escape(std::string_view s) {
  return urllib_quote(s);
}

}  // namespace

Json google_store() {
  Json store{{"accounts", Json::object()}, {"default", ""}};
  auto item = secrets::secret_get(TOKEN_ITEM);
  if (!item) return store;
  Json d = Json::parse(unbase64(*item), nullptr, false);
  if (!d.is_object()) return store;
  if (d.contains("accounts") && d["accounts"].is_object()) {
    store["accounts"] = d["accounts"];
    if (d.contains("default") && d["default"].is_string()) store["default"] = d["default"];
    return store;
  }
  std::string who = d.contains("email") && d["email"].is_string() ? d["email"].get<std::string>()
                                                                  : "your Google account";
  store["accounts"][who] = d;
  store["default"] = who;
  return store;
}

std::optional<std::string> google_token(const std::string& account) {
  Json store = google_store();
  const Json& accounts = store["accounts"];
  if (accounts.empty()) return std::nullopt;
  std::string who = account;
  const char* env = std::getenv("ZELTO_GOOGLE_ACCOUNT");
  if (who.empty() && env && *env) who = env;
  if (who.empty()) who = store["default"].get<std::string>();
  const Json& entry = accounts.contains(who) ? accounts[who] : accounts.begin().value();
  auto field = [&](const char* k) {
    return entry.contains(k) && entry[k].is_string() ? entry[k].get<std::string>() : "";
  };
  http::ClientOptions options;
  options.ca_file = ca_file();
  options.timeout = TOKEN_SECONDS;
  http::CurlClient client(options);
  http::Request q;
  q.method = "POST";
  q.url = endpoint("GOOGLE_OAUTH") + "/token";
  q.timeout = TOKEN_SECONDS;
  q.headers.set("Content-Type", "application/x-www-form-urlencoded");
  q.body = "client_id=" + form_escape(field("client_id")) +
           "&client_secret=" + form_escape(field("client_secret")) +
           "&refresh_token=" + form_escape(field("refresh_token")) + "&grant_type=refresh_token";
  http::Response a;
  try {
    a = client.send(q);
  } catch (const http::RequestError& e) {
    throw GoogleUnreachable(e.what());
  }
  if (a.status < 200 || a.status > 299) {
    throw GoogleUnreachable("Google's token endpoint answered " + std::to_string(a.status) + ".");
  }
  Json j = Json::parse(a.body, nullptr, false);
  if (!j.is_object() || !j.contains("access_token") || !j["access_token"].is_string()) {
    throw Error(
        "Google's token endpoint gave no access token; sign in with Google again in "
        "Settings, Connections.");
  }
  return j["access_token"].get<std::string>();
}

Json send_drive(const fs::path& run, const std::string& email, const Call& call) {
  Json store = google_store();
  const Json& accounts = store["accounts"];
  std::string dflt = store["default"];
  if (!email.empty() && !accounts.contains(email)) {
    throw Error(email +
                " is not signed in to Zelto. In Settings, Connections, Sign in with Google with "
                "that account.");
  }
  std::string account = !email.empty()      ? email
                        : !dflt.empty()     ? dflt
                        : !accounts.empty() ? accounts.begin().key()
                                            : "";
  std::optional<std::string> token;
  if (call) {
    token = std::string(PLACEHOLDER);
  } else if (!accounts.empty()) {
    try {
      token = google_token(account);
    } catch (const GoogleUnreachable&) {
      throw Error("Google Drive is not reachable: check the internet connection, then try again.");
    }
  }
  if (!token || token->empty()) throw Error("Connect Google in Settings, Connections first");
  Call req = call ? call : Call(http_call);
  Call drive = [&](const CallRequest& r) {
    try {
      return req(r);
    } catch (const DriveError& e) {
      std::string said = drive_said(e.code, e.raw, account);
      if (said.empty()) {
        said =
            "Google Drive answered " + std::to_string(e.code) + " for " + account + ": " + e.what();
      }
      throw Error(said);
    }
  };
  std::string files = endpoint("GOOGLE_API") + "/drive/v3/files";
  std::string query = "name='" + std::string(FOLDER) + "' and mimeType='" +
                      std::string(FOLDER_MIME) + "' and trashed=false";
  Json found = drive(
      {"GET", files + "?q=" + urllib_quote(query) + "&fields=files(id)&spaces=drive", *token});
  std::string folder;
  if (found.contains("files") && found["files"].is_array() && !found["files"].empty()) {
    folder = found["files"][0].at("id").get<std::string>();
  } else {
    Json made = drive(
        {"POST", files + "?fields=id", *token, Json{{"name", FOLDER}, {"mimeType", FOLDER_MIME}}});
    folder = made.at("id").get<std::string>();
  }
  Json r = build(run, {.out = (run.parent_path() / "_exports").string()});
  Json result;
  try {
    result = upload(r, *token, folder, drive, req);
  } catch (...) {
    std::error_code ec;
    fs::remove(r.at("file").get<std::string>(), ec);
    throw;
  }
  std::error_code ec;
  fs::remove(r.at("file").get<std::string>(), ec);
  result["account"] = account;
  return result;
}

Json send_drive(const fs::path& run, const std::string& email) {
  return send_drive(run, email, nullptr);
}

}  // namespace zelto::xlsx
