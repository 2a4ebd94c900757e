#include "checks_step.h"

#include <dlfcn.h>

#include "frame/engine_folders.h"

namespace zelto::bridge {

namespace {

int end_checks(void* ctx) {
  return static_cast<Job*>(ctx)->end_checks() ? 1 : 0;
}

}  // namespace

ZeltoChecksJobFn load_checks(const char* entry) {
  std::filesystem::path file = app_dir() / "libzelto_checks.so";
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!handle) return nullptr;
  return reinterpret_cast<ZeltoChecksJobFn>(::dlsym(handle, entry));
}

std::string run_checks_as_step(Job& job, int step, int steps) {
  ZeltoChecksJobFn checks = load_checks();
  if (!checks) {
    job.tag("@SKIPPED", {"Checks", "not part of this engine yet"});
    return "skipped";
  }
  job.step(step, steps, "Checks");
  ZeltoChecksHooks hooks{};
  hooks.ctx = &job;
  hooks.end_checks = end_checks;
  int status = checks(job.run_dir().c_str(), &hooks);
  if (status == 0) return "done";
  job.tag("@NOTE", {"checks", hooks.answer});
  return status == 3 ? "stopped" : "failed";
}

}  // namespace zelto::bridge
