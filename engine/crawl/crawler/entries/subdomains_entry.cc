#include "entries/subdomains_entry.h"

#include "core/c_text.h"
#include "net/subdomains.h"

extern "C" char* zelto_subdomains(const char* site, const char* runs, int* status) {
  std::string text;
  *status = 1;
  try {
    text = zelto::crawl::subdomains(site ? site : "", runs ? runs : "");
    *status = 0;
  } catch (const std::exception& e) {
    text = e.what();
  } catch (...) {
    text = "Finding the subdomains failed for a reason the engine could not name.";
  }
  return zelto::malloc_copy(text);
}
