// What the benchmarks of the outputs built from an audited run share: the
// audit's two tables as the check driver makes them, and this process's
// peak RSS.
#pragma once

#include <sys/resource.h>

namespace zelto::bench {

// The findings and checks_run tables of an audited crawl.
inline constexpr const char* AUDIT_TABLES =
    "CREATE TABLE findings(check_id TEXT, url TEXT, evidence TEXT, severity TEXT);"
    "CREATE TABLE checks_run(check_id TEXT, title TEXT, acceptance TEXT, source TEXT, "
    "needs TEXT, pages_judged INT, pages_not_checkable INT, findings INT, ran_at REAL, "
    "grp TEXT, state TEXT);";

// The peak resident set of this process so far, in kB.
inline long peak_kb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace zelto::bench
