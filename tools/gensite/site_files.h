// Writes a planned site as static files: one index.html per page, the
// shared style sheet and images, robots.txt and the sitemaps.
#pragma once

#include <filesystem>
#include <string>

#include "site_plan.h"

namespace zelto::gensite {

struct WriteOptions {
  std::filesystem::path out;
  // Absolute URLs (canonical links, robots.txt's Sitemap line, sitemaps)
  // start with this. The default is filled in by zelto-serve and the test
  // server with their own address.
  std::string base_url = "{{origin}}";
  size_t sitemap_size = 50000;  // URLs per child sitemap (the protocol's limit)
};

// Throws zelto::Error with a sentence when a file cannot be written.
// Gives the number of files written.
size_t write_site(const SitePlan& plan, const WriteOptions& options);

}  // namespace zelto::gensite
