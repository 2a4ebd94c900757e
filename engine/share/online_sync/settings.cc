// The module's folders and fixed values, and the account settings file
// online.json of the data folder.
//
// The file is read, changed and written under an advisory lock
// (online.json.lock) through a temporary name of this process's own: the
// window saves the same file, and two engine processes that change it at
// once both keep their change.
#include <cstdlib>
#include <mutex>

#include "core/files.h"
#include "core/regex.h"
#include "folders/paths/paths.h"
#include "online_sync.h"

namespace zelto::online {

namespace {

// The vendor's endpoint; ZELTO_ENDPOINT_ZELTO_ONLINE replaces it.
constexpr std::string_view VENDOR_SERVER = "https://online.zelto.app";

struct Places {
  std::filesystem::path runs, data;
};

// Fixed once per process, as the module's folders are.
const Places& places() {
  static const Places p = [] {
    paths::Folders f = paths::default_folders();
    const char* data = std::getenv("ZELTO_DATA");
    return Places{f.runs, data && *data ? std::string(data) : f.data};
  }();
  return p;
}

std::filesystem::path lock_path() {
  return DATA() / "online.json.lock";
}

Json read_conf() {
  std::string text;
  if (!try_read_file(CONF(), text)) return Json::object();
  if (text.starts_with("\xEF\xBB\xBF")) return Json::object();
  try {
    Json v = loads(text);
    return v.is_object() ? v : Json::object();
  } catch (const std::exception&) {
    return Json::object();
  }
}

void write_conf(const Json& c) {
  std::filesystem::create_directories(DATA());
  write_atomic(CONF(), dumps(c, {.indent = 1}), 0600);
}

}  // namespace

std::string DEFAULT_SERVER() {
  const char* set = std::getenv("ZELTO_ENDPOINT_ZELTO_ONLINE");
  std::string s = set && *set ? std::string(set) : std::string(VENDOR_SERVER);
  while (s.ends_with("/")) s.pop_back();
  return s;
}

std::filesystem::path RUNS() {
  return places().runs;
}
std::filesystem::path DATA() {
  return places().data;
}
std::filesystem::path CONF() {
  return DATA() / "online.json";
}

bool run_name_ok(std::string_view run) {
  static const Regex re(R"(\A[A-Za-z0-9][A-Za-z0-9._:-]{0,159}\z)");
  return re.test(run);
}

Json conf() {
  return read_conf();
}

void conf_save(const Json& c) {
  std::filesystem::create_directories(DATA());
  FileLock lock(lock_path());
  write_conf(c);
}

Json conf_change(const std::function<void(Json&)>& change) {
  std::filesystem::create_directories(DATA());
  FileLock lock(lock_path());
  Json c = read_conf();
  change(c);
  write_conf(c);
  return c;
}

}  // namespace zelto::online
