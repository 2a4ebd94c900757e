// The script injected before every page of the program's views: it
// publishes window.__ZELTO__ (invoke, listen, emit, dialogs, opener,
// window calls, and the program's version as the build sets it) over the
// "zelto" script message handler.
#pragma once

#include <string>

namespace zelto::app {

extern const char kBridgeScript[];

// The bridge script of one view: every message it sends carries `token`,
// which only this top-frame script knows. A frame inside the page (a srcdoc
// preview, say) reaches the same message handler, but without the token the
// desktop program refuses what it sends.
std::string bridge_script(const std::string& token);

// 32 random hexadecimal digits from the system's random source.
std::string new_view_token();

// The page-side function that receives one batch of events; called with
// the batch as a JSON text argument, never spliced into script text.
extern const char kDeliverCall[];

}  // namespace zelto::app
