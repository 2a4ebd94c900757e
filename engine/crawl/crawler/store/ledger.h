// ledger.json: the summary of one finished crawl.
#pragma once

#include <filesystem>
#include <string>

#include "core/json.h"
#include "finish.h"
#include "store.h"

namespace zelto::crawl {

// Computes the ledger, writes ledger.json (atomically) and returns it.
Json write_ledger(Store& st, const std::filesystem::path& out, const std::string& start,
                  const PackFigures& figures);

// How many stored bodies the ledger.json in out counts (its "bodies"), 0
// when there is none or it cannot be read. Entries of bodies.index past
// that many were packed by a save that never wrote its ledger.
std::int64_t ledgered_bodies(const std::filesystem::path& out);

// The printed summary: the ledger without its two URL lists, one line feed.
std::string ledger_summary(const Json& ledger);

}  // namespace zelto::crawl
