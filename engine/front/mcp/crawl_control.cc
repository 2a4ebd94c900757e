// Starting, stopping and deleting crawls. Starting and deleting take two
// calls with a confirm token; a started crawl is a job of the engine host in
// a session of its own, so it outlives this server.
//
// Stopping signals a job's process group only when the job is live (not a
// stale record), its group is its own (greater than 1 and the group of its
// pid): a damaged or planted job.json must never make this server signal
// itself or every process of the user.
//
// Deleting moves the run folder into the trash folder (ZELTO_TRASH, else
// <data>/trash) under a name no other folder there has.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/clock.h"
#include "core/files.h"
#include "core/json_parse.h"
#include "core/numbers.h"
#include "core/site.h"
#include "core/text.h"
#include "crawl/settings/settings.h"
#include "crawl_access.h"
#include "folders/paths/paths.h"
#include "jobs.h"
#include "tools.h"

namespace zelto::mcp {

namespace {

// Bounds how long second_call waits for the job to name its run; at one look every 300 ms that is
// about 100 looks.
constexpr double RUN_WAIT_SECONDS = 30;
constexpr auto POLL = std::chrono::milliseconds(300);

const char* const STARTED_NOTE =
    // clang-format off
    "The crawl runs on this computer. list_crawls shows it as running; stop_crawl stops it; diagnose_crawl reads it when it ends.";
// clang-format on

std::string setting_text(const Json& s, const char* key, const char* fallback) {
  auto it = s.find(key);
  // Absent, null and empty settings all give the fallback; values that are not text are written as
  // JSON, so 3 becomes "3".
  if (it == s.end() || it->is_null() || (it->is_string() && it->get<std::string>().empty())) {
    return fallback;
  }
  return it->is_string() ? it->get<std::string>() : dumps(*it);
}

// The speed in the shortest form with at most six significant digits.
std::string speed_text(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

bool renders(const Json& render) {
  if (render.is_null()) return false;
  std::string r = render.is_string() ? render.get<std::string>() : dumps(render);
  return !(r.empty() || r == "off");
}

// What one crawl would be: args are the words that the confirm token keeps and the job is started
// with, settings serve only to describe the plan.
struct Prepared {
  std::string url;
  std::string host;
  Json settings;
  std::vector<std::string> args;
};

// Refuses before any token is given out when the stored settings have problems, and names all of
// them in one sentence so they can be mended together.
Prepared prepare(const Context& ctx, const Json& raw_url) {
  Prepared p;
  p.url = site_url(raw_url.get<std::string>());
  p.host = host_and_port(p.url);
  Json d = settings::load(ctx.data);
  // As `zelto crawl` checks it: a key of a newer version is left alone, a
  // known key of the wrong kind is never crawled as something else.
  std::vector<std::string> problems = settings::known_key_problems(d);
  if (!problems.empty()) {
    std::string joined;
    for (const std::string& t : problems) joined += (joined.empty() ? "" : "; ") + t;
    throw ToolError("the settings file has problems; fix them with set_settings first: " + joined);
  }
  settings::CrawlWords words = settings::crawl_words(d, p.url);
  p.settings = std::move(words.settings);
  p.args = std::move(words.words);
  return p;
}

// The value of an option among crawl words ("--rps=2"), or "" without it.
std::string word_value(const std::vector<std::string>& args, std::string_view option) {
  // The "=" is part of the prefix, so "--rps" cannot match a longer option that begins the same
  // way. The first match wins, and an option with an empty value looks the same as an absent one.
  const std::string prefix = std::string(option) + "=";
  for (const std::string& a : args) {
    if (a.starts_with(prefix)) return a.substr(prefix.size());
  }
  return "";
}

double rps_of(const std::vector<std::string>& args) {
  const std::string rps = word_value(args, "--rps");
  // Without an --rps word the plan shows the ceiling, MAX_RPS, as its speed.
  return rps.empty() ? settings::MAX_RPS : std::stod(rps);
}

// Speed and render mode are read from the crawl words and not from the settings, so the plan shows
// what the job will really be given.
Json plan_of(const Prepared& p) {
  const Json& s = p.settings;
  Json max_urls = s.contains("max_urls") ? s["max_urls"] : Json();
  // A limit of 0 and a missing limit mean the same, and both are shown as "no limit".
  if (max_urls.is_null() || (max_urls.is_number() && max_urls.get<double>() == 0)) {
    max_urls = "no limit";
  }
  Json skip = s.contains("skip_link_positions") ? s["skip_link_positions"] : Json();
  if (skip.is_null() || (skip.is_array() && skip.empty())) skip = Json::array();
  return {
      {"url", p.url},
      {"property", p.host},
      {"speed_urls_per_second", rps_of(p.args)},
      {"max_urls", max_urls},
      {"render", word_value(p.args, "--render").empty() ? "off" : word_value(p.args, "--render")},
      {"agent", setting_text(s, "agent", "zeltobot")},
      {"robots", s.contains("robots") && !s["robots"].is_null() ? s["robots"] : Json("respect")},
      {"exclusion_list", s.contains("exclude") ? s["exclude"] : Json::array()},
      {"skip_link_positions", skip},
      {"check_switches", settings::check_switches(s)},
      {"crawl_words", p.args},
      {"settings", s}};
}

std::string thousands(const Json& v) {
  if (v.is_number_integer()) return format_thousands(v.get<std::int64_t>());
  if (v.is_number()) {
    double d = v.get<double>();
    // Only whole values below 1e15 are cast, which keeps the cast inside int64 and clear of
    // rounding: 2048.0 is formatted as 2048, while 12.5 is written as JSON.
    if (std::floor(d) == d && std::abs(d) < 1e15)
      return format_thousands(static_cast<std::int64_t>(d));
    return dumps(v);
  }
  return dumps(v);
}

// The crawl of the same site that runs now, if any: one crawl of a site
// runs at a time, so a plan for another is refused before it is approved.
std::string running_crawl_of(const Context& ctx, const std::string& url) {
  const Site site = site_of(url);
  for (const std::string& name : crawl_folders(ctx)) {
    Json job = job_of(ctx, name);
    if (job.is_null()) continue;
    std::string host = job.is_object() ? job.value("host", std::string()) : std::string();
    // A job record may lack its host; the run list's entry is then asked. A crawl whose host is in
    // neither place is passed over and blocks nothing.
    if (host.empty()) {
      const Json entry = run_entry(ctx.runs / name);
      host = entry.is_object() ? entry.value("host", std::string()) : std::string();
    }
    // Both sides go through site_of, so they are compared as sites and not as the text in which
    // url and host were written.
    if (!host.empty() && site_of(host) == site) return name;
  }
  return "";
}

// Called when the plan is made and again when it is confirmed, since another crawl of the site may
// have begun between the two calls.
void refuse_running_site(const Context& ctx, const std::string& url) {
  const std::string run = running_crawl_of(ctx, url);
  if (run.empty()) return;
  throw ToolError(site_of(url).address() + " is being crawled now (crawl " + run +
                  "), and a site is crawled once at a time: wait for that crawl to end "
                  "(list_crawls shows it running), or stop it with stop_crawl, then start this "
                  "one");
}

// What a crawl job that ended before naming its run said: the error of its
// RESULT line when it has one, else the end of its log.
std::string job_said(const std::string& text) {
  for (const std::string& line : splitlines(repair_utf8(text))) {
    // The error of the first RESULT line that has one as text is used; a line that does not parse,
    // or whose error is no text, is passed over. If none is left, the last 800 characters of the
    // log stand in.
    if (!line.starts_with("RESULT ")) continue;
    const Json r = try_parse_json(line.substr(7));
    if (r.is_object() && r.contains("error") && r["error"].is_string())
      return r["error"].get<std::string>();
  }
  return strip(tail_chars(text, 800));
}

// Starts nothing: it returns the plan, a question to put to the user and the token that
// second_call needs.
Json first_call(Context& ctx, const Prepared& p) {
  refuse_running_site(ctx, p.url);
  Json plan = plan_of(p);
  Json running = Json::array();
  // Lists running crawls of other sites for information only; one of the same site has already
  // been refused above.
  for (const std::string& name : crawl_folders(ctx)) {
    if (!job_of(ctx, name).is_null()) running.push_back(name);
  }
  Json slots = slots_now(ctx);
  // When the slots are not known, the plan simply goes without its "slots" part.
  if (slots.is_object() && !slots.empty()) {
    bool render = renders(plan["render"]);
    plan["slots"] = {{"crawls_at_once", slots.at("at_once")},
                     {"running", slots.at("running").size()},
                     {"free_slots", slots.at("free_slots")},
                     {"free_memory_mb", slots.at("free_mb")},
                     {"memory_needed_mb", slots.at("need").at(render ? "on" : "off")}};
  }
  Json args = Json::array();
  for (const std::string& a : p.args) args.push_back(a);
  // The token holds the address and the exact crawl words, so what is confirmed is what was
  // planned, even if the settings change in between.
  std::string token = ctx.tokens.token_for("start_crawl", {{"url", p.url}, {"args", args}}, now());
  std::string ask = "Start a crawl of " + p.url + " at " +
                    speed_text(plan["speed_urls_per_second"].get<double>()) + " URLs per second";
  const Json& exclude = plan["exclusion_list"];
  if (exclude.is_array() && !exclude.empty()) {
    ask += ", leaving out " + std::to_string(exclude.size()) + " excluded patterns";
  }
  ask += "?";
  return {{"started", false},
          {"plan", plan},
          {"already_running", running},
          {"confirm_token", token},
          {"ask", ask}};
}

// Tests the free slots first, then memory. Facts that are missing do not refuse: without slots
// nothing is checked, and without free_mb only the slots are.
void check_room(const Json& slots, const std::vector<std::string>& args) {
  if (!slots.is_object() || slots.empty()) return;
  if (slots.at("free_slots").get<double>() <= 0) {
    throw ToolError(std::to_string(slots.at("running").size()) +
                    " crawls run now and Crawls at Once is " + dumps(slots.at("at_once")) +
                    " (Settings › Crawl): start this one when one ends; list_crawls shows them");
  }
  if (!slots.contains("free_mb") || slots["free_mb"].is_null()) return;
  const std::string render_word = word_value(args, "--render");
  // Selects which memory figure applies, the one for rendering or the one without; a crawl with no
  // --render word counts as not rendering.
  const bool render = !(render_word == "off" || render_word == "0" || render_word.empty());
  const Json& need = slots.at("need").at(render ? "on" : "off");
  double free_mb = slots["free_mb"].get<double>();
  double reserve = slots.at("reserve_mb").get<double>();
  bool critical =
      slots.contains("critical") && slots["critical"].is_boolean() && slots["critical"].get<bool>();
  // The reserve must remain after the crawl has taken its share. With 3000 MB free, 1200 needed
  // and 2000 in reserve, 1800 would remain and the start is refused; with 3200 free exactly 2000
  // remain and it goes ahead. A critical state refuses whatever the figures are.
  if (critical || free_mb - need.get<double>() < reserve) {
    throw ToolError("Waiting for memory: " + thousands(slots["free_mb"]) +
                    " MB free, this crawl needs about " + thousands(need) + " MB. Zelto keeps " +
                    thousands(slots["reserve_mb"]) +
                    " MB free for this computer and the crawls running now; start it when there "
                    "is enough");
  }
}

std::string run_of(const fs::path& log) {
  std::string text;
  try_read_file(log, text);
  std::string id;
  for (const std::string& line : splitlines(repair_utf8(text))) {
    // The last "@RUN " line wins. A log that cannot be read, or has no such line yet, gives "",
    // which the wait loop takes as "not named yet".
    if (line.starts_with("@RUN ")) id = strip(line.substr(5));
  }
  return id;
}

Json second_call(Context& ctx, const Json& token) {
  // Address and words come from the token's payload and not from this call's arguments, so the
  // crawl that runs is the one whose plan was shown.
  Json payload = ctx.tokens.use_token(token.get<std::string>(), "start_crawl", now());
  std::vector<std::string> args;
  for (const Json& a : payload["args"]) args.push_back(a.get<std::string>());
  // Time has passed since the plan, so room and site are tested again before a log file or a
  // process is made.
  check_room(slots_now(ctx), args);
  refuse_running_site(ctx, payload["url"].get<std::string>());
  fs::path logs = ctx.data / "mcp";
  fs::create_directories(logs);
  auto [fd, log] = make_file_exclusive(logs, "crawl-" + format_utc(now(), "%Y%m%d-%H%M%S"), ".log");
  std::vector<std::string> argv = {bridge(ctx).string(), "crawl"};
  argv.insert(argv.end(), args.begin(), args.end());
  pid_t pid = -1;
  // The server's copy of the log descriptor is closed on both ways out; without the catch, a
  // failed spawn would leak it.
  try {
    pid = spawn(argv, fd, fd, true, ctx.here);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  double started = now();
  std::string id;
  bool ended = false;
  // The wait ends at whichever comes first: the run is named, the time is up, the job has ended or
  // the caller has cancelled.
  while (now() - started < RUN_WAIT_SECONDS && id.empty()) {
    std::this_thread::sleep_for(POLL);
    ctx.report(now() - started, RUN_WAIT_SECONDS, "waiting for the crawl job to name its run");
    id = run_of(log);
    int status = 0;
    // WNOHANG makes this a glance: it returns 0 while the job runs, and the pid once the job has
    // ended and been reaped.
    if (!ended && ::waitpid(pid, &status, WNOHANG) == pid) ended = true;
    // The job may write its line and exit between the read above and waitpid, so the log is read
    // once more after the end is known. Without that, a very short crawl could be reported as not
    // started.
    if (ended && id.empty()) {
      id = run_of(log);
      break;
    }
    // Cancelling ends only the wait; no signal is sent to the job.
    if (ctx.is_cancelled()) break;
  }
  // If the job has ended, waitpid above has reaped it and its number may be given to a later
  // child, so no second wait is made. The thread keeps its own copy of pid because it can outlive
  // this call.
  if (!ended) {
    // The job goes on by itself; reap it when it ends so it leaves no zombie.
    std::thread([pid] {
      int status = 0;
      ::waitpid(pid, &status, 0);
    }).detach();
  }
  if (id.empty()) {
    std::string text;
    try_read_file(log, text);
    std::string end = job_said(text);
    throw ToolError("the crawl did not start: " + (end.empty() ? std::string("no output") : end));
  }
  return {{"started", true},
          {"crawl_id", id},
          {"url", payload["url"]},
          {"log", log.string()},
          {"note", STARTED_NOTE}};
}

}  // namespace

// prepare runs on both calls, but the second uses it only as a check: settings with problems stop
// a confirmed crawl too, while the words that run come from the token.
Json start_crawl(Context& ctx, const Json& a) {
  Prepared p = prepare(ctx, a["url"]);
  if (!given(a["confirm_token"])) return first_call(ctx, p);
  return second_call(ctx, a["confirm_token"]);
}

Json stop_crawl(Context& ctx, const Json& a) {
  // Checks the name alone, without crawl_dir's test for crawl.sqlite.
  if (bad_crawl_id(a["crawl_id"])) throw ToolError(CRAWL_ID_RULE);
  const std::string id = a["crawl_id"].get<std::string>();
  Json job = job_of(ctx, id);
  if (job.is_null() || !paths::job_running(job)) throw ToolError(id + " is not running");
  long long pgid = 0;
  // A record without a pgid gives null here, which falls through to the refusal below.
  const Json& g = job.contains("pgid") ? job["pgid"] : Json();
  if (g.is_number_integer()) {
    pgid = g.get<long long>();
  } else if (g.is_string() && !g.get<std::string>().empty() &&
             g.get<std::string>().find_first_not_of("0123456789") == std::string::npos) {
    // The test for digits alone comes first, so stoll cannot meet a sign or stop halfway through a
    // text such as "12abc".
    pgid = std::stoll(g.get<std::string>());
  } else {
    throw ToolError("the stop did not reach the crawl: the job record has no usable pgid");
  }
  pid_t pid = static_cast<pid_t>(job["pid"].is_string() ? std::stoll(job["pid"].get<std::string>())
                                                        : job["pid"].get<long long>());
  // The group number is negated for kill, so 1 would become -1 and reach every process the user
  // may signal, and 0 would reach the server's own group. For a pid that is gone getpgid returns
  // -1, which cannot equal a group above 1.
  if (pgid <= 1 || ::getpgid(pid) != static_cast<pid_t>(pgid) ||
      static_cast<pid_t>(pgid) == ::getpgrp()) {
    throw ToolError("the stop did not reach the crawl: its job record names process group " +
                    std::to_string(pgid) + ", which is not the crawl's own");
  }
  // A negative number addresses the whole group, so processes the job started within it are
  // signalled as well. SIGTERM is only sent, not waited for, hence "stopping" in the answer.
  if (::kill(-static_cast<pid_t>(pgid), SIGTERM) != 0) {
    throw ToolError(std::string("the stop did not reach the crawl: ") + std::strerror(errno));
  }
  return {{"crawl_id", a["crawl_id"]},
          {"stopping", true},
          {"note",
           // clang-format off
           "The crawl ends its current stage, keeps what it has, then runs the checks; a stop while the checks run (stop_crawl again) ends them."}};
  // clang-format on
}

// An empty ZELTO_TRASH counts as unset. delete_crawl names this folder in its question and trash
// moves to it, so both must get it from here.
fs::path trash_folder(const Context& ctx) {
  const char* env = std::getenv("ZELTO_TRASH");
  if (env && *env) return env;
  return ctx.data / "trash";
}

std::string trash(const Context& ctx, const fs::path& path) {
  fs::path bin = trash_folder(ctx);
  fs::create_directories(bin);
  std::string stem =
      path.filename().string() + "-" + std::to_string(static_cast<long long>(std::floor(now())));
  // Claim a name no folder has, then move the run folder onto it.
  fs::path dest = make_folder_exclusive(bin, stem);
  std::error_code ec;
  fs::rename(path, dest, ec);  // onto the claimed empty folder, in one step
  // A rename cannot cross file systems, so the folder is copied and then removed. The order
  // matters: if the copy throws, the original has not been touched. Symbolic links are copied as
  // links, so what they point to is not pulled in.
  if (ec == std::errc::cross_device_link) {
    fs::copy(path, dest, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    fs::remove_all(path);
  } else if (ec) {
    throw FileError("The crawl folder " + path.string() + " cannot be moved to " + dest.string() +
                    " (" + ec.message() + "); check that the trash folder can be written.");
  }
  return dest.string();
}

// Existence and a running job are tested on both calls, so a crawl that began to run after the
// question was asked is still refused.
Json delete_crawl(Context& ctx, const Json& a) {
  fs::path dir = crawl_dir(ctx, a["crawl_id"]);
  const std::string id = a["crawl_id"].get<std::string>();
  if (!job_of(ctx, id).is_null()) throw ToolError(id + " is running: stop_crawl first");
  if (!given(a["confirm_token"])) {
    Json crawl;
    {
      // The connection lives only inside this block, so the database is closed again before the
      // folder is measured.
      auto db = db_of(ctx, a["crawl_id"]);
      crawl = head(id, *db);
      crawl["urls"] = db->scalar("SELECT count(*) FROM urls").as_int();
    }
    // Counts a megabyte as 1,000,000 bytes and keeps one decimal: 12,340,000 bytes are shown as
    // 12.3.
    double mb = round_half_even(static_cast<double>(folder_bytes(dir)) / 1e6, 1);
    std::string token = ctx.tokens.token_for("delete_crawl", id, now());
    // A crawl whose settings have no start address is named by its id in the question.
    std::string site = crawl["site"].is_string() ? crawl["site"].get<std::string>() : id;
    std::string ask = "Delete the crawl of " + site + " fetched on " +
                      crawl["fetched_on"].get<std::string>() + " (" +
                      format_thousands(crawl["urls"].get<std::int64_t>()) +
                      " URLs)? It moves to Zelto's trash folder, " + trash_folder(ctx).string() +
                      ", from where it can be moved back.";
    return {{"deleted", false},
            {"crawl", crawl},
            {"megabytes", mb},
            {"confirm_token", token},
            {"ask", ask}};
  }
  Json what = ctx.tokens.use_token(a["confirm_token"].get<std::string>(), "delete_crawl", now());
  // The token carries the id it was made for, and nothing is moved until that id matches; a token
  // for one crawl cannot delete another.
  if (what != a["crawl_id"]) throw ToolError("this token was given for another crawl");
  return {{"deleted", true}, {"crawl_id", a["crawl_id"]}, {"moved_to", trash(ctx, dir)}};
}

}  // namespace zelto::mcp
