// A file of /proc read whole, where the process it tells of may end at any
// moment: a process that ends between the file's opening and its reading
// fails the read ("No such process"), as the processes of a busy computer,
// coming and going, do. That reads as the process gone, never as a fault.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace zelto::testkit {

// The file's text, "" when it cannot be read whole (its process is gone).
inline std::string proc_text(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return n < 0 ? "" : out;
}

}  // namespace zelto::testkit
