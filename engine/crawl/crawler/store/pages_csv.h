// pages.csv: one record per fetched URL with its page facts and inlinks.
#pragma once

#include <filesystem>

#include "store.h"

namespace zelto::crawl {

// Writes pages.csv through a temporary file; text from pages is guarded so
// no cell can become a spreadsheet formula.
void write_pages_csv(Store& st, const std::filesystem::path& out);

}  // namespace zelto::crawl
