// A DataForSEO version 3 stand-in on 127.0.0.1 for the market module: each
// API path answers through a script that sees the one task and gives the
// stated cost and the task's result, optionally after a delay, in the
// documented envelope {"status_code": 20000, "cost", "tasks": [{"status_code",
// "status_message", "cost", "result"}]}. Every request is kept.
#pragma once

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "core/json.h"
#include "model_server.h"
#include "scratch_folder.h"

namespace zelto::market::testing {

struct Reply {
  double cost = 0.01;
  Json result = Json::array();
  int request_code = 20000;
  std::string request_message = "Ok.";
  int task_code = 20000;
  std::string task_message = "Ok.";
};
using Script = std::function<Reply(const Json& task)>;

inline Json envelope(const Reply& r, const Json& task) {
  Json t{{"id", "12191406-1535-0139-0000-2c3ec7e5bd9b"},
         {"status_code", r.task_code},
         {"status_message", r.task_message},
         {"cost", r.cost},
         {"data", task},
         {"result", r.task_code == 20000 ? r.result : Json(nullptr)}};
  Json a{{"version", "0.1.20261105"},
         {"status_code", r.request_code},
         {"status_message", r.request_message},
         {"time", "0.0312 sec."},
         {"cost", r.request_code == 20000 ? r.cost : 0.0}};
  if (r.request_code == 20000) a["tasks"] = Json::array({t});
  return a;
}

struct MarketStandIn {
  std::map<std::string, Script> paths;  // by path below /v3/
  std::chrono::milliseconds delay{0};
  std::mutex mu;
  testkit::ModelServer server{[this](const testkit::ModelCall& c) { return answer(c); }};

  MarketStandIn() { setenv("ZELTO_ENDPOINT_DATAFORSEO", (server.origin() + "/v3").c_str(), 1); }

  testkit::ModelReply answer(const testkit::ModelCall& c) {
    std::this_thread::sleep_for(delay);
    std::string p = c.target.substr(0, c.target.find('?'));
    if (p.starts_with("/v3/")) p = p.substr(4);
    Json body = loads(c.body);
    Script s;
    {
      std::lock_guard g(mu);
      auto it = paths.find(p);
      if (it == paths.end())
        return testkit::ModelReply::json(
            dumps(envelope({.request_code = 40400, .request_message = "Not Found."}, nullptr)));
      s = it->second;
    }
    return testkit::ModelReply::json(dumps(envelope(s(body[0]), body[0])));
  }
  std::vector<testkit::ModelCall> log() const { return server.calls(); }
};

// A data folder of the test's own, with the secret store's fallback file
// in it, so no login or market file leaks between tests.
struct DataFolder {
  std::filesystem::path dir;
  explicit DataFolder(const std::string& name) : dir(testkit::scratch_folder("market", name)) {
    setenv("ZELTO_DATA", dir.c_str(), 1);
    setenv("ZELTO_SECRETS_FILE", "1", 1);
    unsetenv("ZELTO_NO_PAID");
  }
};

}  // namespace zelto::market::testing
