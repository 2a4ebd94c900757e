// The share service stand-in (share_standin.py) started for one test: the
// blob routes of the share service and of the account's share route, and
// the viewer page at /v/<id>, plain HTTP on 127.0.0.1, every request
// logged; stopped by its process id when the object goes.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zelto::testkit {

class ShareStandIn {
 public:
  explicit ShareStandIn(const std::filesystem::path& dir);
  ~ShareStandIn();
  ShareStandIn(const ShareStandIn&) = delete;
  ShareStandIn& operator=(const ShareStandIn&) = delete;

  const std::string& base() const { return base_; }  // "http://127.0.0.1:<port>"
  const std::filesystem::path& dir() const { return dir_; }
  // Replaces the stand-in's state (read afresh on every request).
  void set_state(const nlohmann::ordered_json& state) const;
  // Every request so far, in order.
  std::vector<nlohmann::ordered_json> requests() const;
  // Where a kept blob lies.
  std::filesystem::path blob(const std::string& id) const;

 private:
  std::filesystem::path dir_;
  std::string base_;
  pid_t pid_ = -1;
};

}  // namespace zelto::testkit
