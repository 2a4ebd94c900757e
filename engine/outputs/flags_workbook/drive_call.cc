// The call operation of the Drive send, its errors and their wording.
#include <cstdio>

#include "core/endpoints.h"
#include "core/http.h"
#include "core/text.h"
#include "drive.h"

namespace zelto::xlsx {

namespace {

constexpr double WAIT_SECONDS = 180;
constexpr std::size_t MESSAGE_CHARS = 200;

std::string first_chars(const std::string& text, std::size_t n) {
  std::u32string u = to_u32(text);
  if (u.size() > n) u.resize(n);
  return from_u32(u);
}

// A map as a Python literal: {'k': 'v', 'n': 3}.
std::string map_literal(const Json& m) {
  std::string out = "{";
  bool first = true;
  for (const auto& [k, v] : m.items()) {
    if (!first) out += ", ";
    first = false;
    out += "'" + k + "': " + (v.is_string() ? "'" + v.get<std::string>() + "'" : dumps(v));
  }
  return out + "}";
}

}  // namespace

DriveError drive_error(int status, const std::string& body) {
  std::string text = repair_utf8(body);
  Json record;
  Json parsed = Json::parse(text, nullptr, false);
  if (parsed.is_object()) {
    auto e = parsed.find("error");
    record = e == parsed.end() ? Json::object() : *e;
  } else {
    record = Json{{"message", first_chars(text, MESSAGE_CHARS)}};
  }
  std::string message;
  if (record.is_object()) {
    auto m = record.find("message");
    if (m != record.end() && m->is_string() && !m->get<std::string>().empty()) {
      message = m->get<std::string>();
    } else {
      message = first_chars(map_literal(record), MESSAGE_CHARS);
    }
  } else {
    message = first_chars(dumps(record), MESSAGE_CHARS);
  }
  return DriveError(status, message, text);
}

Json http_call(const CallRequest& r) {
  http::ClientOptions options;
  options.ca_file = ca_file();
  options.timeout = WAIT_SECONDS;
  http::CurlClient client(options);
  http::Request q;
  q.method = r.method;
  q.url = r.url;
  q.headers.set("Authorization", "Bearer " + r.token);
  q.timeout = 0;
  q.idle_timeout = WAIT_SECONDS;
  q.max_body = std::size_t(1) << 30;
  if (r.raw) {
    q.body = *r.raw;
    q.headers.set("Content-Type", r.ctype);
  } else if (r.json) {
    q.body = dumps(*r.json);
    q.headers.set("Content-Type", r.ctype);
  }
  http::Response a = client.send(q);
  if (a.status < 200 || a.status > 299) throw drive_error(a.status, a.body);
  return loads(a.body);
}

std::string urllib_quote(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                c == '_' || c == '.' || c == '-' || c == '~' || c == '/';
    if (keep) {
      out += static_cast<char>(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

std::string drive_said(int code, const std::string& raw, const std::string& email) {
  std::vector<std::string> reasons;
  std::string message;
  Json j = Json::parse(raw, nullptr, false);
  if (j.is_object() && j.contains("error") && j["error"].is_object()) {
    const Json& e = j["error"];
    if (e.contains("errors") && e["errors"].is_array()) {
      for (const auto& x : e["errors"]) {
        if (x.is_object() && x.contains("reason") && x["reason"].is_string())
          reasons.push_back(x["reason"]);
      }
    }
    if (e.contains("status") && e["status"].is_string()) reasons.push_back(e["status"]);
    if (e.contains("message") && e["message"].is_string()) message = e["message"];
  }
  auto has = [&](std::initializer_list<std::string_view> any) {
    for (const auto& r : reasons) {
      for (auto a : any) {
        if (r == a) return true;
      }
    }
    return false;
  };
  std::string who = email.empty() ? "this Google account" : email;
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
  if (code == 401) {
    return "Google ended the sign-in of " + who +
           ". In Settings, Connections, Sign in with Google again with that account.";
  }
  if (!message.empty()) {
    std::string m = first_chars(message, MESSAGE_CHARS);
    while (m.ends_with(".")) m.pop_back();
    return "Google Drive returned status code " + std::to_string(code) + " for " + who + ": " + m +
           ".";
  }
  return "";
}

}  // namespace zelto::xlsx
