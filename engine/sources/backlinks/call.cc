// The one request function of the backlink providers: JSON headers, three
// tries with fixed pauses for rate limits, three server errors and
// unanswered requests, and one-line failures that name the API host only.
#include <chrono>
#include <thread>

#include "backlinks.h"
#include "core/endpoints.h"
#include "core/text.h"

namespace zelto::backlinks {

namespace {

constexpr int TRIES = 3;
constexpr std::size_t BODY_CHARS = 300;
constexpr double NO_ANSWER_PAUSE = 5;

bool tried_again(int status) {
  return status == 429 || status == 500 || status == 502 || status == 503;
}

}  // namespace

void sleep_pause(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

std::string call(const std::string& url, const std::optional<Json>& data,
                 const http::Headers& headers, double timeout, const Pause& pause) {
  http::Request req;
  req.method = data ? "POST" : "GET";
  req.url = url;
  req.headers.set("Accept", "application/json");
  if (data) {
    req.body = dumps(*data);
    req.headers.set("Content-Type", "application/json");
  }
  for (const auto& [name, value] : headers.items()) req.headers.set(name, value);
  req.timeout = 24 * 3600;     // the exchange as a whole has no limit of its own...
  req.idle_timeout = timeout;  // ...each connect and wait for data has
  const std::string host = http::host_of(url);
  http::CurlClient client({.ca_file = ca_file()});
  for (int i = 0; i < TRIES; ++i) {
    http::Response answer;
    try {
      answer = client.send(req);
    } catch (const http::TooManyRedirects& e) {
      throw JobEnd("no answer from " + host + ": too many redirects");
    } catch (const http::RequestError& e) {
      // A malformed address is not tried again, and its text (which may
      // hold a key carried in the query) is not passed on either.
      if (e.kind() == "InvalidURL")
        throw JobEnd("the address of " + (host.empty() ? std::string("the provider") : host) +
                     " is not a valid URL; check the provider's address setting.");
      if (i < TRIES - 1) {
        pause(NO_ANSWER_PAUSE);
        continue;
      }
      throw JobEnd("no answer from " + host + ": " + e.kind());
    }
    if (answer.status >= 200 && answer.status < 300) return repair_utf8(answer.body);
    std::string body = first_code_points(repair_utf8(answer.body), BODY_CHARS);
    if (tried_again(answer.status) && i < TRIES - 1) {
      pause(5.0 * (i + 1));
      continue;
    }
    throw JobEnd(std::to_string(answer.status) + " from " + host + ": " + body);
  }
  throw JobEnd("no answer from " + host + ": no try was made");
}

}  // namespace zelto::backlinks
