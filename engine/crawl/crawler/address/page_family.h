// The page family the crawl's sampler counts pages by is the sample family
// key of the page templates module ("s-…", a body-class word, "unparsed").
#pragma once

#include "crawl/templates/templates.h"

namespace zelto::crawl {

using templates::sample_family_of_doc;

}  // namespace zelto::crawl
