/*
 * Keeps one JSON object of marks keyed by site name, where each change takes the lock, reads the
 * whole object, alters one key and writes it all back.
 */
#include "audit_pending.h"

#include <cctype>
#include <filesystem>

#include "core/errors.h"
#include "core/files.h"
#include "core/json_parse.h"
#include "core/safe_name.h"
#include "frame/engine_folders.h"

namespace zelto::bridge::audit_pending {
namespace fs = std::filesystem;

namespace {

constexpr const char* FILE_NAME = "audit-pending.json";

fs::path file() {
  return data_file(FILE_NAME);
}

fs::path lock_file() {
  // The lock is a file of its own because the data file is replaced on each write, and a lock held
  // on a replaced file would no longer guard the new one.
  return fs::path(file().string() + ".lock");
}

std::string site_of(std::string host) {
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (host.starts_with("www.")) host = host.substr(4);
  if (host.empty() || !is_safe_component(host)) {
    throw Error("A pending audit needs the host of its site, such as example.com.");
  }
  return host;
}

// A damaged file holds no mark worth keeping: it reads as none.
Json read_unlocked() {
  std::string text;
  if (!try_read_file(file(), text)) return Json::object();
  Json j = try_parse_json(text);
  return j.is_object() ? j : Json::object();
}

void write_unlocked(const Json& marks) {
  write_atomic(file(), dumps(marks) + "\n", 0600);
}

}  // namespace

Json read() {
  FileLock lock(lock_file());
  return read_unlocked();
}

void mark(const std::string& host, const std::string& run, long long at) {
  std::string site = site_of(host);
  FileLock lock(lock_file());
  Json marks = read_unlocked();
  // A second mark of the same site replaces its run and time.
  marks[site] = {{"run", run}, {"at", at}};
  write_unlocked(marks);
}

void clear(const std::string& host) {
  std::string site = site_of(host);
  FileLock lock(lock_file());
  Json marks = read_unlocked();
  // A site without a mark leaves the file unwritten.
  if (!marks.contains(site)) return;
  marks.erase(site);
  write_unlocked(marks);
}

}  // namespace zelto::bridge::audit_pending
