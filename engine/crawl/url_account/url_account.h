// The URL account module: classify and folder, the account and its report,
// URL shapes and the link and resource mix.
#pragma once

#include "acct.h"      // IWYU pragma: export
#include "classify.h"  // IWYU pragma: export
#include "counter.h"   // IWYU pragma: export
