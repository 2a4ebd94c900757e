#include "checks_job.h"

#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "core/sqlite.h"
#include "driver.h"
#include "sources/ai_reader/ai_reader.h"

namespace {

void say(ZeltoChecksHooks* hooks, const std::string& text) {
  std::strncpy(hooks->answer, text.c_str(), sizeof hooks->answer - 1);
  hooks->answer[sizeof hooks->answer - 1] = '\0';
}

}  // namespace

namespace zelto::checks {

namespace {

// Whether an earlier audit left its check runs in the run's crawl database
// (a stopped audit writes none of its own).
bool audited_before(const std::filesystem::path& run) {
  try {
    sql::Db db(run / "crawl.sqlite", {.read_only = true, .create = false});
    return db.has_table("checks_run") && db.scalar("SELECT count(*) FROM checks_run").as_int() > 0;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

std::string stopped_sentence(const std::filesystem::path& run, const std::string& who) {
  if (audited_before(run))
    return "The checks were stopped " + who + "; the findings of the previous audit are kept.";
  return "The checks were stopped " + who +
         " before they ended, so this crawl has no findings yet; run its checks again to judge "
         "it.";
}

}  // namespace zelto::checks

extern "C" int zelto_checks_review(const char* run, ZeltoChecksHooks* hooks) {
  zelto::reader::STOP_SIGNALS = hooks->stops;
  zelto::checks::MainOptions m;
  m.run = run;
  m.list = zelto::checks::default_list();
  m.only_ai = true;
  try {
    // With no reader to ask, a review would store every AI reader check as
    // not checkable again, over what an earlier review read: it is refused
    // before anything is written.
    zelto::reader::Reader reader;
    if (!reader.usable()) {
      say(hooks, "The AI review did not run, and this crawl's results are as they were: " +
                     reader.why_none() + ".");
      return 1;
    }
    zelto::checks::main_run(m);
    return zelto::reader::stop_asked() ? 3 : 0;
  } catch (const std::exception& e) {
    say(hooks, e.what());
    return 1;
  }
}
