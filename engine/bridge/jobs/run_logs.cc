// The logs job: a server log read against a stored crawl, its bots named
// and verified, and logs.json written into the crawl's folder.
//
//   logs RUN LOG [--rdns]
//
// The job's lines are the analysis's progress lines; its result carries
// the requests, the window, each bot's refused and verified counts and,
// when some bots' address lists could not be read, the note naming them.
#include "core/errors.h"
#include "core/files.h"
#include "core/json.h"
#include "folders/paths/paths.h"
#include "folders/runs/runs.h"
#include "frame/job_frame.h"
#include "server_log_step.h"
#include "sources/logs/logs.h"

namespace zelto::bridge {

namespace {

namespace fs = std::filesystem;

constexpr const char* USAGE = "logs RUN LOG [--rdns]";

Json result_of(const std::string& run, const fs::path& dir) {
  Json record = loads(read_file(dir / "logs.json"));
  Json bots = Json::object();
  for (const auto& b : record["bots"])
    bots[b["name"].get<std::string>()] = {{"refused", b["refused"]}, {"verified", b["verified"]}};
  Json out = {
      {"ok", true},
      {"run", run},
      {"requests", record["requests"]},
      {"window", {{"first", record["window"]["first"]}, {"last", record["window"]["last"]}}},
      {"bots", bots}};
  if (record.contains("lists_note")) out["note"] = record["lists_note"];
  return out;
}

}  // namespace

JobOutcome run_logs(Job& job) {
  Words paths_given;
  bool rdns = false;
  for (const std::string& a : job.args()) {
    if (a == "--rdns")
      rdns = true;
    else if (a.starts_with("-"))
      throw UsageError("the option " + a + " is not one the logs job takes", USAGE);
    else
      paths_given.push_back(a);
  }
  if (paths_given.size() != 2) throw UsageError("the job needs a crawl and a log file", USAGE);
  const std::string& run = paths_given[0];
  fs::path dir = paths::run_folder(job.runs(), run);
  if (run.starts_with(".") || !fs::is_regular_file(dir / "crawl.sqlite"))
    throw Error("There is no crawl \"" + run +
                "\" to read the log against; choose a stored crawl.");
  const std::string& log = paths_given[1];
  if (!fs::is_regular_file(log))
    throw Error("no such file: " + log + " (name a log file, plain, gzip or zip, not a folder).");
  job.open_run(run, runs::host_of_run(dir));
  job.step(1, 1, "Reading the server log");
  logs::analyse(dir, log, {.use_dns = rdns});
  // The crawl's log is read now, whatever its crawl's own read of it said.
  keep_log_outcome(dir, "");
  return {result_of(run, dir), 0};
}

}  // namespace zelto::bridge
