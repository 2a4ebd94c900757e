// What a report file, a gzip stream and each zip member may inflate to,
// counted while inflating so a bomb costs no more memory than the cap.
#pragma once

#include <cstdint>
#include <string>

#include "zelto_dataimport.h"

namespace zelto::dataimport {

class Budget {
 public:
  Budget(std::string file, const Limits& limits) : file_(std::move(file)), limits_(limits) {}
  // Refuses a file larger than the cap before it is read.
  void check_file(std::uint64_t size) const;
  // `member`: "" for the file's own gzip stream. `inflated` and `packed`:
  // the bytes of this stream so far; every stream counts against the total.
  void check(const std::string& member, std::uint64_t inflated, std::uint64_t packed) const;
  void spend(std::uint64_t inflated) { spent_ += inflated; }

 private:
  std::string file_;
  Limits limits_;
  std::uint64_t spent_ = 0;
};

}  // namespace zelto::dataimport
