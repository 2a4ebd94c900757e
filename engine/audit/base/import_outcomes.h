// The outcomes of an audit of an import, which holds the facts its export
// lists and not the pages: the addresses, the statuses, the page fields the
// export gives and the inlinks it counts. A check runs on an import only
// when it reads no more than that; every other check did not run, and its
// basis says why.
#pragma once

#include <string_view>

#include "crawl/stored_crawl/stored_crawl.h"

namespace zelto::checks {

// Added to the basis of a check that did not run on an import.
inline constexpr const char* IMPORT_NOTE =
    " (an import holds the facts its export lists, not the pages)";

// Whether the crawl audited is an import that holds no pages' HTML (as
// every import of an export does).
bool audits_an_import(Crawl& c);

// On an import c: f not checkable, with IMPORT_NOTE, when check `id` of
// `group` reads what the import does not hold (the pages' HTML, their
// headers and resources, the site's files, or a page field its export does
// not give), or when it judged nothing and found nothing; else f as it is.
void import_unheld(const Crawl& c, std::string_view id, std::string_view group, Final& f);

}  // namespace zelto::checks
