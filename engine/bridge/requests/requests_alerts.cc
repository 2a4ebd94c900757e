// "alerts get|login|menubar|dock|check|clear|read": what keeps Zelto going
// while its window is closed, as far as this computer has it. Every action
// answers the record {login, menubar, dock, alerts, unread, checked, notify}
// (the alert list is site_alerts.h).
//   get                  the record
//   login on|off         opening at login switched
//   menubar|dock on|off  nothing changed: Linux has no menu bar icon or Dock
//                        for these switches to act on
//   check                reads the Core Web Vitals of the properties already
//                        followed (a snapshot older than 20 hours, with the
//                        user's own key) and their tracked searches, then
//                        compares every property with its last look; new
//                        alerts raise a desktop notification unless turned off
//   read                 every alert read
//   clear                the alerts forgotten (the looks stay)
// Opening at login is an XDG autostart entry,
// "$XDG_CONFIG_HOME/autostart/app.zelto.companion.desktop", that starts the
// program with its window closed; turning it off removes that entry only
// when it is Zelto's own.
#include <cstdlib>
#include <string>
#include <system_error>

#include "core/errors.h"
#include "core/files.h"
#include "core/json.h"
#include "frame/engine_folders.h"
#include "frame/requests.h"
#include "site_alerts.h"

namespace zelto::bridge {
namespace fs = std::filesystem;

namespace {

constexpr const char* ENTRY_FILE = "app.zelto.companion.desktop";
constexpr const char* APP_NAME = "zelto-app";
constexpr const char* MARK = "X-Zelto-Login=true";

fs::path config_home() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
    return xdg;
  const char* h = std::getenv("HOME");
  if (!h || !*h) throw Error("HOME is not set: Zelto cannot find your autostart folder.");
  return fs::path(h) / ".config";
}

fs::path entry_path() {
  return config_home() / "autostart" / ENTRY_FILE;
}

// The desktop program of the build or install tree this engine runs from.
fs::path app_path() {
  const fs::path app = app_dir();
  for (const fs::path& p : {app / ".." / ".." / "bin" / APP_NAME,                 // build tree
                            app / ".." / ".." / ".." / ".." / "bin" / APP_NAME})  // install tree
    if (fs::is_regular_file(p)) return fs::weakly_canonical(p);
  throw Error("Open at login needs the Zelto program beside its engine, and " +
              (app / ".." / ".." / "bin" / APP_NAME).lexically_normal().string() +
              " is not there. Start Zelto from its installed place, then turn this on again.");
}

// One argument of an Exec line: quoted, with the characters the desktop
// entry format reserves inside quotes escaped, then the value's own
// backslash escaping applied on top.
std::string exec_argument(const std::string& arg) {
  std::string quoted = "\"";
  for (char c : arg) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      throw Error(
          "The Zelto program's path holds a control character, so no autostart entry "
          "can start it. Move Zelto to a plain folder, then turn this on again.");
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  for (char c : quoted) value += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return value;
}

std::string entry_text(const fs::path& app) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Zelto\n"
         "Comment=Zelto starts when you log in, with its window closed.\n"
         "Exec=" +
         exec_argument(app.string()) +
         " --menubar\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n" +
         MARK + "\n";
}

bool has_line(const std::string& text, const std::string& line) {
  std::size_t at = 0;
  while ((at = text.find(line, at)) != std::string::npos) {
    const bool starts = at == 0 || text[at - 1] == '\n';
    const std::size_t end = at + line.size();
    if (starts && (end == text.size() || text[end] == '\n' || text[end] == '\r')) return true;
    at = end;
  }
  return false;
}

// Whether the entry is there, is Zelto's, and is not switched off by the
// desktop's own settings.
bool login_on() {
  std::string text;
  if (!try_read_file(entry_path(), text) || !has_line(text, MARK)) return false;
  return !has_line(text, "Hidden=true") && !has_line(text, "X-GNOME-Autostart-enabled=false");
}

bool ours(const fs::path& file) {
  std::string text;
  return try_read_file(file, text) && has_line(text, MARK);
}

void login_set(bool on) {
  const fs::path file = entry_path();
  std::error_code ec;
  const bool exists = fs::exists(fs::symlink_status(file, ec));
  if (exists && !ours(file)) {
    throw Error(file.string() +
                " is already there and is not Zelto's: nothing was changed. Move it away, then try "
                "again.");
  }
  if (!on) {
    if (exists && !fs::remove(file, ec) && ec)
      throw Error("The autostart entry " + file.string() +
                  " could not be removed: " + ec.message() + ".");
    return;
  }
  const std::string text = entry_text(app_path());
  fs::create_directories(file.parent_path(), ec);
  if (ec)
    throw Error("The autostart folder " + file.parent_path().string() +
                " could not be made: " + ec.message() + ".");
  write_atomic(file, text, 0644);
}

bool switch_value(const Words& args, const std::string& action) {
  if (args.size() < 2 || (args[1] != "on" && args[1] != "off"))
    throw UsageError("The alerts " + action + " request needs on or off after it.",
                     "usage: bridge alerts " + action + " {on|off}");
  return args[1] == "on";
}

Json record() {
  Json out{{"login", login_on()}, {"menubar", false}, {"dock", true}};
  const Json list = site_alerts::read();
  for (const auto& [k, v] : list.items()) out[k] = v;
  return out;
}

}  // namespace

std::string answer_alerts(const Words& args, const std::string&) {
  const std::string action =
      action_of("alerts", args, {"get", "login", "menubar", "dock", "check", "clear", "read"});
  if (action == "check") site_alerts::check(true);
  if (action == "read") site_alerts::mark_read();
  if (action == "clear") site_alerts::clear();
  if (action == "login") login_set(switch_value(args, action));
  if (action == "menubar" || action == "dock") switch_value(args, action);
  return dumps(record());
}

}  // namespace zelto::bridge
