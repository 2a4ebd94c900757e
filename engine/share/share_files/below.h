// Writing inside one folder whatever a member's name says: every folder on
// the way is made and opened without following a link, so nothing a file
// brings can point a write elsewhere.
#pragma once

#include <string>
#include <vector>

namespace zelto::share {

// An open folder (closed with the object).
class Dir {
 public:
  Dir() = default;
  explicit Dir(int fd) : fd_(fd) {}
  ~Dir();
  Dir(Dir&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Dir& operator=(Dir&& o) noexcept;
  Dir(const Dir&) = delete;
  Dir& operator=(const Dir&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// Opens the folder `parts` below `root`, making each missing one (mode
// 0755) and refusing a link or a file on the way. Throws Error.
Dir folder_below(int root, const std::vector<std::string>& parts);

// True when anything (a link included) has the name in the folder.
bool taken(int dir, const std::string& name);

}  // namespace zelto::share
