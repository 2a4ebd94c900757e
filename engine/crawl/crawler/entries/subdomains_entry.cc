#include "entries/subdomains_entry.h"

#include "core/c_text.h"
#include "net/subdomains.h"

extern "C" char* zelto_subdomains(const char* site, const char* runs, int* status) {
  return zelto::entry_answer(
      status, "Finding the subdomains failed for a reason the engine could not name.",
      [&] { return zelto::crawl::subdomains(site ? site : "", runs ? runs : ""); });
}
