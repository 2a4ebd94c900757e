/*
 * Turns a list of schedules into entries of the system's scheduler and reports the outcome as a
 * record. install picks one of two paths, systemd user timers or a marked block in the crontab.
 * Both paths build their entries afresh from the enabled schedules on each call, so nothing is
 * remembered between calls. The lines saying when to run come from schedule_times; the text around
 * them is built here, with a separate quoting function for each format. A failure in either path
 * is thrown, and install turns it into the record's "error".
 */
#include "schedule_agent.h"

#include <array>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/files.h"
#include "folders/paths/child.h"
#include "folders/paths/paths.h"
#include "frame/engine_folders.h"
#include "schedule_times.h"

namespace zelto::bridge::schedule {
namespace fs = std::filesystem;

namespace {

// install_systemd also finds its own earlier timers by this prefix; with a different one, timers
// already written would no longer be recognised and removed.
constexpr const char* UNIT_PREFIX = "zelto-schedule-";
// without_block compares whole lines with the two markers, so with a changed wording an earlier
// block would stay in the table beside the new one.
constexpr const char* CRON_BEGIN = "# BEGIN Zelto schedules (written by Zelto; edits are replaced)";
constexpr const char* CRON_END = "# END Zelto schedules";
constexpr std::array<const char*, 5> MANAGER_UP = {"running", "degraded", "starting",
                                                   "initializing", "maintenance"};
// Folder settings the entry passes on: paths, never secrets.
constexpr std::array<const char*, 3> PASSED_ON = {"ZELTO_DATA", "ZELTO_RUNS", "ZELTO_HOME"};
// systemctl_or_throw spells out these 20 seconds in its message, so change both together.
constexpr auto LIMIT = std::chrono::seconds(20);

// An unset variable and an empty one both give "", which the callers treat as not set.
std::string setting(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The setting is taken as it stands, ahead of the search path. When no program is found the bare
// name comes back, so the lack shows only when the program is run.
std::string program(const char* setting_name, std::string_view name) {
  std::string set = setting(setting_name);
  if (!set.empty()) return set;
  std::optional<std::string> found = paths::find_program(name);
  return found ? *found : std::string(name);
}

std::string bridge_path() {
  return (app_dir() / "bridge").string();
}

// An entry runs later, outside this process, so the folder settings in force now are written into
// it. Unset or empty ones are left out.
std::vector<std::pair<std::string, std::string>> passed_env() {
  std::vector<std::pair<std::string, std::string>> out = {{"ZELTO_STARTED_BY", "scheduler"}};
  for (const char* name : PASSED_ON) {
    std::string v = setting(name);
    if (!v.empty()) out.emplace_back(name, v);
  }
  return out;
}

std::string id_of(const Json& s) {
  return s.value("id", std::string());
}
// A schedule without an "on" member counts as enabled.
bool enabled(const Json& s) {
  return s.value("on", true) != false;
}

std::string label_of(const Json& s) {
  std::string kind = s.value("kind", std::string("crawl"));
  std::string host = s.value("host", std::string());
  if (kind == "cwv") return "Core Web Vitals snapshot of " + host;
  if (kind == "gsc") return "Google Search Console archive of " + host;
  if (kind == "ga4") return "Google Analytics archive of " + host;
  return "scheduled crawl of " + host;
}

// ---- systemd -----------------------------------------------------------------------

// A word of a unit file's command line or assignment, in double quotes.
std::string unit_quoted(std::string_view text) {
  // systemd reads % as the start of a specifier, so a literal one is doubled: the text 50%" comes
  // out as "50%%\"".
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    if (c == '$') out += '$';
    out += c;
  }
  return out + "\"";
}

std::string service_text(const Json& s) {
  std::string text = "[Unit]\nDescription=Zelto " + label_of(s) + "\n\n[Service]\nType=oneshot\n";
  for (const auto& [k, v] : passed_env()) text += "Environment=" + unit_quoted(k + "=" + v) + "\n";
  text += "ExecStart=" + unit_quoted(bridge_path()) + " schedule due " + id_of(s) + "\n";
  return text;
}

// systemd pairs a timer that names no unit with the service of the same stem, so install_systemd
// must give both files one name. Persistent=true starts a run missed while the computer was off,
// which the @reboot line does for cron.
std::string timer_text(const Json& s, long long now) {
  std::string text = "[Unit]\nDescription=Zelto " + label_of(s) + "\n\n[Timer]\n";
  for (const std::string& line : calendar_lines(s, now)) text += "OnCalendar=" + line + "\n";
  text += "Persistent=true\n\n[Install]\nWantedBy=timers.target\n";
  return text;
}

// The printed state is read, not the exit status, because systemctl exits with a failure for
// states such as "degraded" in which timers still work.
bool manager_runs(const std::string& systemctl) {
  auto r = paths::run_child(systemctl, {"--user", "is-system-running"}, std::nullopt, LIMIT);
  if (!r) return false;
  std::string state = r->out.substr(0, r->out.find('\n'));
  for (const char* up : MANAGER_UP) {
    if (state == up) return true;
  }
  return false;
}

// args must not be empty, as its first word names the failed command. The message prefers the
// error output, then the normal output, then the bare status number.
void systemctl_or_throw(const std::string& systemctl, const std::vector<std::string>& args) {
  std::vector<std::string> all = {"--user"};
  all.insert(all.end(), args.begin(), args.end());
  auto r = paths::run_child(systemctl, all, std::nullopt, LIMIT);
  if (!r) throw Error("systemctl did not start or did not answer within 20 seconds.");
  if (r->status != 0) {
    std::string err = r->err.empty() ? r->out : r->err;
    while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
    throw Error("systemctl --user " + args.front() +
                " failed: " + (err.empty() ? "status " + std::to_string(r->status) : err));
  }
}

Json install_systemd(const Json& schedules, long long now, const std::string& systemctl) {
  fs::path dir = unit_folder();
  fs::create_directories(dir);
  std::set<std::string> wanted;
  for (const Json& s : schedules) {
    if (!enabled(s)) continue;
    std::string name = UNIT_PREFIX + id_of(s);
    write_atomic(dir / (name + ".service"), service_text(s));
    write_atomic(dir / (name + ".timer"), timer_text(s, now));
    wanted.insert(name);
  }
  // Names are gathered first and their files removed after the loop, so the folder does not change
  // while it is being walked.
  std::vector<std::string> stale;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    std::string file = entry.path().filename().string();
    if (!file.starts_with(UNIT_PREFIX) || entry.path().extension() != ".timer") continue;
    std::string name = entry.path().stem().string();
    if (!wanted.count(name)) stale.push_back(name);
  }
  for (const std::string& name : stale) {
    // A timer already gone from the manager is no error here.
    paths::run_child(systemctl, {"--user", "disable", "--now", name + ".timer"}, std::nullopt,
                     LIMIT);
    // The files go only after the disable call, which still needs the unit to be there.
    fs::remove(dir / (name + ".timer"), ec);
    fs::remove(dir / (name + ".service"), ec);
  }
  // The manager knows new or changed unit files only after a reload, so this comes before enable
  // and restart.
  systemctl_or_throw(systemctl, {"daemon-reload"});
  for (const std::string& name : wanted) systemctl_or_throw(systemctl, {"enable", name + ".timer"});
  // Started again so a changed calendar is read now, not at the next login.
  for (const std::string& name : wanted) {
    systemctl_or_throw(systemctl, {"restart", name + ".timer"});
  }
  return {{"via", "systemd"}, {"installed", true}, {"skipped", wanted.empty()}, {"error", ""}};
}

// ---- crontab -----------------------------------------------------------------------

std::string shell_quoted(std::string_view text) {
  // A single quote cannot be escaped inside single quotes, so the word is closed, an escaped quote
  // added and the word reopened: it's becomes 'it'\''s'.
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else if (c == '%') {
      // cron ends the command at a bare %, even inside shell quotes.
      out += "\\%";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string cron_command(const Json& s) {
  std::string line;
  for (const auto& [k, v] : passed_env()) line += k + "=" + shell_quoted(v) + " ";
  return line + shell_quoted(bridge_path()) + " schedule due " + id_of(s);
}

// Cron has no catching up of its own: when the computer starts, the runs
// it missed while off are run once (after a minute, for the network).
std::string cron_catch_up() {
  // The assignments stand after the sleep because they hold only for the command they precede.
  std::string line = "@reboot sleep 60; ";
  for (const auto& [k, v] : passed_env()) line += k + "=" + shell_quoted(v) + " ";
  return line + shell_quoted(bridge_path()) + " schedule catchup\n";
}

// A last line without a newline gains one here, so the new block starts on a line of its own.
std::string without_block(const std::string& table) {
  std::string out;
  bool inside = false;
  std::size_t at = 0;
  while (at < table.size()) {
    std::size_t end = table.find('\n', at);
    std::string line = table.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? table.size() : end + 1;
    if (line == CRON_BEGIN) {
      inside = true;
    } else if (line == CRON_END) {
      inside = false;
    } else if (!inside) {
      out += line + "\n";
    }
  }
  return out;
}

Json install_cron(const Json& schedules, long long now, const std::string& crontab) {
  auto listed = paths::run_child(crontab, {"-l"}, std::nullopt, LIMIT);
  if (!listed) throw Error("The crontab program (" + crontab + ") could not be run.");
  // "no crontab for <user>" is an empty table, not a failure.
  std::string table = listed->status == 0 ? listed->out : "";
  std::string kept = without_block(table);
  std::string block;
  std::size_t count = 0;
  for (const Json& s : schedules) {
    if (!enabled(s)) continue;
    // A schedule with an invalid recurrence throws here, before the crontab is written, so the old
    // table stays whole.
    for (const std::string& when : cron_times(s, now)) block += when + " " + cron_command(s) + "\n";
    ++count;
  }
  std::string next = kept;
  // The block goes to the end of the table; with no enabled schedule it is left out, which removes
  // the earlier one.
  if (count > 0) next += std::string(CRON_BEGIN) + "\n" + block + cron_catch_up() + CRON_END + "\n";
  // The same schedules give the same text, so an unchanged table is not written again.
  if (next == table) {
    return {{"via", "cron"}, {"installed", true}, {"skipped", count == 0}, {"error", ""}};
  }
  auto wrote = paths::run_child(crontab, {"-"}, next, LIMIT);
  if (!wrote || wrote->status != 0) {
    std::string err = wrote ? wrote->err : "it did not start";
    while (!err.empty() && err.back() == '\n') err.pop_back();
    throw Error("The crontab could not be written: " + err);
  }
  return {{"via", "cron"}, {"installed", true}, {"skipped", count == 0}, {"error", ""}};
}

}  // namespace

fs::path unit_folder() {
  std::string config = setting("XDG_CONFIG_HOME");
  fs::path base = config.empty() ? fs::path(setting("HOME")) / ".config" : fs::path(config);
  return base / "systemd" / "user";
}

// Runs a path even when no schedule is enabled, since that is how old entries are removed.
Json install(const Json& schedules, long long now) {
  std::string forced = setting("ZELTO_SCHEDULER");
  std::string systemctl = program("ZELTO_SYSTEMCTL", "systemctl");
  bool any = false;
  for (const Json& s : schedules) any = any || enabled(s);
  try {
    // A forced choice skips the probe of the user manager; a value other than "systemd" or "cron"
    // is treated as no choice.
    bool use_systemd = forced == "systemd" || (forced != "cron" && manager_runs(systemctl));
    if (use_systemd) return install_systemd(schedules, now, systemctl);
    return install_cron(schedules, now, program("ZELTO_CRONTAB", "crontab"));
  } catch (const std::exception& e) {
    return {{"via", forced.empty() ? "" : forced},
            {"installed", false},
            {"skipped", !any},
            {"error", e.what()}};
  }
}

}  // namespace zelto::bridge::schedule
