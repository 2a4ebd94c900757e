// The one data and runs folder of this test program (the module fixes its
// folders the first time it is asked), and small builders of crawl folders
// and tar files.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/sqlite.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

// Gives the share tests one scratch folder per process and the means to fill it with crawls and
// archives. The first call creates the folder and points the data, runs and temporary folder
// variables at it; later calls return the same path. That first call must come before the share
// module looks up its folders. The builders write plain fixed content, and several tests rely on
// its exact sizes.
inline const fs::path& home() {
  static const fs::path dir = [] {
    fs::path d = zelto::testkit::scratch_folder("share", "home");
    setenv("ZELTO_DATA", (d / "data").c_str(), 1);
    setenv("ZELTO_RUNS", (d / "runs").c_str(), 1);
    fs::create_directories(d / "tmp");
    setenv("TMPDIR", (d / "tmp").c_str(), 1);
    return d;
  }();
  return dir;
}
inline fs::path runs() {
  return home() / "runs";
}
inline fs::path data() {
  return home() / "data";
}

// Replaces a file that is already there. The stream is a temporary, so the file is closed and
// complete when the call returns.
inline void write_text(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// A finished crawl of `start`: its database (settings and urls), its ledger,
// a body store and a ticket.
inline fs::path make_crawl(const fs::path& root, const std::string& run, const std::string& start,
                           double started_at, bool finished = true) {
  // The tables are created without IF NOT EXISTS, so the folder must not hold a crawl database
  // already.
  const fs::path dir = root / run;
  fs::create_directories(dir);
  zelto::sql::Db db(dir / "crawl.sqlite");
  db.script(
      "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT);"
      "CREATE TABLE urls(url TEXT PRIMARY KEY, state TEXT);"
      "CREATE INDEX urls_state ON urls(state);");
  db.execute("INSERT INTO settings VALUES('start', ?)", {start});
  // to_string writes six decimals, so 1000.25 is stored as the text "1000.250000" and still reads
  // back as the same number.
  db.execute("INSERT INTO settings VALUES('started_at', ?)",
             {zelto::sql::Value(std::to_string(started_at))});
  db.execute("INSERT INTO urls VALUES(?, 'done')", {start});
  db.commit();
  db.close();
  // The ledger marks a crawl as finished; without it the share module reports "Not Finished".
  if (finished) write_text(dir / "ledger.json", "{\"mode\": \"crawl\"}\n");
  // The store has 300 bytes and its index 8, which gives the 308 that the plan test expects as
  // bodies_bytes.
  write_text(dir / "bodies.zst", std::string(300, 'b'));
  write_text(dir / "bodies.index", "x 0 300\n");
  write_text(dir / "tickets" / "a.md", "# A ticket\n");
  return dir;
}

// One archive entry. The content is written only for a regular file, and the link is used only for
// a symbolic link.
struct Member {
  std::string name;
  std::string content;
  mode_t type = AE_IFREG;
  std::string link;
  std::int64_t size = -1;  // claimed size; -1: the content's
};

// A tar file (pax), zstd-compressed when asked.
inline void write_tar(const fs::path& path, const std::vector<Member>& members, bool zstd = true) {
  struct archive* a = archive_write_new();
  archive_write_set_format_pax_restricted(a);
  // Filters have to be added before the archive is opened for writing.
  if (zstd) archive_write_add_filter_zstd(a);
  archive_write_open_filename(a, path.c_str());
  for (const Member& m : members) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, m.name.c_str());
    archive_entry_set_filetype(e, m.type);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_size(
        e, m.type == AE_IFREG ? (m.size >= 0 ? m.size : static_cast<std::int64_t>(m.content.size()))
                              : 0);
    if (m.type == AE_IFLNK) archive_entry_set_symlink(e, m.link.c_str());
    archive_write_header(a, e);
    if (m.type == AE_IFREG) archive_write_data(a, m.content.data(), m.content.size());
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
}

namespace zelto {
// Empty lines are dropped, and a last line without a newline is kept: "a\n\nb" gives "a" and "b".
inline std::vector<std::string> split_lines_for_test(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}
}  // namespace zelto
