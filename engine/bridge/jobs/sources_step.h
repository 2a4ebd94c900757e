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
  std::string word;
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
// `run_dir`: the rows the crawl holds from it (an earlier read's, an
// import's), which the checks use, or nothing, so the checks run without it.
std::string failed_read_leaves(const std::filesystem::path& run_dir, const std::string& source);

// Reads each source of the plan as steps `first`.. of `steps`, each line
// saying which source it reads and then what it brought (its source_
// setting). Gives {word: what it brought, or "failed"/"skipped"}.
Json run_source_steps(Job& job, const SourcePlan& plan, int first, int steps);

// The crawl job's stage "Data Sources": the plan's sources read one after
// another as step `step` of `steps`, each line saying what it brought or
// why it was not read; a source not read leaves a "not connected" or "not
// read" sentence for the checks when the crawl holds none of its rows, and
// every such source is a note. A site with nothing to read skips the stage
// with one line and no step. A stop during the stage ends the source being
// read and leaves the rest: the crawl records "data sources" as its stopped
// stage, so that a resume (`continuing`) reads only what was not read.
struct SourcesStage {
  int step = 0, steps = 0;
  bool crawl_stopped = false;  // the crawl itself was stopped: nothing is read
  bool continuing = false;     // a resume of a crawl stopped during this stage
};
struct SourcesRead {
  Json outcomes = Json::object();  // {word: what it brought, or why not}
  bool stopped = false;            // a stop came during the stage
};
SourcesRead run_sources_stage(Job& job, const SourcePlan& plan, const SourcesStage& at);

// The stage word a crawl records when a stop came during its Data Sources.
inline constexpr const char* SOURCES_STAGE = "data sources";

// The list of sources a crawl's Data Sources read, kept for a resume of a
// stop in them or after them, is dropped once the crawl's later steps ended.
void forget_sources_read(Job& job);

}  // namespace zelto::bridge
