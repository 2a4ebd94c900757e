// Spreadsheet serial numbers as dates, times and durations, and the number
// formats that mark a cell as one of them.
#pragma once

#include <string>
#include <string_view>

#include "workbook_reader.h"

namespace zelto::sheets {

enum class Format { Plain, Date, Duration };

// What a number format makes of a number: a date (or time), a duration, or
// a plain number.
Format format_kind(int builtin_id, std::string_view code);

// The cell that a serial number with a date or duration format stands for.
// `date1904`: the workbook counts from 1904-01-01.
Cell serial_cell(double serial, Format format, bool date1904);

// An ISO 8601 cell value (t="d") as a date, time or date and time.
Cell iso_cell(std::string_view text);

}  // namespace zelto::sheets
