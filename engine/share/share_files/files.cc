// Which local files travel in a share, and the crawl database read while a
// share is planned, written, previewed or installed: always read-only, and
// copied for the file by SQLite's online backup, so the copy is one
// consistent state even while another process writes the crawl.
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>

#include "core/damaged_crawl.h"
#include "core/sqlite.h"
#include "share_files.h"

namespace zelto::share {

namespace {

// How long a read of a crawl's database waits for another program's write.
constexpr double BUSY_WAIT_SECONDS = 60;

Error kept_busy(const fs::path& db) {
  return Error("The crawl database " + db.string() + " was kept busy by another program for " +
               std::to_string(static_cast<int>(BUSY_WAIT_SECONDS)) +
               " seconds; let that program finish, then try again.");
}

bool side_file(const std::string& name) {
  for (std::string_view end : SIDE_ENDINGS) {
    if (name.ends_with(end)) return true;
  }
  return false;
}

template <std::size_t N>
bool listed(const std::string_view (&table)[N], const std::string& name) {
  return std::find(std::begin(table), std::end(table), name) != std::end(table);
}

void walk(const fs::path& root, const fs::path& dir, bool bodies, std::vector<fs::path>& out) {
  std::vector<std::string> files, folders;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code e2;
    const fs::file_status link = it->symlink_status(e2);
    if (e2) continue;
    if (fs::is_directory(link)) {
      if (!name.starts_with(".")) folders.push_back(name);
      continue;
    }
    // A link to a folder is neither entered nor listed.
    if (fs::is_symlink(link) && fs::is_directory(fs::status(it->path(), e2))) continue;
    files.push_back(name);
  }
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  for (const std::string& name : files) {
    if (name.starts_with(".") || side_file(name) || listed(SKIP, name)) continue;
    if (!bodies && dir == root && listed(BODIES, name)) continue;
    struct stat st {};
    const fs::path p = dir / name;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    out.push_back(p);
  }
  for (const std::string& name : folders) walk(root, dir / name, bodies, out);
}

sql::Db read_only(const fs::path& db) {
  return sql::Db(db, {.read_only = true, .create = false});
}

}  // namespace

std::vector<fs::path> files_of(const fs::path& root, bool bodies) {
  std::vector<fs::path> out;
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return out;
  walk(root, root, bodies, out);
  return out;
}

std::vector<DataFile> data_files(std::string_view host) {
  std::vector<DataFile> out;
  const std::string h(host);
  for (std::string_view a : AREAS) {
    const std::string area(a);
    const fs::path single = DATA() / area / (h + ".json");
    std::error_code ec;
    if (fs::is_regular_file(single, ec))
      out.push_back({area, single, "data/" + area + "/" + h + ".json"});
    const fs::path folder = DATA() / area / h;
    if (fs::is_directory(folder, ec)) {
      for (const fs::path& p : files_of(folder, true))
        out.push_back(
            {area, p,
             "data/" + area + "/" + h + "/" + p.lexically_relative(folder).generic_string()});
    }
  }
  return out;
}

void snapshot_db(const fs::path& src, const fs::path& ds) {
  sql::Db from = read_only(src);
  sql::Db to(ds);
  // The copy is a scratch file of this one process, removed once it is in
  // the archive: no journal, and no wait for the disk after each write.
  to.script("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
  sqlite3_backup* b = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
  if (!b) throw sql::DbError(sqlite3_errmsg(to.handle()), sqlite3_errcode(to.handle()));
  int rc;
  // One step copies every page under one read lock of the source; a busy
  // source (a writer committing) is waited for and tried again, for as long
  // as any other read of the crawl waits.
  const auto give_up =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(BUSY_WAIT_SECONDS);
  while ((rc = sqlite3_backup_step(b, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
    if (std::chrono::steady_clock::now() > give_up) break;
    sqlite3_sleep(50);
  }
  sqlite3_backup_finish(b);
  if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) throw kept_busy(src);
  if (rc != SQLITE_DONE) {
    const int code = sqlite3_errcode(to.handle());
    throw sql::DbError(std::string("The crawl database ") + src.string() +
                           " could not be copied: " + sqlite3_errstr(rc) + ".",
                       code ? code : rc);
  }
  from.close();
  // The copy of a database in write-ahead-log mode is marked so as well;
  // back to the rollback journal, the file needs no side files to be read.
  to.script("PRAGMA journal_mode=DELETE");
  to.close();
}

Json settings_of(const fs::path& run_dir) {
  Json out = Json::object();
  const fs::path db = run_dir / "crawl.sqlite";
  std::error_code ec;
  if (!fs::exists(db, ec)) return out;
  try {
    // A crawl another program is writing is waited for: its settings read
    // as missing would name it a different crawl in the share file.
    sql::Db d(db, {.busy_timeout = BUSY_WAIT_SECONDS, .read_only = true, .create = false});
    for (const sql::Row& r : d.query("SELECT key, value FROM settings")) {
      if (r[1].is_null())
        out[r[0].as_text()] = nullptr;
      else
        out[r[0].as_text()] = r[1].as_text();
    }
  } catch (const sql::DbError& e) {
    if (e.busy()) throw kept_busy(db);
    return Json::object();
  }
  return out;
}

std::string store_fault(const fs::path& db) {
  try {
    return sql::crawl_store_fault(db, BUSY_WAIT_SECONDS);
  } catch (const sql::DbError& e) {
    if (e.busy()) throw kept_busy(db);
    throw;
  }
}

}  // namespace zelto::share
