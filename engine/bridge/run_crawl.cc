// The crawl and resume jobs: the crawl chain of the page's crawl form.
//
//   crawl START --rps R --max N [crawl options] [host options]
//   resume RUN [crawl options]
//
// Step 1 runs the crawl module (libzelto_crawl.so, loaded by name) on the
// run folder; step 3 runs the audit module (libzelto_checks.so) on what was
// fetched; rendering and tickets print "@SKIPPED" until this engine has them. Options the crawl
// module does not take are the host's: they are taken here and, where this engine has nothing for
// them yet, named in a note.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <set>

#include "core/clock.h"
#include "core/errors.h"
#include "core/safe_name.h"
#include "core/sqlite.h"
#include "engine_folders.h"
#include "job_frame.h"
#include "zelto_checks/checks_job.h"
#include "zelto_crawl/crawl_job.h"

namespace zelto::bridge {

namespace {

namespace fs = std::filesystem;

constexpr int kSteps = 4;

// Host options with a value, and host flags, of the page's crawl form.
const std::set<std::string> kHostValues = {"--dataforseo", "--render", "--log", "--skip-groups",
                                           "--robots-draft-file"};
const std::set<std::string> kHostFlags = {"--ai-review",    "--sync-jira",     "--lighthouse",
                                          "--robots-draft", "--ignore-robots", "--own-site"};

struct Translated {
  Words crawl;  // the crawl module's words after START and OUT
  std::vector<std::string> ignored;
};

// The page's words into the crawl module's: "--only-list" is the crawl's
// "--list", "--max 0" means no page cap, host options are taken out.
Translated translate(const Words& words, std::size_t from) {
  Translated t;
  for (std::size_t i = from; i < words.size(); ++i) {
    std::string w = words[i];
    std::string name = w.substr(0, w.find('='));
    bool joined = w.find('=') != std::string::npos;
    auto value = [&]() -> std::string {
      if (joined) return w.substr(w.find('=') + 1);
      return i + 1 < words.size() ? words[++i] : "";
    };
    if (kHostFlags.count(name)) {
      t.ignored.push_back(name);
    } else if (kHostValues.count(name)) {
      value();
      t.ignored.push_back(name);
    } else if (name == "--only-list") {
      t.crawl.push_back("--list");
      t.crawl.push_back(value());
    } else if (name == "--max") {
      std::string v = value();
      if (v != "0") {
        t.crawl.push_back("--max");
        t.crawl.push_back(v);
      }
    } else {
      t.crawl.push_back(w);
    }
  }
  return t;
}

// The site's host key: the host in lower case without a leading "www.",
// with a port joined by "_".
std::string host_key(const std::string& start) {
  auto scheme = start.find("://");
  std::string rest = scheme == std::string::npos ? start : start.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  auto at = rest.rfind('@');
  if (at != std::string::npos) rest = rest.substr(at + 1);
  std::string key;
  for (char c : rest) {
    char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    bool ok = (l >= 'a' && l <= 'z') || (l >= '0' && l <= '9') || l == '.' || l == '-';
    key += ok ? l : '_';
  }
  if (key.starts_with("www.")) key = key.substr(4);
  if (key.empty() || !is_safe_component(key)) {
    throw Error("The start address \"" + start +
                "\" names no site to crawl; give a full address such as https://example.com/.");
  }
  return key;
}

std::string new_run_name(const fs::path& runs, const std::string& key) {
  std::string base = key + "-" + format_local(now(), "%Y%m%d-%H%M%S");
  std::string name = base;
  for (int n = 2; fs::exists(runs / name); ++n) name = base + "-" + std::to_string(n);
  return name;
}

ZeltoCrawlJobFn load_crawl() {
  fs::path file = app_dir() / "libzelto_crawl.so";
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!handle) {
    const char* why = ::dlerror();
    throw Error("The crawler module cannot be loaded from " + file.string() + " (" +
                (why ? why : "unknown reason") + "); reinstall Zelto.");
  }
  auto fn = reinterpret_cast<ZeltoCrawlJobFn>(::dlsym(handle, "zelto_crawl_job"));
  if (!fn) {
    throw Error("The crawler module at " + file.string() +
                " has no crawl job entry; reinstall Zelto so the engine and its modules match.");
  }
  return fn;
}

// The audit module, or nullptr when this engine has none.
ZeltoChecksJobFn load_checks() {
  fs::path file = app_dir() / "libzelto_checks.so";
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!handle) return nullptr;
  return reinterpret_cast<ZeltoChecksJobFn>(::dlsym(handle, "zelto_checks_job"));
}

int end_checks(void* ctx) {
  return static_cast<Job*>(ctx)->end_checks() ? 1 : 0;
}

// Step 3 of the chain: the audit of what was fetched. A stop keeps the
// checks (they run on what the crawl saved); a second stop ends them; a
// job asked to finish later or quitting skips them.
Json run_checks_step(Job& job) {
  StopKind kind = job.stop_kind();
  if (kind == StopKind::Later || kind == StopKind::Quitting) {
    job.tag("@SKIPPED", {"Checks", "the job was asked to finish later"});
    return "skipped";
  }
  ZeltoChecksJobFn checks = load_checks();
  if (!checks) {
    job.tag("@SKIPPED", {"Checks", "not part of this engine yet"});
    return "skipped";
  }
  job.step(3, kSteps, "Checks");
  ZeltoChecksHooks hooks{};
  hooks.ctx = &job;
  hooks.end_checks = end_checks;
  int status = checks(job.run_dir().c_str(), &hooks);
  if (status == 0) return "done";
  job.tag("@NOTE", {"checks", hooks.answer});
  return status == 3 ? "stopped" : "failed";
}

int stop_asked(void* ctx) {
  return static_cast<Job*>(ctx)->stop_requested() ? 1 : 0;
}
int next_count(void*) {
  return Job::signals().nexts.load();
}
void stop_words(void* ctx, char* buf, std::size_t size) {
  std::string words = static_cast<Job*>(ctx)->stop_sentence();
  if (words.empty()) words = "by the user";
  std::snprintf(buf, size, "%s", words.c_str());
}

long long fetched_before(const fs::path& db_path) {
  sql::Db db(db_path);
  return db.scalar("SELECT count(*) FROM urls WHERE state IN ('fetched','failed')").as_int();
}

std::string stored_start(const fs::path& db_path) {
  sql::Db db(db_path);
  auto row = db.query_one("SELECT value FROM settings WHERE key='start'");
  std::string start = row ? (*row)[0].as_text() : "";
  if (start.empty()) {
    throw Error("The run folder " + db_path.parent_path().filename().string() +
                " holds no crawl to resume (its crawl database names no start address).");
  }
  return start;
}

JobOutcome run_chain(Job& job, const std::string& start, const std::string& run,
                     const Words& options, bool resume) {
  const std::string key = host_key(start);
  job.open_run(run, key);
  job.lock_site(key);
  Translated t = translate(options, 0);
  const fs::path db_path = job.run_dir() / "crawl.sqlite";
  if (resume) job.tag("@KEPT", {std::to_string(fetched_before(db_path))});
  if (!t.ignored.empty()) {
    std::string names;
    for (const auto& n : t.ignored) names += (names.empty() ? "" : ", ") + n;
    std::printf("@NOTE\thost\tThis engine does not have %s yet; the crawl runs without them.\n",
                names.c_str());
    std::fflush(stdout);
  }

  job.step(1, kSteps, "Crawling");
  std::vector<std::string> words = {"zelto_crawl", start, job.run_dir().string()};
  words.insert(words.end(), t.crawl.begin(), t.crawl.end());
  if (resume) words.push_back("--resume");
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  ZeltoCrawlHooks hooks{};
  hooks.ctx = &job;
  hooks.stop_asked = stop_asked;
  hooks.next_count = next_count;
  hooks.stop_words = stop_words;
  int status = load_crawl()(static_cast<int>(words.size()), argv.data(), &hooks);
  if (status == 2) throw UsageError(hooks.answer, "crawl START --rps R --max N [options]");
  if (status != 0) throw Error(hooks.answer);
  job.take_next();
  Json answer = loads(hooks.answer);
  bool stopped = job.check_stop();

  job.tag("@SKIPPED", {"Rendering", "not part of this engine yet"});
  Json checks = run_checks_step(job);
  job.tag("@SKIPPED", {"Tickets", "not part of this engine yet"});
  std::string said = answer.value("stopped", std::string());
  Json result = {{"ok", !stopped},
                 {"run", run},
                 {"fetched", answer.value("fetched", 0)},
                 {"stopped", said.empty() ? Json(nullptr) : Json(said)},
                 {"checks", checks}};
  return {result, stopped ? EXIT_STOPPED : 0};
}

}  // namespace

JobOutcome run_crawl(Job& job) {
  const Words& args = job.args();
  if (args.empty() || args[0].starts_with("-")) {
    throw UsageError("the start address is missing", "crawl START --rps R --max N [options]");
  }
  std::string key = host_key(args[0]);
  std::string run = new_run_name(job.runs(), key);
  return run_chain(job, args[0], run, Words(args.begin() + 1, args.end()), false);
}

JobOutcome run_resume(Job& job) {
  const Words& args = job.args();
  if (args.empty() || args[0].starts_with("-")) {
    throw UsageError("the run folder name is missing", "resume RUN [options]");
  }
  const std::string& run = args[0];
  if (!is_safe_component(run) || run.starts_with(".")) {
    throw UnsafeNameError("\"" + run + "\" is not a run folder name.");
  }
  fs::path db_path = job.runs() / run / "crawl.sqlite";
  if (!fs::exists(db_path)) {
    throw Error("There is no crawl to resume in " + (job.runs() / run).string() +
                "; choose a run folder that holds a stopped crawl.");
  }
  std::string start = stored_start(db_path);
  return run_chain(job, start, run, Words(args.begin() + 1, args.end()), true);
}

}  // namespace zelto::bridge
