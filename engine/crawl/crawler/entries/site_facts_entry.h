// The engine host's way to the facts about a site before its crawl: it
// loads libzelto_crawl.so by name and asks zelto_site_facts.
#pragma once

#include <string>

#include "core/json.h"

namespace zelto::crawl {

// The facts of the site whose home page is `pick` (see site_facts.cc).
// Throws zelto::Error when the home page does not answer at all.
Json site_facts(const std::string& pick);

}  // namespace zelto::crawl

extern "C" {

// The facts as JSON text (status 0) or one sentence (status 1), made with
// malloc and freed by the caller. No exception leaves it.
char* zelto_site_facts(const char* pick, int* status);

using ZeltoSiteFactsFn = char* (*)(const char*, int*);
}
