// The state, host, start and sizes of one crawl as a share sees it, and the
// crawls of one property.
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "core/files.h"
#include "core/site.h"
#include "core/text.h"
#include "folders/paths/paths.h"
#include "share_files.h"

namespace zelto::share {

namespace {

// The values of "busy" in a crawl row. An empty "busy" marks a crawl that can be shared.
const char* const NOT_HERE = "Not on This Computer";
const char* const RUNNING = "Running Now";
const char* const NOT_FINISHED = "Not Finished";

// Strings come back without JSON quotes, null as "", and other values as their JSON text, so 5
// gives "5".
std::string text_of(const Json& v) {
  if (v.is_null()) return "";
  if (v.is_string()) return v.get<std::string>();
  return dumps(v);
}

// The error code form makes a missing folder a plain false instead of an exception.
bool regular_db(const fs::path& run_dir) {
  std::error_code ec;
  return fs::is_regular_file(run_dir / "crawl.sqlite", ec);
}

// "started_at" as stored (text of a number); 0 when missing or empty.
double seconds_of(const Json& v) {
  if (v.is_null()) return 0;
  if (v.is_number()) return v.get<double>();
  const std::string t = strip(text_of(v));
  if (t.empty()) return 0;
  // stod stops at the first character it cannot use. For "12abc" used is 2 while the size is 5, so
  // the text is refused rather than read as 12.
  std::size_t used = 0;
  double d = std::stod(t, &used);
  if (used != t.size()) throw Error("The start time \"" + t + "\" of a crawl is not a number.");
  return d;
}

}  // namespace

std::string bare(std::string_view h) {
  return address_of(h);
}

std::string bare_value(const Json& h) {
  return bare(std::string_view(text_of(h)));
}

std::string bare_host(const Json& url) {
  const std::string t = text_of(url);
  std::size_t i = 0;
  while (i < t.size() && ((t[i] >= 'a' && t[i] <= 'z') || (t[i] >= 'A' && t[i] <= 'Z'))) ++i;
  if (i == 0 || t.compare(i, 3, "://") != 0) return "";
  return site_of(t).address();
}

bool alive(const fs::path& run_dir) {
  std::string text;
  if (!try_read_file(run_dir / "job.json", text)) return false;
  Json job;
  try {
    job = loads(text);
  } catch (const std::exception&) {
    return false;
  }
  if (!job.is_object() || !job.contains("pid")) return false;
  const Json& p = job["pid"];
  long long pid = 0;
  if (p.is_number()) {
    pid = static_cast<long long>(p.get<double>());
  } else if (p.is_string()) {
    const std::string t = strip(p.get<std::string>());
    // Nine digits at most keep the number within a 32-bit pid_t.
    if (t.empty() || t.find_first_not_of("0123456789") != t.npos || t.size() > 9) return false;
    pid = std::stoll(t);
  } else {
    return false;
  }
  // kill() takes 0 and negative numbers as process groups, so they must be turned away before the
  // call below.
  if (pid <= 0) return false;
  if (paths::stale_job(job)) return false;
  // Signal 0 delivers nothing and only asks whether the process exists. EPERM means that it does,
  // but belongs to another user.
  if (::kill(static_cast<pid_t>(pid), 0) == 0) return true;
  return errno == EPERM;
}

// Throws when a file cannot be measured, for example one removed since it was listed.
std::uint64_t size(const std::vector<fs::path>& paths) {
  std::uint64_t total = 0;
  for (const fs::path& p : paths) total += fs::file_size(p);
  return total;
}

Json crawl_row(std::string_view run) {
  const Json missing = {{"run", std::string(run)}, {"missing", true}, {"busy", NOT_HERE}};
  if (!run_name_ok(run)) return missing;
  const fs::path dir = RUNS() / std::string(run);
  if (!regular_db(dir)) return missing;
  const Json s = settings_of(dir);
  const std::vector<fs::path> files = files_of(dir, true);
  std::vector<fs::path> body_files;
  for (const fs::path& p : files) {
    // Body files count only directly in the run folder; a file of the same name deeper down stays
    // in "bytes" alone. As body_files is drawn from files, "bodies_bytes" cannot exceed "bytes",
    // which manifest_of relies on when it subtracts.
    if (p.parent_path() != dir) continue;
    const std::string name = p.filename().string();
    if (std::find(std::begin(BODIES), std::end(BODIES), name) != std::end(BODIES))
      body_files.push_back(p);
  }
  std::string busy;
  std::error_code ec;
  // A live job wins over a missing ledger, so a running crawl reads as RUNNING. symlink_status
  // looks at the entry itself, so a link named ledger.json counts as present wherever it points.
  if (alive(dir))
    busy = RUNNING;
  else if (!fs::exists(fs::symlink_status(dir / "ledger.json", ec)))
    busy = NOT_FINISHED;
  const Json start = s.contains("start") ? s["start"] : Json();
  return {{"run", std::string(run)},
          {"host", bare_host(start)},
          {"start", text_of(start)},
          {"started_at", seconds_of(s.contains("started_at") ? s["started_at"] : Json())},
          {"bytes", size(files)},
          {"bodies_bytes", size(body_files)},
          {"files", files.size()},
          {"busy", busy}};
}

std::vector<std::string> runs_of_host(std::string_view host) {
  // An empty wanted matches no run; otherwise it would take in the crawls whose start gives no
  // address.
  const Site wanted = site_of(host);
  std::vector<std::string> out;
  std::error_code ec;
  if (!fs::is_directory(RUNS(), ec)) return out;
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(RUNS()))
    names.push_back(e.path().filename().string());
  // Directory order is unspecified; sorting gives the same list on each call.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (name.starts_with(".") || name.starts_with("_")) continue;
    if (!regular_db(RUNS() / name)) continue;
    const Json s = settings_of(RUNS() / name);
    // By host and port: a bare host never takes in a crawl of another port.
    if (!wanted.empty() && site_of(bare_host(s.contains("start") ? s["start"] : Json())) == wanted)
      out.push_back(name);
  }
  return out;
}

// A run without a database and a run whose start holds no address both give "".
std::string runs_host(std::string_view name) {
  const fs::path dir = RUNS() / std::string(name);
  if (!regular_db(dir)) return "";
  const Json s = settings_of(dir);
  return bare_host(s.contains("start") ? s["start"] : Json());
}

}  // namespace zelto::share
