/*
 * Takes commands from the window's views, checks them and answers each through its Reply. invoke
 * tests the view, the command, its arguments and the self-test mode in that order, then picks a
 * route. Engine commands go through run_engine and run_call to a thread started by run_blocking,
 * whose answer comes back by way of window_.post; most others are carried out by run_now on the
 * calling thread. The job table is shared with the quit flow, so both see the same jobs.
 */
#include "shell.h"

#include <cstdio>
#include <thread>

#include "core/text.h"
#include "engine_words.h"
#include "job_control.h"
#include "selftest.h"

namespace zelto::shell {
namespace {

using Json = nlohmann::json;
using Answer = std::pair<bool, std::string>;

// The longest self-test sleep, in milliseconds: a request for 90000 sleeps 60000.
constexpr std::uint64_t kMaxSleepMs = 60000;

Answer value(const Json& v) {
  return {true, v.dump()};
}
Answer null_answer() {
  return {true, "null"};
}
Answer error(std::string text) {
  return {false, std::move(text)};
}

// Success text becomes a JSON string, quoted and escaped, while an error stays plain text: a"b is
// answered as "a\"b" on success and as a"b on failure.
Answer from_outcome(const Outcome& o) {
  return o.ok ? value(Json(o.text)) : error(o.text);
}

}  // namespace

bool is_trusted_view(std::string_view label) {
  return label == "main" || label == "pet";
}

bool pet_command(std::string_view command) {
  return command == "pet_fit" || command == "pet_show_main" || command == "pet_window";
}

Shell::Shell(Engine engine, BridgeFn bridge, std::shared_ptr<EventSink> events, WindowHooks& window,
             EnvLookup env, QuitTimes quit_times)
    : engine_(std::move(engine)),
      bridge_(std::move(bridge)),
      events_(std::move(events)),
      window_(window),
      env_(std::move(env)),
      selftest_(env_("ZELTO_SELFTEST").has_value()),
      running_(std::make_shared<RunningJobs>()) {
  // The quit flow may call these hooks from its saving thread, so the two that touch the window go
  // through post. marker_dir runs directly on the calling thread, as its result is needed there.
  QuitHooks hooks;
  hooks.show_main = [this] { window_.post([this] { window_.show_main(); }); };
  hooks.exit = [this](int status) { window_.post([this, status] { window_.exit(status); }); };
  hooks.marker_dir = [this] { return marker_folder(engine_, env_); };
  quit_ = std::make_unique<QuitFlow>(running_, bridge_, events_, std::move(hooks), selftest_,
                                     quit_times);
}

void Shell::invoke(std::string_view view, const std::string& command, const Json& args,
                   Reply reply) {
  if (!is_trusted_view(view)) {
    reply(false,
          "The command " + command + " was refused because it did not come from a Zelto window.");
    return;
  }
  // Tested before the command table, so the pet view gets this same refusal for a command that
  // does not exist.
  if (view == "pet" && !pet_command(command)) {
    reply(false, "The command " + command + " is not one the pet window uses.");
    return;
  }
  const CommandSpec* spec = find_command(command);
  if (!spec) {
    reply(false, not_found_text(command));
    return;
  }
  Args checked;
  // The code below reads arguments by name from `checked`, never from the raw `args`, so this has
  // to succeed before any work starts.
  try {
    checked = check_args(*spec, args);
  } catch (const ArgumentError& e) {
    reply(false, e.what());
    return;
  }
  // rfind with position 0 tests for the prefix. selftest_mode is left out because a page may ask
  // it at any time; without a self-test it answers null.
  bool selftest_command = command.rfind("selftest_", 0) == 0 && command != "selftest_mode";
  if (selftest_command && !selftest_) {
    reply(false, "The command " + command + " only works while Zelto runs its self-test.");
    return;
  }
  // The window gets the reply itself and answers when it has the picture, so this command cannot
  // go through run_now.
  if (command == "selftest_screenshot") {
    window_.screenshot(screenshot_path(report_path(engine_, env_), checked.text("name")),
                       std::move(reply));
    return;
  }
  if (is_engine_command(command)) {
    run_engine(command, checked, std::move(reply));
    return;
  }
  if (command == "selftest_sleep") {
    auto ms = std::min(checked.whole("ms"), kMaxSleepMs);
    run_blocking(
        [ms] {
          std::this_thread::sleep_for(std::chrono::milliseconds(ms));
          return null_answer();
        },
        std::move(reply));
    return;
  }
  auto [ok, text] = run_now(command, checked);
  reply(ok, text);
}

void Shell::run_blocking(std::function<Answer()> work, Reply reply) {
  // `reply` is copied into the job, not moved, because the catch below still needs it when no
  // thread can be started.
  auto job = [this, work = std::move(work), reply]() mutable {
    Answer answer;
    // An exception that left a detached thread would end the whole program, so it becomes an error
    // answer.
    try {
      answer = work();
    } catch (const std::exception& e) {
      answer = error(std::string("the request failed: ") + e.what());
    }
    window_.post([reply, answer] { reply(answer.first, answer.second); });
  };
  try {
    std::thread(std::move(job)).detach();
  } catch (const std::system_error& e) {
    reply(false, std::string("the request could not be started: ") + e.what());
  }
}

void Shell::run_engine(const std::string& command, const Args& args, Reply reply) {
  auto call = engine_call(command, args);
  if (!call.call) {
    reply(false, call.refusal);
    return;
  }
  // A new runs folder is one the window may open files in: the user says so
  // in a dialog of the shell's own, which the page cannot answer for them.
  if (command == "store" && args.text("cmd") == "location" && args.text("action") == "set") {
    // The folder is copied out for the question, while the call and the reply move into the
    // callback and wait there for the user. A "no" answers the page without the engine being
    // asked.
    std::string folder = args.text("arg");
    window_.confirm(
        "Keep Zelto's crawls in " + folder +
            "? Zelto copies every crawl there, and the files in that folder can then be opened "
            "from Zelto.",
        "Use This Folder",
        [this, call = std::move(*call.call), reply = std::move(reply)](bool yes) mutable {
          if (!yes) {
            reply(false, "The crawls stay where they are: the new folder was not confirmed.");
            return;
          }
          run_call(std::move(call), std::move(reply));
        });
    return;
  }
  run_call(std::move(*call.call), std::move(reply));
}

void Shell::run_call(EngineCall call, Reply reply) {
  // The work holds its own copy of the bridge and owns the call, so it uses nothing of run_call's
  // after that has returned.
  run_blocking(
      [bridge = bridge_, call = std::move(call)] {
        Outcome o = call.input ? read_with_input(bridge, call.words, *call.input)
                               : read(bridge, call.words);
        return from_outcome(o);
      },
      std::move(reply));
}

Answer Shell::run_now(const std::string& c, const Args& a) {
  if (c == "run_job") {
    JobStart started = run_job(running_, bridge_, events_, a.text("kind"), a.texts("args"));
    if (!started.id) return error(started.error);
    // The page gets the id as a JSON number, job 7 as 7, and uses it later with signal_job.
    return value(*started.id);
  }
  if (c == "signal_job") {
    // A value here is the error text; an empty optional means the signal arrived, and the page
    // gets null.
    auto failed =
        signal_job(*running_, marker_folder(engine_, env_), a.whole("id"), a.text("action"));
    return failed ? error(*failed) : null_answer();
  }
  if (c == "jobs_held") return value(running_->book().held());
  if (c == "quit_now") {
    // Normally returns before the saving is done, so null means only that the request was taken;
    // progress comes as events.
    quit_->quit_now(a.flag("background"));
    return null_answer();
  }
  if (c == "quit_cancel") {
    quit_->quit_cancel();
    return null_answer();
  }
  if (c == "quit_close_now") {
    // Only sets a flag, which the waiting loop sees on its next round, by default within about
    // half a second.
    quit_->quit_close_now();
    return null_answer();
  }
  if (c == "pet_window") {
    auto failed = window_.pet_window(a.flag("on"), a.opt_whole("x"), a.opt_whole("y"));
    return failed ? error(*failed) : null_answer();
  }
  if (c == "pet_fit") {
    window_.pet_fit(a.number("w"), a.number("h"));
    return null_answer();
  }
  if (c == "pet_show_main") {
    window_.pet_show_main();
    return null_answer();
  }
  if (c == "selftest_mode") {
    auto mode = env_("ZELTO_SELFTEST");
    // Writing out a JSON string that is not valid UTF-8 would throw, so such a value is answered
    // like a missing one.
    if (!mode || !is_valid_utf8(*mode)) return null_answer();
    return value(Json(*mode));
  }
  if (c == "selftest_note") {
    std::fprintf(stderr, "selftest: %s\n", a.text("note").c_str());
    std::fflush(stderr);
    return null_answer();
  }
  if (c == "selftest_snapshot") {
    // The name from the page is reduced to letters, digits and "-" before it joins the path:
    // "../x" gives snapshot-x.html beside the report.
    write_quietly(snapshot_path(report_path(engine_, env_), a.text("name")), a.text("html"));
    return null_answer();
  }
  if (c == "selftest_report") {
    // The report is written before the exit is asked for, so it is in place when the program ends;
    // a failed write does not hold up the exit.
    write_quietly(report_path(engine_, env_), a.text("report"));
    window_.exit(0);
    return null_answer();
  }
  if (c == "menubar") return null_answer();  // no menu bar on Linux
  if (c == "stay_in_menubar") {
    // Here the wish is only stored in the shared flags; nothing else happens in this call.
    flags().stay.store(a.flag("on"));
    return null_answer();
  }
  return null_answer();  // keep_dock: nothing on Linux
}

}  // namespace zelto::shell
