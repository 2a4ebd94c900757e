// "schedule get|put|delete|run|skip|postpone|stop|due": the schedules of
// this computer, kept whole as schedules.json in the data folder (changed
// under its lock, replaced atomically), each handed to the system's
// scheduler (schedule_agent.h).
//   get                 -> {schedules, running, error, agent}; an enabled
//                          schedule the system scheduler does not hold has
//                          "scheduler_error", the reason
//   put      (input: a schedule; with "id" it replaces that one)
//   delete ID | run ID  (run: starts the schedule now, in the background)
//   skip     (input {id}: its next run is left out)
//   postpone (input {id, until}: its next run moves to `until`)
//   stop     (input {id}: the scheduled crawl running now stops safely)
//   due ID [--now]      what the system scheduler runs at each time
//   catchup             what the crontab runs when the computer starts: each
//                       enabled schedule whose latest run time passed while
//                       the computer was off runs once, one after another
//                       (systemd timers catch up by themselves)
// A crawl of a monthly Full Audit ("audit" in the schedule) that ends well
// leaves its host marked for the window (audit_pending.h), which finishes
// the audit's plan, analysis and PDF when it opens.
// A scheduled crawl is the crawl job with the schedule's words, started
// with ZELTO_STARTED_BY=scheduler; it takes the same per-site lock as a
// crawl the window starts, and a run that finds its site being crawled
// waits for its next time and says so in the schedule's last run.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>

#include "audit_pending.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "core/safe_name.h"
#include "core/site.h"
#include "folders/runs/run_files.h"
#include "frame/engine_folders.h"
#include "frame/requests.h"
#include "frame/site_lock.h"
#include "schedule_agent.h"
#include "schedule_times.h"
#include "site_alerts.h"

extern char** environ;

namespace zelto::bridge {
namespace fs = std::filesystem;

namespace {

constexpr const char* STORE_FILE = "schedules.json";
constexpr std::array<const char*, 4> KINDS = {"crawl", "cwv", "gsc", "ga4"};
// The fields a schedule keeps; anything else the window sends is dropped.
constexpr std::array<const char*, 10> FORM_FIELDS = {"every",  "kind", "day", "n",     "time",
                                                     "notify", "on",   "url", "label", "audit"};
constexpr long long POSTPONE_AHEAD_S = 60;
constexpr long long KEEP_SKIPPED_S = 86400;

long long now_s() {
  return static_cast<long long>(std::time(nullptr));
}

struct Store {
  fs::path file, lock;
};

Store store() {
  return {data_file(STORE_FILE), data_file(std::string(STORE_FILE) + ".lock")};
}

Json read_state(const Store& st) {
  std::string text;
  Json state = {{"schedules", Json::array()}, {"running", Json::array()}};
  if (!try_read_file(st.file, text)) return state;
  Json r = try_parse_json(text);
  if (!r.is_object() || !r.contains("schedules") || !r["schedules"].is_array()) {
    throw Error("The schedule list " + st.file.string() +
                " is damaged; move it aside and set the schedules up again.");
  }
  if (!r.contains("running") || !r["running"].is_array()) r["running"] = Json::array();
  return r;
}

void write_state(const Store& st, const Json& state) {
  write_atomic(st.file, dumps(state) + "\n", 0600);
}

bool alive(const Json& r) {
  long long pid = r.value("pid", 0LL);
  return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// Next runs brought up to date and the runs whose process ended dropped.
void refresh(Json& state, long long now) {
  for (Json& s : state["schedules"]) {
    std::optional<long long> next = schedule::next_of(s, now);
    s["next"] = next ? Json(*next) : Json(nullptr);
    if (s.contains("moved") && s["moved"].value("to", 0LL) <= now) s.erase("moved");
    if (s.contains("skipped") && s["skipped"].is_array()) {
      Json kept = Json::array();
      for (const Json& t : s["skipped"]) {
        if (t.is_number() && t.get<long long>() > now - KEEP_SKIPPED_S) kept.push_back(t);
      }
      s["skipped"] = kept;
    }
  }
  Json running = Json::array();
  for (const Json& r : state["running"]) {
    if (alive(r)) running.push_back(r);
  }
  state["running"] = running;
}

// Each enabled schedule the system scheduler does not hold carries why
// ("scheduler_error"), so that every screen that shows it says it will not
// run rather than when it would.
Json answer_of(const Json& state) {
  Json agent = state.contains("agent")
                   ? state["agent"]
                   : Json{{"installed", false}, {"skipped", true}, {"error", ""}};
  Json schedules = state["schedules"];
  bool held = agent.value("installed", false) || agent.value("skipped", false);
  std::string why = agent.value("error", std::string());
  if (!held && why.empty()) why = "The system scheduler did not take the schedules.";
  for (Json& s : schedules) {
    if (!held && s.value("on", true) != false) s["scheduler_error"] = why;
  }
  return {{"schedules", schedules}, {"running", state["running"]}, {"error", ""}, {"agent", agent}};
}

void install(Json& state, long long now) {
  state["agent"] = schedule::install(state["schedules"], now);
}

Json* find(Json& state, const std::string& id) {
  for (Json& s : state["schedules"]) {
    if (s.value("id", std::string()) == id) return &s;
  }
  return nullptr;
}

Json& need(Json& state, const std::string& id) {
  Json* s = find(state, id);
  if (!s) throw Error("The schedule " + id + " is not on this computer; it may have been deleted.");
  return *s;
}

std::string id_arg(const Words& args, const char* action) {
  if (args.size() < 2 || args[1].empty()) {
    throw Error(std::string("The schedule ") + action + " request needs the schedule's id.");
  }
  require_safe_component(args[1], "schedule id");
  return args[1];
}

std::string id_in(const Json& input, const char* action) {
  std::string id = input.is_object() ? input.value("id", std::string()) : "";
  if (id.empty()) {
    throw Error(std::string("The schedule ") + action +
                " request needs the schedule's \"id\" in its input.");
  }
  return id;
}

std::string new_id() {
  std::random_device rd;
  std::uniform_int_distribution<int> digit(0, 35);
  std::string id;
  for (int i = 0; i < 12; ++i) {
    int d = digit(rd);
    id += static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
  }
  return id;
}

// The schedule's site as every module names it ("127.0.0.1:40523").
std::string bare_host(const std::string& host) {
  return address_of(host);
}

std::string same_text(const Json& s) {
  return s.value("kind", std::string("crawl")) + "|" + s.value("every", std::string()) + "|" +
         std::to_string(s.value("day", -1)) + "|" + s.value("time", std::string("00:00")) + "|" +
         (s.value("every", std::string()) == "weeks" ? std::to_string(s.value("n", 2)) : "");
}

// The schedule as kept: the form's fields checked, the host bare, the
// crawl's words a list of texts that starts with its start address.
Json checked(const Json& given, const Json* old) {
  if (!given.is_object()) throw Error("A schedule must be one JSON object.");
  Json s = old ? *old : Json::object();
  for (const char* key : FORM_FIELDS) {
    if (given.contains(key)) s[key] = given[key];
  }
  if (given.contains("args")) s["args"] = given["args"];
  std::string host = bare_host(given.value("host", old ? old->value("host", std::string()) : ""));
  if (host.empty() || !is_safe_component(host)) {
    throw Error("A schedule needs the host of its site, such as example.com.");
  }
  s["host"] = host;
  std::string kind = s.value("kind", std::string("crawl"));
  if (std::find(KINDS.begin(), KINDS.end(), kind) == KINDS.end()) {
    throw Error("A schedule's kind is crawl, cwv, gsc or ga4, not \"" + kind + "\".");
  }
  s["kind"] = kind;
  if ((kind == "gsc" || kind == "ga4") && s.value("every", std::string()) != "monthly") {
    throw Error("Search Console and Analytics archives run monthly; choose a day of the month.");
  }
  schedule::recurrence_of(s);  // throws on a bad recurrence
  if (!s.contains("notify") || !s["notify"].is_boolean()) s["notify"] = true;
  if (!s.contains("on") || !s["on"].is_boolean()) s["on"] = true;
  if (kind == "crawl") {
    std::string url = s.value("url", std::string());
    if (!(url.starts_with("http://") || url.starts_with("https://"))) {
      throw Error("A scheduled crawl needs its start address, beginning with https:// or http://.");
    }
    if (!s.contains("args") || !s["args"].is_array()) s["args"] = Json::array({url});
    for (const Json& a : s["args"]) {
      if (!a.is_string()) throw Error("A scheduled crawl's words must all be texts.");
    }
    if (s["args"].empty() || s["args"][0] != url) {
      throw Error("A scheduled crawl's words must begin with its start address.");
    }
  }
  if (s.value("every", std::string()) == "weeks" && !s.contains("anchor")) {
    // The n-week steps count from the first run.
    Json probe = s;
    probe.erase("anchor");
    std::vector<long long> first =
        schedule::runs_after(schedule::recurrence_of(probe), now_s(), 1, 14);
    if (!first.empty()) s["anchor"] = first.front();
  }
  return s;
}

Json put(Json& state, const Json& given) {
  std::string id = given.is_object() ? given.value("id", std::string()) : "";
  Json* old = id.empty() ? nullptr : &need(state, id);
  Json s = checked(given, old);
  s["id"] = id.empty() ? new_id() : id;
  if (!old) s["made"] = now_s();
  for (const Json& other : state["schedules"]) {
    if (other.value("id", std::string()) == s["id"] ||
        bare_host(other.value("host", std::string())) != s["host"])
      continue;
    if (same_text(other) == same_text(s)) {
      throw Error("This schedule already exists for " + s["host"].get<std::string>() +
                  ": the same kind, frequency, day and time.");
    }
  }
  if (old) {
    *old = s;
  } else {
    state["schedules"].push_back(s);
  }
  return s;
}

// ---- Running a schedule --------------------------------------------------------------

struct Spawned {
  int status = -1;
  Json result;
};

// Runs the engine host with `words`, copying its output to ours and
// reading its RESULT line. `on_start` learns the child's pid.
Spawned run_host(const std::vector<std::string>& words,
                 const std::function<void(pid_t)>& on_start) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw Error("A pipe for the scheduled run could not be made.");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], STDOUT_FILENO);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  std::string program = (app_dir() / "bridge").string();
  std::vector<char*> argv = {program.data()};
  std::vector<std::string> copy = words;
  for (std::string& w : copy) argv.push_back(w.data());
  argv.push_back(nullptr);
  ::setenv("ZELTO_STARTED_BY", "scheduler", 1);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &fa, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    throw Error("The engine host " + program + " could not be started: " + std::strerror(rc));
  }
  on_start(pid);
  Spawned out;
  std::string pending;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    std::fwrite(buf, 1, static_cast<std::size_t>(n), stdout);
    pending.append(buf, static_cast<std::size_t>(n));
    std::size_t nl;
    while ((nl = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      if (line.starts_with("RESULT ")) {
        out.result = try_parse_json(line.substr(7));
      }
    }
  }
  std::fflush(stdout);
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return out;
}

std::string error_of(const Spawned& sp, const std::string& fallback) {
  if (sp.result.is_object() && sp.result.contains("error") && sp.result["error"].is_string()) {
    return sp.result["error"].get<std::string>();
  }
  return fallback;
}

Json run_kind(const Json& s, const std::function<void(pid_t)>& on_start) {
  std::string kind = s.value("kind", std::string("crawl"));
  std::string host = s.value("host", std::string());
  Json last = {{"at", now_s()}, {"kind", kind}};
  if (kind == "crawl") {
    std::vector<std::string> words = {"crawl"};
    for (const Json& a : s["args"]) words.push_back(a.get<std::string>());
    Spawned sp = run_host(words, on_start);
    bool ok = sp.status == 0 && sp.result.is_object() && sp.result.value("ok", false);
    last["ok"] = ok;
    if (sp.result.is_object()) {
      if (sp.result.contains("run")) last["run"] = sp.result["run"];
      if (sp.result.contains("fetched")) last["urls"] = sp.result["fetched"];
    }
    if (!ok)
      last["error"] = error_of(sp, "the crawl ended with status " + std::to_string(sp.status));
    return last;
  }
  std::vector<std::string> words = kind == "cwv" ? std::vector<std::string>{"cwv", "check", host}
                                   : kind == "gsc"
                                       ? std::vector<std::string>{"gscarchive", "pull", host}
                                       : std::vector<std::string>{"ga4archive", "pull", host};
  Spawned sp = run_host(words, on_start);
  last["ok"] = sp.status == 0;
  if (sp.status != 0)
    last["error"] = error_of(sp, "the run ended with status " + std::to_string(sp.status));
  if (sp.result.is_object() && sp.result.contains("months") && sp.result["months"].is_array()) {
    last["months"] = sp.result["months"].size();
  }
  return last;
}

// Whether this firing of the system scheduler is a run of the schedule:
// not one postponed away or skipped, and for every-n-weeks schedules fired
// weekly by cron, one of its weeks. Marks what it uses up.
bool is_run(Json& s, long long now) {
  if (s.value("on", true) == false) return false;
  if (s.contains("moved") && s["moved"].is_object()) {
    long long to = s["moved"].value("to", 0LL), from = s["moved"].value("from", 0LL);
    if (std::llabs(now - to) <= schedule::SAME_RUN_S * 10 || now >= to) {
      s.erase("moved");
      return true;
    }
    if (std::llabs(now - from) <= schedule::SAME_RUN_S * 10) return false;
  }
  schedule::Recurrence r = schedule::recurrence_of(s);
  schedule::Day today = schedule::day_of(now);
  if (r.every == "weeks" && r.anchor && r.day == today.weekday && !schedule::runs_on(r, today))
    return false;
  std::vector<long long> recent = schedule::runs_after(r, now - 8 * 86400, 64, 9);
  long long latest = 0;
  for (long long t : recent) {
    if (t <= now + schedule::SAME_RUN_S) latest = t;
  }
  if (latest && s.contains("skipped") && s["skipped"].is_array()) {
    Json kept = Json::array();
    bool skipped = false;
    for (const Json& t : s["skipped"]) {
      if (t.is_number() && std::llabs(t.get<long long>() - latest) <= schedule::SAME_RUN_S) {
        skipped = true;
      } else {
        kept.push_back(t);
      }
    }
    s["skipped"] = kept;
    if (skipped) return false;
  }
  return true;
}

// After each scheduled run: the alert list's look (nothing more is
// fetched) and Zelto Go's summary sent again when it is on.
void look_after_run() {
  try {
    site_alerts::check(false);
  } catch (const std::exception&) {
    // the next run or Check Now looks again
  }
  companion_send();
}

// The lock key of the schedule's site, as the crawl job takes it.
std::string lock_key(const Json& s) {
  std::string url = s.value("url", std::string());
  std::string key = url.empty() ? s.value("host", std::string()) : runs::host_key(url);
  return key;
}

Json due(const std::string& id, bool now_asked) {
  Store st = store();
  Json s;
  {
    FileLock lock(st.lock);
    Json state = read_state(st);
    Json& found = need(state, id);
    long long now = now_s();
    if (!now_asked && !is_run(found, now)) {
      refresh(state, now);
      write_state(st, state);
      return {{"ok", true}, {"ran", false}};
    }
    std::string key = lock_key(found);
    if (found.value("kind", std::string("crawl")) == "crawl" && !key.empty() &&
        is_safe_component(key) && SiteLock::holder(engine_folders().runs, key)) {
      found["last"] = {{"ok", false},
                       {"at", now},
                       {"kind", "crawl"},
                       {"waited", true},
                       {"error", found["host"].get<std::string>() +
                                     " was being crawled when this run was due, so the schedule "
                                     "waits for its next time."}};
      refresh(state, now);
      install(state, now);
      write_state(st, state);
      return {{"ok", false}, {"ran", false}, {"error", found["last"]["error"]}};
    }
    s = found;
  }
  auto mark = [&](pid_t child) {
    FileLock lock(st.lock);
    Json state = read_state(st);
    state["running"].push_back({{"id", id},
                                {"host", s["host"]},
                                {"pid", static_cast<long long>(::getpid())},
                                {"job", static_cast<long long>(child)},
                                {"at", now_s()}});
    write_state(st, state);
  };
  Json last = run_kind(s, mark);
  look_after_run();
  if (last.value("ok", false) && s.contains("audit") && s["audit"].is_object() &&
      last.contains("run") && last["run"].is_string()) {
    audit_pending::mark(s["host"].get<std::string>(), last["run"].get<std::string>(), now_s());
  }
  FileLock lock(st.lock);
  Json state = read_state(st);
  Json running = Json::array();
  for (const Json& r : state["running"]) {
    if (r.value("pid", 0LL) != static_cast<long long>(::getpid())) running.push_back(r);
  }
  state["running"] = running;
  if (Json* kept = find(state, id)) {
    std::string err = last.value("error", std::string());
    if (err.find("is already running") != std::string::npos) {
      last["waited"] = true;
      last["error"] = s["host"].get<std::string>() +
                      " was being crawled when this run was due, so the schedule waits for its "
                      "next time.";
    }
    (*kept)["last"] = last;
  }
  long long now = now_s();
  refresh(state, now);
  install(state, now);
  write_state(st, state);
  return {{"ok", last.value("ok", false)}, {"ran", true}, {"last", last}};
}

// The run a schedule missed while the computer was off: its latest run
// time that has passed, when no run started since and it was neither
// skipped nor postponed away. A schedule with no run and no time it was
// made at is never caught up, so nothing runs that was not due.
bool missed(const Json& s, long long now) {
  if (s.value("on", true) == false) return false;
  long long since = s.contains("last") && s["last"].is_object() ? s["last"].value("at", 0LL)
                                                                : s.value("made", 0LL);
  if (since <= 0) return false;
  schedule::Recurrence r = schedule::recurrence_of(s);
  long long latest = 0;
  for (long long t : schedule::runs_after(r, since, 400, 400)) {
    if (t > now) break;
    latest = t;
  }
  if (latest <= since + schedule::SAME_RUN_S) return false;
  if (s.contains("skipped") && s["skipped"].is_array()) {
    for (const Json& t : s["skipped"]) {
      if (t.is_number() && std::llabs(t.get<long long>() - latest) <= schedule::SAME_RUN_S)
        return false;
    }
  }
  if (s.contains("moved") && s["moved"].is_object() &&
      std::llabs(s["moved"].value("from", 0LL) - latest) <= schedule::SAME_RUN_S &&
      s["moved"].value("to", 0LL) > now)
    return false;
  return true;
}

Json catch_up() {
  Store st = store();
  std::vector<std::string> ids;
  {
    FileLock lock(st.lock);
    Json state = read_state(st);
    long long now = now_s();
    for (const Json& s : state["schedules"]) {
      if (missed(s, now)) ids.push_back(s.value("id", std::string()));
    }
  }
  Json ran = Json::array();
  for (const std::string& id : ids) {
    Json one;
    try {
      one = due(id, true);
    } catch (const std::exception& e) {
      one = {{"ok", false}, {"error", e.what()}};
    }
    one["id"] = id;
    ran.push_back(one);
  }
  return {{"ok", true}, {"caught_up", ran}};
}

// Starts "schedule due ID --now" on its own, so the answer comes at once.
void start_in_background(const std::string& id) {
  pid_t pid = ::fork();
  if (pid < 0) throw Error("The schedule could not be started: the system refused a new process.");
  if (pid == 0) {
    ::setsid();
    if (::fork() != 0) ::_exit(0);
    int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, STDIN_FILENO);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
    }
    std::string program = (app_dir() / "bridge").string();
    ::setenv("ZELTO_STARTED_BY", "scheduler", 1);
    ::execl(program.c_str(), program.c_str(), "schedule", "due", id.c_str(), "--now",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

Json input_json(const std::string& input) {
  Json j = try_parse_json(input.empty() ? "{}" : input);
  if (!j.is_discarded()) return j;
  if (nesting_past(input) != std::string::npos) {
    throw Error("The schedule request's input nests deeper than " + std::to_string(kJsonMaxDepth) +
                " levels, more than a schedule holds; send one JSON object of the schedule's "
                "fields.");
  }
  throw Error("The schedule request's input is not JSON.");
}

}  // namespace

std::string answer_schedule(const Words& args, const std::string& input) {
  std::string action =
      action_of("schedule", args,
                {"get", "put", "delete", "run", "skip", "postpone", "stop", "due", "catchup"});
  if (action == "catchup") return dumps(catch_up());
  if (action == "due") {
    std::string id = id_arg(args, "due");
    bool now = args.size() > 2 && args[2] == "--now";
    return dumps(due(id, now));
  }
  Store st = store();
  FileLock lock(st.lock);
  Json state = read_state(st);
  long long now = now_s();
  refresh(state, now);
  if (action == "get") return dumps(answer_of(state));
  if (action == "put") {
    put(state, input_json(input));
    refresh(state, now);
    install(state, now);
  } else if (action == "delete") {
    std::string id = id_arg(args, "delete");
    need(state, id);
    Json kept = Json::array();
    for (const Json& s : state["schedules"]) {
      if (s.value("id", std::string()) != id) kept.push_back(s);
    }
    state["schedules"] = kept;
    install(state, now);
  } else if (action == "skip") {
    Json& s = need(state, id_in(input_json(input), "skip"));
    if (!s.contains("next") || !s["next"].is_number()) {
      throw Error("This schedule has no run to come, so there is none to skip.");
    }
    if (!s.contains("skipped") || !s["skipped"].is_array()) s["skipped"] = Json::array();
    s["skipped"].push_back(s["next"]);
    refresh(state, now);
  } else if (action == "postpone") {
    Json given = input_json(input);
    Json& s = need(state, id_in(given, "postpone"));
    long long until = given.value("until", 0LL);
    if (until < now + POSTPONE_AHEAD_S) {
      throw Error("Postpone the run to a time at least a minute from now.");
    }
    long long from = s.contains("next") && s["next"].is_number() ? s["next"].get<long long>() : now;
    s["moved"] = {{"from", from}, {"to", until}};
    refresh(state, now);
    install(state, now);
  } else if (action == "stop") {
    std::string id = id_in(input_json(input), "stop");
    need(state, id);
    bool stopped = false;
    for (const Json& r : state["running"]) {
      if (r.value("id", std::string()) != id) continue;
      long long job = r.value("job", 0LL);
      // The crawl leads its own process group, its render and browser
      // children with it.
      if (job > 0 && ::kill(-static_cast<pid_t>(job), SIGTERM) == 0) stopped = true;
    }
    if (!stopped) throw Error("This schedule is not running now, so there is nothing to stop.");
  } else if (action == "run") {
    std::string id = id_arg(args, "run");
    need(state, id);
    start_in_background(id);
  }
  write_state(st, state);
  return dumps(answer_of(state));
}

}  // namespace zelto::bridge
