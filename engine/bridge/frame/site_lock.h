// One crawl per site, whoever starts it (the window, the terminal command,
// the MCP server, a schedule): a lock file per site in the runs folder,
// "<runs>/.site-<host key>.lock", held with flock for as long as the crawl
// runs. The system drops the lock when the process ends, however it ends,
// so a crash never leaves a site locked. The file holds the holder's pid and
// run for the message that refuses a second crawl.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"

namespace zelto::bridge {

class SiteLock {
 public:
  // Takes the lock of `host` (a host key such as "example.com" or
  // "example.com:8080") without waiting. nullopt when another process holds
  // it. Throws UnsafeNameError for a host key that is not one safe path
  // component, and FileError when the lock file cannot be opened.
  static std::optional<SiteLock> try_take(const std::filesystem::path& runs, std::string_view host,
                                          std::string_view run);

  // The holder's record ({"pid", "run", "host", "since"}) when the site is
  // locked now, nullopt when it is free.
  static std::optional<Json> holder(const std::filesystem::path& runs, std::string_view host);

  // The lock file of `host` (after the safe-name check).
  static std::filesystem::path path_of(const std::filesystem::path& runs, std::string_view host);

  SiteLock(SiteLock&& other) noexcept;
  SiteLock& operator=(SiteLock&& other) noexcept;
  SiteLock(const SiteLock&) = delete;
  SiteLock& operator=(const SiteLock&) = delete;
  ~SiteLock();

  // Lets the lock go before the object ends.
  void release();

 private:
  explicit SiteLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace zelto::bridge
