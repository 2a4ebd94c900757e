// The import job: another crawler's export read, stored as a crawl of its
// site and graded, by the import module in this process.
//
//   import TOOL FILE [--map JSON] [--tool-name NAME] [--inlinks FILE]
//          [--export-date DATE] [--no-grade] [--sync-jira]
//
// The run folder is named after the site once the module has read the
// export; the module grades unless the job carries --no-grade. Sending
// tickets to Jira after the import is the ticket module's, and is left to it.
#include <cstdio>

#include "core/clock.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/json.h"
#include "folders/runs/run_files.h"
#include "frame/job_frame.h"
#include "frame/module_entry.h"

namespace zelto::bridge {

namespace {

namespace fs = std::filesystem;

constexpr const char* USAGE =
    "import TOOL FILE [--map JSON] [--tool-name NAME] [--inlinks FILE] [--export-date DATE] "
    "[--no-grade] [--sync-jira]";

using ImportJobFn = int (*)(int, char**, const char* (*)(void*, const char*), void*, char*,
                            std::size_t);

struct Opening {
  Job* job;
  std::string dir;
  std::string error;
};

std::string run_name(const fs::path& runs, const std::string& key) {
  std::string base = key + "-" + format_local(now(), "%Y%m%d-%H%M%S");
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
    job.step(1, 1, "Importing");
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
  Opening opening{&job, "", ""};
  char error[4096] = "";
  int status = entry(static_cast<int>(words.size()), argv.data(), open_import_run, &opening, error,
                     sizeof error);
  if (status == 2) throw UsageError(error, USAGE);
  if (status == 1) throw Error(!opening.error.empty() ? opening.error : std::string(error));
  Json result = {{"ok", true}, {"run", job.run()}};
  if (status == 3) {
    // Stored; what is not built yet (grading) is said, not passed over.
    std::printf("@NOTE\thost\t%s\n", error);
    std::fflush(stdout);
    result["grade"] = error;
  }
  return {result, 0};
}

}  // namespace zelto::bridge
