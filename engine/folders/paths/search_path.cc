// The program search path: completing PATH with the usual places of tools
// installed by the user (so "node" and "lighthouse" are found even when the
// engine was started from a desktop launcher with a bare PATH), and looking
// programs up on it.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "environment.h"
#include "paths.h"

namespace zelto::paths {
namespace fs = std::filesystem;

namespace {

// Candidate folders, in order; "~/" ones are in the home folder.
const char* const kCandidates[] = {
    "/usr/local/bin", "/opt/homebrew/bin", "~/.volta/bin",
    "~/.local/bin",   "~/.asdf/shims",     "~/.fnm/aliases/default/bin",
};
const char* const kNvmVersions = "~/.nvm/versions/node";

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = s.find(sep, start);
    parts.push_back(s.substr(start, at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

bool is_folder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// "v18.17.0" -> {18, 17, 0}; parts that are not plain digits count as 0.
std::vector<long long> version_key(const std::string& name) {
  std::vector<long long> key;
  for (const std::string& part : split(name.substr(1), '.')) {
    bool digits = !part.empty() && std::all_of(part.begin(), part.end(),
                                               [](unsigned char c) { return std::isdigit(c); });
    key.push_back(digits ? std::strtoll(part.c_str(), nullptr, 10) : 0);
  }
  return key;
}

// The bin folder of the newest node kept by nvm, when there is one.
std::optional<std::string> newest_nvm_bin() {
  std::string root = expand_home(kNvmVersions);
  if (!is_folder(root)) return std::nullopt;
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.starts_with("v")) names.push_back(name);
  }
  if (names.empty()) return std::nullopt;
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return version_key(a) < version_key(b);
  });
  return (fs::path(root) / names.back() / "bin").string();
}

}  // namespace

void complete_path() {
  if (WIN) return;
  const char* raw = std::getenv("PATH");
  std::string path = raw ? raw : "";
  std::vector<std::string> present = split(path, ':');

  std::vector<std::string> candidates;
  for (const char* c : kCandidates) candidates.push_back(expand_home(c));
  if (auto nvm = newest_nvm_bin()) candidates.push_back(*nvm);

  std::vector<std::string> additions;
  for (const std::string& c : candidates) {
    bool known = std::find(present.begin(), present.end(), c) != present.end() ||
                 std::find(additions.begin(), additions.end(), c) != additions.end();
    if (!known && is_folder(c)) additions.push_back(c);
  }
  if (additions.empty()) return;

  std::string completed;
  for (const std::string& entry : present) {
    if (entry.empty()) continue;
    completed += completed.empty() ? entry : ":" + entry;
  }
  for (const std::string& entry : additions) {
    completed += completed.empty() ? entry : ":" + entry;
  }
  setenv("PATH", completed.c_str(), /*overwrite=*/1);
}

std::optional<std::string> find_program(std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  const char* raw = std::getenv("PATH");
  for (const std::string& entry : split(raw ? raw : "", ':')) {
    // An empty entry means the current folder, as for the shell.
    std::string candidate = (fs::path(entry.empty() ? "." : entry) / name).string();
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return std::nullopt;
}

namespace {
// The engine's search path is completed once, as the module loads.
[[maybe_unused]] const bool kPathCompleted = (complete_path(), true);
}  // namespace

}  // namespace zelto::paths
