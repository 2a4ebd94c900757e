// The quit flow: closing the main window or ending the program while jobs
// or background crawls run asks the page first ("zelto-quit-ask"); on
// quitting, every stopped group gets a "quitting-<pgid>" marker and the
// stop signals, the page hears the seconds spent saving
// ("zelto-quitting"), and the program exits once they have all ended, on
// "Close Now", or after 3599 s.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "events.h"
#include "jobs.h"

namespace zelto::shell {

// Process-wide flags, false at start.
struct Flags {
  std::atomic<bool> stay{false};
  std::atomic<bool> crawling{false};
  std::atomic<bool> asking{false};
  std::atomic<bool> saving{false};
  std::atomic<bool> quitting{false};
  std::atomic<bool> close_now{false};
};

struct QuitTimes {
  std::chrono::milliseconds asking_reset{30000};
  std::chrono::milliseconds poll{500};
  std::chrono::seconds give_up{3599};
};

struct QuitHooks {
  std::function<void()> show_main;
  std::function<void(int)> exit;  // ends the event loop with this status
  std::function<std::optional<std::filesystem::path>()> marker_dir;
};

class QuitFlow {
 public:
  QuitFlow(std::shared_ptr<RunningJobs> running, BridgeFn bridge, std::shared_ptr<EventSink> events,
           QuitHooks hooks, bool selftest, QuitTimes times = {});

  Flags& flags() { return flags_; }

  // Gates: true lets the main window close / the program exit.
  bool close_requested();
  bool exit_requested();

  void ask_quit();
  void quit_now(bool background);
  void quit_cancel() { flags_.asking.store(false); }
  void quit_close_now() { flags_.close_now.store(true); }

 private:
  bool gate();
  void save_and_quit(bool background);
  std::size_t background_running(const std::vector<pid_t>& watch) const;

  std::shared_ptr<RunningJobs> running_;
  BridgeFn bridge_;
  std::shared_ptr<EventSink> events_;
  QuitHooks hooks_;
  bool selftest_;
  QuitTimes times_;
  Flags flags_;
};

}  // namespace zelto::shell
