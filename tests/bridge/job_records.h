// What the engine host's commands print, read back: the crawl job's RESULT
// record and the last JSON record a module printed. Either is a discarded
// value when the output holds none.
#pragma once

#include <nlohmann/json.hpp>
#include <set>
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

// The run folder's name the crawl job's RESULT line gives ("" when none);
// lines printed after it are left alone.
inline std::string run_of(const std::string& out) {
  auto at = out.rfind("RESULT ");
  if (at == std::string::npos) return "";
  const nlohmann::json r =
      nlohmann::json::parse(out.substr(at + 7, out.find('\n', at) - at - 7), nullptr, false);
  return r.is_object() ? r.value("run", "") : "";
}

// The check ids of a flag comparison's list ([[id, …], …]).
inline std::set<std::string> check_ids(const nlohmann::json& list) {
  std::set<std::string> out;
  for (const nlohmann::json& entry : list) out.insert(entry[0].get<std::string>());
  return out;
}

inline nlohmann::json last_record(const std::string& out) {
  auto at = out.rfind("\n{");
  return nlohmann::json::parse(at == std::string::npos ? out : out.substr(at + 1), nullptr, false);
}

}  // namespace zelto::testing
