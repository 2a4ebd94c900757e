// The changes a resume may make to a stopped crawl ("--changes=<json>"):
// only what the resume dialog can change (speed, user agent, fetching
// through Chrome, limits, URL rules, the file kinds fetched, URL parameters
// and internal nofollow links). Each key becomes the crawl option it stands
// for, and a scope option also "--changed=KEY", so the crawl keeps the new
// value over its stored record even when the new value is the default; any
// other key refuses the resume with a sentence naming it, before anything
// starts.
#pragma once

#include "../frame/words.h"

namespace zelto::bridge {

// The options with every "--changes=<json>" (or "--changes <json>") turned
// into crawl options. Throws UsageError for a text that is not a JSON
// object, a key the dialog cannot change, or a value of the wrong kind.
Words expand_changes(const Words& options);

}  // namespace zelto::bridge
