// What a report file, a gzip stream and each zip member may inflate to,
// counted while inflating so a bomb costs no more memory than the cap.
#pragma once

#include <cstdint>
#include <functional>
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

// The rows of decoded delimited text read in place, each handed to `each`
// as it is read (wholly blank ones left out), refused (naming `name`) when
// it could hold more than `max_cells` cells, or as soon as a line is read
// that holds more than `max_columns` (its cells past those counted, never
// kept). `release`, when given, is told how far the text has been read,
// over and over.
void csv_each_within(std::string_view text, const std::string& name, std::uint64_t max_cells,
                     const std::function<void(std::vector<std::string>&&)>& each,
                     const std::function<void(std::size_t)>& release = {},
                     std::size_t max_columns = SIZE_MAX);

// csv_rows of bytes the caller hands over, refused (naming `name`) when it
// could hold more than `max_cells` cells.
std::vector<std::vector<std::string>> csv_rows_within(std::string raw, const std::string& name,
                                                      std::uint64_t max_cells);

}  // namespace zelto::dataimport
