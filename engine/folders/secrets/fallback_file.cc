// secrets.json in the data folder: where secrets go when the desktop secret
// service is missing, hangs or refuses, and the only store under
// ZELTO_SECRETS_FILE=1. One JSON object on one line (ASCII, escaped), mode
// 0600, replaced whole by an atomic rename. A file that cannot be parsed is
// moved aside before the first write replaces it, rather than lost.
#include "fallback_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "core/errors.h"
#include "core/files.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "folders/paths/paths.h"
#include "secrets.h"

namespace zelto::secrets {
namespace fs = std::filesystem;

namespace {

const char* const kFileName = "secrets.json";
const char* const kLockSuffix = ".lock";
const char* const kAsideSuffix = ".unreadable";
constexpr mode_t kPrivate = 0600;

// The parsed object, or nullopt when the text is not one JSON object in
// UTF-8 without a byte-order mark.
std::optional<Json> parse_mapping(const std::string& text) {
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  Json doc = try_parse_json(text);
  if (!doc.is_object()) return std::nullopt;
  return doc;
}

// Holds the lock of the fallback file for the object's lifetime.
class Locked {
 public:
  Locked() : path_(_linux_file()), lock_(lock_for(path_)) {}
  const fs::path& path() const { return path_; }

  // The current mapping. A file that exists but is not a mapping is moved
  // aside (keeping it for the user) when `moving` is set.
  Json read(bool moving) {
    std::string text;
    if (!try_read_file(path_, text)) return Json::object();
    if (auto doc = parse_mapping(text)) return *doc;
    if (moving && !text.empty()) {
      std::error_code ec;
      fs::rename(path_, fs::path(path_.string() + kAsideSuffix), ec);
    }
    return Json::object();
  }

 private:
  static FileLock lock_for(const fs::path& path) {
    make_folder(path.parent_path());
    return FileLock(fs::path(path.string() + kLockSuffix));
  }

  static void make_folder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
      throw FileError("The folder " + folder.string() + " cannot be made (" + ec.message() +
                      "); check that the data folder can be written.");
    }
  }

  fs::path path_;
  FileLock lock_;
};

std::string scalar_text(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number() || v.is_boolean()) return dumps(v);
  return "";
}

}  // namespace

std::string _linux_file() {
  return (fs::path(paths::data_dir()) / kFileName).string();
}

Json _linux_file_read() {
  try {
    std::string text;
    if (!try_read_file(_linux_file(), text)) return Json::object();
    return parse_mapping(text).value_or(Json::object());
  } catch (const std::exception&) {
    return Json::object();
  }
}

void _linux_file_write(const Json& d) {
  fs::path path = _linux_file();
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) {
    throw FileError("The folder " + path.parent_path().string() + " cannot be made (" +
                    ec.message() + "); check that the data folder can be written.");
  }
  write_atomic(path, dumps(d), kPrivate);
}

void file_keep(std::string_view item, std::string_view value) {
  Locked file;
  Json d = file.read(/*moving=*/true);
  d[std::string(item)] = std::string(value);
  _linux_file_write(d);
}

void file_remove(std::string_view item) {
  std::error_code ec;
  if (!fs::exists(fs::path(_linux_file()).parent_path(), ec)) return;
  Locked file;
  Json d = file.read(/*moving=*/false);
  if (!d.contains(std::string(item))) return;
  d.erase(std::string(item));
  _linux_file_write(d);
}

std::string file_value(std::string_view item) {
  Json d = _linux_file_read();
  auto it = d.find(std::string(item));
  return it == d.end() ? "" : scalar_text(*it);
}

}  // namespace zelto::secrets
