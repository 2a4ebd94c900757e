// Monthly Full Audits whose crawl the system scheduler made while the
// window was closed: the window finishes their Action Plan, analysis and
// PDF when it opens. Kept in the data folder as audit-pending.json
// ({host: {run, at}}), changed under its lock and replaced atomically.
#pragma once

#include <string>

#include "core/json.h"

namespace zelto::bridge::audit_pending {

// The hosts waiting, each {run, at}; {} when none.
Json read();

// Marks the host's audit as waiting for the window, with the scheduled
// crawl's run folder name and the time it ended.
void mark(const std::string& host, const std::string& run, long long at);

// The host's audit is finished; nothing when it was not marked.
void clear(const std::string& host);

}  // namespace zelto::bridge::audit_pending
