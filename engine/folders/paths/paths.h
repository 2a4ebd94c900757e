// Places on the user's computer that every engine module asks about: the
// data folder, the runs folder (one run folder per crawl), the downloads
// folder, the Claude desktop settings file, an installed Chromium-family
// browser, and whether a job record still describes a live engine process.
//
// Nothing here creates a folder or keeps state: every call reads the
// environment and the disk afresh. Look-ups report absence with a neutral
// value (nullopt, 0, the channel "chrome") rather than an error.
//
// Linux departs from the other platforms in one place on purpose: without
// ZELTO_DATA / ZELTO_RUNS, default_folders uses the same rule as the desktop
// shell (XDG data folder, then "Zelto"; runs from location.json, else
// <data>/runs) whatever folder the caller passes, so the window, the terminal
// command and the MCP server always see the same crawls.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace zelto::paths {

// Platform flags. Code branches on WIN first, then LINUX; every other
// platform takes the macOS branch.
#if defined(_WIN32)
inline constexpr bool WIN = true;
#else
inline constexpr bool WIN = false;
#endif
#if defined(__linux__)
inline constexpr bool LINUX = true;
#else
inline constexpr bool LINUX = false;
#endif

// The words with which messages name the user's computer.
inline constexpr std::string_view THIS = "this computer";

// ---------------------------------------------------------------- folders

// Adds the usual places of user-installed tools (/usr/local/bin, ~/.local/bin,
// ~/.volta/bin, the newest nvm node…) to the end of PATH when they exist and
// are missing. Runs once when the library loads; callable again.
void complete_path();

// The program's folder in the platform data folder:
// $XDG_DATA_HOME/Zelto, else ~/.local/share/Zelto. ZELTO_DATA is not consulted.
std::string app_data_dir();

// The data folder for modules that only need that one: ZELTO_DATA when set
// and not empty, else app_data_dir(). Leaves the environment alone.
std::string data_dir();

// True when `here` lies inside a packaged macOS application
// (".app/Contents/Resources/engine" in its normalised absolute path).
bool inside_app(std::string_view here);

struct Folders {
  std::string runs;  // where the run folders are kept
  std::string data;  // where the engine keeps its own files
};

// The runs folder and data folder. A set, non-empty ZELTO_RUNS / ZELTO_DATA
// decides; otherwise data = app_data_dir(), runs = the "runs" member of
// <data>/location.json when it names an existing folder, else <data>/runs.
// Missing variables are then put into the environment for child processes.
// `here` (the caller's module folder) only matters outside Linux.
Folders default_folders(std::string_view here = "");

// The downloads folder: ZELTO_DOWNLOADS (when `env`), else what
// "xdg-user-dir DOWNLOAD" answers (an existing folder other than home), else
// ~/Downloads.
std::string downloads_dir(bool env = true);

// $XDG_CONFIG_HOME/Claude/claude_desktop_config.json, else under ~/.config.
std::string claude_config_path();

// "~" at the start of `path` expanded to the home folder.
std::string expand_home(std::string_view path);

// The folder of one run: runs / run, after checking that `run` (a name that
// came from a caller) is a single safe path component. Throws
// zelto::UnsafeNameError with a sentence for "../x", "a/b", "" and the like.
// Build every run folder path through this.
std::filesystem::path run_folder(const std::filesystem::path& runs, std::string_view run);

// Same, with the runs folder of default_folders().
std::filesystem::path run_folder(std::string_view run);

// The name start of the hidden folders in the runs folder that an install
// of a share file unpacks into before it files the crawls.
constexpr std::string_view INCOMING_PREFIX = ".incoming-";

// ---------------------------------------------------------------- time text

// A calendar value for fmt_time. With `has_time` false it is a date value:
// the tokens %-I, %-H and %-M then stay unreplaced.
struct CivilTime {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  bool has_time = true;
};

// Formats with strftime directives (English names) plus the tokens "%-d",
// "%-m", "%-I", "%-H", "%-M" (numbers without a leading zero).
// The number form is seconds since the epoch shown in local time.
//   fmt_time(t, "%b %-d, %Y, %-I:%M %p")  ->  "Mar 5, 2025, 3:07 PM"
std::string fmt_time(double t, std::string_view fmt);
std::string fmt_time(const CivilTime& t, std::string_view fmt);

// ---------------------------------------------------------------- browser

struct Browser {
  std::string path;                    // the executable
  std::optional<std::string> channel;  // "chrome", or nullopt for a Chromium build
};

// Linux candidates found on PATH, in this order: google-chrome,
// google-chrome-stable (channel "chrome"), chromium, chromium-browser.
std::vector<Browser> _linux_browsers();

// The browser executable to use; nullopt when none is installed.
std::optional<std::string> chrome_path();

// The automation library's channel name; "chrome" on Linux.
std::string chrome_channel();

// Options for the browser automation program's launch: exactly one member,
// {"executable_path": path} for a lone Chromium build, else
// {"channel": chrome_channel()}.
Json chrome_launch();

bool chrome_installed();

inline constexpr std::string_view CHROME_NAME = "Google Chrome or Chromium";
inline constexpr std::string_view CHROME_MISSING =
    "neither Google Chrome nor Chromium is installed on this computer";

// First file named `name` on PATH that this process may execute and that is
// not a folder; nullopt when there is none.
std::optional<std::string> find_program(std::string_view name);

// ---------------------------------------------------------------- processes

// When the computer last started (seconds since the epoch); 0 when unknown.
double boot_time();

// When process `pid` started (seconds since the epoch, to the clock tick);
// nullopt when there is no such process or its start cannot be read.
std::optional<double> process_started(pid_t pid);

// True when process `pid` exists and runs the engine host: its executable,
// or else its first command-line word, is a file named "bridge".
bool is_engine_process(pid_t pid);

// True when a job record (the parsed "job.json": "pid", "started") can no
// longer describe the process that now holds its id:
//   - the computer restarted after the job started (5 s tolerance);
//   - the process holding the id started more than 60 s after the job;
//   - the process holding the id is not an engine process.
// A record without a usable start time is not stale; nor is one whose process
// is gone (see job_running). Throws zelto::Error when `j` is not an object.
bool stale_job(const Json& j);

// True only when the record's process is alive, is an engine process and
// the record is not stale. Check this before signalling a job's process
// group or listing it as running.
bool job_running(const Json& j);

}  // namespace zelto::paths
