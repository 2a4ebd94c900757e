// The report's one pass over a crawl's pages: each page with only the
// fields the report prints or counts, from a run pack's page list or
// straight from the run's store, one page at a time, in address order.
#pragma once

#include <filesystem>
#include <functional>

#include "core/json.h"

namespace zelto::report {

// One page; a pointer is null where the page lacks the field.
struct PageRow {
  const Json& url;
  const Json* status;
  const Json* content_type;
  const Json* render_need;
  const Json* render_why;
  const Json* group;   // its page group (template), when it has one
  const Json* clicks;  // its Search Console clicks, when it was matched
};
using PageVisitor = std::function<void(const PageRow&)>;
using PageSource = std::function<void(const PageVisitor&)>;

// The pages of a run pack's page list (throws Error for a page without its
// address).
PageSource pages_of_pack(const Json& pages);

}  // namespace zelto::report
