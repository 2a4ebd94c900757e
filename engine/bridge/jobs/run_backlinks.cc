// The backlinks job: link metrics of a stored crawl's pages from the
// provider the user chose, with the key the connections keep.
//
//   backlinks RUN --provider ahrefs|majestic|moz|semrush --limit N
//
// The job's lines are the "@BL" progress lines and the summary line; its
// result is the summary ("found" of "urls" from "name" in "seconds").
#include <cstdio>

#include "core/errors.h"
#include "core/json.h"
#include "folders/paths/paths.h"
#include "folders/runs/runs.h"
#include "frame/job_frame.h"
#include "sources/backlinks/backlinks.h"

namespace zelto::bridge {

namespace {

namespace fs = std::filesystem;

constexpr const char* USAGE = "backlinks RUN --provider ahrefs|majestic|moz|semrush [--limit N]";

struct Words_ {
  std::string run, provider;
  long long limit = 500;
};

Words_ words_of(const Words& args) {
  Words_ w;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if ((a == "--provider" || a == "--limit") && i + 1 < args.size()) {
      const std::string& v = args[++i];
      if (a == "--provider") {
        w.provider = v;
        continue;
      }
      try {
        std::size_t used = 0;
        w.limit = std::stoll(v, &used);
        if (used != v.size()) throw std::invalid_argument(v);
      } catch (const std::exception&) {
        throw UsageError("the option --limit takes a whole number of URLs, not \"" + v + "\"",
                         USAGE);
      }
    } else if (a.starts_with("-") || !w.run.empty()) {
      throw UsageError("the word " + a + " is not one the backlinks job takes", USAGE);
    } else {
      w.run = a;
    }
  }
  if (w.run.empty()) throw UsageError("the job needs a crawl", USAGE);
  if (!backlinks::provider_named(w.provider))
    throw UsageError("the job needs --provider with one of ahrefs, majestic, moz, semrush", USAGE);
  return w;
}

void print(const std::string& s) {
  std::string line = s + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

JobOutcome run_backlinks(Job& job) {
  Words_ w = words_of(job.args());
  fs::path dir = paths::run_folder(job.runs(), w.run);
  if (w.run.starts_with(".") || !fs::is_regular_file(dir / "crawl.sqlite"))
    throw Error("There is no crawl \"" + w.run +
                "\" to read backlinks for; choose a stored crawl.");
  job.open_run(w.run, runs::host_of_run(dir));
  Json summary = backlinks::job(dir.string(), w.provider, w.limit, print);
  Json result{{"ok", true}};
  for (const auto& [k, v] : summary.items()) result[k] = v;
  return {result, 0};
}

}  // namespace zelto::bridge
