#include "engine.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

namespace zelto::shell {
namespace {

// Fixed names of the engine install.
constexpr const char* kLibFolder = "../lib";
constexpr const char* kEngineChoices[] = {"Zelto SEO Platform/engine", "zelto/engine"};
constexpr const char* kEngine = "engine";
constexpr const char* kHost = "app/bridge";
constexpr const char* kLocalShare = ".local/share";
constexpr const char* kProduct = "Zelto";
constexpr const char* kLegacyProduct = "SEO Varnel";
constexpr const char* kRuns = "runs";
constexpr const char* kLocation = "location.json";

// The session's own variables (its time zone among them, so the engine
// dates its reports and files by the clock the window shows), and what the
// engine's network and files need to work as they do from the terminal:
// the proxies and CA files libcurl honours, and the temporary folder; and
// the sanitizers' options, so a sanitized engine host reports where the
// run asks.
constexpr std::string_view kPassedNames[] = {"HOME",
                                             "PATH",
                                             "LANG",
                                             "DISPLAY",
                                             "DBUS_SESSION_BUS_ADDRESS",
                                             "TZ",
                                             "TZDIR",
                                             "TMPDIR",
                                             "http_proxy",
                                             "HTTP_PROXY",
                                             "https_proxy",
                                             "HTTPS_PROXY",
                                             "no_proxy",
                                             "NO_PROXY",
                                             "all_proxy",
                                             "ALL_PROXY",
                                             "CURL_CA_BUNDLE",
                                             "SSL_CERT_FILE",
                                             "SSL_CERT_DIR",
                                             "ASAN_OPTIONS",
                                             "UBSAN_OPTIONS",
                                             "LSAN_OPTIONS"};
constexpr std::string_view kPassedPrefixes[] = {"LC_", "XDG_", "ZELTO_"};

bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

bool is_folder(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

fs::path program_folder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.has_parent_path()) return {};
  return exe.parent_path();
}

fs::path search_engine_folder(const fs::path& program) {
  fs::path lib = program / kLibFolder;
  for (const char* choice : kEngineChoices) {
    fs::path dir = lib / choice;
    if (bridge_in(dir)) return dir;
  }
  std::error_code ec;
  fs::directory_iterator it(lib, ec);
  if (!ec) {
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      fs::path dir = it->path() / kEngine;
      if (bridge_in(dir)) return dir;
    }
  }
  return program / kEngine;
}

fs::path data_folder(const EnvLookup& env) {
  if (auto data = env("ZELTO_DATA")) return *data;
  if (auto xdg = env("XDG_DATA_HOME"); xdg && !xdg->empty()) return fs::path(*xdg) / kProduct;
  fs::path home = env("HOME").value_or("");
  return home / kLocalShare / kProduct;
}

// Moves "SEO Varnel" beside the data folder into its place when the data
// folder is missing and the old one holds crawls. Failure changes nothing.
void adopt_legacy_folder(const fs::path& data) {
  struct stat st;
  if (::stat(data.c_str(), &st) == 0) return;
  fs::path legacy = data.parent_path() / kLegacyProduct;
  if (!is_folder(legacy / kRuns)) return;
  std::error_code ec;
  fs::rename(legacy, data, ec);
}

void set_var(std::vector<std::string>& env, const std::string& name, const std::string& value) {
  std::string prefix = name + "=";
  for (auto& entry : env) {
    if (entry.compare(0, prefix.size(), prefix) == 0) {
      entry = prefix + value;
      return;
    }
  }
  env.push_back(prefix + value);
}

}  // namespace

EnvLookup process_env() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  };
}

std::optional<fs::path> bridge_in(const fs::path& folder) {
  fs::path host = folder / kHost;
  if (is_file(host)) return host;
  return std::nullopt;
}

Engine find_engine(const EnvLookup& env, const fs::path& program) {
  Engine e;
  if (auto home = env("ZELTO_HOME")) {
    e.dir = *home;
    e.host = e.dir / kHost;
    return e;
  }
  e.dir = search_engine_folder(program);
  e.host = e.dir / kHost;
  e.data = data_folder(env);
  adopt_legacy_folder(*e.data);
  return e;
}

const Engine& engine() {
  static const Engine record = find_engine(process_env(), program_folder());
  return record;
}

fs::path runs_folder(const fs::path& data) {
  fs::path fallback = data / kRuns;
  // A FIFO in its place would hang every engine process the window starts.
  if (!is_file(data / kLocation)) return fallback;
  std::ifstream in(data / kLocation, std::ios::binary);
  if (!in) return fallback;
  std::stringstream text;
  text << in.rdbuf();
  auto doc = nlohmann::json::parse(text.str(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return fallback;
  auto runs = doc.find("runs");
  if (runs == doc.end() || !runs->is_string()) return fallback;
  std::string value = runs->get<std::string>();
  if (value.empty() || !is_folder(value)) return fallback;
  return value;
}

bool listed_variable(std::string_view entry) {
  std::string_view name = entry.substr(0, entry.find('='));
  for (std::string_view n : kPassedNames)
    if (name == n) return true;
  for (std::string_view p : kPassedPrefixes)
    if (name.starts_with(p)) return true;
  return false;
}

std::vector<std::string> listed_environment(const std::vector<std::string>& env) {
  std::vector<std::string> out;
  for (const std::string& entry : env)
    if (entry.find('=') != std::string::npos && listed_variable(entry)) out.push_back(entry);
  return out;
}

ProcessSpec bridge(const Engine& engine, Words words, std::vector<std::string> base) {
  ProcessSpec spec;
  spec.program = engine.host;
  spec.args = std::move(words);
  spec.cwd = engine.dir;
  spec.env = listed_environment(base);
  if (engine.data) {
    set_var(spec.env, "ZELTO_RUNS", runs_folder(*engine.data).string());
    set_var(spec.env, "ZELTO_DATA", engine.data->string());
  }
  return spec;
}

ProcessSpec bridge(Words words) {
  return bridge(engine(), std::move(words), current_environment());
}

std::optional<fs::path> marker_folder(const Engine& engine, const EnvLookup& env) {
  if (engine.data) return engine.data;
  if (auto data = env("ZELTO_DATA")) return fs::path(*data);
  return std::nullopt;
}

}  // namespace zelto::shell
