// The one small summary of every property that Zelto Go sends to the
// user's phone: its name, color and code, the latest crawl (date, URLs,
// flags, how many checks flag anew and how many no longer), Core Web
// Vitals on phones, Search Console clicks and impressions of the last 7
// days beside the 7 before, the tracked searches with their positions,
// and the next scheduled run. No page content and no URL list.
//
//   {"go": {"state": "on", "at", "unread", "properties": [
//      {host, name, color, code,
//       crawl: {at, urls, flags, new, resolved} | null,
//       cwv: {at, grade, lcp, inp, cls} | null,
//       gsc: {to, clicks, impressions, prev_clicks, prev_impressions} | null,
//       tracked: [{search, position, clicks, impressions}…],
//       next_run: unix seconds | null}…]}}
// Turning Zelto Go off sends {"go": {"state": "off", "at"}} in its place.
#pragma once

#include "core/json.h"

namespace zelto::bridge::companion {

// The summary of the given property looks (property_look.h) at `at`.
Json summary(const Json& looks, double at);
// What the phone reads once Zelto Go is turned off.
Json turned_off(double at);

}  // namespace zelto::bridge::companion
