#include "checks_job.h"

#include <cstring>
#include <exception>

#include "driver.h"
#include "sources/ai_reader/ai_reader.h"

namespace {

void say(ZeltoChecksHooks* hooks, const char* text) {
  std::strncpy(hooks->answer, text, sizeof hooks->answer - 1);
  hooks->answer[sizeof hooks->answer - 1] = '\0';
}

}  // namespace

extern "C" int zelto_checks_job(const char* run, ZeltoChecksHooks* hooks) {
  zelto::checks::MainOptions m;
  m.run = run;
  m.list = zelto::checks::default_list();
  m.stop = [hooks] { return hooks->end_checks && hooks->end_checks(hooks->ctx) != 0; };
  try {
    zelto::checks::main_run(m);
    return 0;
  } catch (const zelto::checks::Stopped&) {
    say(hooks, "The checks were stopped by the user; the findings of the previous audit are kept.");
    return 3;
  } catch (const std::exception& e) {
    say(hooks, e.what());
    return 1;
  }
}

extern "C" int zelto_checks_review(const char* run, ZeltoChecksHooks* hooks) {
  zelto::reader::STOP_SIGNALS = hooks->stops;
  zelto::checks::MainOptions m;
  m.run = run;
  m.list = zelto::checks::default_list();
  m.only_ai = true;
  try {
    zelto::checks::main_run(m);
    return zelto::reader::stop_asked() ? 3 : 0;
  } catch (const std::exception& e) {
    say(hooks, e.what());
    return 1;
  }
}
