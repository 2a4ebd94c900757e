// The refetch job: URLs of a stored crawl fetched again, their stored
// answers replaced, then the checks run again on the crawl and its tickets
// are built again.
//
//   refetch RUN --which failed|5xx|4xx
//   refetch RUN --which list (--url ADDRESS)... | --urls FILE
//
// Refused while a job works in that run or a crawl of its site runs; a
// refused start changes nothing. A stop ends the fetching with what was
// fetched kept (each batch is written whole), then the checks run.

#include "audit/driver/checks_job.h"
#include "checks_step.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/json.h"
#include "core/options.h"
#include "core/text.h"
#include "crawl/crawler/entries/refetch_job.h"
#include "folders/paths/paths.h"
#include "folders/runs/runs.h"
#include "frame/engine_folders.h"
#include "frame/job_frame.h"
#include "frame/module_entry.h"
#include "tickets_step.h"

namespace zelto::bridge {

namespace {

namespace fs = std::filesystem;

constexpr int kSteps = 3;
constexpr const char* USAGE =
    "refetch RUN --which failed|5xx|4xx, or refetch RUN --which list (--url ADDRESS... | --urls "
    "FILE)";
constexpr std::string_view SETS[] = {"failed", "5xx", "4xx", "list"};

struct Request {
  std::string run;
  std::string which;
  std::vector<std::string> urls;
};

// One address a line; blank lines are left out.
std::vector<std::string> urls_of_file(const std::string& file) {
  std::string text;
  if (!try_read_file(file, text)) {
    throw Error("The list of URLs " + file +
                " cannot be read; store the list again and start the re-fetch once more.");
  }
  std::vector<std::string> urls;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string line = strip(text.substr(from, end - from));
    if (!line.empty()) urls.push_back(line);
    from = end + 1;
  }
  return urls;
}

Request read_request(const Words& args) {
  OptionParser parser("refetch");
  parser.positional("run", "the run folder of the crawl");
  parser.option("--which", "", {.default_value = ""});
  parser.option("--url", "", {.repeat = true});
  parser.option("--urls", "");
  Options o;
  try {
    o = parser.parse(args);
  } catch (const UsageError& e) {
    throw UsageError(e.what(), USAGE);
  }
  Request r{o.get("run"), o.get("which"), o.all("url")};
  if (std::find(std::begin(SETS), std::end(SETS), r.which) == std::end(SETS)) {
    throw UsageError("\"" + r.which +
                         "\" is not a set of URLs to re-fetch; give --which failed, 5xx, 4xx "
                         "or list",
                     USAGE);
  }
  if (auto file = o.maybe("urls")) {
    if (!r.urls.empty()) {
      throw UsageError("give the addresses either with --url or in one --urls file, not both",
                       USAGE);
    }
    r.urls = urls_of_file(*file);
  }
  return r;
}

bool busy(const fs::path& dir) {
  try {
    Json job = loads(read_file(dir / "job.json"));
    return job.is_object() && paths::job_running(job);
  } catch (const Error&) {
    return false;
  }
}

ZeltoRefetchJobFn load_refetch() {
  return module_entry_as<ZeltoRefetchJobFn>("libzelto_crawl.so", "zelto_refetch_job",
                                            "crawler module", "re-fetch entry");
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

// The step is announced once the crawl module accepted the set of URLs,
// so a refused re-fetch leaves the run's record of steps as it was.
void begin_refetch(void* ctx, std::size_t n) {
  std::string urls = n == 1 ? "1 URL" : std::to_string(n) + " URLs";
  static_cast<Job*>(ctx)->step(1, kSteps, "Re-fetching " + urls);
}

// Step 1: the URLs fetched again by the crawl module; its answer.
Json refetch_step(Job& job, const Request& r) {
  std::vector<const char*> urls;
  for (const auto& u : r.urls) urls.push_back(u.c_str());
  ZeltoCrawlHooks hooks{};
  hooks.ctx = &job;
  hooks.stop_asked = stop_asked;
  hooks.next_count = next_count;
  hooks.stop_words = stop_words;
  int status = load_refetch()(job.run_dir().c_str(), r.which.c_str(), urls.data(), urls.size(),
                              begin_refetch, &hooks);
  if (status == 2) throw UsageError(hooks.answer, USAGE);
  if (status != 0) throw Error(hooks.answer);
  return loads(hooks.answer);
}

// Step 2: the checks again on the changed crawl.
std::string checks_step(Job& job) {
  return run_checks_as_step(job, 2, kSteps);
}

}  // namespace

JobOutcome run_refetch(Job& job) {
  const Words& args = job.args();
  if (args.empty() || args[0].starts_with("-")) {
    throw UsageError("the run folder name is missing", USAGE);
  }
  Request r = read_request(args);
  fs::path dir = paths::run_folder(job.runs(), r.run);
  if (r.run.starts_with(".") || !fs::is_regular_file(dir / "crawl.sqlite")) {
    throw Error("There is no crawl \"" + r.run + "\" to re-fetch; choose a stored crawl.");
  }
  if (busy(dir)) {
    throw Error("The crawl \"" + r.run + "\" is in use by another job: wait for it to end " +
                "or stop it, then re-fetch its URLs.");
  }
  std::string host = runs::host_of_run(dir);
  job.lock_site(host, r.run);
  job.open_run(r.run, host);
  Json fetched = refetch_step(job, r);
  bool stopped = job.check_stop();
  std::string checks = checks_step(job);
  // Tickets follow findings that were written whole.
  std::string tickets = checks == "done" ? run_tickets_step(job, 3, kSteps) : "skipped";
  std::string said = fetched.value("stopped", std::string());
  // A stop while the checks ran ended them.
  if (checks == "stopped") {
    stopped = true;
    job.check_stop();
    if (said.empty()) said = job.stop_sentence() + ", before its checks ended; Recheck runs them";
  }
  Json result = {{"ok", !stopped},
                 {"run", r.run},
                 {"which", r.which},
                 {"urls", fetched.value("urls", 0)},
                 {"refetched", fetched.value("refetched", 0)},
                 {"stopped", said.empty() ? Json(nullptr) : Json(said)},
                 {"checks", checks},
                 {"tickets", tickets}};
  return {result, stopped ? EXIT_STOPPED : 0};
}

}  // namespace zelto::bridge
