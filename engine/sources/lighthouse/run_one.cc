// One Lighthouse run: the engine's browser program starts its own Chromium
// for it and writes the report into a temporary folder of the run, which
// is removed whatever the run ends on.
#include <stdlib.h>

#include <chrono>

#include "browser/client/client.h"
#include "core/files.h"
#include "core/text.h"
#include "folders/paths/paths.h"
#include "lighthouse.h"

namespace zelto::lighthouse {

namespace {

// Runs one audit through a browser child process and sorts what happens into a result or an
// exception. run_one gives the child a fresh RunFolder, waits for the call and reads r.json back
// from that folder. TimedOut and NotAvailable are thrown because callers treat them differently;
// other browser errors come back as text in RunResult.error. check_installed uses the same child
// to learn beforehand whether a run is possible.
constexpr std::size_t kErrorText = 200;
// Beyond the run's own hard limit, the time the browser program may take
// to end the browser and answer.
constexpr double kAnswerGrace = 20;

class RunFolder {
 public:
  RunFolder() {
    // mkdtemp overwrites the X characters in place, so it needs a writable buffer, and pattern
    // holds the real name only afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "zelto-lh-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
      throw Error("A temporary folder for the Lighthouse run could not be made in " +
                  std::filesystem::temp_directory_path().string() + ": free some space there.");
    path = pattern;
  }
  ~RunFolder() {
    // The error_code form keeps a failed removal from throwing out of the destructor, which would
    // terminate the program.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  // A copy would remove the same folder a second time, possibly while the other object still uses
  // it.
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  std::filesystem::path path;
};

std::string not_installed() {
  return "Lighthouse is not installed on " + std::string(paths::THIS) +
         " (it needs Node.js; npm install in tools/)";
}

std::int64_t since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

}  // namespace

std::string failure_text(const std::string& err, const std::string& out) {
  // The choice is made before stripping, so an err of blanks alone still hides out and gives "no
  // report".
  const std::string chosen = !err.empty() ? err : out;
  const std::vector<std::string> lines = splitlines(strip(chosen));
  if (lines.empty()) return "no report";
  return first_code_points(lines.back(), kErrorText);
}

std::string check_installed() {
  try {
    browser::Child child;
    Json got = child.call("lighthouse_check");
    child.close();
    return got.value("version", "");
  } catch (const browser::Unavailable&) {
    throw NotAvailable(not_installed());
  } catch (const browser::BrowserError& e) {
    if (e.kind == "missing") throw NotAvailable(not_installed() + ": " + e.what());
    throw NotAvailable(not_installed() + ": " + e.what());
  }
}

RunResult run_one(const std::string& url, const std::string& chrome, int timeout) {
  // Declared before the child, so the folder is removed only after the child object is gone.
  RunFolder folder;
  const std::filesystem::path report = folder.path / "r.json";
  const auto start = std::chrono::steady_clock::now();
  // With a timeout of 45, the page wait is 45000 ms, the run's limit 180000 ms, and the call
  // itself waits 180 + 20 = 200 seconds, leaving the child time to report a timeout itself.
  const double limit_s = 4.0 * timeout;
  RunResult out;
  try {
    browser::Child child;
    child.call("lighthouse",
               {{"url", url},
                {"executable_path", chrome},
                {"workdir", folder.path.string()},
                {"max_wait_ms", timeout * 1000},
                {"limit_ms", static_cast<std::int64_t>(limit_s * 1000)}},
               limit_s + kAnswerGrace);
    child.close();
  } catch (const browser::Unavailable&) {
    throw NotAvailable(not_installed());
  } catch (const browser::BrowserError& e) {
    if (e.kind == "timeout") throw TimedOut("Lighthouse passed its time limit on " + url + ".");
    if (e.kind == "missing") throw NotAvailable(not_installed() + ": " + e.what());
    out.ms = since(start);
    out.error = failure_text(e.what(), "");
    return out;
  }
  out.ms = since(start);
  std::string text;
  if (!try_read_file(report, text)) {
    out.error = "no report";
    return out;
  }
  try {
    Json parsed = loads(text);
    // Thrown to reach the handler just below, so broken JSON and a non-object end with the same
    // error text.
    if (!parsed.is_object()) throw ParseError("not an object");
    out.report = std::move(parsed);
  } catch (const ParseError&) {
    out.error = "Lighthouse wrote a report that is not a JSON object";
  }
  return out;
}

}  // namespace zelto::lighthouse
