// A Bing Webmaster Tools stand-in on 127.0.0.1: GetUserSites by key, and
// GetPageStats / GetQueryStats answers, every request kept.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "core/json.h"
#include "model_server.h"

namespace zelto::bing::testing {

struct BingStandIn {
  // The sites each key's account lists (a key missing here: 401).
  std::map<std::string, Json> sites;
  // The answer of each statistics method.
  std::map<std::string, Json> stats;
  // When set, every statistics method answers this (an error status, a cut
  // or a bomb) in place of its answer.
  std::optional<testkit::ModelReply> fail;
  testkit::ModelServer server{[this](const testkit::ModelCall& c) { return answer(c); }};

  BingStandIn() { setenv("ZELTO_ENDPOINT_BING_WEBMASTER", server.origin().c_str(), 1); }

  static std::string param(const std::string& target, const std::string& name) {
    auto at = target.find(name + "=");
    if (at == std::string::npos) return "";
    auto end = target.find('&', at);
    return target.substr(at + name.size() + 1,
                         end == std::string::npos ? std::string::npos : end - at - name.size() - 1);
  }
  static std::string method(const std::string& target) {
    auto q = target.find('?');
    auto slash = target.rfind('/', q);
    return target.substr(slash + 1, q - slash - 1);
  }

  testkit::ModelReply answer(const testkit::ModelCall& c) {
    std::string m = method(c.target);
    if (m == "GetUserSites") {
      auto s = sites.find(param(c.target, "apikey"));
      if (s == sites.end()) return testkit::ModelReply::json(R"({"Message": "bad key"})", 401);
      return testkit::ModelReply::json(dumps(s->second));
    }
    if (fail) return *fail;
    auto s = stats.find(m);
    if (s == stats.end()) return testkit::ModelReply::json(R"({"Message": "no"})", 400);
    return testkit::ModelReply::json(dumps(s->second));
  }
  std::vector<std::string> keys_asked() const {
    std::vector<std::string> out;
    for (const auto& c : server.calls()) {
      if (method(c.target) == "GetUserSites") out.push_back(param(c.target, "apikey"));
    }
    return out;
  }
};

}  // namespace zelto::bing::testing
