// A resume whose scope options changed (the file kinds fetched, URL
// parameters, internal nofollow links, limits or URL rules): the queue is
// brought in line with the options now in force before the crawl goes on.
// Queued URLs the new options leave out are set aside with why; URLs set
// aside for a scope reason that the new options let in are queued again; and
// the links and files of the pages fetched so far are offered to the queue
// again, so a link the old options passed over (a nofollow link, a link
// with a query, a file kind that was skipped) is crawled now.
#pragma once

#include "../store/store.h"
#include "live_controls.h"

namespace zelto::crawl {

struct Rescoped {
  long long aside = 0;  // queued URLs set aside
  long long back = 0;   // URLs set aside before, queued again
  long long found = 0;  // URLs new to the queue, from the pages fetched
};

// Brings the queue of `st` in line with OPTS; `add` is the crawl's own
// offer to the queue (scope, robots.txt and the seen set applied there).
// Writes one ledger event; leaves the transaction open.
Rescoped rescope_queue(Store& st, const AddFn& add);

}  // namespace zelto::crawl
