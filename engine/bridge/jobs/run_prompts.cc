// The prompts job: the site's saved AI prompts over a stored crawl's HTML
// pages, the answers in the crawl's prompts.json.
//
//   prompts RUN [--names A,B] [--limit N] [--only PATTERN]
//
// The job's lines are the run's "@AI" lines and its summary, which is also
// the job's result.
#include "core/errors.h"
#include "folders/paths/paths.h"
#include "folders/runs/runs.h"
#include "frame/job_frame.h"
#include "sources/prompts/prompts.h"

namespace zelto::bridge {

namespace {

namespace fs = std::filesystem;

constexpr const char* USAGE = "prompts RUN [--names A,B] [--limit N] [--only PATTERN]";

std::vector<std::string> split_names(const std::string& s) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= s.size()) {
    std::size_t comma = s.find(',', start);
    if (comma == std::string::npos) comma = s.size();
    if (comma > start) out.push_back(s.substr(start, comma - start));
    start = comma + 1;
  }
  return out;
}

}  // namespace

JobOutcome run_prompts(Job& job) {
  std::vector<std::string> given;
  prompts::RunOptions o;
  const Words& args = job.args();
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--names" || a == "--limit" || a == "--only") {
      if (i + 1 >= args.size()) throw UsageError("the option " + a + " needs a value", USAGE);
      const std::string& v = args[++i];
      if (a == "--names") {
        o.names = split_names(v);
      } else if (a == "--only") {
        o.only = v;
      } else {
        std::size_t used = 0;
        long long n = -1;
        try {
          n = std::stoll(v, &used);
        } catch (const std::exception&) {
          used = 0;
        }
        if (used != v.size() || n < 0) {
          throw UsageError(
              "--limit must be 0 (every page) or a whole number of pages, not \"" + v + "\"",
              USAGE);
        }
        o.limit = static_cast<std::size_t>(n);
      }
    } else if (a.starts_with("-")) {
      throw UsageError("the option " + a + " is not one the prompts job takes", USAGE);
    } else {
      given.push_back(a);
    }
  }
  if (given.size() != 1) throw UsageError("the job needs one crawl", USAGE);
  fs::path dir = paths::run_folder(job.runs(), given[0]);
  if (given[0].starts_with(".") || !fs::is_regular_file(dir / "crawl.sqlite")) {
    throw Error("There is no crawl \"" + given[0] +
                "\" to run the prompts over; choose a stored crawl.");
  }
  job.open_run(given[0], runs::host_of_run(dir));
  o.data = job.data();
  Json summary = prompts::run(dir, o);
  summary["ok"] = true;
  summary["run"] = given[0];
  return {summary, 0};
}

}  // namespace zelto::bridge
