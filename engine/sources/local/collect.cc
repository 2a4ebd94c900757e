// Collecting what DataForSEO finished since a run left tasks queued: the
// answers go into the record they were asked for, at no cost, and only
// what is still queued stays in pending.json.
#include "local.h"

namespace zelto::local {

namespace {

constexpr double COLLECT_WAIT = 5;

const Json& member(const Json& o, const char* key) {
  static const Json none;
  if (!o.is_object()) return none;
  auto it = o.find(key);
  return it == o.end() ? none : *it;
}

PendingIds ids_of(const Json& entry) {
  PendingIds ids;
  for (const auto& t : entry.at("tasks")) {
    std::string id = number_text(t.at("id")), tag = number_text(t.at("tag"));
    std::erase_if(ids, [&](const auto& p) { return p.first == id; });
    ids.emplace_back(id, tag);
  }
  return ids;
}

bool same_identity(const Json& a, const Json& b) {
  if (!a.is_array() || !b.is_array() || a.size() != 3 || b.size() != 3) return false;
  for (int i = 0; i < 3; ++i) {
    if (a[i].is_number() && b[i].is_number()) {
      if (a[i].get<double>() != b[i].get<double>()) return false;
    } else if (a[i] != b[i]) {
      return false;
    }
  }
  return true;
}

// The answers of one grid entry written into the grid record it was
// queued for (same "at" and identity); the cells answered.
long long fill_grid(const std::optional<std::string>& host, const Json& entry, const Asked& a) {
  Json stored = load(host, "grid.json", Json{{"grids", Json::array()}});
  long long n = 0;
  for (auto& g : stored.at("grids")) {
    if (member(g, "at") != member(entry, "at") ||
        !same_identity(grid_identity(g), member(entry, "key"))) {
      continue;
    }
    const Json& loc = g.at("location");
    Json who = Json::object();
    for (const char* k : {"place_id", "cid"}) who[k] = member(loc, k);
    who["host"] = host ? Json(*host) : Json();
    for (const char* k : {"phone", "name"}) who[k] = member(loc, k);
    Json& runs = g.at("runs");
    for (std::size_t i = 0; i < runs.size(); ++i) {
      Json& cells = runs[i].at("cells");
      for (auto& cell : cells) {
        std::string tag =
            std::to_string(i) + ":" + dumps(cell.at("row")) + ":" + dumps(cell.at("col"));
        if (!a.got.contains(tag)) continue;
        auto [rank, title] = match(member(a.got[tag], "items"), who);
        cell["rank"] = rank;
        cell["title"] = title;
        cell["asked"] = true;
        ++n;
      }
      Json figures = summary(cells);
      for (const auto& [k, v] : figures.items()) runs[i][k] = v;
    }
    g["pending"] = a.left.size();
    break;
  }
  save(host, "grid.json", stored);
  return n;
}

long long fill_listings(const std::optional<std::string>& host, const Json& entry, const Asked& a) {
  Json stored = load(host, "listings.json", Json{{"locations", Json::array()}});
  if (member(stored, "at") != member(entry, "at")) return 0;
  long long n = 0;
  Json& rows = stored["locations"];
  for (std::size_t i = 0; rows.is_array() && i < rows.size(); ++i) {
    std::string tag = std::to_string(i);
    if (!a.got.contains(tag)) continue;
    rows[i]["profile"] = profile_of(a.got[tag]);
    rows[i]["answered"] = true;
    ++n;
  }
  stored["pending"] = a.left.size();
  save(host, "listings.json", stored);
  return n;
}

}  // namespace

Json collect(const std::optional<std::string>& host,
             std::optional<std::filesystem::path> recorded) {
  folder(host);
  const Json empty{{"grid", Json::array()}, {"listings", Json::array()}};
  Json pending = load(host, "pending.json", empty);
  Run R(0, recorded);
  Json counts{{"grid", 0}, {"listings", 0}};
  // What each entry still waits for, by list and the entry's "at" (and key).
  std::vector<std::tuple<std::string, Json, Json>> done;  // list, entry, remaining refs
  for (const char* list : {"grid", "listings"}) {
    for (const auto& entry : member(pending, list)) {
      bool is_grid = std::string(list) == "grid";
      Asked a = collect_ids(R, is_grid ? MAPS : BUSINESS, ids_of(entry), COLLECT_WAIT);
      FileLock lock = site_lock(host);
      counts[list] = counts[list].get<long long>() +
                     (is_grid ? fill_grid(host, entry, a) : fill_listings(host, entry, a));
      done.emplace_back(list, entry, a.left);
    }
  }
  // pending.json again, under the lock: entries a run queued meanwhile stay
  // as they are; the collected ones keep only what is still queued.
  FileLock lock = site_lock(host);
  Json now_pending = load(host, "pending.json", empty);
  if (!now_pending.is_object()) now_pending = empty;
  long long left = 0;
  for (const char* list : {"grid", "listings"}) {
    Json kept = Json::array();
    for (auto entry : member(now_pending, list)) {
      for (const auto& [l, was, rest] : done) {
        if (l == list && was == entry) entry["tasks"] = rest;
      }
      if (entry.contains("tasks") && !entry["tasks"].empty()) {
        left += static_cast<long long>(entry["tasks"].size());
        kept.push_back(std::move(entry));
      }
    }
    now_pending[list] = std::move(kept);
  }
  save(host, "pending.json", now_pending);
  return Json{{"collected", counts}, {"pending", left}};
}

}  // namespace zelto::local
