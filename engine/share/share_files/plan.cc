// What a share of crawls, of a property or of a portfolio would hold, with
// each crawl's state and sizes; reads small records only, writes nothing.
#include <algorithm>

#include "core/files.h"
#include "crawl/settings/settings.h"
#include "share_files.h"

namespace zelto::share {

namespace {

// Counts what `map` holds for the host; a missing host or a plain value counts as 0.
std::size_t entries(const Json& map, const std::string& host) {
  if (!map.is_object() || !map.contains(host)) return 0;
  const Json& v = map[host];
  return v.is_array() || v.is_object() ? v.size() : 0;
}

// The result points into `p`, so `p` must outlive it and stay unchanged while it is used.
const Json* find_portfolio(const Json& p, const std::string& id) {
  if (!p.contains("folders") || !p["folders"].is_array()) return nullptr;
  for (const Json& f : p["folders"]) {
    if (f.is_object() && f.contains("id") && f["id"] == id) return &f;
  }
  return nullptr;
}

// Keeps the order in which values were first seen, which sets the order of the plan's lists.
void add_once(std::vector<std::string>& list, const std::string& v) {
  if (std::find(list.begin(), list.end(), v) == list.end()) list.push_back(v);
}

}  // namespace

// A missing file, broken JSON or a top level that is not an object all give an empty object, so
// callers can test for keys straight away.
Json projects() {
  std::string text;
  if (!try_read_file(RUNS() / "_projects.json", text)) return Json::object();
  try {
    Json j = loads(text);
    return j.is_object() ? j : Json::object();
  } catch (const std::exception&) {
    return Json::object();
  }
}

Json crawl_settings() {
  return settings::load(DATA());
}

Json plan(const std::vector<std::string>& runs, const std::vector<std::string>& hosts,
          const std::string& portfolio) {
  const Json p = projects();
  std::vector<std::string> host_list;
  for (const std::string& h : hosts) {
    std::string b = bare(std::string_view(h));
    if (!b.empty()) host_list.push_back(b);
  }
  // Stays null when no portfolio was asked for, which later leaves `planned` null. Otherwise it
  // points into `p`, which lives until the function returns.
  const Json* folder = nullptr;
  if (!portfolio.empty()) {
    folder = find_portfolio(p, portfolio);
    if (!folder) throw Refusal("There is no such portfolio on this computer.");
    if (folder->contains("sites") && (*folder)["sites"].is_array()) {
      for (const Json& s : (*folder)["sites"]) {
        std::string b = bare_value(s);
        // A site already named through `hosts` is not added again, so its data is not measured
        // twice.
        if (!b.empty()) add_once(host_list, b);
      }
    }
  }
  const Json settings = crawl_settings();
  std::vector<std::string> run_list;
  // Runs named by the caller come first, then those of each host. Going through `add_once` both
  // times means a run that is named and also belongs to a host is listed and summed once.
  for (const std::string& r : runs) add_once(run_list, r);
  Json properties = Json::array();
  std::uint64_t data_total = 0;
  for (const std::string& host : host_list) {
    const std::vector<std::string> host_runs = runs_of_host(host);
    for (const std::string& r : host_runs) add_once(run_list, r);
    Json data = Json::object();
    std::uint64_t data_bytes = 0;
    for (const DataFile& f : data_files(host)) {
      const std::uint64_t n = fs::file_size(f.source);
      // Several files can share an area, so sizes add up: files of 100 and 50 bytes in one area
      // give 150 there, and 150 in `data_bytes`.
      data[f.area] = (data.contains(f.area) ? data[f.area].get<std::uint64_t>() : 0) + n;
      data_bytes += n;
    }
    Json kept = Json::object();
    if (settings.contains("properties") && settings["properties"].is_object() &&
        settings["properties"].contains(host) && settings["properties"][host].is_object()) {
      for (const auto& [k, v] : settings["properties"][host].items()) {
        // Only these two settings enter the plan; anything else stored for the property is left
        // out.
        if (k == "color" || k == "code") kept[k] = v;
      }
    }
    // The two maps are counted separately and added, so 2 entries in one and 3 in the other give
    // 5, even if some are the same.
    const std::size_t competitors = entries(p.value("competitors", Json::object()), host) +
                                    entries(p.value("competitors2", Json::object()), host);
    properties.push_back({{"host", host},
                          {"crawls", host_runs},
                          {"settings", kept},
                          {"competitors", competitors},
                          {"data", data},
                          {"data_bytes", data_bytes}});
    data_total += data_bytes;
  }
  Json crawls = Json::array();
  std::uint64_t bytes = 0, bodies = 0;
  for (const std::string& r : run_list) {
    Json row = crawl_row(r);
    // A busy crawl still gets its row in the plan, but its sizes stay out of the totals.
    if (row["busy"] == "") {
      bytes += row.value("bytes", std::uint64_t{0});
      bodies += row.value("bodies_bytes", std::uint64_t{0});
    }
    crawls.push_back(std::move(row));
  }
  // Name and sites fall back to empty text and an empty list when they have another type, so a
  // reader of the plan always finds both in a portfolio.
  Json planned = nullptr;
  if (folder) {
    planned = {
        {"id", (*folder)["id"]},
        {"name",
         folder->contains("name") && (*folder)["name"].is_string() ? (*folder)["name"] : Json("")},
        {"sites", folder->contains("sites") && (*folder)["sites"].is_array() ? (*folder)["sites"]
                                                                             : Json::array()}};
  }
  // The widest request wins: a portfolio id gives "portfolio" even when hosts or runs were named
  // too, and any usable host gives "property". With neither, the kind is "crawl", even if no run
  // was named.
  const std::string kind = !portfolio.empty()   ? "portfolio"
                           : !host_list.empty() ? "property"
                                                : "crawl";
  return {{"kind", kind},
          {"crawls", crawls},
          {"properties", properties},
          {"portfolio", planned},
          {"bytes", bytes},
          {"bodies_bytes", bodies},
          {"data_bytes", data_total}};
}

}  // namespace zelto::share
