// What the real window is started with under xvfb-run, beside its own
// settings. Xvfb offers only Mesa's software GL, on which WebKit's GPU
// painting threads and its compositor now and then crash the page's web
// process (swrast_dri.so or libLLVM in the kernel's log): a fault of the
// platform that a test would take for one of the window's. The page is drawn
// without WebKit's GL compositor, so no GL runs in its web process.
#pragma once

#include <string>
#include <vector>

namespace zelto::testkit {

inline const std::vector<std::string> kXvfbWindowEnv = {
    "WEBKIT_DISABLE_COMPOSITING_MODE=1",
};

}  // namespace zelto::testkit
