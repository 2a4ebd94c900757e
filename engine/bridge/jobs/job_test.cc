// The test job: a stand-in for a crawl with the same shape, so the engine's
// tests can drive the job frame end to end.
//
//   testjob [--run NAME] [--host HOST] [--lock] [--steps N] [--seconds S]
//           [--say TEXT]... [--err TEXT]... [--fail] [--crash] [--child TEXT]
//
// --child runs a shell line as a child step first (as Lighthouse runs) and
// prints "CHILD <outcome>".
// Steps 1 to N-1 are work, each napping S seconds; step N is "Checks".
// TERM during the work stops it (@STOPPED) and goes on to the checks, unless
// the stop is a finish-later or quit stop, which skips them (@SKIPPED); a
// TERM during the checks (or a second one) ends them. USR1 ends the current step early. A stopped
// job exits with EXIT_STOPPED.
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "child_step.h"
#include "core/errors.h"
#include "core/options.h"
#include "frame/job_frame.h"

namespace zelto::bridge {
namespace {

OptionSpec with_default(std::string value, OptionType type = OptionType::String) {
  OptionSpec spec;
  spec.default_value = std::move(value);
  spec.type = type;
  return spec;
}

OptionSpec repeated() {
  OptionSpec spec;
  spec.repeat = true;
  return spec;
}

OptionParser test_options() {
  OptionParser p("testjob", "Run a job that only takes time, for the engine's tests.");
  p.option("--run", "the run folder name");
  p.option("--host", "the site host key", with_default("test.invalid"));
  p.flag("--lock", "take the site's crawl lock");
  p.option("--steps", "how many steps, the last being the checks",
           with_default("3", OptionType::Int));
  p.option("--seconds", "how long each step takes", with_default("0.2", OptionType::Float));
  p.option("--say", "a line to print on standard output", repeated());
  p.option("--err", "a line to print on standard error", repeated());
  p.flag("--fail", "fail with a sentence after the first step");
  p.flag("--crash", "fail with an unexpected error after the first step");
  p.option("--child", "a shell line to run as a child step before the work");
  return p;
}

void print(const std::string& text, std::FILE* stream) {
  std::fprintf(stream, "%s\n", text.c_str());
  std::fflush(stream);
}

}  // namespace

JobOutcome run_testjob(Job& job) {
  Options o = test_options().parse(job.args());
  std::string run = o.maybe("run").value_or("testjob-" + std::to_string(::getpid()));
  std::string host = o.get("host");
  job.open_run(run, host);
  if (o.flag("lock")) job.lock_site(host);
  for (const std::string& line : o.all("say")) print(line, stdout);
  for (const std::string& line : o.all("err")) print(line, stderr);

  if (auto child = o.maybe("child")) {
    const std::string outcome = run_child_step(job, {"/bin/sh", "-c", *child},
                                               {"Child", "child", "child", "The child", 600});
    print("CHILD " + outcome, stdout);
  }
  int steps = static_cast<int>(std::max(1LL, o.get_int("steps")));
  double seconds = o.get_float("seconds");
  int done = 0, ended_early = 0;
  for (int i = 1; i < steps && !job.check_stop(); ++i) {
    job.step(i, steps, "Work " + std::to_string(i));
    bool full = job.nap(seconds);
    if (!full && !job.stop_requested() && job.next_requested()) {
      ++ended_early;
      print("Step " + std::to_string(i) + " ended early.", stdout);
    }
    if (o.flag("fail")) throw Error("The test job failed on purpose after its first step.");
    if (o.flag("crash")) throw std::runtime_error("the test job crashed on purpose");
    if (!job.stop_requested()) ++done;
  }
  job.check_stop();

  std::string checks = "done";
  StopKind why = job.stop_kind();
  if (why == StopKind::Later || why == StopKind::Quitting) {
    checks = "skipped";
    job.tag("@SKIPPED", {"Checks"});
  } else {
    // A stop before the checks lets them run; one while they run ends them.
    job.begin_checks();
    job.step(steps, steps, "Checks");
    while (!job.end_checks() && !job.nap(seconds) && !job.next_requested()) {
      job.check_stop();
    }
    if (job.end_checks()) checks = "ended";
  }

  Json result = {{"ok", !job.stop_requested()},
                 {"run", job.run()},
                 {"steps", done},
                 {"ended_early", ended_early},
                 {"checks", checks},
                 {"stopped", job.stop_requested() ? Json(job.stop_sentence()) : Json(nullptr)}};
  return {result, job.stop_requested() ? EXIT_STOPPED : 0};
}

}  // namespace zelto::bridge
