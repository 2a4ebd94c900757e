// DataForSEO as a step of the crawl chain, after the crawl and before the
// checks, which judge its rows: the sources command's DataForSEO source
// ("bridge -m zelto_sources RUN dataforseo") runs as a process of this
// job's group within the crawl's spending cap, with the AI prompts and the
// tracked searches kept for the site. A finish-later stop skips it; a failure is named in a note
// and the checks that need its rows say why they did not run.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "../frame/job_frame.h"
#include "core/json.h"

namespace zelto::bridge {

// The cap "--dataforseo" gives, in US dollars: a number above 0. Throws
// UsageError otherwise.
double dataforseo_cap(const std::string& value, const char* usage);

// What a DataForSEO run of the job's site is asked besides its key pages:
// the AI prompts and the tracked searches kept for the site, each written
// beside its crawl for the source to read while it runs and removed after.
// A list that cannot be read or written is said in a note, and the run goes
// on without it.
class DataforseoInputs {
 public:
  explicit DataforseoInputs(Job& job);
  ~DataforseoInputs();
  DataforseoInputs(const DataforseoInputs&) = delete;
  DataforseoInputs& operator=(const DataforseoInputs&) = delete;

  // "--prompts FILE" and "--searches FILE", for the lists the site keeps.
  const std::vector<std::string>& words() const { return words_; }

 private:
  // A list as the source takes it: its option, its file, its name and
  // whether the file is JSON ({"queries": [...]}) or one item a line.
  struct List {
    const char* option;
    const char* file;
    const char* name;
    bool json;
  };
  void add(Job& job, const List& kind, const std::vector<std::string>& list);

  std::vector<std::filesystem::path> files_;
  std::vector<std::string> words_;
};

// {"outcome": "done", "failed", "skipped" or "stalled", "rows": DataForSEO
// rows the crawl holds, "state": its source_dataforseo setting, "spent":
// dollars the run booked, or null, "cap": the cap in dollars, "unasked":
// the calls the cap kept from being sent, or null}.
Json run_dataforseo_as_step(Job& job, int step, int steps, double cap);

}  // namespace zelto::bridge
