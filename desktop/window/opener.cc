/*
 * Hands web, mail and phone addresses, and files or folders on disk, to the desktop's default
 * handlers through GIO. An address has to pass a scheme test; a path first has to lie in an
 * allowed folder and then must not be one of the data folder's own files. Paths are compared after
 * links and dots are resolved, so both tests judge the real target. The entry points return
 * nullopt on success and otherwise a sentence to show the user.
 */
#include "window/opener.h"

#include <gio/gio.h>
#include <glib.h>

#include <algorithm>

#include "shell/engine.h"

namespace zelto::app {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSchemes[] = {"http:", "https:", "mailto:", "tel:"};

std::optional<std::string> launch(const std::string& uri) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return std::nullopt;
  std::string text = std::string("The system could not open it: ") +
                     (error ? error->message : "no program is set for it") + ".";
  if (error) g_error_free(error);
  return text;
}

// Follows links in the part of the path that exists and keeps the rest, so a file not yet there
// still resolves. On an error only the text is tidied and no link is followed.
fs::path resolved(const fs::path& p) {
  std::error_code ec;
  fs::path r = fs::weakly_canonical(p, ec);
  return ec ? p.lexically_normal() : r;
}

}  // namespace

bool openable_url(const std::string& url) {
  std::string lower = url;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* scheme : kSchemes)
    if (lower.rfind(scheme, 0) == 0) return true;
  return false;
}

std::vector<fs::path> allowed_folders() {
  std::vector<fs::path> out;
  if (const char* d = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) out.emplace_back(d);
  out.push_back(fs::path(g_get_home_dir()) / "Downloads");
  const shell::Engine& engine = shell::engine();
  // The engine's own folder wins; ZELTO_DATA counts only when the engine has none.
  std::optional<fs::path> data = engine.data;
  if (!data)
    if (const char* d = g_getenv("ZELTO_DATA"); d && *d) data = fs::path(d);
  if (data) {
    out.push_back(*data);
    out.push_back(shell::runs_folder(*data));
  }
  if (const char* runs = g_getenv("ZELTO_RUNS"); runs && *runs) out.emplace_back(runs);
  return out;
}

bool inside_allowed(const fs::path& path, const std::vector<fs::path>& folders) {
  if (!path.is_absolute()) return false;
  fs::path target = resolved(path);
  for (const auto& folder : folders) {
    if (folder.empty()) continue;
    fs::path base = resolved(folder);
    // Compares whole path components: from /a/runs, /a/runs2 gives ../runs2 and is refused, though
    // its text starts the same. The folder itself gives "." and passes.
    auto rel = target.lexically_relative(base);
    if (!rel.empty() && *rel.begin() != "..") return true;
  }
  return false;
}

namespace {

// Stricter than inside_allowed: the folder itself does not count. The target must already be
// resolved.
bool within(const fs::path& target, const fs::path& folder) {
  if (folder.empty()) return false;
  auto rel = target.lexically_relative(resolved(folder));
  return !rel.empty() && *rel.begin() != ".." && rel != ".";
}

std::optional<fs::path> data_folder() {
  const shell::Engine& engine = shell::engine();
  if (engine.data) return engine.data;
  if (const char* d = g_getenv("ZELTO_DATA"); d && *d) return fs::path(d);
  return std::nullopt;
}

}  // namespace

bool data_file(const fs::path& path, const std::optional<fs::path>& data, const fs::path& runs) {
  fs::path target = resolved(path);
  // Tested before the data folder is looked at, so the name is refused in every folder.
  if (target.filename() == "secrets.json") return true;
  if (!data || !within(target, *data)) return false;
  // The documents folder holds the reports kept for each property: files
  // the user opens, not Zelto's own.
  if (within(target, resolved(*data) / "documents")) return false;
  std::error_code ec;
  if (fs::is_directory(target, ec)) return false;
  fs::path data_root = resolved(*data);
  // Runs are exempt only when they lie below the data folder. With data /d and runs /, exempting
  // them would let /d/settings.json through.
  bool runs_inside_data = within(resolved(runs), data_root);
  return !(runs_inside_data && within(target, runs));
}

std::optional<std::string> open_url(const std::string& url) {
  if (!openable_url(url))
    return std::string(
        "Only web, mail and phone addresses (http, https, mailto, tel) can be opened.");
  return launch(url);
}

std::optional<std::string> open_path(const std::string& path, bool reveal) {
  if (!inside_allowed(path, allowed_folders()))
    return std::string(
        "Only files in the download, data and runs folders can be opened from Zelto.");
  std::optional<fs::path> data = data_folder();
  fs::path runs = data ? shell::runs_folder(*data) : fs::path();
  if (const char* r = g_getenv("ZELTO_RUNS"); r && *r) runs = r;
  if (data_file(path, data, runs))
    return std::string(
        "Zelto's own files in its data folder (settings and secrets) are not opened from the "
        "window.");
  fs::path target = resolved(path);
  // Revealing a file opens the folder that holds it; a folder is opened itself.
  if (reveal && !fs::is_directory(target)) target = target.parent_path();
  char* uri = g_filename_to_uri(target.c_str(), nullptr, nullptr);
  if (!uri) return std::string("The path could not be turned into an address.");
  auto result = launch(uri);
  g_free(uri);
  return result;
}

}  // namespace zelto::app
