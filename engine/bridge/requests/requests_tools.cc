// "tools status|cli-install|cli-remove|claude-add|claude-remove": the
// terminal command on the PATH and Zelto in Claude Desktop's settings.
//   status         -> {cli: {installed, available, path}, claude: {added, available},
//                      claude_code, codex, snippet, entry, ollama: {...}, node}
//   the others     -> the new status
// cli-install links ~/.local/bin/zelto to the terminal command and never
// replaces a file that is not such a link; claude-add writes one entry
// "zelto" into Claude Desktop's settings file and keeps the file as it was
// beside it ("<file>.before-zelto"); claude-remove takes that entry out.
// Without the terminal command's file (ZELTO_CLI, else bin/zelto beside the
// engine) both say where it was looked for and change nothing.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/errors.h"
#include "core/files.h"
#include "core/json.h"
#include "folders/paths/paths.h"
#include "frame/engine_folders.h"
#include "frame/requests.h"
#include "sources/ai_reader/ai_reader.h"

namespace zelto::bridge {
namespace fs = std::filesystem;

namespace {

constexpr const char* CLI_NAME = "zelto";
constexpr const char* ENTRY = "zelto";
constexpr const char* BACKUP = ".before-zelto";

fs::path home() {
  const char* h = std::getenv("HOME");
  if (!h || !*h) throw Error("HOME is not set: Zelto cannot find your folders.");
  return h;
}

// The terminal command: ZELTO_CLI, else bin/zelto of the build or install
// tree the engine runs from.
fs::path cli_path() {
  if (const char* set = std::getenv("ZELTO_CLI"); set && *set) return fs::exists(set) ? set : "";
  const fs::path app = app_dir();
  for (const fs::path& p : {app / ".." / ".." / "bin" / CLI_NAME,                 // build tree
                            app / ".." / ".." / ".." / ".." / "bin" / CLI_NAME})  // install tree
    if (fs::is_regular_file(p)) return fs::weakly_canonical(p);
  return "";
}

fs::path link_path() {
  return home() / ".local" / "bin" / CLI_NAME;
}

fs::path claude_file() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  fs::path config = xdg && *xdg ? fs::path(xdg) : home() / ".config";
  return config / "Claude" / "claude_desktop_config.json";
}

bool our_link(const fs::path& link, const fs::path& cli) {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(link, ec))) return false;
  const fs::path target = fs::read_symlink(link, ec);
  return !ec && (cli.empty() ? target.filename() == CLI_NAME : target == cli);
}

Json read_settings(const fs::path& file) {
  if (!fs::exists(file)) return Json::object();
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  try {
    Json j = loads(text.str().empty() ? "{}" : text.str());
    if (j.is_object()) return j;
  } catch (...) {
  }
  throw Error(
      "Claude Desktop's settings file " + file.string() +
      " is not a JSON object: nothing was changed. Mend it, or move it away, then try again.");
}

// The file may hold other servers' keys: it keeps its own permissions (a
// new one is readable by its owner only), and is replaced whole or not at all.
void write_settings(const fs::path& file, const Json& j) {
  fs::create_directories(file.parent_path());
  std::error_code ec;
  const fs::file_status was = fs::status(file, ec);
  const mode_t mode =
      fs::exists(was) ? static_cast<mode_t>(was.permissions() & fs::perms::mask) : mode_t(0600);
  try {
    write_atomic(file, dumps(j, {.indent = 2}) + "\n", mode);
  } catch (const std::exception& e) {
    throw Error(std::string("Claude Desktop's settings file could not be written: ") + e.what());
  }
}

Json entry(const fs::path& cli) {
  return Json{{"command", cli.string()}, {"args", Json{"mcp"}}};
}

Json ollama_status() {
  Json out{{"running", false},
           {"reader", ""},
           {"embed", ""},
           {"wants", reader::LOCAL.front()},
           {"wants_embed", reader::EMBED.front()}};
  auto have = reader::ollama_models();
  if (!have) return out;
  out["running"] = true;
  for (const auto& m : reader::LOCAL)
    if (std::find(have->begin(), have->end(), m) != have->end()) {
      out["reader"] = m;
      break;
    }
  for (const auto& m : reader::EMBED)
    if (std::find(have->begin(), have->end(), m) != have->end()) {
      out["embed"] = m;
      break;
    }
  return out;
}

Json status() {
  const fs::path cli = cli_path();
  const fs::path link = link_path();
  bool added = false;
  try {
    Json s = read_settings(claude_file());
    added =
        s.contains("mcpServers") && s["mcpServers"].is_object() && s["mcpServers"].contains(ENTRY);
  } catch (const Error&) {
    added = false;
  }
  Json out{
      {"cli",
       {{"installed", our_link(link, cli)}, {"available", !cli.empty()}, {"path", link.string()}}},
      {"claude", {{"added", added}, {"available", !cli.empty()}}},
      {"ollama", ollama_status()},
      // Node.js runs the engine's browser helpers: found on the search path.
      {"node", paths::find_program("node").has_value()}};
  if (!cli.empty()) {
    const std::string c = cli.string();
    out["claude_code"] = "claude mcp add zelto -- " + c + " mcp";
    out["codex"] = "codex mcp add zelto -- " + c + " mcp";
    out["entry"] = entry(cli);
    out["snippet"] = dumps(Json{{"mcpServers", {{ENTRY, entry(cli)}}}}, {.indent = 2});
  }
  return out;
}

// The terminal command, or an error saying where it was looked for.
fs::path need_cli() {
  fs::path cli = cli_path();
  if (!cli.empty()) return cli;
  const char* set = std::getenv("ZELTO_CLI");
  const std::string where =
      set && *set
          ? std::string("at ") + set + " (ZELTO_CLI)"
          : "beside this engine (" +
                fs::weakly_canonical(app_dir() / ".." / ".." / "bin" / CLI_NAME).string() + ")";
  throw Error("The zelto terminal command was not found " + where +
              ": nothing was changed. Point ZELTO_CLI at the zelto file, or reinstall Zelto.");
}

void cli_install() {
  const fs::path cli = need_cli();
  const fs::path link = link_path();
  std::error_code ec;
  if (fs::exists(fs::symlink_status(link, ec)) && !our_link(link, "")) {
    throw Error(link.string() +
                " is already there and is not Zelto's: nothing was changed. Move it away, then "
                "install again.");
  }
  fs::create_directories(link.parent_path());
  fs::remove(link, ec);
  fs::create_symlink(cli, link);
}

void cli_remove() {
  const fs::path link = link_path();
  if (our_link(link, "")) fs::remove(link);
}

void claude_add() {
  const fs::path cli = need_cli();
  const fs::path file = claude_file();
  Json s = read_settings(file);
  if (fs::exists(file))
    fs::copy_file(file, file.string() + BACKUP, fs::copy_options::overwrite_existing);
  if (!s.contains("mcpServers") || !s["mcpServers"].is_object()) s["mcpServers"] = Json::object();
  s["mcpServers"][ENTRY] = entry(cli);
  write_settings(file, s);
}

void claude_remove() {
  const fs::path file = claude_file();
  if (!fs::exists(file)) return;
  Json s = read_settings(file);
  if (!s.contains("mcpServers") || !s["mcpServers"].is_object() || !s["mcpServers"].contains(ENTRY))
    return;
  fs::copy_file(file, file.string() + BACKUP, fs::copy_options::overwrite_existing);
  s["mcpServers"].erase(ENTRY);
  write_settings(file, s);
}

}  // namespace

std::string answer_tools(const Words& args, const std::string&) {
  const std::string action = action_of(
      "tools", args, {"status", "cli-install", "cli-remove", "claude-add", "claude-remove"});
  if (action == "cli-install") cli_install();
  if (action == "cli-remove") cli_remove();
  if (action == "claude-add") claude_add();
  if (action == "claude-remove") claude_remove();
  return dumps(status());
}

}  // namespace zelto::bridge
