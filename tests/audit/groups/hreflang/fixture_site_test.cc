// A loopback site of three locales (en, de, fr) with five pages each, its
// alternates declared as Google documents them, crawled by the engine host:
// only the planted deviations are found.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "audit/groups/hreflang/tables.h"
#include "core/errors.h"
#include "fixture_server.h"
#include "outcome_print.h"
#include "scratch_folder.h"

namespace zelto::checks::hreflang {
// Declared outside the unnamed namespace, because inside it the name would mean a separate
// function with internal linkage and would not link to the group.
const Group& group();

namespace {

namespace fs = std::filesystem;

// Quotes a word for the shell. Nothing is special inside single quotes except the quote itself, so
// each one closes the string, adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char ch : s) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

// Runs a whole crawl through the shell and returns its run folder. Throws when the process can't
// be started or its output names no folder.
fs::path crawl(const std::string& url) {
  // Static, so the folder is made once per process; the next lines empty its runs and data before
  // every crawl.
  static const fs::path home = testkit::scratch_folder("zelto-hreflang-site", "home");
  fs::remove_all(home / "runs");
  fs::remove_all(home / "data");
  fs::create_directories(home / "runs");
  fs::create_directories(home / "data");
  const fs::path engine = ZELTO_ENGINE_DIR;
  // Two variables are taken out of the inherited environment and the folders are set explicitly,
  // so the settings of the calling shell don't decide the outcome. Error output is joined to
  // standard output and so appears in the failure messages.
  std::string cmd = "env -u ZELTO_SKIP_GROUPS -u ZELTO_CHECKS ZELTO_NO_MERGE=1 ZELTO_HOME=" +
                    quoted(engine.string()) + " ZELTO_DATA=" + quoted((home / "data").string()) +
                    " ZELTO_RUNS=" + quoted((home / "runs").string()) + " " +
                    quoted((engine / "app" / "bridge").string()) + " crawl " + quoted(url) +
                    " --rps 50 --max 0 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) throw Error("The engine host could not be started.");
  std::string out;
  char buf[4096];
  // Reads to the end before pclose, so the child can't block on a full pipe while this side waits
  // for it.
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  // An expectation and not an assertion, because gtest's ASSERT macros can't be used in a function
  // that returns a value.
  EXPECT_EQ(pclose(p), 0) << out;
  auto at = out.find("@RUN ");
  if (at == std::string::npos) throw Error("The crawl named no run folder:\n" + out);
  // The name runs from behind the five characters of "@RUN " to the end of that line: with the
  // mark at 10 and the newline at 25, it is the 10 characters from 15 on.
  return home / "runs" / out.substr(at + 5, out.find('\n', at) - at - 5);
}

TEST(FixtureSite, OnlyThePlantedDeviationsAreFound) {
  testkit::FixtureServer server;
  server.serve_folder(std::string(ZELTO_TEST_DATA) + "/site");
  const std::string o = server.origin();
  fs::path run = crawl(server.url("/en/"));
  Crawl c(run);
  std::map<std::string, Final> R;
  // Resolved while c is still open, since an outcome may be deferred work over the crawl.
  for (auto& [id, outcome] : group().run(c)) R[id] = resolve(outcome);

  // One planted redirect shows under both HR-016 and HR-037. A single hop that only adds the final
  // slash is "review"; two hops to the page are "fail".
  std::map<std::string, std::vector<Finding>> want = {
      {"HR-016",
       {{o + "/en/faq/",
         "1 hreflang targets redirect: " + o + "/fr/faq redirects (301) to the equivalent page " +
             o + "/fr/faq/",
         "review"},
        {o + "/en/shop/",
         "1 hreflang targets redirect: " + o + "/de/laden/ redirects through 2 hops to " + o +
             "/de/shop/",
         "fail"}}},
      {"HR-037",
       {{o + "/en/faq/",
         "1 hreflang URLs not 200: " + o + "/fr/faq redirects (301) to the equivalent page " + o +
             "/fr/faq/",
         "review"},
        {o + "/en/shop/",
         "1 hreflang URLs not 200: " + o + "/de/laden/ redirects through 2 hops to " + o +
             "/de/shop/",
         "fail"}}},
      {"HR-034", {{o + "/en/", "home page hreflang set without x-default", std::nullopt}}},
      {"HR-030",
       {{o + "/fr/contact/", "no hreflang, while the same page exists under /de, /en/",
         std::nullopt}}},
      // The pages that name the redirecting URLs, or the page without
      // annotations, are not answered by their alternates.
      {"HR-032",
       {{o + "/de/contact/", "1 hreflang targets do not link back, first " + o + "/fr/contact/",
         std::nullopt},
        {o + "/de/shop/", "1 hreflang targets do not link back, first " + o + "/en/shop/",
         std::nullopt},
        {o + "/en/contact/", "1 hreflang targets do not link back, first " + o + "/fr/contact/",
         std::nullopt},
        {o + "/fr/faq/", "1 hreflang targets do not link back, first " + o + "/en/faq/",
         std::nullopt}}},
  };
  want["IN-056B"] = want["HR-032"];
  ASSERT_EQ(R.size(), EXPECT.size());
  for (const auto& [id, f] : R) {
    auto w = want.find(id);
    // An id that is not in want must have no findings, so a false alarm in any check fails here.
    std::vector<Finding> expected = w == want.end() ? std::vector<Finding>{} : w->second;
    std::string got;
    for (const auto& x : f.findings) got += "\n  " + x.url + ": " + x.evidence;
    EXPECT_EQ(f.findings, expected) << id << got;
  }
  // Three locales of five pages each.
  EXPECT_EQ(R.at("HR-031").judged, 15);
}

}  // namespace
}  // namespace zelto::checks::hreflang
