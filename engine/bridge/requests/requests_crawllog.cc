// crawllog get RUN: the last lines of a stored crawl's log (crawl.log in its
// run folder, the earlier part in crawl.log.1), for the window's Crawler Log
// of a crawl that is not running in this window.
//   -> {"run", "lines": [the last 1000 lines, oldest first], "total": lines in the log}
#include <filesystem>
#include <fstream>

#include "core/errors.h"
#include "core/json.h"
#include "core/safe_name.h"
#include "folders/paths/paths.h"
#include "folders/runlog/runlog.h"
#include "frame/engine_folders.h"
#include "frame/requests.h"

namespace zelto::bridge {

namespace fs = std::filesystem;

namespace {

constexpr long long kShownLines = 1000;

long long count_lines(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  long long n = 0;
  char buf[1 << 16];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); ++i) n += buf[i] == '\n';
  }
  return n;
}

}  // namespace

std::string answer_crawllog(const Words& args, const std::string&) {
  action_of("crawllog", args, {"get"});
  if (args.size() < 2 || args[1].empty()) {
    throw UsageError("The crawllog request needs the run folder name.",
                     "usage: bridge crawllog get RUN");
  }
  const std::string& run = args[1];
  if (!is_safe_component(run) || run.starts_with(".")) {
    throw UnsafeNameError("\"" + run + "\" is not a run folder name.");
  }
  const fs::path dir = paths::run_folder(engine_folders().runs, run);
  if (!fs::is_directory(dir)) {
    throw Error("There is no crawl \"" + run + "\" to read the log of; open a stored crawl.");
  }
  const fs::path log = dir / std::string(runlog::NAME);
  const fs::path earlier = dir / (std::string(runlog::NAME) + ".1");
  std::vector<std::string> lines = runlog::tail(log, kShownLines);
  if (static_cast<long long>(lines.size()) < kShownLines && fs::is_regular_file(earlier)) {
    std::vector<std::string> before =
        runlog::tail(earlier, kShownLines - static_cast<long long>(lines.size()));
    lines.insert(lines.begin(), before.begin(), before.end());
  }
  long long total = 0;
  for (const fs::path& f : {earlier, log}) {
    if (fs::is_regular_file(f)) total += count_lines(f);
  }
  Json out = Json::object();
  out["run"] = run;
  out["lines"] = lines;
  out["total"] = total;
  return dumps(out);
}

}  // namespace zelto::bridge
