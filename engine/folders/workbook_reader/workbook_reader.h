// Reading an Office Open XML workbook (.xlsx, .xlsm) read-only, values only:
// a formula cell gives the value stored with it. Every part is inflated as a
// stream counted against size and ratio limits, and parsed without network
// access; a part that declares a document type is refused, so no entity is
// ever expanded. Worksheet rows are streamed, one row at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"

namespace zelto::sheets {

// A workbook that cannot be read, with a sentence naming the file.
class WorkbookError : public Error {
 public:
  using Error::Error;
};

// Limits on what a workbook's parts may inflate to, all parts together.
// Past `ratio_floor` bytes, the inflated size may be at most `max_ratio`
// times the packed size; it may never pass `max_bytes`.
struct ReadLimits {
  std::uint64_t max_bytes = 1ull << 30;
  std::uint64_t ratio_floor = 64ull << 20;
  std::uint64_t max_ratio = 200;
};

// One cell's value. `text` holds: the text (Text, Error); the decimal digits
// (Integer); "True" or "False" (Boolean); the value written as
// YYYY-MM-DD HH:MM:SS[.ffffff] (DateTime), YYYY-MM-DD (Date),
// HH:MM:SS[.ffffff] (Time), or [N day(s), ]H:MM:SS[.ffffff] (Duration).
// `number` holds a Number's value.
struct Cell {
  enum class Kind { Empty, Text, Integer, Number, Boolean, DateTime, Date, Time, Duration, Error };
  Kind kind = Kind::Empty;
  std::string text;
  double number = 0;
};

using CellRow = std::vector<Cell>;

// A cell's hyperlink: the cell ("B9"), its place inside the workbook
// (`location`, such as "'Action Plan'!A5") and its outside address
// (`target`); either may be empty.
struct Link {
  std::string ref, location, target;
};

class Workbook {
 public:
  // `shown`: the file name that messages give. Throws WorkbookError.
  static Workbook open_file(const std::string& path, const std::string& shown,
                            const ReadLimits& limits = {});
  static Workbook open_bytes(std::string bytes, const std::string& shown,
                             const ReadLimits& limits = {});
  ~Workbook();
  Workbook(Workbook&&) noexcept;
  Workbook& operator=(Workbook&&) noexcept;

  // The worksheets' names, in workbook order (chart sheets left out).
  std::vector<std::string> worksheets() const;

  // Each row the file holds for worksheet `index`, in order, with its
  // 1-based row number; rows the file leaves out are not made. A row's
  // cells run from column A to its last cell present, an empty cell as
  // Kind::Empty: the width the sheet declares is not trusted.
  void rows(std::size_t index, const std::function<void(std::int64_t, CellRow&&)>& each);

  // The hyperlinks of worksheet `index`, in the order the sheet lists them.
  std::vector<Link> links(std::size_t index);

 private:
  struct Impl;
  explicit Workbook(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace zelto::sheets
