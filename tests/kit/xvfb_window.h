// What the real window is started with under xvfb-run, beside its own
// settings. Xvfb offers only Mesa's software GL, on which WebKit's GPU
// painting threads and its compositor now and then crash the page's web
// process (swrast_dri.so or libLLVM in the kernel's log): a fault of the
// platform that a test would take for one of the window's. The page is drawn
// without WebKit's GL compositor, so no GL runs in its web process.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace zelto::testkit {

inline const std::vector<std::string> kXvfbWindowEnv = {
    "WEBKIT_DISABLE_COMPOSITING_MODE=1",
};

// How xvfb-run picks its display: a free one (-a), or the one numbered by
// ZELTO_XVFB_SERVER, for a machine where each person keeps to a display of
// their own (scripts/test-sanitize --walk passes it on). A named display
// that is taken fails the run rather than moving to another, so the tests
// that name one run one at a time (ctest -j 1).
inline std::vector<std::string> xvfb_server_args() {
  const char* named = std::getenv("ZELTO_XVFB_SERVER");
  if (!named || !*named) return {"-a"};
  const std::string number = named;
  if (number.size() <= 4 && number.find_first_not_of("0123456789") == std::string::npos)
    return {"-n", number};
  std::fprintf(stderr,
               "ZELTO_XVFB_SERVER is \"%s\", not a display number such as 71: xvfb-run picks a "
               "free display.\n",
               named);
  return {"-a"};
}

}  // namespace zelto::testkit
