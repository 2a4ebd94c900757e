#include "room.h"

#include <cstdint>

#include "core/numbers.h"
#include "core/sqlite.h"
#include "folders/runs/memory_room.h"

namespace zelto::xlsx {

namespace {

// What writing the workbook takes, from its peaks on generated crawls
// (4,000 HTML pages and 26,730 flag rows: 61 MB, of which the program and
// its libraries take 30), rounded up by half again: the process itself,
// each HTML page of the HTML Pages sheet and each flag row.
constexpr double kBase = 45e6;
constexpr double kPerPage = 6000;
constexpr double kPerRow = 1000;

long long count(sql::Db& db, const char* table, const char* query) {
  if (!db.has_table(table)) return 0;
  return db.scalar(query).as_int();
}

}  // namespace

std::string room_refusal(const std::filesystem::path& run, const std::string& name) {
  const double room = runs::memory_room();
  if (room <= 0) return "";
  long long pages = 0, rows = 0;
  try {
    sql::Db db(run / "crawl.sqlite", {.read_only = true, .create = false});
    pages = count(
        db, "responses",
        "SELECT count(*) FROM responses WHERE status = 200 AND content_type LIKE 'text/html%'");
    rows = count(db, "findings", "SELECT count(*) FROM findings");
  } catch (const sql::DbError&) {
    // The workbook's own reading says what is wrong with the store.
    return "";
  }
  const double need =
      kBase + kPerPage * static_cast<double>(pages) + kPerRow * static_cast<double>(rows);
  if (need <= room) return "";
  return "The " + name + " workbook of this crawl (" + format_thousands(pages) +
         " HTML pages and " + format_thousands(rows) + " flags) needs about " +
         size_text(static_cast<std::int64_t>(need)) +
         " of memory to write, and this computer has " +
         size_text(static_cast<std::int64_t>(room)) +
         " free; close other programs, then make the workbook again.";
}

}  // namespace zelto::xlsx
