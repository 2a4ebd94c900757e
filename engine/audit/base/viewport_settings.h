// The settings of a viewport meta element's content as Chromium's and
// WebKit's viewport readers read them, the one reading every check group
// takes: white space parts them as commas and semicolons do, so
// "initial-scale=1 maximum-scale=1" is two settings (initial scale 1, zoom
// held at 1), as a browser applies it, rather than one initial-scale whose
// value is not a number.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace zelto::checks {

// Each setting's key and value, lower-cased: a key runs to the next
// separator (white space, "=", "," or ";"); the value is what follows the
// next "=" (white space around it allowed), up to the next separator, and
// a "," before any "=" leaves the key without a value (""). A later key
// replaces an earlier one.
std::map<std::string, std::string> viewport_settings(std::string_view content);

}  // namespace zelto::checks
