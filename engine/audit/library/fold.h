// Folding a run pack's checks and findings before any output reads them:
// one record per primary check id, findings under primary ids without
// duplicates and with cleaned evidence, counts and states that agree with
// the folded findings, every check dressed, no tickets of guess checks, and
// the findings summary.
#pragma once

#include "core/json.h"
#include "library.h"

namespace zelto::library {

// Changes pack in place and returns it. A pack without "checks" (or with a
// null one) comes back untouched. Throws zelto::Error for a check record
// without check_id or a finding without check_id, url or evidence.
Json& fold_pack(Json& pack, const Library& lib = shared());

}  // namespace zelto::library
