// The alert list of this computer: what changed in each property between
// two looks (property_look.h), kept in <data>/alerts.json (changed under its
// lock, replaced whole): {"alerts": [...newest first], "unread", "checked",
// "notify", "seen": {site: the look it was last compared with}}.
//
// An alert is {level, host, text, ts}; level "poor", "warn" or "good". The
// first look of a property records how it is and raises nothing. Then:
//   - Core Web Vitals on phones (the whole site) getting a worse grade
//     ("poor" when it became Poor, else "warn"), or coming back to Good
//     ("good"), with Google's limits (property_look.h);
//   - Search Console clicks of the last 7 days 20% or more below the 7
//     days before, when those were at least 50 ("warn"), once until they
//     come back;
//   - a tracked search leaving the top 10 ("warn"), entering it ("good"),
//     or losing 3 positions or more ("warn");
//   - a new crawl with checks that have new flags ("warn").
#pragma once

#include <string>

#include "core/json.h"

namespace zelto::bridge::site_alerts {

inline constexpr const char* FILE_NAME = "alerts.json";
inline constexpr double CLICKS_DROP = 0.2;
inline constexpr double CLICKS_AT_LEAST = 50;
inline constexpr double TOP = 10;
inline constexpr double POSITIONS_LOST = 3;
// The alerts kept; older ones are dropped.
inline constexpr std::size_t KEPT = 200;
// The checks named in a crawl's alert; the others are counted.
inline constexpr std::size_t CHECKS_NAMED = 3;

// The alerts that the change from `before` to `now` (two looks of one
// property) raises, each {level, host, text, ts} with ts `at`.
Json changes(const Json& before, const Json& now, double at);

// The kept list as the window reads it: {alerts, unread, checked, notify}.
Json read();
// Compares every property with its last look and keeps the new alerts;
// `checked` becomes `at`. Answers the new alerts (newest first).
Json look(const Json& looks, double at);
// Every alert read (unread 0); clear also forgets them (not the looks).
void mark_read();
void clear();
// Whether the alerts raise a desktop notification (on unless turned off).
void set_notify(bool on);

// One look over every property (alerts_check.cc): with `read_services`,
// Check Now's reads first; new alerts raise a desktop notification unless
// turned off. Answers the new alerts.
Json check(bool read_services);

}  // namespace zelto::bridge::site_alerts
