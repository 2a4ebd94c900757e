// The four backlink providers on 127.0.0.1, each answering at its
// documented path in its own wire form; every request is kept. A script per
// path gives the status and body of each answer in turn.
#pragma once

#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "core/json.h"
#include "model_server.h"

namespace zelto::backlinks::testing {

struct Canned {
  int status = 200;
  std::string body;
  std::string type = "application/json";
};
using Script = std::function<Canned(const testkit::ModelCall&)>;

inline const char* const AHREFS_PATH = "/v3/batch-analysis/batch-analysis";
inline const char* const MOZ_PATH = "/jsonrpc";
inline const char* const MAJESTIC_PATH = "/api/json";
inline const char* const SEMRUSH_PATH = "/analytics/v1/";

struct Providers {
  std::map<std::string, Script> paths;
  std::mutex mu;
  testkit::ModelServer server{[this](const testkit::ModelCall& c) {
    Script s;
    {
      std::lock_guard g(mu);
      auto it = paths.find(c.target.substr(0, c.target.find('?')));
      if (it == paths.end()) return testkit::ModelReply::json("{}", 404);
      s = it->second;
    }
    Canned k = s(c);
    testkit::ModelReply r = testkit::ModelReply::json(k.body, k.status);
    r.content_type = k.type;
    return r;
  }};
  Providers() {
    for (const char* name : {"AHREFS_API", "MOZ_API", "MAJESTIC_API", "SEMRUSH_API"})
      setenv((std::string("ZELTO_ENDPOINT_") + name).c_str(), server.origin().c_str(), 1);
  }
  std::vector<testkit::ModelCall> log() const { return server.calls(); }
  std::map<std::string, std::string> env() const {
    std::map<std::string, std::string> e;
    for (const char* name : {"AHREFS_API", "MOZ_API", "MAJESTIC_API", "SEMRUSH_API"})
      e[std::string("ZELTO_ENDPOINT_") + name] = server.origin();
    return e;
  }
};

// The query parameters of a request target, decoded, in order.
std::vector<std::pair<std::string, std::string>> query_of(const std::string& target);

}  // namespace zelto::backlinks::testing
