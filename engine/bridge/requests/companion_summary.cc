// The phone summary of every property (see companion_summary.h).
#include "companion_summary.h"

#include <optional>

#include "core/errors.h"
#include "core/files.h"
#include "core/json_parse.h"
#include "crawl/settings/settings.h"
#include "frame/engine_folders.h"
#include "property_look.h"
#include "schedule_times.h"
#include "site_alerts.h"

namespace zelto::bridge::companion {

namespace {

constexpr const char* SCHEDULES = "schedules.json";

// The property settings document, or an empty one when it cannot be read:
// a summary without colors is still worth sending.
Json crawl_settings() {
  try {
    return settings::load(engine_folders().data);
  } catch (const Error&) {
    return settings::empty();
  }
}

// The schedules kept in the data folder; a missing file, damaged JSON or a document without a
// "schedules" array gives an empty list, so the summary then shows no next run.
Json schedules() {
  std::string text;
  if (!try_read_file(engine_folders().data / SCHEDULES, text)) return Json::array();
  Json r = try_parse_json(text);
  return r.is_object() && r.value("schedules", Json()).is_array() ? r["schedules"] : Json::array();
}

// The next run of the site's schedules that are on, or null.
Json next_run(const Json& all, const std::string& site, double at) {
  std::optional<long long> first;
  for (const Json& s : all) {
    // A schedule without an "on" value counts as on; only an explicit false turns it off.
    if (!s.is_object() || s.value("on", true) == false) continue;
    if (look::site_of(s.value("host", "")) != site) continue;
    std::optional<long long> next;
    try {
      next = schedule::next_of(s, static_cast<long long>(at));
    } catch (const std::exception&) {
      continue;  // a schedule the window could not draw either
    }
    // Keeps the earliest time: schedules due at 500, 300 and 400 leave 300. One without a next
    // time changes nothing.
    if (next && (!first || *next < *first)) first = next;
  }
  return first ? Json(*first) : Json(nullptr);
}

// A missing key, a value that is not text and an empty text all become null, so the reader has one
// case for "not set".
Json text_or_null(const Json& own, const char* key) {
  Json v = own.value(key, Json(nullptr));
  return v.is_string() && !v.get<std::string>().empty() ? v : Json(nullptr);
}

// Reduces the look's lists of checks to their lengths: three entries in "new" are sent as 3. Null
// stays null when the look found no whole crawl.
Json crawl_part(const Json& crawl) {
  if (!crawl.is_object()) return nullptr;
  return Json{{"at", crawl["at"]},
              {"urls", crawl["urls"]},
              {"flags", crawl["flags"]},
              {"new", crawl["new"].size()},
              {"resolved", crawl["fixed"].size()}};
}

// Copies four named fields, so the day that each look entry also carries is not sent.
Json tracked_part(const Json& tracked) {
  Json out = Json::array();
  for (const Json& t : tracked)
    out.push_back(Json{{"search", t["search"]},
                       {"position", t["position"]},
                       {"clicks", t["clicks"]},
                       {"impressions", t["impressions"]}});
  return out;
}

}  // namespace

Json summary(const Json& looks, double at) {
  // Settings and schedules are read once, before the loop, so every property is described from the
  // same state of both.
  const Json doc = crawl_settings();
  const Json all = schedules();
  Json properties = Json::array();
  for (const Json& l : looks) {
    const std::string site = l["host"];
    Json own = settings::for_property(doc, site);
    properties.push_back(Json{{"host", site},
                              {"name", l.value("name", site)},
                              {"color", text_or_null(own, "color")},
                              {"code", text_or_null(own, "code")},
                              {"crawl", crawl_part(l["crawl"])},
                              {"cwv", l["cwv"]},
                              {"gsc", l["gsc"]},
                              {"tracked", tracked_part(l["tracked"])},
                              {"next_run", next_run(all, site, at)}});
  }
  return Json{{"go",
               {{"state", "on"},
                {"at", at},
                {"unread", site_alerts::read().value("unread", 0)},
                {"properties", properties}}}};
}

Json turned_off(double at) {
  return Json{{"go", {{"state", "off"}, {"at", at}}}};
}

}  // namespace zelto::bridge::companion
