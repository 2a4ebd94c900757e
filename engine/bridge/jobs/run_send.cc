// The Jira side of the engine host:
//   job "send jira RUN --keys K1,K2"   the tickets sent as issues
//   job "send jira RUN --preview"      a dry-run sync: "@PLAN" lines
//   job "send online RUN"              the crawl shared through the online
//                                      account (run_sync.cc)
//   the crawl job's "--sync-jira"      a sync after the Tickets step
//   tracker status|connect|forget jira the connection of this computer
// Each runs the tracker command line (bridge -m zelto_send) as a child of
// the job, its lines passed on as they come. The connection record
// ({site, email, token, project}) is kept in the secret item "zelto-jira"
// and reaches the child on its standard input only: never in its
// arguments or environment, where other programs could read the token.
// One sent-issue record per site: <data>/jira/<site>.json.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "core/errors.h"
#include "core/files.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "folders/paths/paths.h"
#include "folders/runs/runs.h"
#include "folders/secrets/secrets.h"
#include "frame/job_frame.h"
#include "frame/requests.h"

namespace zelto::bridge {

JobOutcome run_transfer(const std::string& way, const std::string& run);  // run_sync.cc

namespace {

namespace fs = std::filesystem;

constexpr std::string_view JIRA_ITEM = "zelto-jira";
constexpr std::string_view JIRA_LABEL = "Zelto Jira connection";
constexpr const char* SEND_USAGE =
    "usage: bridge send jira RUN (--keys K[,K...] | --preview) | send online RUN";

struct Ran {
  int status = 1;
  Json result;      // the RESULT line's record, null when there was none
  std::string err;  // the child's standard error
  std::string out;  // its other lines, when they were not passed on
};

std::string self_exe() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) throw Error("The engine host cannot find its own program file.");
  return std::string(buf, static_cast<std::size_t>(n));
}

// Runs `bridge -m zelto_send words...` with the record on standard input.
// Lines other than RESULT are printed as they come when `pass` is set.
Ran run_tracker(const std::vector<std::string>& words, const std::string& record, bool pass) {
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) {
    throw Error("The engine host could not start the tracker: no pipes left.");
  }
  std::string exe = self_exe();
  std::vector<std::string> argv_s = {exe, "-m", "zelto_send"};
  argv_s.insert(argv_s.end(), words.begin(), words.end());
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    std::vector<char*> argv;
    for (auto& w : argv_s) argv.push_back(w.data());
    argv.push_back(nullptr);
    unsetenv("ZELTO_TRACKER");
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (write(in[1], record.data(), record.size()) < 0) {
    // The child ended before reading; its status says why.
  }
  close(in[1]);
  Ran r;
  std::FILE* o = fdopen(out[0], "r");
  char* line = nullptr;
  std::size_t cap = 0;
  while (getline(&line, &cap, o) > 0) {
    std::string l(line);
    if (l.starts_with("RESULT ")) {
      r.result = try_parse_json(l.substr(7));
      continue;
    }
    if (pass) {
      std::fputs(l.c_str(), stdout);
      std::fflush(stdout);
    } else {
      r.out += l;
    }
  }
  std::free(line);
  std::fclose(o);
  char buf[4096];
  for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;)
    r.err.append(buf, static_cast<std::size_t>(n));
  close(err[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

std::string last_line(const std::string& text) {
  std::string t = text;
  while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
  std::size_t nl = t.rfind('\n');
  return nl == std::string::npos ? t : t.substr(nl + 1);
}

std::optional<Json> stored_jira() {
  std::optional<std::string> text = secrets::secret_get(JIRA_ITEM);
  if (!text) return std::nullopt;
  Json j = try_parse_json(*text);
  if (!j.is_object()) return std::nullopt;
  return j;
}

// The site's key, as its crawls are filed: lower case, without "www.".
fs::path record_file(const fs::path& data, const std::string& host) {
  std::string site = host.empty() ? "site" : host;
  for (char& c : site) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (site.starts_with("www.")) site.erase(0, 4);
  for (char& c : site) {
    if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 32) c = '_';
  }
  if (site == "." || site == "..") site = "site";
  return data / "jira" / (site + ".json");
}

std::string text_of(const Json& in, const char* key) {
  auto it = in.find(key);
  return it != in.end() && it->is_string() ? it->get<std::string>() : "";
}

Json jira_status(const std::string& input) {
  Json in = input.empty() ? Json::object() : try_parse_json(input);
  std::optional<Json> rec = stored_jira();
  if (!rec) return {{"connected", false}, {"sent", Json::object()}};
  Json sent = Json::object();
  std::string host = in.is_object() ? text_of(in, "host") : "";
  if (!host.empty()) {
    fs::path f = record_file(paths::data_dir(), host);
    std::string text;
    if (try_read_file(f, text)) {
      Json r = try_parse_json(text);
      if (r.is_object()) {
        for (const auto& [conn, entry] : r.items()) {
          if (!entry.is_object() || !entry.contains("issues")) continue;
          for (const auto& [k, e] : entry["issues"].items()) {
            sent[k] = {{"issue", e.value("issue", "")},
                       {"url", e.value("url", "")},
                       {"state", e.value("state", "")}};
          }
        }
      }
    }
  }
  return {{"connected", true},
          {"site", text_of(*rec, "site")},
          {"email", text_of(*rec, "email")},
          {"project", text_of(*rec, "project")},
          {"sent", sent}};
}

Json jira_connect(const std::string& input) {
  Json in = try_parse_json(input);
  if (!in.is_object()) return {{"ok", false}, {"error", "The Jira form sent no JSON map."}};
  Json rec = {{"site", text_of(in, "site")},
              {"email", text_of(in, "email")},
              {"token", text_of(in, "token")},
              {"project", text_of(in, "project")}};
  if (rec["token"] == "") {
    if (std::optional<Json> old = stored_jira()) rec["token"] = text_of(*old, "token");
  }
  Ran r = run_tracker({"check"}, dumps(rec), false);
  if (r.status != 0 || !r.result.is_object()) {
    std::string said = last_line(r.err);
    return {{"ok", false}, {"error", said.empty() ? "Jira returned no response." : said}};
  }
  if (!secrets::secret_set(JIRA_ITEM, dumps(rec), JIRA_LABEL)) {
    return {{"ok", false},
            {"error",
             "Jira accepted the connection, but Zelto could not keep it: " + secrets::LAST_ERROR}};
  }
  return {{"ok", true},
          {"project", r.result.value("project", Json(nullptr))},
          {"key", r.result.value("key", Json(nullptr))},
          {"who", r.result.value("who", Json(nullptr))},
          {"issue_type", r.result.value("issue_type", Json(nullptr))}};
}

}  // namespace

std::string answer_jira(const std::string& action, const std::string& input) {
  if (action == "status") return dumps(jira_status(input));
  if (action == "connect") return dumps(jira_connect(input));
  secrets::secret_delete(JIRA_ITEM);
  return dumps(jira_status("{}"));
}

JobOutcome run_send(Job& job) {
  const Words& args = job.args();
  if (!args.empty() && args[0] == "online") {
    if (args.size() != 2 || args[1].empty() || args[1].starts_with("-"))
      throw UsageError("the send job sends one stored crawl to Zelto Online", SEND_USAGE);
    return run_transfer("push", args[1]);
  }
  if (args.empty() || args[0] != "jira") {
    throw UsageError("the send job sends to jira or online, not \"" +
                         (args.empty() ? std::string() : args[0]) + "\"",
                     SEND_USAGE);
  }
  std::string run, keys;
  bool preview = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--preview") {
      preview = true;
    } else if (args[i] == "--keys" && i + 1 < args.size()) {
      keys = args[++i];
    } else if (args[i].starts_with("--keys=")) {
      keys = args[i].substr(7);
    } else if (!args[i].starts_with("-") && run.empty()) {
      run = args[i];
    } else {
      throw UsageError("the send job does not take " + args[i], SEND_USAGE);
    }
  }
  if (run.empty()) throw UsageError("the send job needs the crawl", SEND_USAGE);
  fs::path dir = paths::run_folder(job.runs(), run);
  if (run.starts_with(".") || !fs::is_regular_file(dir / "crawl.sqlite")) {
    throw Error("There is no crawl \"" + run + "\" to send; choose a stored crawl.");
  }
  std::optional<Json> rec = stored_jira();
  if (!rec) throw Error("Jira is not connected; connect it in Settings, Connections first.");
  std::string host = runs::host_of_run(dir);
  job.open_run(run, host);
  fs::path map = record_file(job.data(), host);
  std::vector<std::string> words;
  if (preview) {
    job.step(1, 1, "Checking Jira");
    words = {"sync", dir.string(), "--map", map.string(), "--dry-run"};
  } else {
    job.step(1, 1, "Sending to Jira");
    words = {"send", dir.string(), "--map", map.string(), "--keys", keys};
  }
  Ran r = run_tracker(words, dumps(*rec), true);
  if (r.status != 0 || !r.result.is_object()) {
    std::string said = last_line(r.err);
    throw Error(said.empty() ? "Jira returned no response." : said);
  }
  Json result = {{"ok", true}, {"run", run}, {"result", r.result}};
  return {result, 0};
}

// The crawl job's Jira sync, after its tickets: "done", "skipped" (no
// connection, nothing sent) or "failed" (named in a note).
std::string run_jira_sync(Job& job, int step, int steps) {
  std::optional<Json> rec = stored_jira();
  if (!rec) {
    job.tag("@NOTE", {"jira", "Jira is not connected, so this crawl did not update Jira."});
    return "skipped";
  }
  job.step(step, steps, "Updating Jira");
  fs::path map = record_file(job.data(), job.host());
  Ran r = run_tracker({"sync", job.run_dir().string(), "--map", map.string()}, dumps(*rec), true);
  if (r.status != 0) {
    std::string said = last_line(r.err);
    job.tag("@NOTE", {"jira", said.empty() ? "Jira returned no response." : said});
    return "failed";
  }
  return "done";
}

}  // namespace zelto::bridge
