// Folding a run pack's checks and findings before any output reads them:
// one record per primary check id, findings under primary ids without
// duplicates and with cleaned evidence, counts and states that agree with
// the folded findings, every check dressed, no tickets of guess checks, and
// the findings summary.
#pragma once

#include <functional>

#include "core/json.h"
#include "library.h"
#include "summary.h"

namespace zelto::library {

// Changes pack in place and returns it. A pack without "checks" (or with a
// null one) comes back untouched. Throws zelto::Error for a check record
// without check_id or a finding without check_id, url or evidence.
Json& fold_pack(Json& pack, const Library& lib = shared());

// One stored finding as the fold reads it and hands it on.
struct FoldRow {
  Json check_id, url, evidence, severity;
};
using FoldVisitor = std::function<void(FoldRow&)>;
using FoldSource = std::function<void(const FoldVisitor&)>;

// The folding of fold_pack for findings read one at a time: `aliased`
// gives the findings stored under alias ids and `rest` every other one,
// each in the store's order (check id, then address); `out` gets each kept
// finding as fold_pack leaves it, in its order. Only the alias ids'
// findings are held meanwhile.
void fold_findings(const FoldSource& aliased, const FoldSource& rest, const FoldVisitor& out,
                   const Library& lib = shared());

// fold_pack for a pack whose findings are read apart (its "findings"
// null, which it stays): its checks, tickets and summary come out as
// fold_pack makes them, from the folded findings `folded` visits.
Json& fold_pack_apart(Json& pack, const FoldSource& folded, const Library& lib = shared());
// The same without the summary, for a reader that prints none of it (a
// pass over the findings fewer).
Json& fold_checks_apart(Json& pack, const FoldSource& folded, const Library& lib = shared());

}  // namespace zelto::library
