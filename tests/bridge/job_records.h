// What the engine host's commands print, read back: the crawl job's RESULT
// record and the last JSON record a module printed. Either is a discarded
// value when the output holds none.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace zelto::testing {

inline bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

inline nlohmann::json result_of(const std::string& out) {
  auto at = out.rfind("RESULT ");
  return at == std::string::npos ? nlohmann::json()
                                 : nlohmann::json::parse(out.substr(at + 7), nullptr, false);
}

inline nlohmann::json last_record(const std::string& out) {
  auto at = out.rfind("\n{");
  return nlohmann::json::parse(at == std::string::npos ? out : out.substr(at + 1), nullptr, false);
}

}  // namespace zelto::testing
