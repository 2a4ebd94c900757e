/*
 * Decides whether the program may close, and stops the running work before it does. A close
 * request goes through gate to ask_quit, which exits at once when nothing runs and otherwise puts
 * the question to the page. quit_now then has save_and_quit mark and signal each group, poll until
 * they have ended, clear the markers and call the exit hook. The atomic flags link these steps
 * across threads and keep a question or a saving run from starting twice.
 */
#include "quit_flow.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "job_control.h"

namespace zelto::shell {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

fs::path quitting_marker(const fs::path& dir, pid_t pgid) {
  return dir / ("quitting-" + std::to_string(pgid));
}

}  // namespace

QuitFlow::QuitFlow(std::shared_ptr<RunningJobs> running, BridgeFn bridge,
                   std::shared_ptr<EventSink> events, QuitHooks hooks, bool selftest,
                   QuitTimes times)
    : running_(std::move(running)),
      bridge_(std::move(bridge)),
      events_(std::move(events)),
      hooks_(std::move(hooks)),
      selftest_(selftest),
      times_(times) {}

bool QuitFlow::gate() {
  if (flags_.saving.load()) return false;
  if (flags_.quitting.load()) return true;
  if (selftest_) return true;
  ask_quit();
  return false;
}

bool QuitFlow::close_requested() {
  return gate();
}
bool QuitFlow::exit_requested() {
  return gate();
}

void QuitFlow::ask_quit() {
  std::size_t jobs = running_->count();
  auto background = background_crawls(bridge_, *running_);
  if (jobs == 0 && background.empty()) {
    flags_.quitting.store(true);
    hooks_.exit(0);
    return;
  }
  // While a question is open, further requests end here. An answer, a cancel or the timer below
  // clears the flag, so a page that never answers does not block asking for good.
  if (flags_.asking.exchange(true)) return;
  if (hooks_.show_main) hooks_.show_main();
  Json payload;
  payload["background"] = Json(background);
  payload["jobs"] = jobs;
  events_->emit("zelto-quit-ask", payload.dump());
  try {
    std::thread([this] {
      std::this_thread::sleep_for(times_.asking_reset);
      flags_.asking.store(false);
    }).detach();
  } catch (const std::system_error&) {
    flags_.asking.store(false);  // the next close request may ask again
  }
}

void QuitFlow::quit_now(bool background) {
  flags_.asking.store(false);
  // The exchange lets one caller through; a second quit_now finds the flag set and starts nothing.
  if (flags_.saving.exchange(true)) return;
  if (hooks_.show_main) hooks_.show_main();
  events_->emit("zelto-quitting", "0");
  try {
    std::thread([this, background] { save_and_quit(background); }).detach();
  } catch (const std::system_error&) {
    // Without a thread the saving runs on the caller, which then waits until the groups have ended
    // or the wait is cut short.
    save_and_quit(background);
  }
}

// Crawls started elsewhere are not in the job table, so each is tested by the process whose id is
// the group id.
std::size_t QuitFlow::background_running(const std::vector<pid_t>& watch) const {
  std::size_t n = 0;
  for (pid_t pid : watch)
    if (process_running(pid)) ++n;
  return n;
}

void QuitFlow::save_and_quit(bool background) {
  auto dir = hooks_.marker_dir ? hooks_.marker_dir() : std::nullopt;
  std::vector<pid_t> stop = running_->pids();
  std::vector<pid_t> watch;
  if (background) {
    for (const auto& entry : background_crawls(bridge_, *running_)) {
      // The low 32 bits of the engine's integer, as the group id.
      auto pgid =
          static_cast<pid_t>(static_cast<std::uint32_t>(entry["pgid"].get<std::uint64_t>()));
      watch.push_back(pgid);
      // Own jobs go only into `stop`, since count() already follows them; background groups go
      // into `watch` as well.
      stop.push_back(pgid);
    }
  }
  for (pid_t pgid : stop) {
    // The unnamed stream creates an empty file and closes it at once, so the marker is there
    // before the group gets its signals.
    if (dir) std::ofstream(quitting_marker(*dir, pgid), std::ios::binary | std::ios::trunc);
    stop_group(std::to_string(static_cast<std::uint32_t>(pgid)));
  }
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    std::size_t jobs = running_->count();
    std::size_t others = background_running(watch);
    // count() includes ends not yet sent, so the loop also waits for the last "job-end" event.
    if ((jobs == 0 && others == 0) || flags_.close_now.load()) break;
    auto passed =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    // `passed` is cut to whole seconds and must exceed the limit: with 3599, a wait of 3599.9 s
    // counts as 3599 and goes on, and one of 3600 s ends.
    if (passed > times_.give_up) break;
    events_->emit("zelto-quitting", std::to_string(passed.count()));
    std::this_thread::sleep_for(times_.poll);
  }
  if (dir) {
    std::error_code ec;
    for (pid_t pgid : stop) fs::remove(quitting_marker(*dir, pgid), ec);
  }
  flags_.quitting.store(true);
  hooks_.exit(0);
}

}  // namespace zelto::shell
