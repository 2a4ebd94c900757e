// The group's module tables.
#pragma once

#include "audit/base/checks_base.h"

namespace zelto::checks::hreflang {

// Check id -> the phrase its title holds, in the order the ids are answered.
extern const Table EXPECT;
// The ids whose default level the group sets.
extern const Table SEVERITY;
// The site root or the root of a locale folder: /, /de, /de-AT/, /pt_br.
extern const Regex LOCALE_ROOT;
// A path under a locale folder: group 1 the locale, group 2 the rest ("/…").
extern const Regex LOCALE_FOLDER;
// The lang of an <html> start tag in a raw body (group 1).
extern const Regex HTML_LANG;

}  // namespace zelto::checks::hreflang
