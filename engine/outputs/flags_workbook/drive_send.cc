// Sending the All flags workbook to Google Drive: the account and its
// token, the folder "Zelto exports" found or made, the workbook built into
// _exports beside the run folders, uploaded, and the local copy removed.
#include <cstdlib>
#include <filesystem>

#include "core/endpoints.h"
#include "core/http.h"
#include "drive.h"
#include "flags_workbook.h"

namespace zelto::xlsx {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view FOLDER = "Zelto exports";
constexpr std::string_view FOLDER_MIME = "application/vnd.google-apps.folder";
constexpr std::string_view PLACEHOLDER = "x";

}  // namespace

// The three ways of sending meet here: a caller may name an account, leave it to the store, or
// bring its own request function. The folder is settled before the workbook is built, so a refused
// account or an unreachable service ends the run before that work.
Json send_drive(const fs::path& run, const std::string& email, const Call& call) {
  Json store = google::google_store();
  const Json& accounts = store["accounts"];
  std::string dflt = store["default"];
  if (!email.empty() && !accounts.contains(email)) {
    throw Error(email +
                " is not signed in to Zelto. In Settings, Connections, Sign in with Google with "
                "that account.");
  }
  // The named account wins, then the store's default, then its first account. With none of them
  // the name is empty, and unless call is given the token stays unset and the check below stops
  // the send.
  std::string account = !email.empty()      ? email
                        : !dflt.empty()     ? dflt
                        : !accounts.empty() ? accounts.begin().key()
                                            : "";
  std::optional<std::string> token;
  if (call) {
    // Any non-empty text passes the token check below; no token is fetched on this path.
    token = std::string(PLACEHOLDER);
  } else if (!accounts.empty()) {
    try {
      token = google::google_token(account);
    } catch (const http::RequestError&) {
      throw Error("Google Drive is not reachable: check the internet connection, then try again.");
    }
  }
  if (!token || token->empty()) throw Error("Connect Google in Settings, Connections first");
  Call req = call ? call : Call(http_call);
  // Requests through drive fail with the user's wording, while req still throws DriveError with
  // its status. upload receives both.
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
  // When several folders match, the first one listed is used. A folder in the trash does not
  // match, so a new one is made.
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
    // The error code overload keeps a failed removal from replacing the upload's own exception.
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
