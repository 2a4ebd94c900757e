// A DataForSEO stand-in on 127.0.0.1, answering as the version 3 API does:
// {"status_code", "status_message", "cost", "tasks": [{"status_code",
// "status_message", "cost", "result"}]}. Per endpoint path it takes the
// stated cost, a request-level or task-level error and the result; the
// goto-link converter resolves the links of `resolved`. Every request is kept.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "core/json.h"
#include "model_server.h"
#include "sources/dataforseo/dataforseo.h"

namespace zelto::dataforseo::testing {

// Names the copying pages' fetches resolve from a table: copier.test to
// this computer (the fixture server), private.test to a private network.
inline const bool HOSTS_RESOLVE = [] {
  setenv("ZELTO_EXTERNAL_RESOLVE", "copier.test:127.0.0.1 private.test:10.0.0.1", 1);
  return true;
}();

// The client as a run gets it, without the pauses between tries.
inline sources::Calls quick_calls(std::optional<std::filesystem::path> recorded = std::nullopt) {
  sources::CallsOptions o;
  o.recorded = std::move(recorded);
  o.pause = [](double) {};
  return sources::Calls(std::move(o));
}

struct PathScript {
  double cost = 0.002;
  int request_code = OK;
  std::string request_message = "Ok.";
  int task_code = OK;
  std::string task_message = "Ok.";
  Json result = Json::array();
  int http_status = 200;  // an error status answers with a plain body
};

struct DfsStandIn {
  std::map<std::string, PathScript> paths;  // by path below /v3/
  // What a path without a script answers; unset: 40400 "Not Found."
  std::optional<PathScript> otherwise;
  std::map<std::string, std::string> resolved;  // goto link: the address
  // When set, every call answers this (an error status, garbage, a cut
  // answer or a bomb) in place of its script.
  std::optional<testkit::ModelReply> fail;
  std::mutex mu;
  testkit::ModelServer server{[this](const testkit::ModelCall& c) { return answer(c); }};

  DfsStandIn() { setenv("ZELTO_ENDPOINT_DATAFORSEO", (server.origin() + "/v3").c_str(), 1); }

  static std::string path_of(const std::string& target) {
    std::string p = target.substr(0, target.find('?'));
    return p.starts_with("/v3/") ? p.substr(4) : p;
  }

  testkit::ModelReply answer(const testkit::ModelCall& c) {
    std::lock_guard lock(mu);
    if (fail) return *fail;
    std::string p = path_of(c.target);
    Json body = loads(c.body);
    if (p == GOTO_PATH) return converter(body);
    auto s = paths.find(p);
    if (s == paths.end() && !otherwise) return envelope(40400, "Not Found.", 0, Json::array());
    const PathScript& k = s == paths.end() ? *otherwise : s->second;
    if (k.http_status != 200) return testkit::ModelReply::json("upstream trouble", k.http_status);
    if (k.request_code != OK) return envelope(k.request_code, k.request_message, 0, nullptr);
    Json task{{"id", "12191406-1535-0139-0000-2c3ec7e5bd9b"},
              {"status_code", k.task_code},
              {"status_message", k.task_message},
              {"cost", k.cost},
              {"data", body[0]},
              {"result", k.task_code == OK ? k.result : Json(nullptr)}};
    return envelope(OK, "Ok.", k.cost, Json::array({task}));
  }

  testkit::ModelReply converter(const Json& body) {
    Json items = Json::array();
    for (const auto& g : body[0]["goto_urls"]) {
      auto r = resolved.find(g.get<std::string>());
      if (r != resolved.end()) items.push_back(Json{{"goto", r->first}, {"url", r->second}});
    }
    Json task{{"status_code", OK}, {"status_message", "Ok."}, {"cost", 0}, {"result", items}};
    return envelope(OK, "Ok.", 0, Json::array({task}));
  }

  static testkit::ModelReply envelope(int code, const std::string& message, double cost,
                                      const Json& tasks) {
    Json a{{"version", "0.1.20261105"},
           {"status_code", code},
           {"status_message", message},
           {"time", "0.0312 sec."},
           {"cost", cost},
           {"tasks_count", tasks.is_array() ? tasks.size() : 0},
           {"tasks_error", 0}};
    if (!tasks.is_null()) a["tasks"] = tasks;
    return testkit::ModelReply::json(dumps(a));
  }

  std::vector<testkit::ModelCall> log() const { return server.calls(); }
};

}  // namespace zelto::dataforseo::testing
