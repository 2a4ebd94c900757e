// The check library module: every output names, explains, counts and folds
// checks through it. This header is its surface; the others below are its
// parts, reached through it.
//
//   library.h         entries, aliases, guess marks, retired checks, addresses
//   categories.h      the category every deliverable files a check under
//   merge.h           merging of an audit's results through the aliases
//   counts.h          finding, check and ticket counts of a crawl database
//   retired_views.h   views without retired checks on a connection
//   summary.h         the findings summary of a run
//   evidence.h        evidence sentences and the lexicon
//   presentation.h    dress and awaits_input
//   fold.h            folding of a run pack
//   reads.h           what each check of an audit read, page by page
//   basis.h           the pages each finding of an audit stands on
#pragma once

#include "basis.h"
#include "categories.h"
#include "counts.h"
#include "evidence.h"
#include "fold.h"
#include "library.h"
#include "merge.h"
#include "presentation.h"
#include "reads.h"
#include "retired_views.h"
#include "summary.h"
