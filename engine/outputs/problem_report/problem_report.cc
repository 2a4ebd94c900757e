// The problem report (the engine host's "problem list|make"). It is made as one ZIP file in the
// downloads folder and shown to the user, who sends it: nothing leaves the
// computer by itself. Every text in it passes the run log's secret masking.
//   list           -> {"crawls": [{run, host, started_at, state, files, log}]}
//   make <run|"">  -> {"name", "bytes", "path"}; input {"app", "lang", "online"}
// The report holds about.txt (versions and system), the crawl's log and
// state files, its RESULT line, the scheduler log's last 500 lines and a
// README; never the crawl's pages, its database, its stored HTML or keys.
#include <sys/utsname.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <deque>
#include <fstream>
#include <sstream>

#include "core/errors.h"
#include "core/json.h"
#include "core/safe_name.h"
#include "folders/paths/paths.h"
#include "folders/runlog/runlog.h"
#include "problem_report.h"

namespace zelto::problem_report {
namespace fs = std::filesystem;
using paths::downloads_dir;

namespace {

// The files of a crawl the report may hold, in this order.
constexpr std::string_view CRAWL_FILES[] = {"crawl.log",  "crawl.log.1", "job.json",
                                            "phase.json", "ledger.json", "checks_progress.json"};
constexpr std::size_t SCHEDULER_LINES = 500;
// 8 MiB, or 8,388,608 bytes.
constexpr std::size_t MAX_FILE = 8 << 20;  // bytes of one file read into the report

// Reads at most max bytes from the start of the file. The buffer is made at full size and then cut
// to what was read, so a file that is missing or cannot be opened gives an empty string, not an
// error.
std::string read_text(const fs::path& path, std::size_t max = MAX_FILE) {
  std::ifstream in(path, std::ios::binary);
  std::string text(max, '\0');
  in.read(text.data(), static_cast<std::streamsize>(max));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

// Masks line by line, as runlog::mask is given one line at a time. Each line is written back with
// a newline, so a last line without one gains it; empty text stays empty.
std::string masked(const std::string& text) {
  std::istringstream in(text);
  std::string out;
  for (std::string line; std::getline(in, line);) out += runlog::mask(line) + "\n";
  return out;
}

// Gives an empty object for a file that is missing, unreadable, not JSON or not an object. One
// damaged job.json therefore leaves blank fields in its own record and does not stop the whole
// list.
Json object_file(const fs::path& path) {
  try {
    Json j = loads(read_text(path));
    return j.is_object() ? j : Json::object();
  } catch (...) {
    return Json::object();
  }
}

std::string text_of(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Json crawl_record(const fs::path& dir) {
  const std::string run = dir.filename().string();
  Json job = object_file(dir / "job.json");
  Json files = Json::array();
  for (auto name : CRAWL_FILES)
    if (fs::is_regular_file(dir / name)) files.push_back(std::string(name));
  std::string host = text_of(job, "host");
  // The site stands in when job.json has no host, or has one that is empty or not a string.
  if (host.empty()) host = text_of(job, "site");
  Json started = job.contains("started") ? job["started"] : Json(nullptr);
  std::string state = text_of(job, "state");
  return Json{{"run", run},     {"host", host},   {"started_at", started},
              {"state", state}, {"files", files}, {"log", fs::is_regular_file(dir / "crawl.log")}};
}

std::string system_line() {
  struct utsname u {};
  if (::uname(&u) != 0) return "Linux";
  return std::string(u.sysname) + " " + u.release + " " + u.machine;
}

// Local time as eight digits, a dash and six digits: 15 characters, well within buf.
std::string stamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

std::string last_lines(const std::string& text, std::size_t n) {
  std::deque<std::string> keep;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    keep.push_back(line);
    // Dropping from the front as soon as there are more than n lines keeps memory at n + 1 lines.
    // With n = 2, the lines a, b, c leave b, c.
    if (keep.size() > n) keep.pop_front();
  }
  std::string out;
  for (const auto& l : keep) out += l + "\n";
  return out;
}

std::string result_line(const std::string& log) {
  std::istringstream in(log);
  std::string found;
  // Does not stop at the first match, so the last RESULT line in the text wins. The word counts at
  // the start of a line or after a space, as behind a time prefix, and must be followed by a
  // space.
  for (std::string line; std::getline(in, line);)
    if (line.rfind("RESULT ", 0) == 0 || line.find(" RESULT ") != std::string::npos) found = line;
  return found.empty() ? "No RESULT line: the crawl did not end, or ended before writing one.\n"
                       : runlog::mask(found) + "\n";
}

// Owns one new archive. Entries are only registered by add; libzip writes the file in close. If
// the object dies before a successful close, by an exception for instance, the destructor discards
// the archive and no report is written.
class Zip {
 public:
  explicit Zip(const fs::path& path) {
    int err = 0;
    // With ZIP_EXCL an existing file is an error, so an earlier report is not overwritten. Names
    // carry whole seconds, so a second report within the same second fails here.
    zip_ = zip_open(path.c_str(), ZIP_CREATE | ZIP_EXCL, &err);
    if (!zip_) throw Error("The report file " + path.string() + " could not be created.");
  }
  ~Zip() {
    if (zip_) zip_discard(zip_);
  }
  void add(const std::string& name, std::string text) {
    // The text is stored before its source is made, because zip_source_buffer with a last argument
    // of 0 neither copies nor frees the bytes. They must stay in place until close. A deque does
    // not move its elements when it grows at the end; a vector would, and short strings would move
    // with it.
    texts_.push_back(std::move(text));
    const std::string& kept = texts_.back();
    zip_source_t* src = zip_source_buffer(zip_, kept.data(), kept.size(), 0);
    if (!src || zip_file_add(zip_, name.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) {
      // Once zip_file_add succeeds the archive owns the source. Only after a failure is it still
      // ours to free.
      if (src) zip_source_free(src);
      throw Error("The report could not take " + name + ".");
    }
  }
  void close() {
    if (zip_close(zip_) != 0) throw Error("The report file could not be written.");
    // zip_close has freed the handle by now, so clearing it keeps the destructor from discarding
    // it again. When zip_close fails the handle stays valid, and the destructor discards it.
    zip_ = nullptr;
  }

 private:
  zip_t* zip_ = nullptr;
  std::deque<std::string> texts_;  // alive until the archive is written
};

const char* README =
    "A Zelto problem report, made on this computer for you to send.\n\n"
    "about.txt      the versions of the app, the engine and the system\n"
    "crawl/         the chosen crawl's log and state files, and how it ended\n"
    "scheduler-last-500-lines.log  the end of the scheduler's log\n\n"
    "Not inside: the crawl's pages, its database, its stored HTML, any other crawl,\n"
    "your keys, passwords, tokens and cookies. Anything in the text that looks like\n"
    "a secret reads [masked].\n";

}  // namespace

Json make(const std::string& run, const std::string& input, const Folders& folders) {
  Json in = Json::object();
  try {
    in = input.empty() ? Json::object() : loads(input);
  } catch (...) {
    throw Error("The report's details are not JSON: nothing was made.");
  }
  // Valid JSON of another kind, such as a list, is treated as no details: app and lang then come
  // out empty.
  if (!in.is_object()) in = Json::object();
  // Stays empty when no crawl was chosen, and that is what later leaves out the crawl/ entries.
  fs::path crawl;
  if (!run.empty()) {
    // The run name arrives as text from the caller, so it is joined to the runs folder through
    // safe_child and not with a plain slash.
    crawl = safe_child(folders.runs, run, "run name");
    if (!fs::is_directory(crawl))
      throw Error("There is no crawl " + run + " on this computer: choose another, or none.");
  }
  fs::path downloads(downloads_dir());
  std::error_code ec;
  // An error here is not reported by itself: if the folder cannot be used, opening the archive on
  // the next lines throws with the full path.
  fs::create_directories(downloads, ec);
  const std::string name = "zelto-problem-" + stamp() + ".zip";
  const fs::path path = downloads / name;
  Zip zip(path);
  std::ostringstream about;
  about << "App: " << runlog::mask(text_of(in, "app")) << "\n"
        << "Engine: " << folders.version << "\n"
        << "Engine runtime: C++ (" << __VERSION__ << ")\n"
        << "System: " << system_line() << "\n"
        << "Language: " << runlog::mask(text_of(in, "lang")) << "\n";
  zip.add("about.txt", about.str());
  if (!crawl.empty()) {
    for (auto file : CRAWL_FILES) {
      const fs::path p = crawl / file;
      if (fs::is_regular_file(p)) zip.add("crawl/" + std::string(file), masked(read_text(p)));
    }
    // Written for every chosen crawl, even one without crawl.log: the read then gives empty text,
    // and result_line answers with its sentence for a missing RESULT line.
    zip.add("crawl/result.txt", result_line(read_text(crawl / "crawl.log")));
  }
  const fs::path scheduler = folders.data / "scheduler.log";
  zip.add("scheduler-last-500-lines.log",
          fs::is_regular_file(scheduler) ? masked(last_lines(read_text(scheduler), SCHEDULER_LINES))
                                         : "No scheduler log on this computer.\n");
  zip.add("README.txt", README);
  zip.close();
  // The size can be asked only after close, since the file is not written before that.
  return Json{{"name", name},
              {"bytes", static_cast<std::int64_t>(fs::file_size(path))},
              {"path", path.string()}};
}

Json crawls(const fs::path& runs) {
  std::vector<fs::path> dirs;
  std::error_code ec;
  // With ec, a runs folder that is missing gives an empty list and no exception.
  for (const auto& e : fs::directory_iterator(runs, ec))
    if (e.is_directory() && is_safe_component(e.path().filename().string()))
      dirs.push_back(e.path());
  // Newest first, by the time each folder was last changed. The error-code form gives the earliest
  // possible time when that cannot be read, so such a folder sorts to the end and does not throw
  // inside the sort.
  std::sort(dirs.begin(), dirs.end(), [](const fs::path& a, const fs::path& b) {
    std::error_code e1, e2;
    return fs::last_write_time(a, e1) > fs::last_write_time(b, e2);
  });
  Json out = Json::array();
  for (const auto& d : dirs) out.push_back(crawl_record(d));
  return Json{{"crawls", out}};
}

}  // namespace zelto::problem_report
