// What the crawl says when the site refuses it REFUSALS times in a row: one
// plain comparison request (the same User-Agent, no cookies, no redirect
// followed, outside the crawl's client) is diagnosed, Shopify is named when
// the site runs on it and the crawl carries no signature, and the platform
// advice is added.
#pragma once

#include <string>

#include "core/http.h"
#include "core/json.h"

namespace zelto::crawl {

struct Fetched;

// The stop record of a refused answer r (after the comparison request).
Json refusal_diagnosis(const Fetched& r);

// Names Shopify in a record when the site runs on it and the crawl sends
// no signature-agent header; then adds the platform advice.
void shopify_amend(Json& d);

}  // namespace zelto::crawl
