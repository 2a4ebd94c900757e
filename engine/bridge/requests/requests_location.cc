// "location get|check|set": where the crawls are kept.
//   get            -> {"runs": folder, "say": warning or ""}
//   check <folder> -> {"path", "say", "writable", "kind": "local"|"network"|"cloud"}
//   set <folder>   -> {"runs": folder, "moved": crawls copied}
// "set" copies every crawl to the new folder and compares each copied file
// with its original before it switches location.json over; the old folder
// is kept. It refuses while a job runs, and never overwrites a crawl that
// already exists in the new folder.
#include <sys/statfs.h>
#include <unistd.h>

#include <array>
#include <fstream>

#include "core/errors.h"
#include "core/files.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "core/safe_name.h"
#include "folders/paths/paths.h"
#include "frame/engine_folders.h"
#include "frame/requests.h"
#include "jobs/running_jobs.h"

namespace zelto::bridge {
namespace fs = std::filesystem;

namespace {

constexpr const char* LOCATION_FILE = "location.json";

// File systems whose writes travel over a network.
constexpr std::array<long, 9> NETWORK_FS = {
    0x6969,            // NFS
    0x517B,            // SMB
    (long)0xFF534D42,  // CIFS
    (long)0xFE534D42,  // SMB2
    0x5346414F,        // AFS
    0x01021997,        // 9P
    0x00C36400,        // Ceph
    0x73757245,        // Coda
    0x0BD00BD0,        // Lustre
};

// Folders that sync services keep in step with their servers.
struct CloudFolder {
  std::string_view part;
  std::string_view service;
};
constexpr std::array<CloudFolder, 9> CLOUD_FOLDERS = {{
    {"Dropbox", "Dropbox"},
    {"Google Drive", "Google Drive"},
    {"GoogleDrive", "Google Drive"},
    {"OneDrive", "OneDrive"},
    {"iCloud Drive", "iCloud"},
    {"iCloudDrive", "iCloud"},
    {"Nextcloud", "Nextcloud"},
    {"ownCloud", "ownCloud"},
    {"pCloudDrive", "pCloud"},
}};

const std::string_view LOCAL_SAY = "";
const std::string NETWORK_SAY =
    "This folder is on a network share. A crawl database written over the network can be "
    "corrupted; keep crawls on a local disk.";

std::string cloud_say(std::string_view service) {
  return "This folder is synced by " + std::string(service) +
         ". Syncing can corrupt a crawl database while a crawl writes to it; keep crawls on a "
         "local disk.";
}

struct Place {
  std::string kind = "local";
  std::string say;
};

// The nearest folder of `path` that exists.
fs::path existing_part(fs::path path) {
  std::error_code ec;
  while (!path.empty() && !fs::exists(path, ec)) {
    if (path == path.parent_path()) break;
    path = path.parent_path();
  }
  return path;
}

Place place_of(const fs::path& path) {
  for (const fs::path& part : path) {
    for (const CloudFolder& cloud : CLOUD_FOLDERS) {
      if (part.string() == cloud.part) return {"cloud", cloud_say(cloud.service)};
    }
  }
  struct statfs info {};
  if (::statfs(existing_part(path).c_str(), &info) == 0) {
    for (long type : NETWORK_FS) {
      if (static_cast<long>(info.f_type) == type) return {"network", NETWORK_SAY};
    }
  }
  return {"local", std::string(LOCAL_SAY)};
}

bool writable(const fs::path& path) {
  std::error_code ec;
  if (fs::exists(path, ec)) {
    if (!fs::is_directory(path, ec)) return false;
    fs::path probe = path / (".zelto-write-test-" + std::to_string(::getpid()));
    std::ofstream out(probe);
    bool ok = static_cast<bool>(out << "ok");
    out.close();
    fs::remove(probe, ec);
    return ok;
  }
  fs::path parent = existing_part(path);
  return fs::is_directory(parent, ec) && ::access(parent.c_str(), W_OK | X_OK) == 0;
}

fs::path folder_argument(const Words& args, std::string_view action) {
  if (args.size() < 2 || args[1].empty()) {
    throw UsageError("The location " + std::string(action) + " request needs a folder.",
                     "usage: bridge location " + std::string(action) + " <folder>");
  }
  fs::path path(paths::expand_home(args[1]));
  if (path.is_relative()) {
    throw Error("The folder \"" + args[1] +
                "\" is not a full path; choose a folder such as /home/ann/Crawls.");
  }
  return path.lexically_normal();
}

bool same_files(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (fs::file_size(a, ec) != fs::file_size(b, ec) || ec) return false;
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  std::array<char, 65536> p{}, q{};
  while (x && y) {
    x.read(p.data(), p.size());
    y.read(q.data(), q.size());
    if (x.gcount() != y.gcount() || !std::equal(p.begin(), p.begin() + x.gcount(), q.begin())) {
      return false;
    }
  }
  return x.eof() && y.eof();
}

// Every regular file of `from` has an identical twin under `to`.
bool verified(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (fs::is_regular_file(from, ec)) return same_files(from, to);
  for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    if (!same_files(it->path(), to / fs::relative(it->path(), from))) return false;
  }
  return !ec;
}

// Copies one entry of the runs folder under a temporary name, compares it,
// then gives it its own name.
void copy_verified(const fs::path& from, const fs::path& to) {
  fs::path temp = to;
  temp += ".copying-" + std::to_string(::getpid());
  std::error_code ec;
  fs::remove_all(temp, ec);
  fs::copy(from, temp, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (ec || !verified(from, temp)) {
    std::error_code ignored;
    fs::remove_all(temp, ignored);
    throw Error("Copying " + from.filename().string() + " to " + to.parent_path().string() +
                " failed" + (ec ? " (" + ec.message() + ")" : " its check") +
                "; nothing was switched, and Zelto still saves crawls in " +
                from.parent_path().string() + ".");
  }
  fs::rename(temp, to, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove_all(temp, ignored);
    throw FileError("The copy of " + from.filename().string() + " cannot be put in place (" +
                    ec.message() + "); nothing was switched.");
  }
}

void write_location(const fs::path& data, const fs::path& runs) {
  Json doc = Json::object();
  std::string text;
  if (try_read_file(data / LOCATION_FILE, text)) {
    Json old = try_parse_json(text);
    if (old.is_object()) doc = old;
  }
  doc["runs"] = runs.string();
  fs::create_directories(data);
  write_atomic(data / LOCATION_FILE, dumps(doc, {.indent = 2}) + "\n");
}

std::string answer_get(const EngineFolders& folders) {
  return dumps(Json{{"runs", folders.runs.string()}, {"say", place_of(folders.runs).say}});
}

std::string answer_check(const Words& args) {
  fs::path path = folder_argument(args, "check");
  Place place = place_of(path);
  return dumps(Json{{"path", path.string()},
                    {"say", place.say},
                    {"writable", writable(path)},
                    {"kind", place.kind}});
}

std::string answer_set(const Words& args, const EngineFolders& folders) {
  fs::path target = folder_argument(args, "set");
  fs::path current = folders.runs.lexically_normal();
  std::error_code ec;
  bool same = target == current || fs::equivalent(target, current, ec);
  if (!same) {
    auto rel = target.lexically_relative(current);
    if (!rel.empty() && *rel.begin() != "..") {
      throw Error("The folder " + target.string() + " lies inside the current crawl folder " +
                  current.string() + "; choose a folder outside it.");
    }
    if (!running_jobs(folders.runs).empty()) {
      throw Error(
          "A crawl or another job is running; wait for it to end or stop it, then move "
          "the crawl data.");
    }
    if (!writable(target)) {
      throw Error("Zelto cannot write in " + target.string() +
                  "; choose a folder you can write to.");
    }
  }
  fs::create_directories(target, ec);
  int moved = 0;
  if (!same) {
    for (auto it = fs::directory_iterator(current, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
      std::string name = it->path().filename().string();
      // Lock files and half-done copies stay behind; crawls already there are kept.
      if (!is_safe_component(name) || name.starts_with(".")) continue;
      std::error_code exists_ec;
      if (fs::exists(target / name, exists_ec)) continue;
      bool crawl = it->is_directory();
      copy_verified(it->path(), target / name);
      if (crawl) ++moved;
    }
  }
  write_location(folders.data, target);
  return dumps(Json{{"runs", target.string()}, {"moved", moved}});
}

}  // namespace

std::string answer_location(const Words& args, const std::string&) {
  std::string action = action_of("location", args, {"get", "check", "set"});
  EngineFolders folders = engine_folders();
  if (action == "get") return answer_get(folders);
  if (action == "check") return answer_check(args);
  return answer_set(args, folders);
}

}  // namespace zelto::bridge
