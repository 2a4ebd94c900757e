// Share Progress: a link that lets anyone follow one running crawl (its
// site, stage, URLs fetched and still to fetch, HTML pages, and how it
// ends) in any browser, and nothing else of it: no page, no flag.
//
//   follow::start(run)   a new share of a running crawl, sent at once
//   follow::tick()       every live share sent again; ended ones closed
//   follow::stop(id)     the link says the sharing stopped
//   follow::get()        the shares, read from this computer only
// Each answers the shares record {"shares": [...], "days": 7}; start adds
// "share", the one it made or found.
//
// What a link opens: the share service's viewer page at /v/<blob id>, the
// key after "#". The blob is the snapshot below, gzip-compressed and sealed
// with AES-256-GCM under the link's own key (associated data
// "zelto-mirror-1", as every copy the viewer opens), so the service never
// reads it:
//   {"follow": {"site", "state", "stage", "step", "of", "urls", "left",
//               "html", "started_at", "ended_at", "until", "at", "days"}}
// state is "live" while the crawl runs, then how the crawl ended (the run
// list's states: done, stopped, limit, blocked, empty, interrupted), or
// "off" once the sharing was stopped (then nothing else is said).
//
// Kept on this computer: `<data>/follow.json` (changed under its lock,
// written whole through a temporary file): each share's id, run, host,
// state, blob id, address without its key, sent, ended, until and error,
// and the blobs of stopped shares waiting to be deleted. A link's key lives
// in the secret store (item "zelto-follow-<id>"), never in the file.
// `<data>/follow-live` holds "live" while a share is live (the desktop
// shell then asks for a tick every 30 seconds), else "idle".
//
// An ended share's link stays readable for `DAYS` days after the crawl
// ended (after the tick that saw it end, when the crawl had ended before it
// was shared, as a stored crawl whose checks ran again), then the next tick
// deletes its blob and forgets it; a stopped
// share's blob says "off" for as long, then goes the same way. A send that
// fails is kept as the share's error and tried again at the next tick.
#pragma once

#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/json.h"

namespace zelto::follow {

inline constexpr int DAYS = 7;
inline constexpr std::string_view RECORDS = "follow.json";
inline constexpr std::string_view MARKER = "follow-live";
inline constexpr std::string_view KEY_ITEM_PREFIX = "zelto-follow-";
inline constexpr double SEND_SECONDS = 30;

// A failure the user reads: one sentence.
class Failure : public Error {
 public:
  using Error::Error;
};

Json get();
Json start(const std::string& run);
Json stop(const std::string& id);
Json tick();

// The snapshot of a run folder that a share sends (the member "follow").
Json snapshot(const std::string& run, double now);

}  // namespace zelto::follow
