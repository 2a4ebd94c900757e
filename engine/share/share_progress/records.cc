// The shares kept on this computer: follow.json read and written whole,
// changed under its lock, and the follow-live marker the shell reads.
#include "records.h"

#include <filesystem>

#include "core/files.h"
#include "core/json_parse.h"
#include "folders/paths/paths.h"
#include "folders/secrets/secrets.h"
#include "share/mirror/mirror.h"

namespace zelto::follow {

namespace fs = std::filesystem;

namespace {

fs::path data_folder() {
  return fs::path(paths::default_folders().data);
}

// Holds both lists even when nothing is stored, so callers can walk "shares" and "closing" without
// testing for them first.
Json empty_records() {
  return Json{{"shares", Json::array()}, {"closing", Json::array()}};
}

}  // namespace

fs::path runs_folder() {
  return fs::path(paths::default_folders().runs);
}

// A file that can't be read, doesn't parse or isn't an object counts as no records at all. Inside
// a good object, a missing or mistyped list alone becomes empty and the rest is kept.
Json read_records() {
  std::string text;
  if (!try_read_file(data_folder() / RECORDS, text)) return empty_records();
  Json r = try_parse_json(text);
  if (r.is_discarded() || !r.is_object()) return empty_records();
  for (const char* list : {"shares", "closing"}) {
    if (!r.contains(list) || !r[list].is_array()) r[list] = Json::array();
  }
  return r;
}

void change_records(const std::function<void(Json& records)>& change) {
  fs::create_directories(data_folder());
  // Held until the function returns, so the read, the change and both writes form one step among
  // callers. If the change throws, neither file is written.
  FileLock hold(data_folder() / (std::string(RECORDS) + ".lock"));
  Json r = read_records();
  change(r);
  write_atomic(data_folder() / RECORDS, dumps(r) + "\n", 0600);
  // Worked out from the list as just changed: one live share among several is enough for "live",
  // and an empty list gives "idle".
  bool live = false;
  for (const Json& s : r["shares"]) live = live || s.value("state", "") == "live";
  write_atomic(data_folder() / MARKER, live ? "live\n" : "idle\n");
}

std::string key_item(const std::string& id) {
  return std::string(KEY_ITEM_PREFIX) + id;
}

Json answer(const Json& records, double now) {
  Json shares = Json::array();
  for (const Json& s : records["shares"]) {
    const Json& until = s.contains("until") ? s["until"] : Json();
    // With until at 1000, a share is still listed at 999.5 and left out at 1000; a null until
    // never expires here.
    if (until.is_number() && until.get<double>() <= now) continue;  // closed: gone at the next tick
    Json out = {{"id", s.value("id", "")},
                {"run", s.value("run", "")},
                {"host", s.value("host", "")},
                {"state", s.value("state", "")},
                {"link", nullptr},
                {"sent", s.value("sent", Json())},
                {"ended", s.value("ended", Json())},
                {"until", until},
                {"error", s.value("error", "")}};
    std::optional<std::string> key = secrets::secret_get(key_item(out["id"].get<std::string>()));
    // Without a stored key or an address the share is still listed, with its link left null.
    if (key && !key->empty() && s.contains("address"))
      out["link"] = s["address"].get<std::string>() + "#" + *key;
    shares.push_back(std::move(out));
  }
  return Json{{"shares", shares}, {"days", DAYS}};
}

}  // namespace zelto::follow
