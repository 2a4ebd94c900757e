// Share files: crawls and properties moved from one computer to another as
// one ".zelto" file, and such a file checked, previewed and installed.
//
// A share file is one zstd stream (one frame, level 3, a worker thread per
// processor) of a POSIX pax tar archive whose first member is the manifest
// "zelto-share.json"; then each crawl's files under runs/<run>/, then the
// properties' kept data under data/<area>/<host>. The crawl database goes in
// as a snapshot taken with SQLite's online backup from a read-only
// connection, so a crawl that is being written still travels whole.
//
//   plan      what a share of crawls, properties or a portfolio would hold
//   make      write the file (".part" first, renamed into place)
//   look      what a file holds and where each crawl would land here
//   install   unpack into hidden staging folders, then file the crawls and
//             merge colours, codes, competitors, the portfolio and data
//
// Departures from the plain reading of the format, on purpose:
//  - every tar header carries owner and group 0 and no user or group names:
//    the sender's account names stay on the sender's computer;
//  - the installer writes only regular members with safe names, each data
//    file through O_NOFOLLOW | O_EXCL after an lstat, every folder on the
//    way opened without following links; members are counted and each one
//    is held against the free space before it is written; a hidden staging
//    folder left by an install that was killed is removed, never reused;
//  - two crawls whose folder names come out the same here get a numbered
//    name each, in the preview as in the install, so no folder mixes them;
//  - an incoming crawl database must pass SQLite's quick_check and hold
//    nothing but tables and indexes (no trigger, view or virtual table);
//  - _projects.json and crawl-settings.json are read, merged and written
//    under their locks; a _projects.json that cannot be read is left as it
//    is, and the portfolio and competitors are then not added.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/byte_units.h"
#include "core/errors.h"
#include "core/json.h"

namespace zelto::share {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- tables

inline constexpr std::string_view FORMAT = "zelto-share";
inline constexpr int VERSION = 1;
inline constexpr std::string_view MANIFEST = "zelto-share.json";
inline constexpr std::uint64_t MAX_MANIFEST = 4 * MiB;
inline constexpr unsigned char ZSTD_MAGIC[4] = {0x28, 0xB5, 0x2F, 0xFD};
inline constexpr std::string_view BODIES[3] = {"bodies.zst", "bodies.index", "dict.zst"};
inline constexpr std::string_view SKIP[2] = {"job.json", "files.json"};
inline constexpr std::string_view AREAS[6] = {"plans", "analyses", "cwv",
                                              "gsc",   "market",   "dataforseo"};
inline constexpr std::string_view SIDE_ENDINGS[5] = {".tmp", ".sync.tmp", "-journal", "-wal",
                                                     "-shm"};
inline constexpr std::string_view TOO_BIG =
    "The drive cannot hold a file this big: drives formatted FAT32 (many USB keys) stop at 4 GB. "
    "Save it to a drive formatted exFAT, APFS or NTFS, or make it smaller: leave out the stored "
    "HTML, or share one property or one crawl.";
inline constexpr std::string_view DRIVE_FULL =
    "The drive is full: free some room on it, or save the file somewhere else.";

// The user's messages of the reader.
inline constexpr std::string_view NOT_ZELTO = "This is not a Zelto file.";
inline constexpr std::string_view NEWER =
    "This file was made by a newer Zelto: update Zelto to install it.";
inline constexpr std::string_view BAD_CRAWL = "This Zelto file names a crawl Zelto cannot use.";
inline constexpr std::string_view BAD_PROPERTY =
    "This Zelto file names a property Zelto cannot use.";

// A refusal the user reads: one sentence; the command ends with status 1.
class Refusal : public Error {
 public:
  using Error::Error;
};

// The folders, fixed the first time one is asked for: RUNS from
// default_folders, DATA from ZELTO_DATA when set and not empty, else the
// second folder default_folders gives.
const fs::path& RUNS();
const fs::path& DATA();

// RUN_RE ^[A-Za-z0-9][A-Za-z0-9._:-]{0,159}$ and HOST_RE
// ^[a-z0-9-]+(\.[a-z0-9-]+)+(:[1-9][0-9]{0,4})?$ as plain tests: a property
// host may carry its port, as a site's address does ("127.0.0.1:45939").
bool run_name_ok(std::string_view run);
bool host_ok(std::string_view host);

using Say = std::function<void(const std::string& line)>;

// ---------------------------------------------------------------- crawls

// The site's address (Site::address of core/site.h: lower case, no "www."
// or usual port, "127.0.0.1:45939"); text that names no site trimmed and in
// lower case.
std::string bare_value(const Json& h);
std::string bare(std::string_view h);
// The site address of "<scheme>://host[:port][/?#…]", else "".
std::string bare_host(const Json& url);
// True when the run folder's job.json names a live job of the engine host.
bool alive(const fs::path& run_dir);
std::uint64_t size(const std::vector<fs::path>& paths);
// The crawl row of one run folder name (Json object, keys in order).
Json crawl_row(std::string_view run);
std::vector<std::string> runs_of_host(std::string_view host);
std::string runs_host(std::string_view name);

// The files of a folder tree that go into a share, in archive order.
std::vector<fs::path> files_of(const fs::path& root, bool bodies = true);
struct DataFile {
  std::string area;
  fs::path source;
  std::string member;
};
std::vector<DataFile> data_files(std::string_view host);
// A consistent copy of the database src (opened read-only) written to ds.
void snapshot_db(const fs::path& src, const fs::path& ds);
// The settings rows of run_dir/crawl.sqlite; empty on any database error.
Json settings_of(const fs::path& run_dir);
// The sentence saying why the crawl database db cannot be packed, or "" when
// it can; a write by another program is waited for as the settings' read is.
std::string store_fault(const fs::path& db);

// ---------------------------------------------------------------- plan and make

// _projects.json of the runs folder as an object; {} when unreadable.
Json projects();
// The property crawl settings of DATA.
Json crawl_settings();
Json plan(const std::vector<std::string>& runs = {}, const std::vector<std::string>& hosts = {},
          const std::string& portfolio = "");

struct MakeOptions {
  std::vector<std::string> runs;
  std::vector<std::string> hosts;
  std::string portfolio;
  std::string kind;
  bool bodies = true;
  bool data = true;
  std::string version;
};
Json make(const fs::path& out, const MakeOptions& o, const Say& say);

// ---------------------------------------------------------------- reading

// The manifest of a share file after its checks; throws Refusal.
Json manifest(const fs::path& path);
// One part of a path made safe on every file system ("a:b" -> "a-b", "con" -> "con-").
std::string portable(std::string_view part);
// False for names that could reach outside their folder.
bool _safe(std::string_view name);
// Where a crawl entry lands here: (folder name, "here" | "new" | "renamed").
std::pair<std::string, std::string> _target(const Json& c);
// The destinations of every crawl entry of a manifest, keyed by run in
// manifest order; names two entries would share are numbered apart.
std::vector<std::pair<std::string, std::pair<std::string, std::string>>> destinations(
    const Json& crawls);
Json look(const fs::path& path);
Json install(const fs::path& path, const Say& say);

// True when an incoming crawl database is one Zelto may open: an SQLite
// file that passes quick_check, holds only tables and indexes, and has the
// crawl's settings and urls tables. Sets why to a sentence otherwise.
bool sound_crawl_db(const fs::path& db, std::string& why);

}  // namespace zelto::share

extern "C" int zelto_main(int argc, char** argv);
