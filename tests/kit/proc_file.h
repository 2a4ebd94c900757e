// A file of /proc read whole, where the process it tells of may end at any
// moment: a process that ends between the file's opening and its reading
// fails the read ("No such process"), as the processes of a busy computer,
// coming and going, do. That reads as the process gone, never as a fault.
#pragma once

#include <filesystem>
#include <string>

#include "core/files.h"

namespace zelto::testkit {

// The file's text, "" when its process is gone.
inline std::string proc_text(const std::filesystem::path& file) {
  std::string out;
  return zelto::try_read_file(file, out) ? out : "";
}

}  // namespace zelto::testkit
