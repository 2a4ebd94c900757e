// The botview job: the AI bot view of a stored crawl, bot_view.json
// written into its folder.
//
//   botview RUN [--sample N] [--rps R]
//
// The job's lines are the bot view's own (its @BOT lines when ZELTO_LIVE is
// "1", then its summary); the result is built from bot_view.json: the run,
// the requests and, per agent, the pages served in full and the pages
// sampled.
#include <algorithm>

#include "core/errors.h"
#include "core/files.h"
#include "core/json.h"
#include "crawl/botview/botview.h"
#include "folders/paths/paths.h"
#include "folders/runs/runs.h"
#include "frame/job_frame.h"

namespace zelto::bridge {

namespace {

namespace fs = std::filesystem;

constexpr const char* USAGE = "botview RUN [--sample N] [--rps R]";

Json result_of(const std::string& run, const fs::path& dir) {
  Json doc = loads(read_file(dir / "bot_view.json"));
  Json agents = Json::object();
  for (const auto& a : doc["agents"]) {
    agents[a["name"].get<std::string>()] = Json::array({a["gets_page"], a["sampled"]});
  }
  return {{"ok", true}, {"run", run}, {"requests", doc["requests"]}, {"agents", agents}};
}

long long whole(const std::string& option, const std::string& v) {
  try {
    std::size_t used = 0;
    long long n = std::stoll(v, &used);
    if (used == v.size()) return n;
  } catch (const std::exception&) {
  }
  throw UsageError("the value of " + option + " must be a whole number, not \"" + v + "\"", USAGE);
}

double number(const std::string& option, const std::string& v) {
  try {
    std::size_t used = 0;
    double n = std::stod(v, &used);
    if (used == v.size()) return n;
  } catch (const std::exception&) {
  }
  throw UsageError("the value of " + option + " must be a number, not \"" + v + "\"", USAGE);
}

}  // namespace

JobOutcome run_botview(Job& job) {
  std::vector<std::string> runs_given;
  long long sample = 20;
  double rps = 3;
  const Words& args = job.args();
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--sample" || a == "--rps") {
      if (i + 1 >= args.size()) throw UsageError("the option " + a + " needs a value", USAGE);
      if (a == "--sample") {
        sample = whole(a, args[++i]);
      } else {
        rps = number(a, args[++i]);
      }
    } else if (a.starts_with("-")) {
      throw UsageError("the option " + a + " is not one the botview job takes", USAGE);
    } else {
      runs_given.push_back(a);
    }
  }
  if (runs_given.size() != 1) throw UsageError("the job needs one crawl", USAGE);
  const std::string& run = runs_given[0];
  fs::path dir = paths::run_folder(job.runs(), run);
  if (run.starts_with(".") || !fs::is_regular_file(dir / "crawl.sqlite")) {
    throw Error("There is no crawl \"" + run + "\" to test as AI bots; choose a stored crawl.");
  }
  job.open_run(run, runs::host_of_run(dir));
  job.step(1, 1, "Asking pages as AI bots");
  sample = std::clamp(sample, 1LL, 200LL);
  rps = std::min(std::max(rps, 0.2), 3.0);
  botview::main(dir, static_cast<std::size_t>(sample), rps);
  return {result_of(run, dir), 0};
}

}  // namespace zelto::bridge
