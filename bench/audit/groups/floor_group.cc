// The floor of the page pass: one check over every page's parsed document
// and one over its head scan, both passing every page, so each page is
// read, decoded, parsed and scanned once and judged by nothing.
#include "audit/base/checks_base.h"

using namespace zelto::checks;

namespace {

Results run(Crawl& c) {
  std::vector<std::string> all(c.html().begin(), c.html().end());
  Results r;
  store(r, "FL-001", check_pages(c, all, [](const std::string&, const Doc*) { return Answer(); }));
  store(r, "FL-002", check_scan(c, all, [](const std::string&, const Scan&) { return Answer(); }));
  return r;
}

const Group kGroup{{{"FL-001", "floor"}, {"FL-002", "floor"}}, {}, run};

}  // namespace

ZELTO_CHECK_GROUP(kGroup)
