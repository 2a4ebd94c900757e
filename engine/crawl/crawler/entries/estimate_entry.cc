#include "entries/estimate_entry.h"

#include "core/c_text.h"
#include "driver/estimate.h"

extern "C" char* zelto_crawl_estimate(const char* site, long long listed, const char* runs,
                                      int* status) {
  std::string text;
  *status = 1;
  try {
    text = zelto::crawl::estimate(site ? site : "", listed, runs ? runs : "");
    *status = 0;
  } catch (const std::exception& e) {
    text = e.what();
  } catch (...) {
    text = "The estimate failed for a reason the engine could not name.";
  }
  return zelto::malloc_copy(text);
}
