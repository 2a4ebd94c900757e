// The engine install as the shell sees it, found once per run of the
// program, and the one command line with which every engine process starts.
//
// Two layouts:
//   development  ZELTO_HOME set (even empty): dir = its value, no data folder;
//                the environment reaches the engine untouched.
//   packaged     the engine folder is searched next to the program
//                (<program folder>/../lib/...); the data folder is computed
//                here and passed on in ZELTO_DATA and ZELTO_RUNS.
// The engine host is the native program <dir>/app/bridge; it flushes its
// output line by line, so no interpreter and no "-u" are involved.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "process.h"

namespace zelto::shell {

namespace fs = std::filesystem;

struct Engine {
  fs::path dir;                  // working folder of every engine process
  fs::path host;                 // <dir>/app/bridge
  std::optional<fs::path> data;  // absent in the development layout
};

// Reads one environment variable; nullopt when unset.
using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;
EnvLookup process_env();

// <folder>/app/bridge when it is an existing regular file.
std::optional<fs::path> bridge_in(const fs::path& folder);

// Discovery from an environment and a program folder (empty when unknown),
// including the one-time rename of the legacy data folder.
Engine find_engine(const EnvLookup& env, const fs::path& program_folder);

// The process-wide record, computed on the first call from any thread.
const Engine& engine();

// The runs folder: "runs" of <data>/location.json when it is a string
// naming an existing folder, else <data>/runs. Read afresh each time.
fs::path runs_folder(const fs::path& data);

// The engine process for `words`: host, words as separate arguments,
// working folder dir, stdin the null device, stdout and stderr piped, the
// environment `base` with ZELTO_DATA and ZELTO_RUNS set in the packaged layout.
// The variables an engine process gets of the shell's: HOME, PATH, LANG,
// LC_*, XDG_*, DISPLAY, DBUS_SESSION_BUS_ADDRESS, ZELTO_*, TZ and TZDIR (so
// the engine dates its reports and files by the window's clock), TMPDIR, the
// proxies (http_proxy, https_proxy, no_proxy, all_proxy, in both cases) and
// the CA files libcurl reads (CURL_CA_BUNDLE, SSL_CERT_FILE, SSL_CERT_DIR),
// so a window crawl reaches the network as the terminal's does, and the
// sanitizers' options (ASAN_OPTIONS, UBSAN_OPTIONS, LSAN_OPTIONS), so a
// sanitized engine host reports where the sanitized window's run asks. Nothing else
// of the desktop session (other programs' tokens, preload settings) reaches
// it: the engine's own secrets come from the secret store.
std::vector<std::string> listed_environment(const std::vector<std::string>& env);

// `base` is filtered through listed_environment.
ProcessSpec bridge(const Engine& engine, Words words, std::vector<std::string> base);
ProcessSpec bridge(Words words);

// The data folder that holds the "later-" and "quitting-" markers: the
// engine's data folder, else ZELTO_DATA as set now, else none.
std::optional<fs::path> marker_folder(const Engine& engine, const EnvLookup& env);

}  // namespace zelto::shell
