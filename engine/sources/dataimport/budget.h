// What a report file, a gzip stream and each zip member may inflate to,
// counted while inflating so a bomb costs no more memory than the cap.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dataimport.h"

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

// Refuses a report of more than `max_cells` cells, naming it.
[[noreturn]] void refuse_cells(const std::string& name, std::uint64_t max_cells);

// csv_rows of bytes the caller hands over, refused (naming `name`) when it
// could hold more than `max_cells` cells.
std::vector<std::vector<std::string>> csv_rows_within(std::string raw, const std::string& name,
                                                      std::uint64_t max_cells);

}  // namespace zelto::dataimport
