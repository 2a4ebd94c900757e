// The alert list: its rules and its file (see site_alerts.h).
#include "site_alerts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "core/errors.h"
#include "core/files.h"
#include "core/json_parse.h"
#include "frame/engine_folders.h"
#include "property_look.h"

namespace zelto::bridge::site_alerts {

namespace {

namespace fs = std::filesystem;

fs::path file() {
  return data_file(FILE_NAME);
}

// Also the base that read_unlocked lays the stored keys over, so a file lacking one of these keys
// reads with its default.
Json empty_record() {
  return Json{{"alerts", Json::array()},
              {"unread", 0},
              {"checked", nullptr},
              {"notify", true},
              {"seen", Json::object()}};
}

// Callers hold the lock. A file that cannot be read counts as an empty list, but one that does not
// parse to an object with an "alerts" array throws, which keeps change() from writing over a
// damaged list.
Json read_unlocked() {
  std::string text;
  const fs::path f = file();
  if (!try_read_file(f, text)) return empty_record();
  Json r = try_parse_json(text);
  if (!r.is_object() || !r.value("alerts", Json()).is_array()) {
    throw Error("The alert list " + f.string() +
                " is damaged; move it aside, then Check Now makes a new one.");
  }
  Json out = empty_record();
  for (auto& [k, v] : r.items()) out[k] = v;
  // look() indexes this by site, so a value of another type gives way to an empty object and each
  // site then counts as seen for the first time.
  if (!out["seen"].is_object()) out["seen"] = Json::object();
  return out;
}

void write_unlocked(const Json& r) {
  write_atomic(file(), dumps(r) + "\n", 0600);
}

// Changes the kept record under its lock.
template <typename Change>
Json change(Change&& alter) {
  // The lock sits on a file of its own because alerts.json itself is replaced on a write. It is
  // held from the read to the write, so two changes cannot undo each other; if `alter` throws,
  // nothing is written.
  FileLock lock(fs::path(file().string() + ".lock"));
  Json r = read_unlocked();
  alter(r);
  write_unlocked(r);
  return r;
}

// A figure with at most `decimals` decimals, trailing zeros dropped.
std::string figure(double v, int decimals) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string s = buf;
  // Without a point the zeros belong to the number: 100 with 0 decimals stays "100", while "10.0"
  // becomes "10" and "0.10" becomes "0.1".
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s;
}

std::string vitals_words(const Json& cwv) {
  std::string out;
  auto add = [&](const std::string& part) { out += (out.empty() ? "" : ", ") + part; };
  // LCP is held in milliseconds and told in seconds, 2500 as "2.5 s". A figure that is not a
  // number is left out.
  if (cwv["lcp"].is_number()) add("LCP " + figure(cwv["lcp"].get<double>() / 1000, 1) + " s");
  if (cwv["inp"].is_number()) add("INP " + figure(cwv["inp"].get<double>(), 0) + " ms");
  if (cwv["cls"].is_number()) add("CLS " + figure(cwv["cls"].get<double>(), 2));
  return out;
}

// Higher is worse. A grade other than "poor" or "ni", an empty one included, ranks with good.
int rank(const std::string& grade) {
  return grade == "poor" ? 3 : grade == "ni" ? 2 : 1;
}

// Both limits are inclusive: with 50 clicks before, 40 now count as down and 41 do not. A missing
// prev_clicks reads as 0 and so is not a drop.
bool clicks_down(const Json& gsc) {
  if (!gsc.is_object()) return false;
  const double before = gsc.value("prev_clicks", 0.0), now = gsc.value("clicks", 0.0);
  return before >= CLICKS_AT_LEAST && now <= before * (1 - CLICKS_DROP);
}

// Holds references to the list and host of one changes() call, so it must not outlive them.
struct Raise {
  Json& out;
  const std::string& host;
  double at;
  void operator()(const char* level, const std::string& text) const {
    out.push_back(Json{{"level", level}, {"host", host}, {"text", text}, {"ts", at}});
  }
};

void vitals_change(const Json& before, const Json& now, const Raise& raise) {
  // An equal "at" means both looks saw the same measurement, so there is nothing to compare.
  if (!before.is_object() || !now.is_object() || before["at"] == now["at"]) return;
  const std::string was = before.value("grade", ""), is = now.value("grade", "");
  if (rank(is) > rank(was)) {
    raise(is == "poor" ? "poor" : "warn",
          "Core Web Vitals on phones went from " + look::grade_words(was) + " to " +
              look::grade_words(is) + " (" + vitals_words(now) + ").");
  } else if (is == "good" && was != "good") {
    raise("good", "Core Web Vitals on phones are Good again (" + vitals_words(now) + ").");
  }
}

void clicks_change(bool was_down, const Json& now, const Raise& raise) {
  // A drop already told stays quiet while the flag is set. Past this line prev_clicks is at least
  // 50, so the division below cannot be by zero: 80 before and 60 now give 25%.
  if (was_down || !clicks_down(now)) return;
  const double before = now["prev_clicks"].get<double>(), clicks = now["clicks"].get<double>();
  const long long drop = std::llround((1 - clicks / before) * 100);
  raise("warn", "Google Search Console clicks of the 7 days to " + now["to"].get<std::string>() +
                    ": " + figure(clicks, 0) + ", " + std::to_string(drop) +
                    "% below the 7 days before (" + figure(before, 0) + ").");
}

void searches_change(const Json& before, const Json& now, const Raise& raise) {
  std::map<std::string, double> was;
  // A search without a numeric position in the earlier look stays out of the map and raises
  // nothing this time.
  for (const Json& t : before.is_array() ? before : Json::array())
    if (t.value("position", Json()).is_number()) was[t["search"]] = t["position"].get<double>();
  for (const Json& t : now) {
    auto it = was.find(t["search"].get<std::string>());
    if (it == was.end()) continue;
    const double from = it->second, to = t["position"].get<double>();
    const std::string search = "\"" + t["search"].get<std::string>() + "\"";
    const std::string figures = ": position " + figure(to, 1) + ", was " + figure(from, 1) + ".";
    // One search raises at most one alert: 8 to 12 only tells of leaving the top 10, 3 to 7 tells
    // of 4 lost positions, 12 to 14 tells nothing.
    if (from <= TOP && to > TOP) {
      raise("warn", search + " left the top 10 on Google" + figures);
    } else if (from > TOP && to <= TOP) {
      raise("good", search + " entered the top 10 on Google" + figures);
    } else if (to - from >= POSITIONS_LOST) {
      raise("warn", search + " lost " + figure(to - from, 1) + " positions on Google" + figures);
    }
  }
}

void crawl_change(const Json& before, const Json& now, const Raise& raise) {
  if (!now.is_object()) return;
  // Only a crawl that ended after the one last seen is new (not one left
  // newest when a later crawl was deleted).
  if (before.is_object() &&
      (before["run"] == now["run"] || now.value("at", 0.0) <= before.value("at", 0.0)))
    return;
  const Json& fresh = now["new"];
  if (fresh.empty()) return;
  std::string named;
  for (std::size_t i = 0; i < fresh.size() && i < CHECKS_NAMED; ++i)
    named += (i ? ", " : "") + fresh[i][0].get<std::string>();
  // Five checks read as the first three names and "and 2 more".
  if (fresh.size() > CHECKS_NAMED)
    named += " and " + std::to_string(fresh.size() - CHECKS_NAMED) + " more";
  const std::string count = std::to_string(fresh.size());
  raise("warn", "The new crawl has new flags in " + count +
                    (fresh.size() == 1 ? " check: " : " checks: ") + named + ".");
}

}  // namespace

Json changes(const Json& before, const Json& now, double at) {
  Json out = Json::array();
  // The alert names the property as the window does.
  const std::string host = now.value("name", now.value("host", std::string()));
  Raise raise{out, host, at};
  vitals_change(before.value("cwv", Json()), now.value("cwv", Json()), raise);
  clicks_change(before.value("gsc_down", false), now.value("gsc", Json()), raise);
  searches_change(before.value("tracked", Json()), now.value("tracked", Json::array()), raise);
  crawl_change(before.value("crawl", Json()), now.value("crawl", Json()), raise);
  return out;
}

Json read() {
  Json r;
  {
    // The lock is needed only for the read, so it ends with this block. The answer below leaves
    // out "seen".
    FileLock lock(fs::path(file().string() + ".lock"), false);
    r = read_unlocked();
  }
  return Json{{"alerts", r["alerts"]},
              {"unread", r["unread"]},
              {"checked", r["checked"]},
              {"notify", r["notify"]}};
}

Json look(const Json& looks, double at) {
  Json raised = Json::array();
  change([&](Json& r) {
    Json& seen = r["seen"];
    for (const Json& now : looks) {
      const std::string site = now.value("host", "");
      Json kept = now;
      if (seen.contains(site)) {
        // A reference into the record: everything taken from it must be worked out before
        // seen[site] is overwritten below.
        const Json& before = seen[site];
        for (Json& a : changes(before, now, at)) raised.push_back(std::move(a));
        // A look without Search Console data carries the old flag on, so a drop already told is
        // not raised again when the data returns.
        kept["gsc_down"] =
            now["gsc"].is_object() ? clicks_down(now["gsc"]) : before.value("gsc_down", false);
      } else {
        // A drop present at the first look is recorded as known, so the next look does not raise
        // it.
        kept["gsc_down"] = clicks_down(now["gsc"]);
      }
      seen[site] = std::move(kept);
    }
    // New alerts go in front and all of them are kept; older ones follow in their order until the
    // list holds KEPT.
    Json alerts = raised;
    for (const Json& a : r["alerts"]) {
      if (alerts.size() >= KEPT) break;
      alerts.push_back(a);
    }
    r["alerts"] = std::move(alerts);
    const std::size_t unread = r.value("unread", std::size_t{0}) + raised.size();
    // Unread never exceeds what is listed: 195 unread and 10 new in a list of 200 give 200, not
    // 205.
    r["unread"] = std::min(unread, r["alerts"].size());
    r["checked"] = at;
  });
  return raised;
}

void mark_read() {
  change([](Json& r) { r["unread"] = 0; });
}

void clear() {
  // "seen" stays, so the next look still compares with the last one instead of starting over.
  change([](Json& r) {
    r["alerts"] = Json::array();
    r["unread"] = 0;
  });
}

void set_notify(bool on) {
  change([&](Json& r) { r["notify"] = on; });
}

}  // namespace zelto::bridge::site_alerts
