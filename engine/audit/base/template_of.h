// The template pair of a crawled URL, from the crawl context:
// ("not-fetched", "") without a response, ("no-body", "") without a stored
// body, else the pair of its parsed raw HTML (see zelto_templates).
#pragma once

#include <string>
#include <utility>

namespace zelto::checks {

class Crawl;

std::pair<std::string, std::string> template_of(Crawl& crawl, const std::string& url);

}  // namespace zelto::checks
