// The link module's folders and piece size, from the environment.
#include <cstdlib>

#include "core/regex.h"
#include "folders/paths/paths.h"
#include "share_links.h"

namespace zelto::link {

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::int64_t piece_from(const std::string& text) {
  if (text.empty()) return DEFAULT_PIECE;
  static const Regex whole(R"(\A\s*[+-]?\d+\s*\z)");
  if (!whole.test(text)) {
    throw Failure("ZELTO_LINK_PIECE holds \"" + text +
                  "\", which is not a whole number of bytes: set it to digits only, or unset it.");
  }
  try {
    return std::stoll(text);
  } catch (const std::exception&) {
    throw Failure("ZELTO_LINK_PIECE holds a number too large to use: set a smaller one.");
  }
}

}  // namespace

Settings read_settings() {
  paths::Folders f = paths::default_folders();
  Settings s;
  s.runs = f.runs;
  std::string data = env("ZELTO_DATA");
  s.data = data.empty() ? std::filesystem::path(paths::default_folders().data)
                        : std::filesystem::path(data);
  s.piece = piece_from(env("ZELTO_LINK_PIECE"));
  return s;
}

// Read on every call: one engine process serves one command, and a test
// process sees the folders its test set.
const Settings& settings() {
  thread_local Settings s;
  s = read_settings();
  return s;
}

}  // namespace zelto::link
