// Requests that reach Zelto's own web services, each only when its address
// is set (vendor_addresses.h):
//   update-check -> {available, current, version, url?, notes?, said?,
//                    unchecked?, links}
//       `unchecked` says why no check was made (no update address is set),
//       so the window never tells a version it did not ask about as the
//       latest.
//       Only this copy's version number is sent. A newer version is told,
//       never fetched or run: the window opens its download page in the
//       browser, and only an http or https address is passed on.
//   videos get   -> {videos: [...], coming: [...]}

#include "core/errors.h"
#include "core/http.h"
#include "core/json.h"
#include "core/update_record.h"
#include "core/video_list.h"
#include "frame/requests.h"
#include "vendor_addresses.h"

#ifndef ZELTO_VERSION
#define ZELTO_VERSION "0.0.0"
#endif

namespace zelto::bridge {

namespace {

constexpr double TIMEOUT_S = 15;
constexpr const char* NO_UPDATE_ADDRESS =
    "No update check was made: this copy of Zelto has no update address "
    "(ZELTO_VENDOR_UPDATE is not set), so it cannot tell whether a newer version exists.";
constexpr std::size_t MAX_ANSWER = 1 << 20;
// The addresses the window opens itself, by the name its links carry.
constexpr std::pair<std::string_view, std::string_view> LINKS[] = {
    {"help", "HELP"},           {"library", "LIBRARY"},     {"videos", "VIDEOS_PAGE"},
    {"downloads", "DOWNLOADS"}, {"changelog", "CHANGELOG"}, {"support", "SUPPORT"},
    {"glossary", "GLOSSARY"},   {"analyst", "ANALYST"},
};

bool web_address(const std::string& url) {
  return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
}

// The JSON answer of an outside address, or a zelto::Error saying why not.
Json fetch_json(const std::string& url, const std::string& what) {
  http::CurlClient client;
  http::Request req;
  req.url = url;
  req.timeout = TIMEOUT_S;
  req.max_body = MAX_ANSWER;
  req.headers.add("Accept", "application/json");
  http::Response res;
  try {
    res = client.send(req);
  } catch (const std::exception& e) {
    throw Error("The " + what + " could not be reached: " + e.what());
  }
  if (res.status != 200)
    throw Error("The " + what + " answered status " + std::to_string(res.status) + ".");
  try {
    return loads(res.body);
  } catch (const std::exception&) {
    throw Error("The " + what + " did not answer JSON.");
  }
}

Json links() {
  Json out = Json::object();
  for (const auto& [key, name] : LINKS) {
    std::string url = vendor_address(name);
    if (key == "support" || key == "analyst") {
      if (url.find('@') != std::string::npos && url.find_first_of(" <>\"") == std::string::npos)
        out[std::string(key)] = url;
    } else if (web_address(url)) {
      out[std::string(key)] = url;
    }
  }
  return out;
}

}  // namespace

std::string answer_update_check(const Words&, const std::string&) {
  const std::string current = ZELTO_VERSION;
  Json out{{"available", false}, {"current", current}, {"version", current}, {"links", links()}};
  const std::string address = vendor_address("UPDATE");
  if (address.empty()) {
    out["unchecked"] = NO_UPDATE_ADDRESS;
    return dumps(out);
  }
  Json record;
  try {
    const char* join = address.find('?') == std::string::npos ? "?" : "&";
    record = fetch_json(address + join + "current=" + current, "update address");
  } catch (const Error& e) {
    out["said"] = e.what();
    return dumps(out);
  }
  out.update(update_told(record, current));
  return dumps(out);
}

std::string answer_videos(const Words& args, const std::string&) {
  action_of("videos", args, {"get"});
  const std::string address = vendor_address("VIDEOS");
  if (address.empty()) return dumps(videos_told(Json::object()));
  return dumps(videos_told(fetch_json(address, "video list")));
}

}  // namespace zelto::bridge
