// The script injected before every page of the program's views: it
// publishes window.__ZELTO__ (invoke, listen, emit, dialogs, opener,
// window calls) over the "zelto" script message handler.
#pragma once

namespace zelto::app {

extern const char kBridgeScript[];

// The page-side function that receives one batch of events; called with
// the batch as a JSON text argument, never spliced into script text.
extern const char kDeliverCall[];

}  // namespace zelto::app
