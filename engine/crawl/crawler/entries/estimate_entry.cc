/*
 * Carries the crawl estimate over the C boundary as text with a status; a null site or runs is
 * read as empty.
 */
#include "entries/estimate_entry.h"

#include "core/c_text.h"
#include "driver/estimate.h"

extern "C" char* zelto_crawl_estimate(const char* site, long long listed, const char* runs,
                                      int* status) {
  return zelto::entry_answer(
      status, "The estimate failed for a reason the engine could not name.",
      [&] { return zelto::crawl::estimate(site ? site : "", listed, runs ? runs : ""); });
}
