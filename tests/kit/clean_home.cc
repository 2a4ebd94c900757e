#include "clean_home.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "scratch_folder.h"

extern char** environ;

namespace zelto::testkit {

namespace fs = std::filesystem;

namespace {

// The ZELTO_* variables a test run keeps: where the build and sources are,
// the keyring wrapper's session, a user's request to keep the screenshots or
// exports of a run, and the display the window tests keep to.
constexpr const char* kKept[] = {
    "ZELTO_SOURCE_DIR",          "ZELTO_ENGINE_DIR",  "ZELTO_BUILD",
    "ZELTO_KEYRING_SESSION",     "ZELTO_WALK_KEEP",   "ZELTO_KEEP_DEMO_EXPORT",
    "ZELTO_FAILED_SOURCES_KEEP", "ZELTO_COPIES_KEEP", "ZELTO_XVFB_SERVER",
    "ZELTO_SHOTS_KEEP"};

// The base folders and where each goes inside the clean home.
constexpr std::pair<const char*, const char*> kHomes[] = {
    {"XDG_CONFIG_HOME", ".config"},  {"XDG_DATA_HOME", ".local/share"},
    {"XDG_CACHE_HOME", ".cache"},    {"XDG_STATE_HOME", ".local/state"},
    {"XDG_RUNTIME_DIR", ".runtime"},
};

fs::path& home() {
  static fs::path made;
  return made;
}

void drop_zelto_variables() {
  std::vector<std::string> names;
  for (char** e = environ; *e; ++e) {
    std::string_view kv(*e);
    auto eq = kv.find('=');
    std::string name(kv.substr(0, eq));
    if (!name.starts_with("ZELTO_")) continue;
    if (std::find_if(std::begin(kKept), std::end(kKept),
                     [&](const char* k) { return name == k; }) != std::end(kKept))
      continue;
    names.push_back(name);
  }
  for (const auto& n : names) ::unsetenv(n.c_str());
}

// Makes the base folders under root and points HOME and XDG_* at them.
void make_base_folders(const fs::path& root) {
  ::setenv("HOME", root.c_str(), 1);
  for (const auto& [name, where] : kHomes) {
    fs::create_directories(root / where);
    ::setenv(name, (root / where).c_str(), 1);
  }
  fs::permissions(root / ".runtime", fs::perms::owner_all, fs::perm_options::replace);
}

bool is_base_folder(const fs::path& rel) {
  for (const auto& [name, where] : kHomes) {
    fs::path base(where);
    if (rel == base) return true;
    // the parents of a base folder (".local")
    for (fs::path p = base.parent_path(); !p.empty(); p = p.parent_path())
      if (rel == p) return true;
  }
  return false;
}

}  // namespace

fs::path clean_home() {
  if (!home().empty()) return home();
  home() = scratch_folder("zelto-home", "guard");
  make_base_folders(home());
  ::setenv("XDG_CONFIG_DIRS", "/etc/xdg", 1);
  ::setenv("XDG_DATA_DIRS", "/usr/local/share:/usr/share", 1);
  drop_zelto_variables();
  for (const char* name : UNPROMPTED_ADDRESSES) ::setenv(name, CLOSED_ADDRESS, 1);
  return home();
}

fs::path own_home() {
  static int made = 0;
  fs::path dir = scratch_folder("zelto-own-home", std::to_string(++made));
  make_base_folders(dir);
  return dir;
}

std::vector<std::string> left_in_home() {
  std::vector<std::string> left;
  if (home().empty()) return left;
  make_base_folders(home());  // back from a test's own home
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(home(), ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    fs::path rel = it->path().lexically_relative(home());
    if (it->is_directory(ec) && (is_base_folder(rel) || !fs::is_empty(it->path(), ec))) continue;
    left.push_back(rel.string());
  }
  std::sort(left.begin(), left.end());
  if (!left.empty()) {
    fs::remove_all(home(), ec);
    make_base_folders(home());
  }
  return left;
}

}  // namespace zelto::testkit
