// What an imported crawl holds of its export: it is an import, which page
// fields its export gives (the setting "source_fields"), and whether it
// counts each page's inlinks without naming their sources (the table
// `import_inlinks`). The crawl context's html() and inlinks() read these;
// a check of a page field asks import_holds before it reads the field.
#pragma once

#include <string_view>

#include "crawl.h"

namespace zelto::checks {

// An import of another crawler's export (the setting "mode" "import").
bool is_import(const Crawl& c);

// Whether an import's export holds the field of this label ("title",
// "meta description", "H1", "inlinks count"…, as "source_fields" lists
// them); false for a crawl that is no import.
bool import_holds(const Crawl& c, std::string_view label);

// An import of an export of pages that counts each page's inlinks without
// naming their sources: c.inlinks() then holds those counts, while
// c.has_links() stays false (there is no link graph to walk).
bool has_counted_inlinks(Crawl& c);

}  // namespace zelto::checks
