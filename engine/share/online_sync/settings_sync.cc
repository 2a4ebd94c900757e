// Settings sync: the parts, their fingerprints, the merge, the backups, the
// first look at link time, the regular sync and the first sync.
//
// A part's file is replaced under its lock (the file's name followed by
// ".lock", the lock the window's and the connections module's writers take)
// through a temporary name of this process's own, so a sync never loses a
// change the window saved at the same moment.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <map>
#include <set>

#include "core/digest.h"
#include "core/files.h"
#include "core/text.h"
#include "settings_sync.h"

namespace zelto::online {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t KEEP_BACKUPS = 30;
constexpr std::size_t RECENT_CAP = 10;
constexpr std::size_t PINNED_CAP = 50;

fs::path projects_path() {
  return RUNS() / "_projects.json";
}
fs::path connections_path() {
  return RUNS() / "_connections.json";
}
fs::path crawlsettings_path() {
  return DATA() / "crawl-settings.json";
}

// Missing, null, false, 0, "", [] or {}.
bool hollow(const Json& v) {
  if (v.is_null()) return true;
  if (v.is_boolean()) return !v.get<bool>();
  if (v.is_number()) return v.get<double>() == 0;
  if (v.is_string()) return v.get<std::string>().empty();
  if (v.is_array() || v.is_object()) return v.empty();
  return false;
}

Json member(const Json& o, const char* key) {
  return o.is_object() && o.contains(key) ? o[key] : Json();
}

[[noreturn]] void malformed(std::string_view part, const std::string& what) {
  throw Error("The " + std::string(part) + " settings cannot be merged: " + what + ".");
}

Json as_list(std::string_view part, const Json& v, const char* what) {
  if (hollow(v)) return Json::array();
  if (!v.is_array()) malformed(part, std::string(what) + " is not a list");
  return v;
}

Json as_object(std::string_view part, const Json& v, const char* what) {
  if (hollow(v)) return Json::object();
  if (!v.is_object()) malformed(part, std::string(what) + " is not an object");
  return v;
}

// The identity of a list entry or a portfolio id: its JSON text.
std::string identity(std::string_view part, const Json& v) {
  if (v.is_object() || v.is_array()) malformed(part, "an entry is an object or a list");
  return dumps(v);
}

// a's entries, then b's that a lacks, each once, at most cap.
Json united(std::string_view part, const Json& a, const Json& b, std::size_t cap = SIZE_MAX) {
  Json out = Json::array();
  std::set<std::string> seen;
  for (const Json* list : {&a, &b})
    for (const Json& v : *list)
      if (out.size() < cap && seen.insert(identity(part, v)).second) out.push_back(v);
  return out;
}

Json sites_of(std::string_view part, const Json& folder) {
  if (folder.contains("sites") && folder["sites"].is_null())
    malformed(part, "a portfolio's sites is null");
  return as_list(part, member(folder, "sites"), "a portfolio's sites");
}

Json merge_projects(const Json& mine, const Json& theirs) {
  const std::string_view part = "projects";
  Json result = theirs;
  for (const Json* side : {&mine, &theirs})
    if (side->contains("folders") && (*side)["folders"].is_null())
      malformed(part, "folders is null");
  std::map<std::string, std::size_t> index;
  if (result.contains("folders")) {
    if (!result["folders"].is_array()) malformed(part, "folders is not a list");
    for (std::size_t i = 0; i < result["folders"].size(); ++i) {
      const Json& c = result["folders"][i];
      if (!c.is_object()) malformed(part, "a portfolio is not an object");
      index[identity(part, member(c, "id"))] = i;
    }
  }
  for (const Json& f : as_list(part, member(mine, "folders"), "folders")) {
    if (!f.is_object()) malformed(part, "a portfolio is not an object");
    auto at = index.find(identity(part, member(f, "id")));
    if (at == index.end()) {
      if (!result.contains("folders")) result["folders"] = Json::array();
      result["folders"].push_back(f);
      continue;
    }
    Json& c = result["folders"][at->second];
    Json sites = united(part, sites_of(part, f), sites_of(part, c));
    Json joined = c;
    for (const auto& [k, v] : f.items()) joined[k] = v;
    joined["sites"] = sites;
    c = std::move(joined);
  }
  for (const char* key : {"competitors", "competitors2"}) {
    Json joined = as_object(part, member(theirs, key), key);
    const Json here = as_object(part, member(mine, key), key);
    for (const auto& [k, v] : here.items()) joined[k] = v;
    result[key] = joined;
  }
  result["recent"] = united(part, as_list(part, member(mine, "recent"), "recent"),
                            as_list(part, member(theirs, "recent"), "recent"), RECENT_CAP);
  result["pinned"] = united(part, as_list(part, member(mine, "pinned"), "pinned"),
                            as_list(part, member(theirs, "pinned"), "pinned"), PINNED_CAP);
  result["order"] = united(part, as_list(part, member(mine, "order"), "order"),
                           as_list(part, member(theirs, "order"), "order"));
  return result;
}

Json merge_connections(const Json& mine, const Json& theirs) {
  const std::string_view part = "connections";
  Json result = theirs;
  for (const auto& [k, v] : mine.items()) result[k] = v;
  Json sites = hollow(member(theirs, "sites")) ? Json::object() : member(theirs, "sites");
  const Json here = as_object(part, member(mine, "sites"), "sites");
  for (const auto& [host, record] : here.items()) sites[host] = record;
  result["sites"] = sites;
  return result;
}

Json merge_crawlsettings(const Json& mine, const Json& theirs) {
  const std::string_view part = "crawlsettings";
  Json result = theirs;
  for (const auto& [k, v] : mine.items())
    if (k != "properties") result[k] = v;
  Json properties =
      hollow(member(theirs, "properties")) ? Json::object() : member(theirs, "properties");
  const Json here = as_object(part, member(mine, "properties"), "properties");
  for (const auto& [host, settings] : here.items()) {
    if (!settings.is_object()) malformed(part, "the settings of " + host + " are not an object");
    Json entry = hollow(member(properties, host.c_str())) ? Json::object() : properties[host];
    for (const auto& [k, v] : settings.items()) entry[k] = v;
    properties[host] = entry;
  }
  result["properties"] = properties;
  return result;
}

std::string local_stamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &tm);
  return text;
}

double now_seconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

// The account's copy and version of a part.
struct Read {
  Json data;
  Json version;
  Json changed;
};

Read read_part(Online& o, std::string_view part) {
  Json answer = o.json("GET", "/api/sync/meta?part=" + std::string(part));
  if (!answer.is_object() || !answer.contains("data") || !answer.contains("version"))
    throw Error("Zelto Online's copy of the " + std::string(part) +
                " settings came without its version.");
  return {answer["data"], answer["version"], member(answer, "changed")};
}

// Writes a copy; gives the copy this computer now holds and the account's
// version after the write.
std::pair<Json, Json> write_part(Online& o, std::string_view part, const Json& sent,
                                 const Json& base) {
  Json body = Json::object();
  body["part"] = std::string(part);
  body["data"] = sent;
  body["base"] = base;
  Json answer = o.json("PUT", "/api/sync/meta", &body);
  if (!answer.is_object() || !answer.contains("version"))
    throw Error("Zelto Online took the " + std::string(part) +
                " settings without giving their version.");
  Json kept = sent;
  const Json returned = member(answer, "data");
  if (!returned.is_null() && fp(returned) != fp(sent)) {
    save(part, returned);
    kept = returned;
  }
  return {kept, answer["version"]};
}

Json last_entry(const Json& mine_fp, const Json& version) {
  Json e = Json::object();
  e["mine"] = mine_fp;
  e["online"] = version;
  return e;
}

Json mtime_of(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return nullptr;
  return static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
}

}  // namespace

const std::vector<Part> PARTS = {
    {"projects", projects_path, R"({"folders": [], "recent": []})"},
    {"connections", connections_path, R"({"sites": {}})"},
    {"crawlsettings", crawlsettings_path, "{}"},
};

const Part& part_named(std::string_view name) {
  for (const Part& p : PARTS)
    if (p.name == name) return p;
  throw Error("There is no settings part named " + std::string(name) + ".");
}

Json load(std::string_view part) {
  const Part& p = part_named(part);
  std::string text;
  if (try_read_file(p.path(), text) && !text.starts_with("\xEF\xBB\xBF") && is_valid_utf8(text)) {
    try {
      return loads(text);
    } catch (const std::exception&) {
    }
  }
  return loads(p.empty_value);
}

void save(std::string_view part, const Json& o) {
  const fs::path path = part_named(part).path();
  fs::create_directories(path.parent_path());
  FileLock lock(path.string() + ".lock");
  write_atomic(path, dumps(o, {.indent = 1}));
}

std::string fp(const Json& o) {
  return sha256_hex(dumps(o, {.ensure_ascii = false, .sort_keys = true, .compact = true}));
}

Json merge(std::string_view part, const Json& mine, const Json& theirs) {
  if (part != "projects" && part != "connections" && part != "crawlsettings") return mine;
  if (!mine.is_object() || !theirs.is_object()) malformed(part, "a copy is not an object");
  if (part == "projects") return merge_projects(mine, theirs);
  if (part == "connections") return merge_connections(mine, theirs);
  return merge_crawlsettings(mine, theirs);
}

void backup(std::string_view part, const Json& mine, const Json& theirs) {
  const fs::path dir = DATA() / "sync-backups";
  fs::create_directories(dir);
  Json record = Json::object();
  record["this_mac"] = mine;
  record["online"] = theirs;
  const std::string name = std::string(part) + "-" + local_stamp() + ".json";
  {
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out << dumps(record, {.indent = 1});
    if (!out) throw FileError("The backup " + (dir / name).string() + " could not be written.");
  }
  std::vector<std::string> names;
  const std::string prefix = std::string(part) + "-";
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string n = e.path().filename().string();
    if (n.starts_with(prefix)) names.push_back(n);
  }
  std::sort(names.begin(), names.end());
  for (std::size_t i = 0; i + KEEP_BACKUPS < names.size(); ++i) fs::remove(dir / names[i]);
}

bool subset(const Json& a, const Json& b) {
  if (a.is_object() && b.is_object()) {
    for (const auto& [k, v] : a.items())
      if (!b.contains(k) || !subset(v, b[k])) return false;
    return true;
  }
  if (a.is_array() && b.is_array()) {
    std::set<std::string> texts;
    for (const Json& y : b) texts.insert(dumps(y, {.sort_keys = true}));
    for (const Json& x : a) {
      if (texts.count(dumps(x, {.sort_keys = true}))) continue;
      if (!x.is_object()) return false;
      bool held = false;
      for (const Json& y : b)
        if (y.is_object() && subset(x, y)) {
          held = true;
          break;
        }
      if (!held) return false;
    }
    return true;
  }
  if (a == b) return true;
  return a.is_null() || (a.is_string() && a.get<std::string>().empty()) ||
         ((a.is_array() || a.is_object()) && a.empty());
}

Json summary(std::string_view part, const Json& o) {
  auto count = [&](const char* key) -> std::size_t {
    const Json v = member(o, key);
    if (hollow(v)) return 0;
    if (!v.is_array() && !v.is_object())
      throw Error("The " + std::string(part) + " settings are not in their form.");
    return v.size();
  };
  if (!o.is_object()) throw Error("The " + std::string(part) + " settings are not an object.");
  Json s = Json::object();
  if (part == "projects") {
    const Json folders = hollow(member(o, "folders")) ? Json::array() : o["folders"];
    s["portfolios"] = folders.size();
    std::set<std::string> hosts;
    for (const Json& f : folders) {
      if (!f.is_object()) throw Error("A portfolio is not an object.");
      const Json sites = member(f, "sites");
      if (hollow(sites)) continue;
      for (const Json& site : sites)
        hosts.insert(lower(site.is_string() ? site.get<std::string>() : dumps(site)));
    }
    s["properties"] = hosts.size();
  } else if (part == "connections") {
    s["properties"] = count("sites");
  } else {
    s["properties"] = count("properties");
    s["exclude"] = count("exclude");
  }
  return s;
}

bool empty(std::string_view part, const Json& o) {
  const Json counts = summary(part, o);
  for (const auto& [k, v] : counts.items())
    if (v.get<std::uint64_t>() != 0) return false;
  return true;
}

Json first_look(Online& o) {
  Json record = Json::object();
  for (const Part& p : PARTS) {
    const Json mine = load(p.name);
    const Read theirs = read_part(o, p.name);
    const bool differ = Json(fp(mine)) != theirs.version && !empty(p.name, mine) &&
                        !empty(p.name, theirs.data) && !subset(mine, theirs.data) &&
                        !subset(theirs.data, mine);
    Json entry = Json::object();
    entry["differ"] = differ;
    entry["mac"] = summary(p.name, mine);
    entry["online"] = summary(p.name, theirs.data);
    entry["mac_changed"] = mtime_of(p.path());
    entry["online_changed"] = theirs.changed;
    record[std::string(p.name)] = entry;
  }
  return record;
}

Json sync() {
  Online o;
  const Json c = conf();
  Json last = member(c, "last").is_object() ? c["last"] : Json::object();
  Json moved = Json::object();
  if (!hollow(member(c, "first"))) return moved;
  for (const Part& p : PARTS) {
    const std::string name(p.name);
    const Json mine = load(name);
    const std::string mine_fp = fp(mine);
    const Json entry = member(last, name.c_str());
    const Read theirs = read_part(o, name);
    const bool here = !(entry.is_object() && entry.contains("mine") && entry["mine"] == mine_fp);
    const bool there = entry.is_object() && entry.contains("online")
                           ? entry["online"] != theirs.version
                           : !theirs.version.is_null();
    if (!here && !there) continue;
    if (!here) {
      save(name, theirs.data);
      last[name] = last_entry(fp(theirs.data), theirs.version);
      moved[name] = "from Zelto Online";
      continue;
    }
    Json sent = mine;
    if (there) {
      sent = merge(name, mine, theirs.data);
      backup(name, mine, theirs.data);
      save(name, sent);
    }
    auto [kept, version] = write_part(o, name, sent, theirs.version);
    last[name] = last_entry(fp(kept), version);
    moved[name] = there ? "merged" : "to Zelto Online";
  }
  conf_change([&](Json& record) {
    record["last"] = last;
    record["last_sync"] = now_seconds();
    record["last_error"] = "";
  });
  return moved;
}

Json start(const std::string& policy) {
  if (policy != "online" && policy != "mac" && policy != "merge")
    throw Failure("Choose Zelto Online, This Computer or Merge");
  Online o;
  const Json c = conf();
  Json last = member(c, "last").is_object() ? c["last"] : Json::object();
  if (policy != "merge") {
    for (const Part& p : PARTS) {
      const std::string name(p.name);
      const Json mine = load(name);
      const Read theirs = read_part(o, name);
      if (Json(fp(mine)) == theirs.version || empty(name, mine) || empty(name, theirs.data))
        continue;
      backup(name, mine, theirs.data);
      if (policy == "online") {
        save(name, theirs.data);
        last[name] = last_entry(fp(theirs.data), theirs.version);
      } else {
        auto [kept, version] = write_part(o, name, mine, theirs.version);
        last[name] = last_entry(fp(kept), version);
      }
    }
  }
  conf_change([&](Json& record) {
    record.erase("first");
    record["last"] = last;
  });
  Json out = Json::object();
  out["moved"] = sync();
  const Json now = status();
  for (const auto& [k, v] : now.items()) out[k] = v;
  return out;
}

}  // namespace zelto::online
