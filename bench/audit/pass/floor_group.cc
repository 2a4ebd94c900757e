// The floor of the page-pass benchmark: a group whose one check reads and
// parses every stored page and judges nothing, so the pass costs only what
// any group's pass must.
#include "audit/base/checks_base.h"

using namespace zelto::checks;

namespace {

Results run(Crawl& c) {
  std::vector<std::string> pages(c.html().begin(), c.html().end());
  Results r;
  store(r, "FL-001",
        check_pages(c, pages, [](const std::string&, const Doc*) -> Answer { return {}; }));
  return r;
}

const Group kGroup{{{"FL-001", "floor"}}, {}, run};

}  // namespace

ZELTO_CHECK_GROUP(kGroup)
