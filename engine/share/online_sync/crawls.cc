// The crawls of this computer and of the account, joined by run name: one
// row a name, sorted by name, saying where the crawl is ("mac", "online" or
// "both"; the wire values the window reads).
#include <map>

#include "online_sync.h"

namespace zelto::online {

namespace fs = std::filesystem;

namespace {

// Builds one table from two sources: the crawl folders found on disk and the list the service
// gives. Both are keyed by run name, the names are merged, and each row takes its size and its
// done flag from the disk when the crawl is here, and the remaining details from the account's
// entry. Sizes are summed by walking the folder tree without entering linked folders, so a link
// cannot lead the walk round in a circle.
std::uint64_t folder_bytes(const fs::path& dir) {
  std::uint64_t n = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const fs::file_status st = entry.symlink_status();
    if (fs::is_directory(st)) {
      n += folder_bytes(entry.path());
    } else if (fs::is_symlink(st)) {
      if (!fs::is_directory(entry.path())) n += fs::file_size(entry.path());
    } else {
      n += fs::file_size(entry.path());
    }
  }
  return n;
}

std::map<std::string, Json> local_crawls() {
  std::map<std::string, Json> out;
  if (!fs::is_directory(RUNS())) return out;
  for (const auto& entry : fs::directory_iterator(RUNS())) {
    const std::string name = entry.path().filename().string();
    // Names that begin with "." or "_" are passed over, and so is a folder without a crawl.sqlite
    // file.
    if (name.starts_with(".") || name.starts_with("_")) continue;
    if (!fs::is_regular_file(entry.path() / "crawl.sqlite")) continue;
    std::error_code ec;
    // symlink_status looks at the entry itself, so even a link whose target is gone counts as
    // done. With ec a failed lookup reads as not done instead of throwing.
    const bool done = fs::exists(fs::symlink_status(entry.path() / "ledger.json", ec));
    out[name] = {{"run", name}, {"done", done}, {"bytes", folder_bytes(entry.path())}};
  }
  return out;
}

// Presence decides, not value: a member that is there but null stays null and does not take the
// fallback.
Json member_or(const Json& o, const char* key, Json fallback) {
  return o.is_object() && o.contains(key) ? o[key] : fallback;
}

}  // namespace

Json crawls() {
  const std::map<std::string, Json> local = local_crawls();
  const Json listed = Online().json("GET", "/api/sync/crawls");
  if (!listed.is_array()) throw Error("Zelto Online's crawl list is not a list.");
  std::map<std::string, Json> online;
  for (const Json& o : listed) {
    // One malformed entry refuses the whole list, so crawls are not silently left out.
    if (!o.is_object() || !o.contains("run") || !o["run"].is_string())
      throw Error("Zelto Online listed a crawl without its run name.");
    online[o["run"].get<std::string>()] = o;
  }
  std::map<std::string, int> names;  // byte order, as the window sorts them
  // Indexing creates the key and the number is never used; a name on both sides still gives one
  // row.
  for (const auto& [k, v] : local) names[k];
  for (const auto& [k, v] : online) names[k];
  Json rows = Json::array();
  for (const auto& [name, unused] : names) {
    const auto l = local.find(name);
    const auto o = online.find(name);
    const bool here = l != local.end(), there = o != online.end();
    const Json O = there ? o->second : Json();
    Json row = Json::object();
    row["run"] = name;
    row["where"] = here && there ? "both" : here ? "mac" : "online";
    row["host"] = member_or(O, "host", "");
    row["started_at"] = member_or(O, "started_at", Json());
    row["urls"] = member_or(O, "urls", Json());
    // The local measure wins: with 500 bytes here and 300 in the account's entry, the row says
    // 500.
    row["bytes"] = here ? l->second["bytes"] : member_or(O, "bytes", 0);
    // A crawl that exists only online is always reported as done.
    row["done"] = here ? l->second["done"] : Json(true);
    row["state"] = member_or(O, "state", Json());
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace zelto::online
