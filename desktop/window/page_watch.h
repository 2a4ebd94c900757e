// The watch on a view's web process: when it ends (a crash, the memory
// limit, a kill) or leaves the watch's probe (a script of nothing, every 5 s)
// unanswered for its patience, the view loads its page again, after `lost`
// is told why ("ended" or "unresponsive"). The patience is
// kUnresponsiveSeconds of the page's own time (ZELTO_PAGE_WATCH_SECONDS sets
// it): time the process's main thread waited for a core, as /proc counts it,
// is not charged, so a page on a busy machine is kept while it works; and
// never less than that base grown by the machine's load. A page that never
// answered since it loaded (the probe's answer, or a message the page sent)
// is left as it is, so a page that cannot load is never reloaded in a loop.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace zelto::app {

// How long a web process may go without answering on a machine with a core
// to spare before it is ended and its page loaded again.
constexpr unsigned kUnresponsiveSeconds = 30;

void watch_page(WebKitWebView* web, std::string uri,
                std::function<void(const std::string& reason)> lost);

// A message the view's page sent: its process runs its loop, which counts
// as an answer, so a page that stops right after it spoke is still ended.
void page_heard(WebKitWebView* web);

}  // namespace zelto::app
