// Scratch folders for tests that run the engine host: a fresh folder under
// the system's temporary folder, removed when the test process that made it
// ends (never by a forked child).
#pragma once

#include <filesystem>
#include <string>

namespace zelto::testkit {

// <tmp>/<prefix>-<pid>-<name>, emptied if it was left behind.
std::filesystem::path scratch_folder(const std::string& prefix, const std::string& name);

// A new folder <tmp>/<prefix>-XXXXXX (mkdtemp), <tmp> being TMPDIR when
// set; its caller removes it. Throws when it cannot be made.
std::filesystem::path temp_folder(const std::string& prefix);

}  // namespace zelto::testkit
