// Named secrets of the engine (service keys, sign-in tokens, logins, webhook
// addresses), kept in the desktop's secret service through "secret-tool",
// with the private file secrets.json of the data folder as the fallback where
// the service is missing, hangs or refuses. ZELTO_SECRETS_FILE=1 keeps every
// secret in the file alone.
//
// Values reach "secret-tool" on its standard input only, never in its
// arguments or environment, and are never written to a log. The file is
// mode 0600 and every read-modify-write of it holds an advisory lock, so two
// engine processes changing secrets at once both keep their change.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"

namespace zelto::secrets {

// The value with surrounding white space removed; nullopt when the item is
// absent, blank or unreadable.
std::optional<std::string> secret_get(std::string_view item);

// Keeps a secret (the value before the label). True when it was kept; false
// with the reason in LAST_ERROR when it was not.
bool secret_set(std::string_view item, std::string_view value, std::string_view label);
// A number is kept as its decimal text.
bool secret_set(std::string_view item, long long value, std::string_view label);

// Removes the item from the secret service and the fallback file. Failures
// are not reported.
void secret_delete(std::string_view item);

// Why the last secret_set of this process returned false; empty after a
// successful one. secret_get and secret_delete leave it alone.
extern std::string LAST_ERROR;

// How long one run of "secret-tool" may take before it is stopped and the
// fallback file answers instead: 20 seconds (tests shorten it).
extern std::chrono::milliseconds TOOL_LIMIT;

// The fallback file: <ZELTO_DATA or app_data_dir()>/secrets.json.
std::string _linux_file();

// The file's mapping; an empty object when it is missing, unreadable, not
// UTF-8, starts with a byte-order mark or is not a JSON object. Never throws.
Json _linux_file_read();

// Replaces the file's content with `d` (one line, ASCII, mode 0600), creating
// the data folder when needed. Throws zelto::FileError when it cannot.
// secret_set and secret_delete hold an advisory lock (secrets.json.lock)
// across their read, change and write.
void _linux_file_write(const Json& d);

}  // namespace zelto::secrets
