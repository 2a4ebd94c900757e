// "location get|check|set": where the crawls are kept.
//   get            -> {"runs": folder, "say": warning or ""}; the warning
//                     also tells of a location.json that names no folder
//                     or one that is not there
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
#include <optional>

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
constexpr const char* DAMAGED_FILE = "location.json.damaged";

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

// location.json as read: absent, naming a folder, or there and naming none
// (text that is no JSON object with a "runs" text, or a file that cannot
// be read at all).
struct LocationFile {
  bool present = false;
  std::optional<Json> doc;  // the object, when it names a folder
  std::string text;         // the bytes as they stand
  std::string unreadable;   // why the file cannot be read, when it cannot
};

LocationFile read_location(const fs::path& data) {
  LocationFile f;
  try {
    f.present = try_read_file(data / LOCATION_FILE, f.text);
  } catch (const FileError& e) {
    f.present = true;
    f.unreadable = e.what();
    return f;
  }
  if (!f.present || f.text.starts_with("\xEF\xBB\xBF")) return f;
  Json doc = try_parse_json(f.text);
  if (doc.is_object() && doc.contains("runs") && doc["runs"].is_string() &&
      !doc["runs"].get<std::string>().empty())
    f.doc = std::move(doc);
  return f;
}

// The sentence location get says of a location.json that names no crawl
// folder Zelto can use, or of a folder it names that is not there; "" when
// it is sound or absent.
std::string location_trouble(const EngineFolders& folders) {
  const fs::path file = folders.data / LOCATION_FILE;
  const LocationFile f = read_location(folders.data);
  if (!f.present) return "";
  if (!f.unreadable.empty()) {
    return "The crawl folder setting cannot be read (" + f.unreadable +
           "), so crawls are kept in " + folders.runs.string() + ".";
  }
  if (!f.doc) {
    return "The crawl folder setting " + file.string() +
           " is damaged (it names no folder), so crawls are kept in " + folders.runs.string() +
           "; choose the crawl folder again to write it anew, and the damaged file is kept as " +
           DAMAGED_FILE + ".";
  }
  const fs::path named((*f.doc)["runs"].get<std::string>());
  std::error_code ec;
  if (!fs::is_directory(named, ec) && named.lexically_normal() != folders.runs.lexically_normal()) {
    return "The crawl folder " + named.string() + " that " + file.string() +
           " names is not there, so crawls are kept in " + folders.runs.string() +
           "; connect the disk that holds it, or choose the crawl folder again.";
  }
  return "";
}

void write_location(const fs::path& data, const fs::path& runs) {
  Json doc = Json::object();
  const LocationFile old = read_location(data);
  fs::create_directories(data);
  if (old.doc) {
    doc = *old.doc;
  } else if (old.present && old.unreadable.empty()) {
    // A damaged file is kept beside the new one, never lost.
    write_atomic(data / DAMAGED_FILE, old.text);
  }
  doc["runs"] = runs.string();
  write_atomic(data / LOCATION_FILE, dumps(doc, {.indent = 2}) + "\n");
}

std::string answer_get(const EngineFolders& folders) {
  std::string say = location_trouble(folders);
  const std::string place = place_of(folders.runs).say;
  if (!place.empty()) say += (say.empty() ? "" : " ") + place;
  return dumps(Json{{"runs", folders.runs.string()}, {"say", say}});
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
