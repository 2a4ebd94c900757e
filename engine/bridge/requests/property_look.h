// How each property of this computer is now, read from what is kept here
// only (nothing is fetched): the newest ended crawl with the checks that
// flag anew or no longer against the crawl before it, the Core Web Vitals
// of the whole site on phones from the newest Chrome UX Report snapshot,
// Search Console's clicks and impressions of the last 7 archived days
// beside the 7 before, and the position of each tracked search on the
// newest day that has it. The alert list compares two looks; the phone
// summary sends one.
//
// A look of one property:
//   {host (the name it is kept under), name (as the window shows it: the
//    host of its newest crawl's start address, with its port),
//    crawl:   {run, at, urls, flags, new: [[id, title, urls]…],
//              fixed: [[id, title, urls]…]} | null,
//    cwv:     {at, grade "good"|"ni"|"poor", lcp, inp, cls} | null,
//    gsc:     {to, clicks, impressions, prev_clicks, prev_impressions} | null,
//    tracked: [{search, position, clicks, impressions, day}…]}
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace zelto::bridge::look {

// Google's limits of the Core Web Vitals on phones: good up to the first,
// poor from past the second. LCP and INP in milliseconds.
inline constexpr double LCP_GOOD = 2500, LCP_POOR = 4000;
inline constexpr double INP_GOOD = 200, INP_POOR = 500;
inline constexpr double CLS_GOOD = 0.1, CLS_POOR = 0.25;
// The days Search Console's clicks are added up over, each side.
inline constexpr int GSC_WEEK = 7;

// "good", "ni" or "poor" of one figure against its two limits.
std::string grade_of(double value, double good, double poor);
// The worst grade of those given, or "" for none.
std::string worst(const std::vector<std::string>& grades);
// "Good", "Needs Improvement" or "Poor".
std::string grade_words(std::string_view grade);

// The property name a host is kept under here: lower case, no "www.".
std::string site_of(const std::string& host);

// The look of every property this computer knows (those with a stored
// crawl, a Core Web Vitals snapshot or tracked searches), in name order.
Json every();

// The look of one property, given the run list (runs::sites); a part
// without data is null (tracked empty).
Json property(const Json& sites, const std::string& site);

}  // namespace zelto::bridge::look
