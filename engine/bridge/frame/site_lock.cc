// The per-site lock file of the runs folder.
#include "site_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/clock.h"
#include "core/errors.h"
#include "core/json_parse.h"
#include "core/safe_name.h"
#include "core/text.h"

namespace zelto::bridge {
namespace fs = std::filesystem;

namespace {

int open_lock_file(const fs::path& path, bool create) {
  int flags = O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0);
  return ::open(path.c_str(), flags, 0644);
}

std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  off_t at = 0;
  while (true) {
    ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    at += got;
  }
  return text;
}

}  // namespace

fs::path SiteLock::path_of(const fs::path& runs, std::string_view host) {
  std::string key = ascii_lower(host);
  require_safe_component(key, "host key");
  return runs / (".site-" + key + ".lock");
}

std::optional<SiteLock> SiteLock::try_take(const fs::path& runs, std::string_view host,
                                           std::string_view run) {
  fs::path path = path_of(runs, host);
  std::error_code ec;
  fs::create_directories(runs, ec);
  int fd = open_lock_file(path, true);
  if (fd < 0) {
    throw FileError("The site lock " + path.string() + " cannot be opened (" +
                    std::strerror(errno) + "); check that the runs folder can be written.");
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  Json record = {{"pid", static_cast<long long>(::getpid())},
                 {"run", std::string(run)},
                 {"host", ascii_lower(host)},
                 {"since", now()}};
  std::string text = dumps(record) + "\n";
  if (::ftruncate(fd, 0) == 0) {
    ssize_t wrote = ::pwrite(fd, text.data(), text.size(), 0);
    (void)wrote;  // the record only feeds the refusal message
  }
  return SiteLock(fd);
}

std::optional<Json> SiteLock::holder(const fs::path& runs, std::string_view host) {
  fs::path path = path_of(runs, host);
  int fd = open_lock_file(path, false);
  if (fd < 0) return std::nullopt;
  if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
    ::close(fd);
    return std::nullopt;
  }
  std::string text = read_all(fd);
  ::close(fd);
  Json record = try_parse_json(text);
  if (!record.is_object()) record = Json::object();
  return record;
}

SiteLock::SiteLock(SiteLock&& other) noexcept : fd_(other.fd_) {
  other.fd_ = -1;
}

SiteLock& SiteLock::operator=(SiteLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

SiteLock::~SiteLock() {
  release();
}

// The file stays: removing it while another process waits on it would let
// two holders lock two different files of the same name.
void SiteLock::release() {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

}  // namespace zelto::bridge
