// The request function of the upload: one account's token as Bearer, JSON
// bodies in Python's json.dumps form, three attempts with 2 s and 6 s
// between them when Google answers 429 or 5xx or names a rate reason, and
// every other refusal turned into the user's sentence. The token and
// Google's answers are never logged; the shared client drops the
// Authorization header on a redirect to another host.
#include <algorithm>
#include <chrono>
#include <thread>

#include "core/endpoints.h"
#include "core/text.h"
#include "sheet.h"
#include "sources/google/google.h"

namespace zelto::sheet {

namespace {

constexpr int ATTEMPTS = 3;
constexpr double WAIT_SECONDS = 900;
constexpr int RETRY_STATUS[] = {429, 500, 502, 503, 504};
constexpr std::string_view UNREACHABLE =
    "Google Drive is not reachable: check the internet connection, then try again.";

bool worth_again(int status, const std::string& raw) {
  if (std::find(std::begin(RETRY_STATUS), std::end(RETRY_STATUS), status) !=
      std::end(RETRY_STATUS)) {
    return true;
  }
  auto [reasons, message] = google::drive_reasons(raw);
  for (const auto& r : reasons) {
    if (std::find(google::DRIVE_RETRY.begin(), google::DRIVE_RETRY.end(), r) !=
        google::DRIVE_RETRY.end()) {
      return true;
    }
  }
  return false;
}

bool on_sheets(const std::string& url) {
  return url.starts_with(endpoint("GOOGLE_SHEETS") + "/v4/spreadsheets");
}

Json parsed(const std::string& body) {
  if (body.find_first_not_of(" \t\r\n") == std::string::npos) return Json::object();
  return loads(body);
}

}  // namespace

Http drive_http(const std::string& token, const std::string& email, Pause pause) {
  if (!pause) {
    pause = [](double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); };
  }
  return [token, email, pause](const std::string& method, const std::string& url, const Body& body,
                               const http::Headers& extra) -> Reply {
    http::Request q;
    q.method = method;
    q.url = url;
    q.headers.set("Authorization", "Bearer " + token);
    for (const auto& [k, v] : extra.items()) q.headers.set(k, v);
    if (body.json) {
      q.body = dumps(*body.json);
      q.headers.set("Content-Type", "application/json; charset=UTF-8");
    } else if (body.bytes) {
      q.body = *body.bytes;
    }
    q.timeout = WAIT_SECONDS;
    q.max_body = std::size_t(256) << 20;
    http::ClientOptions options;
    options.ca_file = ca_file();
    options.timeout = WAIT_SECONDS;
    http::CurlClient client(options);
    for (int i = 0; i < ATTEMPTS; ++i) {
      http::Response a;
      try {
        a = client.send(q);
      } catch (const http::RequestError&) {
        throw Error(std::string(UNREACHABLE));
      }
      if (a.status >= 200 && a.status <= 299) return Reply{parsed(a.body), a.headers};
      std::string raw = repair_utf8(a.body);
      if (i < ATTEMPTS - 1 && worth_again(a.status, raw)) {
        pause(i == 0 ? 2 : 6);
        continue;
      }
      if (on_sheets(url) && a.status != 401) {
        throw LookupError("Google Sheets answered " + std::to_string(a.status) + ": " +
                          first_code_points(raw, 300));
      }
      std::string said = google::drive_said(a.status, raw, email);
      if (said.empty()) {
        said = "Google Drive answered " + std::to_string(a.status) + " for " + email + ".";
      }
      throw Error(said);
    }
    throw Error(std::string(UNREACHABLE));
  };
}

}  // namespace zelto::sheet
