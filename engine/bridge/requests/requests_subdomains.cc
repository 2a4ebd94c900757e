// "subdomains <site>": the subdomains of a site for the New Crawl sheet,
// found by the crawler module (net/subdomains.h there) over the site's
// certificate and the stored crawls in the runs folder.
#include "core/errors.h"
#include "core/text.h"
#include "crawl/crawler/entries/subdomains_entry.h"
#include "frame/engine_folders.h"
#include "frame/module_entry.h"
#include "frame/requests.h"

namespace zelto::bridge {

std::string answer_subdomains(const Words& args, const std::string&) {
  if (args.empty() || strip(args[0]).empty()) {
    throw UsageError("The subdomains request needs the site's name, such as example.com.",
                     "usage: bridge subdomains SITE");
  }
  auto entry = module_entry_as<ZeltoSubdomainsFn>("libzelto_crawl.so", "zelto_subdomains",
                                                  "crawler module", "subdomains entry");
  int status = 1;
  char* text = entry(args[0].c_str(), engine_folders().runs.c_str(), &status);
  return take_entry_answer(text, status, "crawler module");
}

}  // namespace zelto::bridge
