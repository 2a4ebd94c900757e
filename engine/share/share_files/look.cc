// Where each crawl of a share file lands here, and the preview of a file
// against what this computer already holds. Nothing here writes.
#include <cmath>
#include <set>

#include "core/text.h"
#include "share_files.h"

namespace zelto::share {

namespace {

// Looks at the entry itself and not at what a link points to, so a dangling link in the runs
// folder still counts as a taken name.
bool exists_here(const std::string& name) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(RUNS() / name, ec));
}

// Reads a start time leniently: null and blank text count as 0, booleans as 1 or 0, and text is
// trimmed before parsing. Any other type ends in the Error at the bottom.
double seconds(const Json& v) {
  if (v.is_null()) return 0;
  if (v.is_number()) return v.get<double>();
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  if (v.is_string()) {
    const std::string t = strip(v.get<std::string>());
    if (t.empty()) return 0;
    std::size_t used = 0;
    try {
      const double d = std::stod(t, &used);
      // stod stops at the first character it cannot use, so the whole text must be consumed:
      // "12.5" gives 12.5, while "12abc" stops after 2 of 5 characters and is refused. Text with
      // no number at all makes stod throw, which leads to the same Error.
      if (used == t.size()) return d;
    } catch (const std::exception&) {
    }
  }
  throw Error("A crawl's start time in the Zelto file is not a number.");
}

// Yields null for a missing key or a non-object, so callers need one null test; indexing a const
// Json by an absent key is not allowed.
Json member(const Json& o, const char* key) {
  return o.is_object() && o.contains(key) ? o[key] : Json();
}

// Counts up from 2 until a name is free both on disk and in `taken`, which holds names promised to
// other crawls but not yet created. With "a-2" on disk and "a-3" in `taken`, "a" becomes "a-4".
std::string numbered(const std::string& name, const std::set<std::string>& taken) {
  for (int n = 2;; ++n) {
    std::string candidate = name + "-" + std::to_string(n);
    if (!exists_here(candidate) && !taken.contains(candidate)) return candidate;
  }
}

}  // namespace

// Picks the folder name and state for one crawl. A free name is "new", or "renamed" if `portable`
// had to alter it; an occupied one is "here" when the folder holds the same crawl, otherwise a
// numbered name is chosen.
std::pair<std::string, std::string> _target(const Json& c) {
  const std::string run = c["run"];
  const std::string name = portable(run);
  if (!exists_here(name)) return {name, name == run ? "new" : "renamed"};
  const Json rows = settings_of(RUNS() / name);
  const Json here_start = member(rows, "start");
  const Json file_start = member(c, "start");
  // The start values match only if both are absent or both are equal strings; one absent side
  // means a different crawl.
  const bool same_start =
      here_start.is_null() || file_start.is_null()
          ? here_start.is_null() && file_start.is_null()
          : here_start.is_string() && file_start.is_string() && here_start == file_start;
  // The times may differ by less than a second: 100.2 and 100.9 are the same crawl, 100 and 101
  // are not.
  if (same_start &&
      std::fabs(seconds(member(rows, "started_at")) - seconds(member(c, "started_at"))) < 1)
    return {name, "here"};
  return {numbered(name, {}), "renamed"};
}

std::vector<std::pair<std::string, std::pair<std::string, std::string>>> destinations(
    const Json& crawls) {
  std::vector<std::pair<std::string, std::pair<std::string, std::string>>> out;
  if (!crawls.is_array()) return out;
  for (const Json& c : crawls) {
    const std::string run = c["run"];
    auto dest = _target(c);
    bool replaced = false;
    // A run listed twice keeps its first position but takes the latest result, so each run name
    // appears once in `out`.
    for (auto& [r, d] : out) {
      if (r == run) {
        d = dest;
        replaced = true;
      }
    }
    if (!replaced) out.emplace_back(run, dest);
  }
  // Two crawls of one file whose names come out the same here: the later
  // one takes the next free number, so no folder ever holds both.
  std::set<std::string> taken;
  // Order decides who keeps a name. Runs "a:b" and "a?b" both become "a-b"; with nothing on disk
  // the first keeps it and the second gets "a-b-2". Recording that name too means a later run
  // "a-b-2" moves on to "a-b-2-2".
  for (auto& [run, dest] : out) {
    if (taken.contains(dest.first)) {
      dest.first = numbered(portable(run), taken);
      dest.second = "renamed";
    }
    taken.insert(dest.first);
  }
  return out;
}

Json look(const fs::path& path) {
  const Json m = manifest(path);
  const Json p = projects();
  const Json crawls = m.contains("crawls") && m["crawls"].is_array() ? m["crawls"] : Json::array();
  // Worked out once for the whole list, since a crawl's name can depend on those before it; the
  // loop below then matches entries by run name.
  const auto dests = destinations(crawls);
  Json previews = Json::array();
  for (const Json& c : crawls) {
    Json entry = c;
    for (const auto& [run, dest] : dests) {
      if (run == c["run"]) {
        entry["as"] = dest.first;
        entry["state"] = dest.second;
      }
    }
    previews.push_back(entry);
  }
  std::set<std::string> hosts_here;
  std::error_code ec;
  // Without a runs folder the set stays empty, and every property in the file is reported as new.
  if (fs::is_directory(RUNS(), ec)) {
    for (const auto& e : fs::directory_iterator(RUNS())) {
      const std::string name = e.path().filename().string();
      if (name.starts_with(".") || name.starts_with("_")) continue;
      const std::string h = runs_host(name);
      if (!h.empty()) hosts_here.insert(h);
    }
  }
  Json props = Json::array();
  if (m.contains("properties") && m["properties"].is_array()) {
    for (const Json& prop : m["properties"]) {
      const Json data = member(prop, "data");
      // Null, zero, false and any string pass as "no data" and are counted as 0 below; other
      // numbers and true are refused.
      if (!data.is_null() && !data.is_array() && !data.is_object() && !data.is_string() &&
          !(data.is_number() && data == 0) && !(data.is_boolean() && !data.get<bool>()))
        throw Error("A property of the Zelto file lists its data in a form Zelto cannot read.");
      props.push_back({{"host", prop["host"]},
                       {"new", !hosts_here.contains(prop["host"].get<std::string>())},
                       {"data", data.is_array() || data.is_object() ? data.size() : 0}});
    }
  }
  Json folio = nullptr;
  const Json mp = member(m, "portfolio");
  // An empty object or array counts as no portfolio, leaving `folio` null.
  if (!mp.is_null() && !mp.empty()) {
    if (!mp.is_object())
      throw Error("The portfolio of the Zelto file is in a form Zelto cannot read.");
    // Portfolios are matched by name, not id, ignoring case and outer spaces: " News " equals
    // "news". A name that is not text compares as empty.
    auto key = [](const Json& n) {
      return n.is_string() ? lower(strip(n.get<std::string>())) : std::string();
    };
    const std::string want = key(member(mp, "name"));
    bool exists = false;
    if (p.contains("folders") && p["folders"].is_array()) {
      for (const Json& f : p["folders"]) {
        if (f.is_object() && key(member(f, "name")) == want) {
          exists = true;
          break;
        }
      }
    }
    const Json sites = member(mp, "sites");
    folio = {{"name", member(mp, "name")},
             {"sites", sites.is_array() ? sites : Json::array()},
             {"exists", exists}};
  }
  const Json left = member(m, "left_out");
  return {{"kind", member(m, "kind")},
          {"made_at", member(m, "made_at")},
          {"made_with", member(m, "made_with")},
          {"bodies", member(m, "bodies")},
          {"crawls", previews},
          {"properties", props},
          {"portfolio", folio},
          {"left_out", left.is_array() ? left : Json::array()},
          {"file_bytes", fs::file_size(path)}};
}

}  // namespace zelto::share
