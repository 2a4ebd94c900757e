// The Zelto Online stand-in (online_standin.py) started for one test, plain
// HTTP on 127.0.0.1, every request logged; stopped by its process id when
// the object goes.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zelto::testkit {

class OnlineStandIn {
 public:
  explicit OnlineStandIn(const std::filesystem::path& dir);
  ~OnlineStandIn();
  OnlineStandIn(const OnlineStandIn&) = delete;
  OnlineStandIn& operator=(const OnlineStandIn&) = delete;

  const std::string& base() const { return base_; }  // "http://127.0.0.1:<port>"
  const std::filesystem::path& dir() const { return dir_; }
  // Replaces the stand-in's state (read afresh on every request).
  void set_state(const nlohmann::ordered_json& state) const;
  // Every request so far, in order.
  std::vector<nlohmann::ordered_json> requests() const;

 private:
  std::filesystem::path dir_;
  std::string base_;
  pid_t pid_ = -1;
};

}  // namespace zelto::testkit
