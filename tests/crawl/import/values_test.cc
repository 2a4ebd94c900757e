// Cell values: the status read from a cell's text and the trimming set.
#include <gtest/gtest.h>

#include "crawl/import/import.h"

namespace zelto::import {
namespace {

TEST(StatusOf, ReadsTheCodeAsExportsWriteIt) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"200", 200},
      {"200.0", 200},
      {"301 Moved Permanently", 301},
      {"HTTP/1.1 404", 404},
      {"OK", 0},
      {"", 0},
      {"404.5", 404},
      {"301 then 302", 301},
      {"1.200", 0},  // after a full stop
      {"2000", 0},   // four digits
      {"600", 0},    // no such class
      {"x503y", 503},
      {"\xD9\xA2\xD9\xA0\xD9\xA0", 0},  // Arabic-Indic digits: the first must be plain
      {"2\xD9\xA0\xD9\xA4", 204},       // later digits count with their value
      {"12\xD9\xA3"
       "4 500",
       500},  // a run of four digits is no code
  };
  for (const auto& [cell, want] : cases) EXPECT_EQ(status_of(cell), want) << cell;
}

TEST(Trim, RemovesThePythonWhiteSpaceSet) {
  EXPECT_EQ(trim(" \t\xC2\xA0"
                 "a b\xE3\x80\x80\x1F\n"),
            "a b");
  EXPECT_EQ(trim("\xE2\x80\x8B"
                 "a"),
            "\xE2\x80\x8B"
            "a");  // a zero-width space stays
  EXPECT_EQ(trim(""), "");
}

}  // namespace
}  // namespace zelto::import
