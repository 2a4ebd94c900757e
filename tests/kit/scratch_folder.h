// Scratch folders for tests that run the engine host: a fresh folder under
// the system's temporary folder, removed when the test process that made it
// ends (never by a forked child).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace zelto::testkit {

// <tmp>/<prefix>-<pid>-<name>, emptied if it was left behind.
std::filesystem::path scratch_folder(const std::string& prefix, const std::string& name);

// A new folder <tmp>/<prefix>-XXXXXX (mkdtemp), <tmp> being TMPDIR when
// set; its caller removes it. Throws when it cannot be made.
std::filesystem::path temp_folder(const std::string& prefix);

// While it lives, TMPDIR names a new folder of its own (temp_folder), which
// the children started meanwhile inherit; then TMPDIR is as it was and the
// folder is removed.
class TmpdirOfItsOwn {
 public:
  explicit TmpdirOfItsOwn(const std::string& prefix);
  ~TmpdirOfItsOwn();
  TmpdirOfItsOwn(const TmpdirOfItsOwn&) = delete;
  TmpdirOfItsOwn& operator=(const TmpdirOfItsOwn&) = delete;
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
  std::optional<std::string> saved_;
};

}  // namespace zelto::testkit
