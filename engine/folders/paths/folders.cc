// Data, runs and downloads folders and the Claude desktop settings file.
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "child.h"
#include "core/files.h"
#include "core/json_parse.h"
#include "core/safe_name.h"
#include "environment.h"
#include "paths.h"

namespace zelto::paths {
namespace fs = std::filesystem;

namespace {

const char* const kProgramFolder = "Zelto";
const char* const kRunsFolder = "runs";
const char* const kDevDataFolder = "_app";
const char* const kLocationFile = "location.json";
constexpr auto kDownloadsToolLimit = std::chrono::seconds(5);

std::string join(std::string_view a, std::string_view b) {
  return (fs::path(a) / fs::path(b)).string();
}

// The "runs" member of <data>/location.json when it is a non-empty text;
// anything unreadable or malformed counts as no entry.
std::optional<std::string> location_runs(const std::string& data) {
  std::string text;
  if (!try_read_file(fs::path(data) / kLocationFile, text)) return std::nullopt;
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;  // a byte-order mark is no JSON
  Json doc = try_parse_json(text);
  if (!doc.is_object()) return std::nullopt;
  auto it = doc.find("runs");
  if (it == doc.end() || !it->is_string()) return std::nullopt;
  std::string runs = it->get<std::string>();
  if (runs.empty()) return std::nullopt;
  return runs;
}

bool is_folder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// The shell's rule: data from ZELTO_DATA or the platform data folder, runs
// from ZELTO_RUNS, location.json or <data>/runs; absent variables are put in
// the environment so programs started later agree.
Folders shell_folders() {
  Folders f;
  f.data = data_dir();
  if (auto runs = env_value("ZELTO_RUNS")) {
    f.runs = *runs;
  } else {
    auto moved = location_runs(f.data);
    f.runs = moved && is_folder(*moved) ? *moved : join(f.data, kRunsFolder);
  }
  setenv("ZELTO_RUNS", f.runs.c_str(), /*overwrite=*/0);
  setenv("ZELTO_DATA", f.data.c_str(), /*overwrite=*/0);
  return f;
}

// Beside the caller's folder; used on platforms where a development engine
// keeps its crawls next to itself.
Folders development_folders(std::string_view here) {
  Folders f;
  f.runs = env_value("ZELTO_RUNS").value_or(join(here, kRunsFolder));
  f.data = env_value("ZELTO_DATA").value_or(join(f.runs, kDevDataFolder));
  return f;
}

// Lexical normal form of an absolute path: no ".", "..", or repeated "/".
std::string normal_absolute(std::string_view here) {
  fs::path p(here);
  if (p.is_relative()) {
    std::error_code ec;
    p = fs::current_path(ec) / p;
  }
  std::string s = p.lexically_normal().generic_string();
  if (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace

std::optional<std::string> env_value(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return std::nullopt;
  return std::string(v);
}

std::string home_dir() {
  if (const char* home = std::getenv("HOME")) return home;
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    return pw->pw_dir;
  }
  return "/";
}

std::string expand_home(std::string_view path) {
  if (path == "~") return home_dir();
  if (path.starts_with("~/")) return join(home_dir(), path.substr(2));
  return std::string(path);
}

std::string app_data_dir() {
  std::string base = env_value("XDG_DATA_HOME").value_or(expand_home("~/.local/share"));
  return join(base, kProgramFolder);
}

std::string data_dir() {
  return env_value("ZELTO_DATA").value_or(app_data_dir());
}

bool inside_app(std::string_view here) {
  std::string s = normal_absolute(here);
  for (char& c : s) {
    if (c == '\\') c = '/';
  }
  return s.find(".app/Contents/Resources/engine") != std::string::npos;
}

Folders default_folders(std::string_view here) {
  if (LINUX || inside_app(here)) return shell_folders();
  return development_folders(here);
}

std::string downloads_dir(bool env) {
  if (env) {
    if (auto v = env_value("ZELTO_DOWNLOADS")) return *v;
  }
  if (auto tool = find_program("xdg-user-dir")) {
    auto run = run_child(*tool, {"DOWNLOAD"}, std::nullopt, kDownloadsToolLimit);
    if (run) {
      std::string answer = run->out;
      auto first = answer.find_first_not_of(" \t\r\n\f\v");
      auto last = answer.find_last_not_of(" \t\r\n\f\v");
      answer = first == std::string::npos ? "" : answer.substr(first, last - first + 1);
      if (!answer.empty() && answer != home_dir() && is_folder(answer)) return answer;
    }
  }
  return expand_home("~/Downloads");
}

std::string claude_config_path() {
  std::string base = env_value("XDG_CONFIG_HOME").value_or(expand_home("~/.config"));
  return join(join(base, "Claude"), "claude_desktop_config.json");
}

fs::path run_folder(const fs::path& runs, std::string_view run) {
  return safe_child(runs, run, "run name");
}

fs::path run_folder(std::string_view run) {
  require_safe_component(run, "run name");
  return run_folder(fs::path(default_folders().runs), run);
}

}  // namespace zelto::paths
