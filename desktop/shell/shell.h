// The shell's single entry point for the page's invocations: checks the
// sending view, looks the command up, checks its arguments, runs its
// handler and answers with a JSON value or an error text. Window work is
// left to the hooks the desktop program provides (tests give stand-ins).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "command_table.h"
#include "engine.h"
#include "engine_request.h"
#include "engine_words.h"
#include "events.h"
#include "jobs.h"
#include "quit_flow.h"
#include "stream.h"

namespace zelto::shell {

class WindowHooks {
 public:
  virtual ~WindowHooks() = default;
  virtual void show_main() = 0;
  // nullopt, or the error text of creating the window.
  virtual std::optional<std::string> pet_window(bool on, std::optional<std::int32_t> x,
                                                std::optional<std::int32_t> y) = 0;
  virtual void pet_fit(double w, double h) = 0;
  virtual void pet_show_main() { show_main(); }
  // Asks the user to confirm in a native dialog; `answer` gets true for
  // the confirming button. Without a way to ask, nothing is confirmed.
  virtual void confirm(const std::string& question, const std::string& confirm_label,
                       std::function<void(bool)> answer) {
    (void)question;
    (void)confirm_label;
    answer(false);
  }
  // Shows the main window and saves a PNG picture of its page at `png`;
  // answers null, or an error text.
  virtual void screenshot(const std::filesystem::path& png,
                          std::function<void(bool ok, const std::string& value)> reply) {
    (void)png;
    reply(false, "This window cannot take screenshots.");
  }
  // Ends the event loop with this status (an exit that carries a code).
  virtual void exit(int status) = 0;
  // Runs `fn` on the thread that delivers invocations.
  virtual void post(std::function<void()> fn) = 0;
};

// ok: `value` is the JSON text of the answer; else it is the error text.
using Reply = std::function<void(bool ok, const std::string& value)>;

// The views whose commands are taken.
bool is_trusted_view(std::string_view label);

// The commands the pet window's page uses; the pet view gets no other.
bool pet_command(std::string_view command);

class Shell {
 public:
  Shell(Engine engine, BridgeFn bridge, std::shared_ptr<EventSink> events, WindowHooks& window,
        EnvLookup env, QuitTimes quit_times = {});

  void invoke(std::string_view view, const std::string& command, const nlohmann::json& args,
              Reply reply);

  // A streamed command's answer for the view (stream.h).
  Streamed stream(std::string_view view, const std::string& command, const nlohmann::json& args) {
    return start_stream(bridge_, view, command, args);
  }
  QuitFlow& quit() { return *quit_; }
  Flags& flags() { return quit_->flags(); }
  RunningJobs& running() { return *running_; }
  // The main page's web process ended or stopped answering; the page loaded
  // again hears it once through "jobs_held".
  void page_lost(const std::string& reason) { running_->book().page_lost(reason, wall_ms()); }
  bool selftest() const { return selftest_; }

 private:
  void run_engine(const std::string& command, const Args& args, Reply reply);
  void run_call(EngineCall call, Reply reply);
  void run_blocking(std::function<std::pair<bool, std::string>()> work, Reply reply);
  std::pair<bool, std::string> run_now(const std::string& command, const Args& args);

  Engine engine_;
  BridgeFn bridge_;
  std::shared_ptr<EventSink> events_;
  WindowHooks& window_;
  EnvLookup env_;
  bool selftest_;
  std::shared_ptr<RunningJobs> running_;
  std::unique_ptr<QuitFlow> quit_;
};

}  // namespace zelto::shell
