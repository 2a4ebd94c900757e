// The import job: another crawler's export read, stored as a crawl of its
// site and graded, by the import module in this process; then the checks
// run on what it stored and the tickets are built, as after a crawl, and
// with --sync-jira the site's issues in Jira are updated.
//
//   import TOOL FILE [--map JSON] [--tool-name NAME] [--inlinks FILE]
//          [--export-date DATE] [--no-grade] [--sync-jira]
//
// The run folder is named after the site once the module has read the
// export; the module grades unless the job carries --no-grade. The result
// carries the crawl's summary as the crawl list gives it: label, run,
// html200, urls, findings, checks, open, tickets and grade (the grade's
// verdicts, or the sentence saying why there is none).
#include <algorithm>
#include <cstdio>

#include "checks_step.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "core/sqlite.h"
#include "folders/runs/run_files.h"
#include "folders/runs/runs.h"
#include "frame/job_frame.h"
#include "frame/module_entry.h"
#include "tickets_step.h"

namespace zelto::bridge {

// The Jira sync after the tickets (run_send.cc).
std::string run_jira_sync(Job& job, int step, int steps);

namespace {

namespace fs = std::filesystem;

constexpr const char* USAGE =
    "import TOOL FILE [--map JSON] [--tool-name NAME] [--inlinks FILE] [--export-date DATE] "
    "[--no-grade] [--sync-jira]";

using ImportJobFn = int (*)(int, char**, const char* (*)(void*, const char*), void*, char*,
                            std::size_t);

struct Opening {
  Job* job;
  int steps;
  std::string dir;
  std::string error;
};

std::string run_name(const fs::path& runs, const std::string& key) {
  std::string base = key + "-" + format_utc(now(), "%Y%m%d-%H%M%S");
  std::string name = base;
  for (int n = 2; fs::exists(runs / name); ++n) name = base + "-" + std::to_string(n);
  return name;
}

const char* open_import_run(void* ctx, const char* site) {
  auto* opening = static_cast<Opening*>(ctx);
  try {
    std::string key = runs::host_key(site);
    if (key.empty()) key = "import";
    Job& job = *opening->job;
    job.open_run(run_name(job.runs(), key), key);
    job.step(1, opening->steps, "Importing");
    opening->dir = job.run_dir().string();
    return opening->dir.c_str();
  } catch (const std::exception& e) {
    opening->error = e.what();
    return nullptr;
  }
}

// The module's words: the job's, less the host's own switches, with --grade
// unless the job says --no-grade.
std::vector<std::string> module_words(const Words& args) {
  std::vector<std::string> words = {"zelto_import"};
  bool grade = true;
  for (const std::string& a : args) {
    if (a == "--no-grade") {
      grade = false;
    } else if (a != "--sync-jira") {
      words.push_back(a);
    }
  }
  if (grade) words.push_back("--grade");
  return words;
}

// The grade's verdicts the module stored, as a list of texts; null when
// the import was not graded.
Json stored_grade(const fs::path& run_dir) {
  try {
    sql::Db db(run_dir / "crawl.sqlite", {.read_only = true, .create = false});
    auto row = db.query_one("SELECT value FROM settings WHERE key='grade'");
    if (!row || (*row)[0].is_null()) return nullptr;
    Json verdicts = try_parse_json((*row)[0].as_text());
    return verdicts.is_array() ? verdicts : Json(nullptr);
  } catch (const std::exception&) {
    return nullptr;
  }
}

// The result: the steps' outcomes and the crawl's summary as the crawl list
// gives it.
Json import_result(Job& job, const Json& checks, const Json& tickets) {
  Json entry = runs::crawl_entry(job.run_dir());
  Json result = {{"ok", true}, {"run", job.run()}};
  for (const char* key : {"label", "html200", "urls", "findings", "open", "tickets", "counts"})
    result[key] = entry.is_object() ? entry.value(key, Json(nullptr)) : Json(nullptr);
  result["checks"] = entry.is_object() ? entry.value("checks", Json(nullptr)) : Json(nullptr);
  result["steps"] = {{"checks", checks}, {"tickets", tickets}};
  result["grade"] = stored_grade(job.run_dir());
  return result;
}

}  // namespace

JobOutcome run_import(Job& job) {
  const Words& args = job.args();
  if (args.size() < 2 || args[0].starts_with("-") || args[1].starts_with("-")) {
    throw UsageError("the tool and the export file are needed", USAGE);
  }
  for (const std::string& a : args) {
    if (a == "--preview")
      throw UsageError("the import job does not preview; use import-preview", USAGE);
  }
  auto entry = module_entry_as<ImportJobFn>("libzelto_import.so", "zelto_import_job",
                                            "import module", "import job entry");
  std::vector<std::string> words = module_words(args);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const bool sync_jira = std::find(args.begin(), args.end(), "--sync-jira") != args.end();
  const int steps = 3 + (sync_jira ? 1 : 0);
  Opening opening{&job, steps, "", ""};
  char error[4096] = "";
  int status = entry(static_cast<int>(words.size()), argv.data(), open_import_run, &opening, error,
                     sizeof error);
  if (status == 2) throw UsageError(error, USAGE);
  if (status == 1) throw Error(!opening.error.empty() ? opening.error : std::string(error));
  if (status == 3) {
    // Stored; what is not built yet (grading) is said, not passed over.
    std::printf("@NOTE\thost\t%s\n", error);
    std::fflush(stdout);
  }
  Json checks = run_checks_as_step(job, 2, steps);
  Json tickets = run_tickets_step(job, 3, steps);
  Json jira = nullptr;
  if (sync_jira) jira = job.end_checks() ? Json("skipped") : Json(run_jira_sync(job, 4, steps));
  Json result = import_result(job, checks, tickets);
  if (status == 3 && result["grade"].is_null()) result["grade"] = Json::array({error});
  if (sync_jira) result["steps"]["jira"] = jira;
  // A stop while the checks ran ended them: the export is stored, its
  // checks are not, and Recheck runs them.
  if (checks == "stopped") {
    result["ok"] = false;
    result["stopped"] = job.stop_sentence() + ", before its checks ended; Recheck runs them";
    return {result, EXIT_STOPPED};
  }
  return {result, 0};
}

}  // namespace zelto::bridge
