// The indexation group's module tables: the ids it answers with their
// catalogue phrases, default severities, the robots directive vocabulary
// and the patterns its checks share. Built once when the group loads.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "audit/base/group.h"
#include "core/regex.h"

namespace zelto::checks::indexation {

extern const Table EXPECT;
extern const Table SEVERITY;
// The ids in the order run() decides them.
extern const std::vector<std::string> ORDER;

// Directives that stand alone, and those that carry a value after a colon.
extern const std::set<std::string> ROBOTS_OK;
extern const std::set<std::string> ROBOTS_KEYED;

extern const Regex MALFORMED;  // what no well-formed absolute URL holds
extern const Regex RATING;     // an adult content label
extern const Regex AGE_GATE;   // an age-gate phrase

// Query parameter names: a page number, search or filter, sort, session
// id, tracking, and analytics campaign parameters.
extern const Regex PAGE_PARAM;  // a page, paged or pg parameter with a number
extern const Regex SEARCH;
extern const Regex SORT;
extern const Regex SESSION;
extern const Regex TRACKING;
extern const Regex GA_TRACK;

// Analytics ids: a Google Analytics measurement or property id, and a Tag
// Manager container id (case-sensitive, whole words).
extern const Regex GA_ID;
extern const Regex GTM_ID;

// Page text: a "not found" phrase, server debug output and error codes,
// unfilled template code, client-side framework markers.
extern const Regex SOFT404;
extern const Regex DEBUG;
extern const Regex DEBUG_CODES;
extern const Regex TOKENS;
extern const Regex FRAMEWORK;

// Staging and development hosts: private and loopback addresses, an
// environment word as a label (tested left of the registrable domain only,
// and only on a host of the site's own registrable domain),
// a reserved top-level name, a hosting service's preview domain. HOSTING
// lists those domains, each with what it serves. leaky_host(host, own)
// judges host as linked from the site on own: a host that the Public
// Suffix List makes a site of its own (x.github.io) is a preview only when
// named after own's site.
extern const Regex LEAKY_ADDRESS;
extern const Regex LEAKY_ENV;
extern const Regex LEAKY_TLD;
extern const std::vector<std::pair<std::string, std::string>> HOSTING;
extern const Regex LEAKY_HOSTING;
// The HOSTING domains of tunnels to a developer's machine.
extern const std::vector<std::string> TUNNELS;
bool leaky_host(const std::string& host, const std::string& own);

// The robots.txt field names known besides user-agent, allow and disallow.
extern const std::vector<std::string> ROBOTS_FIELDS;

}  // namespace zelto::checks::indexation
