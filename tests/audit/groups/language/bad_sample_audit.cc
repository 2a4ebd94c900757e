// A ZELTO_TEXT_SAMPLE that is no whole number, through the audit driver:
// the language module still loads, its three checks are not checkable with
// a sentence naming the value, and the other groups' findings stand. Each
// case loads the modules afresh in a child process, as the value is read
// once, when the module loads.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "audit/driver/driver.h"
#include "stored_crawl.h"

namespace zelto::checks {
namespace {

using zelto::testing::StoredCrawl;

// The audit's outcome for the language checks and the structured data
// presence check, one line each, or the error that stopped the audit.
std::string audit_with_sample(const std::string& sample, const std::filesystem::path& run) {
  int fd[2];
  if (::pipe(fd) != 0) return "no pipe";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fd[0]);
    ::setenv("ZELTO_TEXT_SAMPLE", sample.c_str(), 1);
    std::string out;
    try {
      Crawl c(run);
      RunOptions o;
      o.only = {"schema_markup", "language"};
      for (const auto& [id, f] : run_checks(c, o).results) {
        if (id == "HR-023" || id == "ON-009" || id == "ON-033" || id == "RI-001")
          out += id + " " + std::to_string(f.findings.size()) + " " + std::to_string(f.judged) +
                 " " + std::to_string(f.not_checkable) + " " + f.needs + "\n";
      }
    } catch (const std::exception& e) {
      out = std::string("stopped: ") + e.what();
    }
    if (::write(fd[1], out.data(), out.size()) < 0) ::_exit(2);
    ::_exit(0);
  }
  ::close(fd[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  ::close(fd[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return out;
}

TEST(BadSample, TheAuditGoesOnAndTheLanguageChecksNameTheValue) {
  StoredCrawl s("https://s.test/");
  s.page({.url = "https://s.test/", .html = "<html lang=en><title>Home</title><p>Short.</p>"});
  s.page({.url = "https://s.test/b", .html = "<html lang=en><title>B</title><p>Short.</p>"});
  s.save();
  const std::string RI001 = "RI-001 2 2 0 ";
  for (const std::string value : {"ten", "-5", "3.5", " 7"}) {
    SCOPED_TRACE(value);
    const std::string why = "ZELTO_TEXT_SAMPLE is \"" + value +
                            "\", which is not a whole number of pages of 0 or more, so no "
                            "page's text was read; set it to a number such as 300, or unset it";
    const std::string got = audit_with_sample(value, s.run);
    for (const char* id : {"HR-023", "ON-009", "ON-033"})
      EXPECT_NE(got.find(std::string(id) + " 0 0 2 " + why + "\n"), std::string::npos) << got;
    // The structured data group, loaded in the same audit, judged both pages.
    EXPECT_NE(got.find(RI001), std::string::npos) << got;
  }
}

}  // namespace
}  // namespace zelto::checks
