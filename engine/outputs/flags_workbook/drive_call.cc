// The call operation of the Drive send, its errors and their wording.
#include "core/endpoints.h"
#include "core/http.h"
#include "core/json_parse.h"
#include "core/percent.h"
#include "core/text.h"
#include "drive.h"

namespace zelto::xlsx {

namespace {

constexpr double WAIT_SECONDS = 180;
constexpr std::size_t MESSAGE_CHARS = 200;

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
  Json parsed = try_parse_json(text);
  if (parsed.is_object()) {
    auto e = parsed.find("error");
    record = e == parsed.end() ? Json::object() : *e;
  } else {
    record = Json{{"message", first_code_points_repaired(text, MESSAGE_CHARS)}};
  }
  std::string message;
  if (record.is_object()) {
    auto m = record.find("message");
    if (m != record.end() && m->is_string() && !m->get<std::string>().empty()) {
      message = m->get<std::string>();
    } else {
      message = first_code_points_repaired(map_literal(record), MESSAGE_CHARS);
    }
  } else {
    message = first_code_points_repaired(dumps(record), MESSAGE_CHARS);
  }
  // A message is read as a C string by whoever shows it: NUL bytes go, and
  // a message left blank says the status alone.
  std::erase(message, '\0');
  if (strip(message).empty()) message = "Google answered status " + std::to_string(status);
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
  return percent_encode(s);
}

}  // namespace zelto::xlsx
