#include "checks_step.h"

#include <dlfcn.h>

#include "checks_process.h"
#include "core/errors.h"
#include "frame/engine_folders.h"

namespace zelto::bridge {

namespace {

// A stop that came before the checks ended its own stage and leaves them
// running on what it saved; one that comes while they run ends them (the
// window says "Stopping: the checks end now."), as a second stop does.
bool stop_ends_checks(const Job& job) {
  return job.end_checks();
}

}  // namespace

ZeltoChecksJobFn load_checks(const char* entry) {
  std::filesystem::path file = app_dir() / "libzelto_checks.so";
  std::error_code ec;
  // An engine built without the audit has no such file; one that is there
  // and does not load is a broken install, named as such.
  if (!std::filesystem::exists(file, ec)) return nullptr;
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!handle) {
    const char* why = ::dlerror();
    throw Error("The audit module cannot be loaded from " + file.string() + " (" +
                (why ? why : "unknown reason") +
                "), so no checks ran; reinstall Zelto, then run the checks again.");
  }
  return reinterpret_cast<ZeltoChecksJobFn>(::dlsym(handle, entry));
}

std::string run_checks_as_step(Job& job, int step, int steps) {
  if (!load_checks()) {
    job.tag("@SKIPPED", {"Checks", "this engine is installed without its audit module"});
    return "skipped";
  }
  // Begun before the step is said: a stop sent on seeing "Checks" ends them.
  job.begin_checks();
  job.step(step, steps, "Checks");
  AuditEnd end = run_audit(job, job.run_dir(), stop_ends_checks);
  if (end.status == 0) return "done";
  job.tag("@NOTE", {"checks", end.answer});
  return end.status == 3 ? "stopped" : "failed";
}

int run_review_as_step(Job& job, int step, int steps, std::string& why) {
  ZeltoChecksJobFn review = load_checks();
  if (!review) throw NotYetError("the AI review", "the audit module");
  job.step(step, steps, "AI review");
  ZeltoChecksHooks hooks{};
  hooks.ctx = &job;
  hooks.stops = &Job::signals().terms;
  int status = review(job.run_dir().c_str(), &hooks);
  if (status == 1) why = hooks.answer;
  return status;
}

}  // namespace zelto::bridge
