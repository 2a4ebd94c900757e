#include "checks_step.h"

#include <dlfcn.h>

#include <cstdio>

#include "core/errors.h"
#include "frame/engine_folders.h"

namespace zelto::bridge {

namespace {

int end_checks(void* ctx) {
  return static_cast<Job*>(ctx)->end_checks() ? 1 : 0;
}

void stop_words(void* ctx, char* buf, std::size_t size) {
  std::snprintf(buf, size, "%s", static_cast<Job*>(ctx)->stop_sentence().c_str());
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
  ZeltoChecksJobFn checks = load_checks();
  if (!checks) {
    job.tag("@SKIPPED", {"Checks", "this engine is installed without its audit module"});
    return "skipped";
  }
  job.step(step, steps, "Checks");
  ZeltoChecksHooks hooks{};
  hooks.ctx = &job;
  hooks.end_checks = end_checks;
  hooks.stop_words = stop_words;
  int status = checks(job.run_dir().c_str(), &hooks);
  if (status == 0) return "done";
  job.tag("@NOTE", {"checks", hooks.answer});
  return status == 3 ? "stopped" : "failed";
}

int run_review_as_step(Job& job, int step, int steps, std::string& why) {
  ZeltoChecksJobFn review = load_checks("zelto_checks_review");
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
