// The connected data sources of a crawl's site, each read into the crawl by
// the sources command ("bridge -m zelto_sources RUN SOURCE ...") as one step
// of a job. Which sources a site has connected is read here, from the
// secret store and the per-site choices of Connections, never guessed by
// the sources themselves; a source that is not connected is named and not
// read, so what an earlier read or an import left in the crawl stays.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../frame/job_frame.h"
#include "core/json.h"

namespace zelto::bridge {

// One source to read: its word, its name in lines, the options the sources
// command gets for it, and the Google account it reads with ("" for the
// default one or a source that needs none).
struct SourceRead {
  std::string word;
  std::string name;
  std::vector<std::string> options;
  std::string account;
};

// A source the site has not connected, with the reason in a sentence.
struct SourceLeft {
  std::string name;
  std::string why;
};

struct SourcePlan {
  std::vector<SourceRead> read;  // in reading order
  std::vector<SourceLeft> left;
};

// The sources to read for a crawl of `start`: Search Console (with its URL
// inspection and status probes) and Analytics 4 when a Google account is
// signed in (Analytics only with the site's property chosen), Bing
// Webmaster Tools with a stored key, the product feed when the site has
// one, the entities of key pages with the Natural Language key, and
// DataForSEO only when `dataforseo_cap` is given (within that cap).
SourcePlan plan_sources(const std::string& start, std::optional<double> dataforseo_cap);

// What a failed read of `source` leaves the checks of the crawl in
// `run_dir`: the rows an earlier read or an import left, which the checks
// use, or nothing, so the checks run without it.
std::string failed_read_leaves(const std::filesystem::path& run_dir, const std::string& source);

// Reads each source of the plan as steps `first`.. of `steps`, each line
// saying which source it reads and then what it brought (its source_
// setting). Gives {word: what it brought, or "failed"/"skipped"}.
Json run_source_steps(Job& job, const SourcePlan& plan, int first, int steps);

}  // namespace zelto::bridge
