// The reports a user imported in Settings, Connections ("Import Instead of
// Connecting"), kept for the site, brought into each crawl of the site after
// its live reads: by the crawl's Data Sources and by a recheck with its
// sources. A kind of rows a live read filled on the crawl is left to it; an
// import replaces only the kinds it holds.
#pragma once

#include <string>
#include <vector>

#include "../frame/job_frame.h"
#include "core/json.h"

namespace zelto::bridge {

// The sources the kept imports of the crawl in `run_dir`'s site give, by
// word ("ga4", "bing"); none when the site keeps none or they cannot be
// listed.
std::vector<std::string> kept_import_sources(const std::filesystem::path& run_dir);

// Applies the site's kept imports to the job's crawl, saying one line per
// source what it applied ("Google Analytics 4: imported from ga4.csv, 90
// days: 5 organic landing pages."). Gives {word: what the source now says
// of the crawl} for each source an import filled or left; a failure is a
// note, and the crawl keeps what it held.
Json apply_kept_imports(Job& job);

// Adds what the kept imports gave to the sources' outcomes of a job.
void merge_outcomes(Json& outcomes, const Json& imported);

}  // namespace zelto::bridge
