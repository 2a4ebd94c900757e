// DataForSEO as a step of the crawl chain, after the crawl and before the
// checks, which judge its rows: the sources command's DataForSEO source
// ("bridge -m zelto_sources RUN dataforseo") runs as a process of this
// job's group within the crawl's spending cap, with the AI prompts kept for
// the site. A finish-later stop skips it; a failure is named in a note and
// the checks that need its rows say why they did not run.
#pragma once

#include <filesystem>
#include <string>

#include "../frame/job_frame.h"
#include "core/json.h"

namespace zelto::bridge {

// The cap "--dataforseo" gives, in US dollars: a number above 0. Throws
// UsageError otherwise.
double dataforseo_cap(const std::string& value, const char* usage);

// Writes the AI prompts kept for the job's site beside its crawl, for the
// source to read; empty when the site has none. Throws zelto::Error with a
// sentence when the file cannot be written.
std::filesystem::path write_dataforseo_prompts(Job& job);

// {"outcome": "done", "failed", "skipped" or "stalled", "rows": DataForSEO
// rows the crawl holds, "state": its source_dataforseo setting, "spent":
// dollars the run booked, or null}.
Json run_dataforseo_as_step(Job& job, int step, int steps, double cap);

}  // namespace zelto::bridge
