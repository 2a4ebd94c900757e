// The watch on a view's web process: when it ends (a crash, the memory
// limit, a kill) or stops answering for kUnresponsiveSeconds, the view loads
// its page again, after `lost` is told why ("ended" or "unresponsive").
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace zelto::app {

// How long a web process may go without answering before it is ended and
// its page loaded again.
constexpr unsigned kUnresponsiveSeconds = 20;

void watch_page(WebKitWebView* web, std::string uri,
                std::function<void(const std::string& reason)> lost);

}  // namespace zelto::app
