// The latest-version record an update address answers ({version, url,
// notes}), read against this copy's version number.
#pragma once

#include <string>

#include "core/json.h"

namespace zelto {

// Whether version a is newer than version b, compared part by part as
// numbers ("0.10.2" > "0.9.9"; a part that is not a number counts as 0).
bool newer_version(const std::string& a, const std::string& b);

// What the record tells: {version, available, url?, notes?}, the url only
// when it is an http or https address; {said} with a sentence when the
// record holds no version number.
Json update_told(const Json& record, const std::string& current);

}  // namespace zelto
