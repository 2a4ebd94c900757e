// The address forms of a site before its crawl: https and http (the scheme
// the address gave first), with and without "www." (not for an address,
// localhost or a one-label host). Each
// form is asked once with GET, redirects are not followed but reported,
// and all of them together stay within a time limit.
#include <chrono>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/errors.h"
#include "core/http.h"
#include "core/text.h"
#include "run_files.h"
#include "runs.h"

namespace zelto::runs {

namespace {

constexpr double TOTAL_SECONDS = 12;
constexpr double FORM_SECONDS = 6;
constexpr const char* USER_AGENT = "ZeltoBot/0.1 (+https://zelto.app/bot)";

struct Target {
  std::string host;  // without "www.", with the port when one was given
  std::string path;
  std::string scheme;  // "http" or "https" when the address gave one
};

Target parse_target(const std::string& text) {
  std::string rest = strip(text);
  auto scheme = rest.find("://");
  Target t;
  if (scheme != std::string::npos) {
    t.scheme = ascii_lower(rest.substr(0, scheme));
    rest = rest.substr(scheme + 3);
  }
  auto slash = rest.find_first_of("/?#");
  t.host = ascii_lower(rest.substr(0, slash));
  t.path = slash == std::string::npos ? "/" : rest.substr(slash);
  if (t.path[0] != '/') t.path = "/" + t.path;
  if (t.host.starts_with("www.")) t.host = t.host.substr(4);
  bool clean = !t.host.empty() && t.host.find_first_of(" \t@\\") == std::string::npos;
  if (!clean) {
    throw Error("The text \"" + text + "\" is not a site address; give one such as example.com.");
  }
  return t;
}

// "www." makes no sense for an IP address, localhost or a one-label name.
bool takes_www(const std::string& host) {
  std::string name = host.substr(0, host.rfind(':') == std::string::npos || host.starts_with("[")
                                        ? host.size()
                                        : host.rfind(':'));
  if (name.starts_with("[") || name.find('.') == std::string::npos) return false;
  return name.find_first_not_of("0123456789.") != std::string::npos;
}

}  // namespace

Json variants(const std::string& target) {
  Target t = parse_target(target);
  // The scheme the address gave is asked first; https first otherwise.
  std::vector<std::string> schemes = {"https://", "http://"};
  if (t.scheme == "http") std::swap(schemes[0], schemes[1]);
  std::vector<std::string> forms;
  for (const std::string& scheme : schemes) {
    forms.push_back(scheme + t.host + t.path);
    if (takes_www(t.host)) forms.push_back(scheme + ("www." + t.host) + t.path);
  }
  http::ClientOptions options;
  options.user_agent = USER_AGENT;
  http::CurlClient client(options);
  double deadline = now() + TOTAL_SECONDS;
  Json list = Json::array(), answers_200 = Json::array();
  std::string pick, redirect_pick;
  for (const std::string& url : forms) {
    Json v{{"url", url},
           {"status", nullptr},
           {"location", nullptr},
           {"ms", nullptr},
           {"error", nullptr}};
    double left = deadline - now();
    if (left <= 0.5) {
      v["error"] = "not asked: the time for the check ran out";
      list.push_back(v);
      continue;
    }
    http::Request request;
    request.url = url;
    request.follow_redirects = false;
    request.timeout = std::min(FORM_SECONDS, left);
    request.max_body = 1 << 20;
    request.truncate_body = true;
    double started = now();
    try {
      http::Response answer = client.send(request);
      v["status"] = answer.status;
      v["ms"] = static_cast<long long>((now() - started) * 1000);
      if (auto location = answer.headers.get("Location")) {
        v["location"] = http::resolve_location(url, *location);
        if (redirect_pick.empty() && answer.status >= 300 && answer.status < 400) {
          redirect_pick = v["location"];
        }
      }
      if (answer.status == 200) {
        answers_200.push_back(url);
        if (pick.empty()) pick = url;
      }
    } catch (const Error& e) {
      v["error"] = e.what();
    }
    list.push_back(v);
  }
  // A form every other form sends to answers 200 itself; without one, the
  // first redirect's target is where the site wants to start.
  Json chosen = !pick.empty() ? Json(pick) : !redirect_pick.empty() ? Json(redirect_pick) : Json();
  return Json{
      {"target", target}, {"variants", list}, {"answers_200", answers_200}, {"pick", chosen}};
}

}  // namespace zelto::runs
