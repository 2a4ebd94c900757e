// The user's wording of Google Drive's and Sheets' error answers: the
// reasons Google gives, and one sentence saying what happened and what to
// do.
#include <algorithm>

#include "core/json_parse.h"
#include "core/text.h"
#include "google.h"

namespace zelto::google {

namespace {

constexpr std::size_t MESSAGE_CHARS = 200;

}  // namespace

// Collects the reasons in a fixed order, those of the `errors` list first and then `status`, and
// checks each type before reading it, so an odd answer yields fewer reasons and does not throw.
std::pair<std::vector<std::string>, std::string> drive_reasons(const std::string& raw) {
  std::vector<std::string> reasons;
  std::string message;
  Json j = try_parse_json(raw);
  if (!j.is_object() || !j.contains("error") || !j["error"].is_object()) return {reasons, message};
  const Json& e = j["error"];
  auto add = [&](const std::string& r) {
    // Several errors often share one reason: two "rateLimitExceeded" entries and the status
    // "RESOURCE_EXHAUSTED" give two reasons, not three.
    if (std::find(reasons.begin(), reasons.end(), r) == reasons.end()) reasons.push_back(r);
  };
  if (e.contains("errors") && e["errors"].is_array()) {
    for (const auto& x : e["errors"]) {
      if (x.is_object() && x.contains("reason") && x["reason"].is_string()) add(x["reason"]);
    }
  }
  if (e.contains("status") && e["status"].is_string() && !e["status"].get<std::string>().empty())
    add(e["status"]);
  if (e.contains("message") && !e["message"].is_null()) {
    // A message that is not a string is kept as its JSON text, so drive_said can still show it.
    message = e["message"].is_string() ? e["message"].get<std::string>() : dumps(e["message"]);
  }
  return {reasons, message};
}

// Tries its rules from top to bottom and the first match wins, so the order matters: named reasons
// come before the bare status code, and Google's own message is the last resort.
std::string drive_said(int code, const std::string& raw, const std::string& email) {
  // Named, not a structured binding: clang 14 lets no lambda capture one.
  const auto said = drive_reasons(raw);
  const auto& reasons = said.first;
  const std::string& message = said.second;
  // True when at least one of the given names equals one of the reasons. The comparison is exact,
  // so "insufficientPermissions" does not match "insufficientFilePermissions", which has its own
  // rule below.
  auto has = [&](std::initializer_list<std::string_view> any) {
    for (const auto& r : reasons) {
      for (auto a : any) {
        if (r == a) return true;
      }
    }
    return false;
  };
  std::string who = email.empty() ? "this Google account" : email;
  // Lower-case copies let the quota and scope phrases match in whatever case Google writes them.
  std::string low_message = lower(message), low_raw = lower(raw);
  if (has({"storageQuotaExceeded"}) || low_message.find("storage quota") != std::string::npos) {
    return "The Google Drive of " + who +
           " is full: Google says its storage quota is used up. An account with no Drive "
           "storage at all (a Google Workspace or Cloud Identity account without a Drive "
           "license) says the same. Free some space in it, or choose another Google account in "
           "Save To.";
  }
  if (has({"insufficientPermissions", "insufficientScopes", "ACCESS_TOKEN_SCOPE_INSUFFICIENT"}) ||
      low_raw.find("insufficient authentication scopes") != std::string::npos) {
    return "Google Drive is not allowed for " + who +
           ": in Settings, Connections, Sign in with Google again with it and allow Google Drive.";
  }
  // The raw text is searched as well, which finds these words deeper in the answer or in one that
  // is not Google's error shape.
  if (has({"accessNotConfigured", "SERVICE_DISABLED"}) ||
      raw.find("has not been used") != std::string::npos ||
      raw.find("SERVICE_DISABLED") != std::string::npos) {
    return "The Google Drive API is off in Zelto's Google Cloud project.";
  }
  if (has({"appNotAuthorizedToFile", "insufficientFilePermissions"})) {
    return "Zelto cannot write that file in the Google Drive of " + who +
           ": Zelto did not make it, or " + who +
           " can only view it. Move or rename it in Google Drive, then try again.";
  }
  if (has({"userRateLimitExceeded", "rateLimitExceeded", "dailyLimitExceeded"})) {
    return "Google Drive asked Zelto to slow down for " + who + ". Try again in a minute.";
  }
  // Reached only when no named reason matched, so a 401 that reports missing scopes gets the
  // advice to allow Google Drive instead.
  if (code == 401) {
    return "Google ended the sign-in of " + who +
           ". In Settings, Connections, Sign in with Google again with that account.";
  }
  if (!message.empty()) {
    // The cut comes first and the trailing full stops go next, since the sentence adds its own:
    // "File not found.." with code 404 ends in "404 for this Google account: File not found." when
    // no e-mail is given.
    std::string m = first_code_points(message, MESSAGE_CHARS);
    while (m.ends_with(".")) m.pop_back();
    return "Google Drive returned status code " + std::to_string(code) + " for " + who + ": " + m +
           ".";
  }
  // For example, a 500 whose body is an HTML page has neither reasons nor a message.
  return "";
}

}  // namespace zelto::google
