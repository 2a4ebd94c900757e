// The report's own reading of a run's store: the few record members the
// report prints (site, dates, ledger, checks, counts, rendering, side
// files), with the pages left in the store and visited one at a time, so
// that a crawl's page list is never held.
#pragma once

#include <filesystem>
#include <optional>

#include "core/json.h"
#include "page_pass.h"

namespace zelto::report {

struct StoreRecord {
  Json d;            // the record without its "pages" and "findings"
  PageSource pages;  // the pages, from the store, in address order
};

// The record of run as the report reads it; nullopt for a run it cannot
// read this way (no store, or no HTML page answering 200), which the run
// pack then reads whole.
std::optional<StoreRecord> read_store(const std::filesystem::path& run);

}  // namespace zelto::report
