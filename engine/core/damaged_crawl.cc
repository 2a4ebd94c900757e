#include "core/damaged_crawl.h"

#include <filesystem>
#include <string_view>

namespace zelto::sql {

namespace {

constexpr std::string_view LEAD = "The database ";
// What follows the file's path in the errors of core/sqlite.cc.
constexpr std::string_view AFTER_PATH[] = {" refused ", " could not be opened: "};
constexpr std::string_view CRAWL_DB = "crawl.sqlite";
// Why a sound database file is no crawl.
constexpr std::string_view NO_CRAWL =
    "it holds no crawl: the pages of a crawl that was killed were still in its write-ahead log "
    "crawl.sqlite-wal, which is gone";

bool damaged(int code) {
  return (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB;
}

// The database file an error of core/sqlite.cc names, or "".
std::string file_named(std::string_view message) {
  if (!message.starts_with(LEAD)) return "";
  for (std::string_view after : AFTER_PATH) {
    std::size_t end = message.find(after, LEAD.size());
    if (end != std::string_view::npos)
      return std::string(message.substr(LEAD.size(), end - LEAD.size()));
  }
  return "";
}

std::string sentence(const std::filesystem::path& file, const std::string& why) {
  const std::filesystem::path folder = file.parent_path();
  return "The crawl " + folder.filename().string() + " is damaged: its database " + file.string() +
         " cannot be read (" + why +
         "), so it cannot be resumed, checked or made into a workbook. The files already made "
         "from it (reports, workbooks, tickets) are still in its folder " +
         folder.string() +
         "; restore the folder from a backup to go on with it, or start a new crawl of the site.";
}

}  // namespace

std::string damaged_crawl_sentence(const DbError& e) {
  if (!damaged(e.code())) return "";
  const std::filesystem::path file = file_named(e.what());
  if (file.filename() != CRAWL_DB) return "";
  return sentence(file, sqlite3_errstr(e.code()));
}

std::string crawl_store_fault(const std::filesystem::path& file, double busy_wait) {
  try {
    Db db(file, {.busy_timeout = busy_wait, .read_only = true, .create = false});
    const std::string verdict = db.scalar("PRAGMA quick_check").as_text();
    if (verdict != "ok") return sentence(file, sqlite3_errstr(SQLITE_CORRUPT));
    if (!db.has_table("settings")) return sentence(file, std::string(NO_CRAWL));
  } catch (const DbError& e) {
    if (!damaged(e.code())) throw;
    return sentence(file, sqlite3_errstr(e.code()));
  }
  return "";
}

}  // namespace zelto::sql
