// The user's note about sitemaps that could not be read: one
// "@NOTE\tsitemap\t<sentence>" line per sitemap address whose row holds an
// error, said once per address in this process.
#pragma once

#include <set>
#include <string>

#include "../store/store.h"

namespace zelto::crawl {

// Addresses already reported by calls that pass no set of their own.
std::set<std::string>& sitemap_notice_said();

void sitemap_notice(Store& st, std::set<std::string>& said = sitemap_notice_said());

}  // namespace zelto::crawl
