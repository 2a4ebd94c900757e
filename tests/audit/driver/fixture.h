// A stored crawl of a small site and an engine folder holding the test
// group, for the audit's tests.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace zelto::checks::testing {

namespace fs = std::filesystem;

struct Page {
  std::string url;
  std::string html;
  int status = 200;
};

// The pages of the test site (start page first).
std::vector<Page> site_pages();

// The pages of the demo site (demo/site) as a crawl of https://harbor.test
// would store them: every index.html the site's robots.txt lets a crawler
// fetch, "{{origin}}" replaced, the start page first.
std::vector<Page> demo_pages();

// Makes run/crawl.sqlite with the pages' responses and links and packs
// their bodies into the body store, as a finished crawl leaves them.
void make_crawl(const fs::path& run, const std::vector<Page>& pages);

// An engine folder: every file of the build's engine folder (links), a
// copy of the bridge, and the test group as libchecks.<group>.so for each
// name given.
fs::path make_engine(const fs::path& where, const std::vector<std::string>& group_names);

// A fresh temporary folder, removed by the caller.
fs::path temp_folder(const std::string& name);

}  // namespace zelto::checks::testing
