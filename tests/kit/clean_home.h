// The environment every test process starts from: HOME and the XDG base
// folders point into a fresh folder of its own (so an engine, a window or a
// job a test starts never writes into the desktop the suite runs on), the
// caller's ZELTO_* settings are gone, and a test that leaves a file there,
// outside the temporary folders it made, fails.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zelto::testkit {

// The outside addresses the engine asks unprompted (the search engine's news,
// read by the dashboards and a crawl's news), each a setting pointed at a
// closed loopback port, so that no test reaches past this computer. A test
// of the news sets its own stand-in in their place.
inline constexpr const char* UNPROMPTED_ADDRESSES[] = {
    "ZELTO_NEWS_STATUS_URL", "ZELTO_NEWS_BLOG_URL", "ZELTO_NEWS_DOCS_URL"};
inline constexpr const char* CLOSED_ADDRESS = "http://127.0.0.1:9";

// Sets HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_STATE_HOME
// and XDG_RUNTIME_DIR into a fresh folder under the system's temporary
// folder, the XDG search paths to the system's own, and unsets every
// ZELTO_* variable but those that name the build or ask to keep output;
// the UNPROMPTED_ADDRESSES are set to the CLOSED_ADDRESS.
// Answers the folder; it is removed when the process that made it ends.
std::filesystem::path clean_home();

// For a test whose engine, window or browser writes into its home (a
// browser's crash reports, a desktop's settings): points HOME and XDG_* at
// base folders in a fresh scratch folder of the test's own, until the test
// ends. Answers that folder.
std::filesystem::path own_home();

// The files under the clean home that were not there when it was made
// (relative paths, sorted); empties it again and points HOME and XDG_* back
// at it, so the next test starts clean.
std::vector<std::string> left_in_home();

}  // namespace zelto::testkit
